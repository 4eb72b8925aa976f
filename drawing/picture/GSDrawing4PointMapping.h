#pragma once
// Four-point mappings for the picture drawing: each scanline span of a destination quadrilateral
// becomes one row of output: a colour row (one sample group per pixel, in the type the kind
// reports) and, when the kind writes one, an alpha row, with the span's first pixel and its pixel
// count. Sources are sampled linearly stepped or with the exact projective inverse; the nearest
// pixel is read (bitmaps reduced by two or more are box-averaged).
//
// Three kinds: a picture with its mask (GSPic4PointMapping), a colour through a mask
// (GSColor4PointMapping) and an image work applied to the target's own pixels inside the
// quadrilateral (GSImageWork4PointMapping).
//
// The back end drives a mapping: construct, set the perspective, smooth and tile flags, SetClipRect
// with its band, Map with the source rectangle and the four corners, SetRowBuffers, then NextRow
// until it answers 0; after each call with a count above 0 the rows hold count pixels of row y
// from x on. Band workers use clones.

#include "drawing/core/GSDrawing.h"
#include "picture/core/GSPicture.h"
#include "picture/core/PIC.h"
#include "picture/mapping/GS4PointMapping.h"
#include "picture/sampling/PixelSampler.h"

#include <cstdint>
#include <vector>

class GSDrawing4PointMapping : public GS4PointMapping
{
public:
    GSDrawing4PointMapping() = default;

    // Sets up the smooth sampling of the kinds that interpolate (the nearest pixel is read when no
    // sampler serves the source).
    void Render() override;

    virtual GSDrawing4PointMapping* Clone() const = 0;
    // Bit 0: the mapping writes an alpha row; bit 1: the back end gives a third row (image works).
    virtual std::int32_t GetRowKinds() const = 0;
    virtual std::int32_t GetRowType() const = 0;
    virtual std::int32_t GetAlphaSampleBytes() const { return 0; }
    virtual std::int16_t NeedsRowConversion() const { return 1; }
    virtual std::int16_t UsesAlphaRow() const { return 1; }
    virtual void SetRowBuffers(void* colourRow, void* alphaRow, void* thirdRow);
    virtual const PIC* GetSamplePicture() const = 0;
    virtual const PIC* GetSampleMask() const { return nullptr; }

    void SetSmooth(std::int32_t smooth) { m_smooth = smooth; }
    void SetTile(std::int16_t tile) { m_tile = tile; }
    // One scanline step; the count is 0 when the scanline produced nothing. Non-zero while
    // scanlines remain.
    std::int16_t NextRow(std::int32_t* position, std::int32_t* count);
    std::int32_t IsSmoothProjective() const { return m_perspective && m_smooth ? 1 : 0; }
    // Rows written in place: before sampling a span of count pixels at (x, y) without an alpha row,
    // a kind that can asks the function for the address the row may be written to instead of the
    // colour row (null: the colour row). WroteInPlace tells, after NextRow, whether the last row
    // went there (the colour row then holds nothing of it).
    using InPlaceRowFunc = std::uint8_t* (*)(void* context, std::int32_t x, std::int32_t y,
                                             std::int32_t count);
    void SetInPlaceRows(InPlaceRowFunc function, void* context)
    {
        m_inPlaceRow = function;
        m_inPlaceContext = context;
    }
    bool WroteInPlace() const { return m_wroteInPlace; }

    // Rounds a span to pixel centres and writes the output position and count; the span length.
    float SetupSpan(float y, float& x0, float& x1);
    // count sample groups from a linearly stepped source point (nearest pixel).
    void SampleLinearSpan(double u, double v, float dx, float dy, std::int32_t count, const PIC* source,
                          const PIC* mask, void* destination, std::int32_t strideSamples) const;
    // A span through the inverse matrix: colour and (optionally) alpha samples.
    void SampleProjectiveSpan(float y, float x, float length, const PIC* source, const PIC* mask,
                              void* colourOut, void* alphaOut) const;

protected:
    void CopyFlagsTo(GSDrawing4PointMapping& other) const;

    std::int32_t m_smooth = 0;
    std::int16_t m_tile = 0;
    void* m_colourRow = nullptr;
    void* m_alphaRow = nullptr;
    std::int32_t* m_outPosition = nullptr;
    std::int32_t* m_outCount = nullptr;
    InPlaceRowFunc m_inPlaceRow = nullptr;
    void* m_inPlaceContext = nullptr;
    bool m_wroteInPlace = false;
};

