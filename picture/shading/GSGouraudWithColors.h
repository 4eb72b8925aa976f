#pragma once
// Gouraud shading of small convex patches with one full colour per corner (every channel of the
// target and optionally an alpha), written straight into a picture of any supported colour model
// and depth and into its mask. Mesh gradients are painted patch by patch with it: every pixel that
// a patch touches in a row is painted, the colour interpolated linearly along the patch's edges
// and across each row.
//
// Use: SetTargets, SelectWriters, optionally SetClipRect (a band of the target); then per patch
// Begin and Step until it answers 0. One object serves one thread.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"

#include <cstdint>

class PIC;

class GSGouraudWithColors
{
public:
    static constexpr std::int32_t kMaxChannels = 5;

    struct Edge
    {
        std::int32_t firstRow = 0;
        std::int32_t lastRow = 0;
        float upperX = 0.0f, upperY = 0.0f, lowerX = 0.0f, lowerY = 0.0f;
        // x at the current row's centre and its change per row.
        float x = 0.0f;
        float dx = 0.0f;
        // Channel values at the current row's centre, times the output scale, and their change.
        float values[kMaxChannels] = {};
        float changes[kMaxChannels] = {};
    };

    // Writes one span: the colours at its two ends (output scale), the row's colour and mask
    // pixels (the mask row may be null), the span's first pixel and width.
    using SpanWriter = void (*)(const GSGouraudWithColors& self, const float* left, const float* right,
                                std::uint8_t* colourRow, std::uint8_t* maskRow, std::int32_t x,
                                std::int32_t width);

    GSGouraudWithColors() = default;

    // Binds the pictures (the mask may be null); the target type and the clip rectangle follow the
    // colour picture. A mask of another size than the colour picture is not bound.
    void SetTargets(PIC* colour, PIC* mask);
    // The picture type whose channels the corner colours carry and whether an alpha follows them;
    // chooses the span writer (none for colour models without one: rows are then walked only).
    void SelectWriters(std::int32_t colourType, std::int16_t alpha);
    // Replaces the clip rectangle; it is kept inside the target pictures.
    void SetClipRect(const GSTRect<std::int32_t>& rect);

    // Starts a patch of n corners (at most 4) with n x channel-count colour values (0..1). Non-zero
    // when at least two edges cross a row boundary inside the clip rows.
    std::int16_t Begin(std::int32_t n, const GSTPoint<float>* corners, const float* colours);
    // Paints the current row of the patch and moves on; 0 when the patch is done.
    std::int16_t Step();

    // ---- what the span writers read ----------------------------------------------------------------
    std::int32_t GetChannelCount() const { return m_channelCount; }
    std::int32_t GetColourChannels() const { return m_colourChannels; }
    std::int16_t HasAlpha() const { return m_alpha; }
    std::int16_t IsReversed() const { return m_reversed; }
    std::int32_t GetPixelStride() const { return m_pixelStride; }
    const GSTRect<std::int32_t>& GetClipRect() const { return m_clip; }
    float GetScale() const { return m_scale; }
    std::int32_t GetTargetType() const { return m_targetType; }
    // The last span written: first pixel, row and width (before clipping).
    std::int32_t GetSpanX() const { return m_spanX; }
    std::int32_t GetSpanRow() const { return m_spanRow; }
    std::int32_t GetSpanWidth() const { return m_spanWidth; }

private:
    void SetTargetType(std::int32_t type);
    void Advance(Edge& edge, std::int32_t rows) const;

    GSFixArray<Edge, 4> m_edges;
    std::int32_t m_row = 0;
    GSTRect<std::int32_t> m_clip{};
    std::int32_t m_colourChannels = 0;
    std::int32_t m_channelCount = 0;
    std::int16_t m_alpha = 0;
    const float* m_colours = nullptr;
    std::int32_t m_spanX = 0;
    std::int32_t m_spanRow = 0;
    std::int32_t m_spanWidth = 0;
    std::int16_t m_reversed = 0;
    std::int32_t m_pixelStride = 0;
    float m_scale = 255.9f;
    std::int16_t m_clamp = 1;
    PIC* m_colourTarget = nullptr;
    PIC* m_maskTarget = nullptr;
    std::int32_t m_targetType = 0;
    SpanWriter m_writer = nullptr;
};
