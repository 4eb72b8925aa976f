#pragma once
// Picture outputs: the last stage of every drawing that ends in pixels. A drawing hands rows of
// source pixels of some picture type, with a coverage (mask) row and an optional alpha row, to an
// output; the output converts them to the target picture's type, blends them into the target
// colour picture and its optional mask picture with the drawing's blend mode, flags and opacity,
// and, when asked, reduces 16-bit and float rows to 8 bits with an ordered dither. It also draws
// one-pixel lines in a colour.
//
// GSPictureOutput serves grey, RGB, CMYK, HIS, HSV and Lab targets at 8 bits, 16 bits and float;
// GSBitmapPictureOutput serves 1-bit targets. CreatePictureOutput picks the class from the type.
//
// Use: SetPictures (again whenever the target changes); optionally the dither origin and matrix,
// blend flags, blend mode and quality; then for each run of rows BeginRow, any number of row
// writer calls (each writes one row at the position and moves down) and EndRows. Lines need
// SetColor first. An output is used by one thread at a time and holds no locks; bands of one
// drawing each have their own output and write disjoint rows of the same pictures.
//
// Row writers do not check x or the row length against the picture: the caller clips rows to the
// target. A row at or below the bottom of the colour or the mask picture writes nothing (the
// position still moves down).

#include "colour/value/GSColor.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "picture/core/PIC.h"
#include "picture/dither/GSDitherState.h"

#include <cstdint>

class GSPictureOutput;

// The 8-bit copy blend (and normal mode, which without a target alpha is the copy) at opacity 1:
// `count` pixels of `channels` bytes, `targetStep` bytes apart, each d + floor((s - d) w / 255 +
// 0.49) with w its coverage byte times `alpha` (no coverage: `alpha`).
// A source step of 0 is one colour for every pixel.
void WeighedCopyRow8(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t channels,
                     std::uint8_t alpha, const std::uint8_t* coverage, std::uint8_t* target,
                     std::int32_t targetStep, std::int32_t count);
// Whether a blend of 8-bit rows is that copy: mode copy or normal (flags that change neither),
// opacity 1, no target alpha, one to four channels.
bool IsWeighedCopy8(std::int32_t channels, std::int32_t targetStep, const void* targetAlpha, float opacity,
                    std::uint32_t mode);

// A typed row writer: (source row, pixel count, mask row or null, opacity, alpha row or null).
// Mask and alpha rows hold one value per pixel at the source's sample depth (255, 65535 or 1.0 =
// full); a null mask row is full coverage.
using GSPictureRowWriter = void (GSPictureOutput::*)(const void* source, std::int32_t count, const void* mask,
                                                     float opacity, const void* alpha);

class GSPictureOutput : public GSObject
{
public:
    GSPictureOutput();
    ~GSPictureOutput() override;

    // ==== targets and settings ======================================================================

    // Attaches the target colour picture and mask picture (either may be null; one without pixels
    // counts as null) and makes their pixels the output's own (copy on write). The target type,
    // channels and bytes per pixel follow the colour picture; the sample depth of the blends
    // follows the mask picture when there is one.
    virtual void SetPictures(PIC* colour, PIC* mask);
    virtual void SetDitherOrigin(GSTPoint<std::int32_t> origin);
    // 64 thresholds row by row (borrowed; the caller keeps them alive); null: no dithering.
    virtual void SetDitherMatrix(const std::uint16_t* table);
    // Places the position (and the dither matrix cell) at the point; the source picture is the
    // picture the rows come from (the bitmap output chooses its thresholds by it).
    virtual void BeginRow(const PIC* source, GSTPoint<std::int32_t> point);
    // Ends a run of rows: later rows no longer step through the dither matrix.
    virtual void EndRows();
    // True exactly for an 8-bit CMYK target.
    virtual bool IsCMYKTarget() const;

    // ==== typed row writers =========================================================================

