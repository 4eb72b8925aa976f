#pragma once
// The row converter of the program: one row of pixels from one picture type to another, between
// grey, RGB, CMYK, bitmap, HIS, HSV and Lab, between 8-bit, 16-bit and 32-bit float samples, with
// an optional interleaved alpha sample, and from or to the BGR screen orders (type -24, and -32
// with a fourth byte after blue, green and red, written full). Picture conversion, pixel reading,
// file import and export and the drawing back ends call it.
//
// Types carry no marker bit (0x4000): alpha is described only by the alpha flag, which gives both
// rows one more sample per pixel after the colour samples, of each row's own depth.
//
// Calibration: a call is calibrated when the source or the destination bit offset is 0 or more,
// uncalibrated when both are negative (callers pass -1 for both). The offsets count as bit offsets
// only for bitmap rows. A calibrated call (and every conversion from or to Lab) asks for a colour
// transform between the standard profiles, or uses the given one; when no transform applies the
// fixed formulas of the colour model kernels convert. RGB and Lab convert into each other only
// through a transform: without one the destination is left unchanged.
//
// No dithering: reduction to a bitmap is a threshold at the middle of the range.
//
// Source and destination may be the same row (conversion in place, also into larger pixels). The
// converter allocates nothing and never writes to the source row (unless it is the destination),
// so calls on different rows may run on many threads at once. Pairs that no path covers (a source
// model above 12, a negative type other than -24 and -32, Lab and RGB without a transform) leave the
// destination unchanged.

#include <cstdint>

class GSTransformHandle;

void ConvertPixelRow(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                     void* destination, std::int32_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
                     std::int32_t destinationBitOffset, const GSTransformHandle* transform);
// ConvertPixelRow, telling whether the destination now holds the converted pixels: false when no
// path covers the pair or a step failed (the destination is then unchanged, or, after a step
// that failed part way, partly written), so that a caller never takes it for pixels.
[[nodiscard]] bool TryConvertPixelRow(std::int32_t sourceType, const void* source,
                                      std::int32_t destinationType, void* destination, std::int32_t count,
                                      std::int16_t alpha, std::int32_t sourceBitOffset,
                                      std::int32_t destinationBitOffset, const GSTransformHandle* transform);

// The three depth dispatchers, with the parameters of ConvertPixelRow: any supported source into a
// destination of their own depth (the 8-bit dispatcher also into a bitmap). Source type -24 is not
// taken here (ConvertPixelRow puts it into RGB order first).
void ConvertRowTo8Bit(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                      void* destination, std::int32_t count, std::int16_t alpha, std::int32_t sourceBitOffset,
                      std::int32_t destinationBitOffset, const GSTransformHandle* transform);
void ConvertRowTo16Bit(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                       void* destination, std::int32_t count, std::int16_t alpha,
                       std::int32_t sourceBitOffset, std::int32_t destinationBitOffset,
                       const GSTransformHandle* transform);
void ConvertRowToFloat(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                       void* destination, std::int32_t count, std::int16_t alpha,
                       std::int32_t sourceBitOffset, std::int32_t destinationBitOffset,
                       const GSTransformHandle* transform);

// Exchanges the first and third byte of every pixel (3 bytes a pixel, 4 with alpha, the fourth
// copied); source and destination may be the same row.
void SwapRedBlueRow(const void* source, void* destination, std::int32_t count, std::int16_t alpha);
