#pragma once
// The raster operations: every composition of pixels onto pixels passes through one of these
// calls per row. A run of `count` source pixels, optionally weighted by a source alpha (mask) row,
// is composed onto a run of destination pixels, optionally with a destination alpha row, under a
// blend mode, an opacity and a set of flags.
//
// Entries by sample depth: GSRasterOperation8 (bytes, 0..255), GSRasterOperation16 (unsigned
// 16-bit samples, 0..65535) and GSRasterOperationFloat (floats, nominally 0..1, never clamped);
// 1-bit pictures use GSRasterOperationBits and GSRasterOperationGreyToBits.
//
// Arguments of the three sample entries, in order:
//   channels      colour components per pixel, 0..4 (0: only the destination alpha is composed,
//                 the colour rows are not touched and may be null)
//   src, srcAlpha the source row and its alpha row (null: every source pixel is opaque)
//   srcStep, srcAlphaStep   samples between consecutive pixels (0 repeats one pixel or value)
//   dst, dstAlpha the destination row and its alpha row (null: the destination is opaque and no
//                 alpha is written)
//   dstStep, dstAlphaStep
//   writeAlpha    non-zero: the composed alpha is stored into dstAlpha
//   count         pixels (0 does nothing)
//   opacity       scales the source alpha; 1 is full strength. Values outside 0..1 extrapolate
//                 (the 8-bit and 16-bit results are clamped to their range); a NaN opacity counts
//                 as 1 and an infinite one as +-65536 at every depth.
//   mode          the mode word: the blend mode number with the flags below.
//
// Blend mode numbers: 0 copy, 1 normal, 2 multiply, 3 dissolve, 4 screen, 5 overlay, 6 soft light,
// 7 hard light, 8 colour dodge, 9 colour burn, 10 darken, 11 lighten, 12 difference, 13 exclusion,
// 18 and 30 subtract, 19 linear dodge, 20 remove, 21 offset subtract, 22 linear burn, 23 hard mix,
// 24 linear light, 25 vivid light, 26 pin light, 27 lighter colour, 28 darker colour, 29 wrapping
// add, 31 divide, 32 normal with source-led alpha, 33 normal with maximum alpha, 257 hue,
// 258 luminosity, 260 saturation, 261 colour. Every other number composes by component transfer
// through a colour model: bits 0x400 HIS, 0x80 HSV, 0x180 Lab, otherwise the pixels' own model;
// bits 0-2 name the components taken from the source.
//
// The entries keep no state and may run on many threads at once on different rows; dissolve
// draws from the program-wide random generator (NextRandom), which is safe to share.

#include "platform/system/CpuFeatures.h"

#include <cstdint>

// Chooses the instruction-set variant of the blend kernels for the features: AVX2 when they have
// AVX2 and FMA, else the baseline (SelectPixelKernels does this at start-up).
void SelectBlendKernels(const platform::CpuFeatures& features);

// The destination alpha row is treated as absent: neither read nor written.
constexpr std::uint32_t ROPFlagIgnoreMask = 0x40;
// Three-component pixels are Lab (read by the colour-space based modes).
constexpr std::uint32_t ROPFlagLab = 0x800;
// Three-component pixels are stored blue, green, red: channel selection and luminance weights
// follow the colours, not the byte positions.
constexpr std::uint32_t ROPFlagBGR = 0x1000;
// Four-component pixels: a source component of 0 takes the destination's component first.
constexpr std::uint32_t ROPFlagKeepZero = 0x2000;
// Mirrors the mode for subtractive colour models (GSMirrorROPMode).
constexpr std::uint32_t ROPFlagMirror = 0x4000;
// Bit 16 + i selects component i; 0 selects every component.
constexpr std::uint32_t ROPChannelSelect = 0x3f0000;

// Every flag bit of a mode word; the mode number is what remains.
constexpr std::uint32_t ROPFlagBits =
    ROPFlagIgnoreMask | ROPFlagLab | ROPFlagBGR | ROPFlagKeepZero | ROPFlagMirror | ROPChannelSelect;

constexpr std::uint32_t ROPModeNumber(std::uint32_t mode)
{
    return mode & ~ROPFlagBits;
}

// With ROPFlagMirror: the flag cleared and multiply/screen (2/4), colour dodge/colour burn (8/9)
// and darken/lighten (10/11) exchanged. Without it the word unchanged.
std::uint32_t GSMirrorROPMode(std::uint32_t mode);