    virtual void WriteLabRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                              const void* alpha);
    virtual void WriteCMYKRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                               const void* alpha);
    virtual void WriteRGBRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                              const void* alpha);
    virtual void WriteGreyRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                               const void* alpha);
    virtual void WriteLabRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                               const void* alpha);
    virtual void WriteCMYKRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                                const void* alpha);
    virtual void WriteRGBRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                               const void* alpha);
    virtual void WriteGreyRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                                const void* alpha);
    virtual void WriteLabRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                                  const void* alpha);
    virtual void WriteCMYKRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                                   const void* alpha);
    virtual void WriteRGBRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                                  const void* alpha);
    virtual void WriteGreyRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                                   const void* alpha);
    // A bitmap row (most significant bit first) whose first pixel is bit startBit (0-7) of its
    // first byte; the mask row holds bytes.
    virtual void WriteBitRow(const std::uint8_t* source, std::int32_t startBit, std::int32_t count,
                             const void* mask, float opacity, const void* alpha);

    // ==== lines =====================================================================================

    // The colour (converted to the target's colour model) and opacity of DrawLine.
    virtual void SetColor(const GSColor& color, float opacity);
    // A line one pixel wide between two points in target pixel coordinates (pixel (i, j) covers
    // [i, i+1) x [j, j+1)): antialiased when antialias > 0, else Bresenham's pixels between the
    // points rounded down, leaving out the pixel of `to` when omitEnd is set. Draw mode 3 inverts
    // (difference with full intensity: drawing the same line twice restores the pixels). Aliased
    // lines must lie within the target (the caller clips); antialiased pixels outside it are
    // skipped.
    virtual void DrawLine(GSTPoint<float> from, GSTPoint<float> to, std::int32_t drawMode,
                          std::int32_t antialias, std::int16_t omitEnd);
    // The colour picture's pixel at the point (x / 8 for bitmaps); null without a colour picture.
    virtual std::uint8_t* GetPixelAddress(GSTPoint<std::int32_t> point);
    // The colour picture's row table when its pixels are single bytes addressed as GetPixelAddress
    // does (row y of pixel x at table[y] + x), so that callers can skip the call; null otherwise.
    virtual std::uint8_t* const* GetByteRowTable() const;
    // The mask picture's sample at the point; null without a mask picture.
    std::uint8_t* GetMaskPixelAddress(GSTPoint<std::int32_t> point)
    {
        return m_maskPicture ? m_maskWriter.GetPixelAddress({point.x, point.y}) : nullptr;
    }

    // ==== the common row path =======================================================================

    // Where a row of count pixels of the source type at the point may be written straight: the
    // target colour picture's pixel at the point when writing the row there would copy it
    // unchanged (same 8-bit grey or three-channel type as the target, no target mask, copy or normal mode,
    // opacity 1, no dither, the row inside the picture) and the caller passes no mask or alpha row; else
    // null. A row written there needs no writer call.
    std::uint8_t* DirectRowTarget(std::int32_t sourceType, GSTPoint<std::int32_t> point, std::int32_t count,
                                  float opacity);

    // Writes one row of the source type at the position and moves down one row. sizeOrStartBit is
    // the bytes of one source pixel, or for bitmap sources (type 3) the start bit.
    void WriteRow(std::int32_t sourceType, std::int32_t sizeOrStartBit, const void* source,
                  std::int32_t count, const void* mask, float opacity, const void* alpha);

    // The typed writer for a working type (the RGB writer also takes the four-channel RGB and
    // screen variants, the grey writer bitmaps); null for types without one.
    static GSPictureRowWriter TypedRowWriter(std::int32_t workingType);

    // ==== fields the drawing sets directly ==========================================================

    std::uint32_t GetBlendFlags() const { return m_blendFlags; }
    void SetBlendFlags(std::uint32_t flags) { m_blendFlags = flags; }
    std::int32_t GetBlendMode() const { return m_blendMode; }
    void SetBlendMode(std::int32_t mode) { m_blendMode = mode; }
    std::int32_t GetQuality() const { return m_quality; }
    void SetQuality(std::int32_t quality) { m_quality = quality; }

    PIC* GetColorPicture() const { return m_colorPicture; }
    PIC* GetMaskPicture() const { return m_maskPicture; }
    std::int16_t HasReversedChannels() const { return m_reversedChannels; }
    std::int32_t GetChannelCount() const { return m_channelCount; }
    std::int32_t GetBytesPerChannel() const { return m_bytesPerChannel; }
    std::int32_t GetBytesPerPixel() const { return m_bytesPerPixel; }
    std::int32_t GetTargetType() const { return m_targetType; }
    std::int32_t GetDepthFlags() const { return m_depthFlags; }
    GSTPoint<std::int32_t> GetPosition() const { return m_position; }
    const GSDitherState& GetDitherState() const { return m_dither; }
    const GSColor& GetLineColor() const { return m_lineColor; }
    float GetLineOpacity() const { return m_lineOpacity; }

protected:
    // The target mask's address at the position when the row is in range (null without a mask
    // picture); false when the row lies outside the colour or the mask picture.
    bool TargetAddresses(std::uint8_t*& target, std::uint8_t*& targetMask);
    // Moves down one row (and one matrix row when a run steps through the matrix).
    void FinishRow();
    std::uint32_t ModeWord() const { return m_blendMode | m_blendFlags; }

    std::uint32_t m_blendFlags = 0;
    std::int32_t m_blendMode = 1;
    PIC* m_colorPicture = nullptr;
    PIC* m_maskPicture = nullptr;
    std::int16_t m_reversedChannels = 0;
    std::int32_t m_channelCount = 0;
    std::int32_t m_bytesPerChannel = 0;
    std::int32_t m_bytesPerPixel = 0;
    std::int32_t m_targetType = 0;
    std::int32_t m_depthFlags = 0;
    GSTPoint<std::int32_t> m_position{};
    PICWriter m_colorWriter;
    PICWriter m_maskWriter;
    std::int32_t m_quality = -2;
    float m_lineOpacity = 1.0f;
    GSColor m_lineColor;
    GSDitherState m_dither;