// Horizontal edge coverage of a span in three sample formats: count 1 gives (x1 - x0) x full;
// otherwise the first sample is the covered part of the first pixel, the last the covered part of
// the last pixel, the others full.
void WriteSpanCoverage8(float x0, float x1, std::int32_t first, std::int32_t count, std::uint8_t* out);
void WriteSpanCoverage16(float x0, float x1, std::int32_t first, std::int32_t count, std::uint16_t* out);
void WriteSpanCoverageFloat(float x0, float x1, std::int32_t first, std::int32_t count, float* out);

class GSPic4PointMapping : public GSDrawing4PointMapping
{
public:
    GSPic4PointMapping(const PIC* source, const PIC* mask);

    // Smooth mappings interpolate bilinearly through the pixel sampler (edges clamped, the mask
    // interpolated as the alpha row) when it serves the source and its mask.
    void Render() override;
    void DrawSpan(GSTPoint<double> source, float du, float dv, float y, float x0, float x1) override;
    void MapPerspectiveSpan(float y, float x0, float x1) override;
    GSDrawing4PointMapping* Clone() const override;
    std::int32_t GetRowKinds() const override { return m_mask ? 1 : 0; }
    std::int32_t GetRowType() const override { return m_source ? m_source->GetType() : 0; }
    const PIC* GetSamplePicture() const override { return m_source ? m_source : m_mask; }
    const PIC* GetSampleMask() const override { return m_source ? m_mask : nullptr; }

private:
    void FillFullAlpha(std::int32_t count) const;
    // count interpolated pixels (and alpha values) from the source point at the first pixel's
    // centre, stepping by (du, dv); projective: the points come through the inverse matrix from
    // the device pixel centres (x, y), (x + 1, y) ...
    void SampleSmoothSpan(bool projective, double u, double v, double du, double dv, float x, float y,
                          std::int32_t count);

    PixelSampler m_sampler;
    SampleFunc m_sample = nullptr;
    // The same sampling a run at a time, for spans along an affine step.
    SpanSampleFunc m_sampleRun = nullptr;
    // Coverage nobody reads when a masked span has no alpha row to take it.
    std::vector<std::uint8_t> m_unreadCoverage;

    const PIC* m_source;
    const PIC* m_mask;
    std::uint32_t m_channels;
};

class GSColor4PointMapping : public GSDrawing4PointMapping
{
public:
    GSColor4PointMapping(std::int32_t rowType, const GSColor* color, const PIC* mask);

    void SetRowConversion(std::int16_t on) { m_rowConversion = on; }
    void DrawSpan(GSTPoint<double> source, float du, float dv, float y, float x0, float x1) override;
    void MapPerspectiveSpan(float y, float x0, float x1) override;
    GSDrawing4PointMapping* Clone() const override;
    std::int32_t GetRowKinds() const override;
    std::int32_t GetRowType() const override { return m_rowType; }
    std::int32_t GetAlphaSampleBytes() const override;
    std::int16_t NeedsRowConversion() const override { return m_rowConversion; }
    const PIC* GetSamplePicture() const override { return m_mask; }

private:
    void Fill(std::int32_t count) const;

    std::int16_t m_rowConversion = 0;
    std::int32_t m_rowType;
    const GSColor* m_color;
    const PIC* m_mask;
};

class GSImageWork4PointMapping : public GSDrawing4PointMapping
{
public:
    GSImageWork4PointMapping(ImageWorkInterface* work, const GSPicture& target, const PIC* mask);
    ~GSImageWork4PointMapping() override;

    void SetTargetPicture(const GSPicture& picture, const GSTRect<std::int32_t>& placement);
    void DrawSpan(GSTPoint<double> source, float du, float dv, float y, float x0, float x1) override;
    void MapPerspectiveSpan(float y, float x0, float x1) override;
    GSDrawing4PointMapping* Clone() const override;
    std::int32_t GetRowKinds() const override;
    std::int32_t GetRowType() const override;
    std::int32_t GetAlphaSampleBytes() const override;
    std::int16_t NeedsRowConversion() const override { return 0; }
    std::int16_t UsesAlphaRow() const override;
    void SetRowBuffers(void* colourRow, void* alphaRow, void* thirdRow) override;
    const PIC* GetSamplePicture() const override { return m_mask; }
    // Lets the work change the row the span produced.
    void ProcessRow();
    bool IsStarted() const { return m_started != 0; }
    ImageWorkInterface* GetWork() const { return m_work; }

private:
    std::int32_t RowWidth() const { return m_rowColour.GetWidth(); }

    ImageWorkInterface* m_work;
    const PIC* m_mask;
    GSPicture m_target;
    GSTRect<std::int32_t> m_placement{};
    std::int16_t m_started = 0;
    PIC m_rowColour;
    PIC m_rowMask;
    GSPicture m_rowPicture;
    void* m_thirdRow = nullptr;
};