void GSRasterOperation8(std::int32_t channels, const std::uint8_t* src, const std::uint8_t* srcAlpha,
                        std::int32_t srcStep, std::int32_t srcAlphaStep, std::uint8_t* dst,
                        std::uint8_t* dstAlpha, std::int32_t dstStep, std::int32_t dstAlphaStep,
                        std::int16_t writeAlpha, std::int32_t count, float opacity, std::uint32_t mode);

void GSRasterOperation16(std::int32_t channels, const std::uint16_t* src, const std::uint16_t* srcAlpha,
                         std::int32_t srcStep, std::int32_t srcAlphaStep, std::uint16_t* dst,
                         std::uint16_t* dstAlpha, std::int32_t dstStep, std::int32_t dstAlphaStep,
                         std::int16_t writeAlpha, std::int32_t count, float opacity, std::uint32_t mode);

void GSRasterOperationFloat(std::int32_t channels, const float* src, const float* srcAlpha,
                            std::int32_t srcStep, std::int32_t srcAlphaStep, float* dst, float* dstAlpha,
                            std::int32_t dstStep, std::int32_t dstAlphaStep, std::int16_t writeAlpha,
                            std::int32_t count, float opacity, std::uint32_t mode);
// The same on untyped rows (float samples).
void GSRasterOperationFloat(std::int32_t channels, const void* src, const void* srcAlpha,
                            std::int32_t srcStep, std::int32_t srcAlphaStep, void* dst, void* dstAlpha,
                            std::int32_t dstStep, std::int32_t dstAlphaStep, std::int16_t writeAlpha,
                            std::int32_t count, float opacity, std::uint32_t mode);

// ==== 1-bit pictures ============================================================================
//
// Bit rows: pixel i of a run starting at bit offset k (0..7) of its first byte lies in byte
// (k + i) / 8 at mask 128 >> ((k + i) mod 8). A set bit is black, a clear bit white. Alpha rows
// beside bit rows hold one byte per pixel (step 1). A grey byte of 128 or more counts as white.

// Composes a 1-bit source (or, without one, only the alpha rows) onto a 1-bit destination under a
// blend mode: darkening modes only set bits, lightening modes only clear them, difference and
// exclusion invert, overlay, soft light, colour dodge, remove, hue, saturation and colour change
// nothing, every other mode replaces the bits. The destination alpha is written only when
// writeAlpha is set.
void GSRasterOperationBits(const std::uint8_t* src, const std::uint8_t* srcAlpha, std::int32_t srcBitOffset,
                           std::uint8_t* dst, std::uint8_t* dstAlpha, std::int32_t dstBitOffset,
                           std::int16_t writeAlpha, std::int32_t count, float opacity, std::uint32_t mode);

// Composes grey bytes onto a 1-bit destination by threshold: copy (mode number 0) or normal (every
// other mode number); opacity as a byte 0..255.
void GSRasterOperationGreyToBits(const std::uint8_t* grey, const std::uint8_t* srcAlpha, std::int32_t srcStep,
                                 std::int32_t srcAlphaStep, std::uint8_t* dst, std::uint8_t* dstAlpha,
                                 std::int32_t dstBitOffset, std::int16_t writeAlpha, std::int32_t count,
                                 std::int32_t opacity, std::uint32_t mode);

// ==== masked row copies ===========================================================================
//
// A packed source row written into an 8-bit picture row, interpolated by a mask row (null: full)
// and, in the Opacity forms, by an opacity byte o: d = d + round((s - d) w / 255) with w the mask
// sample, or o, or floor(o m / 255 + 0.49).

void GSMaskedCopyRow1(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                      std::int32_t count);
void GSMaskedCopyRow1Opacity(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                             std::int32_t count, std::int32_t opacity);
void GSMaskedCopyRow3(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                      std::int32_t count);
void GSMaskedCopyRow3Opacity(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                             std::int32_t count, std::int32_t opacity);
void GSMaskedCopyRow4(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                      std::int32_t count);
void GSMaskedCopyRow4Opacity(const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* mask,
                             std::int32_t count, std::int32_t opacity);
// Grey bytes into bits from a bit offset: every bit from the grey threshold (where the mask is at
// least 128; in the Opacity form where o m >= 32768, or, without a mask, everywhere when o >= 128).
void GSMaskedCopyBits(const std::uint8_t* grey, std::uint8_t* dst, std::int32_t dstBitOffset,
                      const std::uint8_t* mask, std::int32_t count);
void GSMaskedCopyBitsOpacity(const std::uint8_t* grey, std::uint8_t* dst, std::int32_t dstBitOffset,
                             const std::uint8_t* mask, std::int32_t count, std::int32_t opacity);