private:
    // The row path for differing source and target types.
    void WriteConvertedRow(std::int32_t sourceType, std::int32_t sizeOrStartBit, const std::uint8_t* source,
                           std::int32_t count, const std::uint8_t* mask, float opacity,
                           const std::uint8_t* alpha, std::uint8_t* target, std::uint8_t* targetMask,
                           bool dither);
    void WriteRowIntoBitmap(std::int32_t sourceType, std::int32_t sizeOrStartBit, const std::uint8_t* source,
                            std::int32_t count, const std::uint8_t* mask, float opacity, std::uint8_t* target,
                            std::uint8_t* targetMask);
    template <class Sample>
    void DrawLineAtDepth(GSTPoint<float> from, GSTPoint<float> to, bool invert, bool antialias, bool omitEnd);
    template <class Sample>
    void DrawAliasedLine(GSTPoint<float> from, GSTPoint<float> to, bool omitEnd, std::uint32_t mode,
                         const Sample* colour);
    template <class Sample>
    void DrawAntialiasedLine(GSTPoint<float> from, GSTPoint<float> to, std::uint32_t mode,
                             const Sample* colour);
    template <class Sample>
    void BlendLinePixels(std::int32_t x, std::int32_t y, std::int32_t count, const Sample* colour,
                         const Sample* coverage, float opacity, std::uint32_t mode);
};

// 1-bit targets: grey and RGB rows are thresholded against an 8 x 8 matrix anchored at the dither
// origin (all 128 by default: a plain 50 % threshold; a dither matrix gives an ordered dither), the
// bits then blended like any bitmap row. RGB rows compare 30 R + 59 G + 11 B against thresholds
// times 100. Lines set or clear bits directly.
class GSBitmapPictureOutput : public GSPictureOutput
{
public:
    GSBitmapPictureOutput();

    void SetDitherOrigin(GSTPoint<std::int32_t> origin) override;
    // Copies the 64 thresholds; null changes nothing.
    void SetDitherMatrix(const std::uint16_t* table) override;
    // Chooses the grey thresholds for grey and bitmap source pictures (and without a source), the
    // weighted ones for every other, at the point's matrix cell.
    void BeginRow(const PIC* source, GSTPoint<std::int32_t> point) override;
    void WriteGreyRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                       const void* alpha) override;
    void WriteRGBRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                      const void* alpha) override;
    void WriteGreyRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                        const void* alpha) override;
    void WriteRGBRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                       const void* alpha) override;
    void WriteGreyRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                           const void* alpha) override;
    void WriteRGBRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                          const void* alpha) override;
    // A one-pixel aliased line of set bits (a line colour below 128) or clear bits; the mask
    // picture takes the line's opacity times its alpha. Draw mode, antialiasing and the leave-out
    // flag play no part; the caller clips.
    void DrawLine(GSTPoint<float> from, GSTPoint<float> to, std::int32_t drawMode, std::int32_t antialias,
                  std::int16_t omitEnd) override;

private:
    // A row of one of the six writers (depth flags 0, 0x2000 or 0x1000): its values thresholded
    // chunk by chunk, the bits written through WriteBitRow with the mask narrowed to bytes; then one
    // row down, also in the matrix.
    void WriteDeepRow(std::int32_t depth, bool rgb, const void* source, std::int32_t count, const void* mask,
                      float opacity);

    GSTPoint<std::int32_t> m_origin{};
    std::uint16_t m_greyThresholds[64];
    std::uint16_t m_weightedThresholds[64];
    const std::uint16_t* m_thresholdRow = nullptr;
    std::int32_t m_firstColumnsLeft = 8;
    std::int32_t m_rowsLeft = 8;
};

// A new output for a picture type, with a reference count of 0 (the caller retains it), or null
// for types without an output (and when it cannot be allocated). Grey, RGB, CMYK, HIS, HSV and
// Lab at every depth get GSPictureOutput, bitmaps GSBitmapPictureOutput, the screen types and the
// four-channel RGB types 8 and 9 the screen outputs (CreateScreenPictureOutput).
GSPictureOutput* CreatePictureOutput(std::int32_t type);
// CreatePictureOutput with the picture's type, or with grey when the picture is null or has no
// pixels.
GSPictureOutput* CreatePictureOutputForPicture(const PIC* picture);
