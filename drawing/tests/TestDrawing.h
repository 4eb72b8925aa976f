/*
 * Runs the real common drawing code against a small grey picture, so that a test can check both
 * which back-end operations were reached and which pixels came out. The painting operations turn
 * their shape into rows of coverage bytes and pass them to PaintRow, which has ClipRow cut them to
 * the clip and then blends them into the target. Operations without pixels of their own are just
 * logged, or logged and forwarded to the base class. One mutex guards the log and the worker
 * delegates, but painting takes no lock, so bands running at the same time must work on different
 * rows. DoBegin has to succeed before painting; MakeDrawing does this and then empties the log.
 */
#pragma once
// A drawing back end for tests: it records every call the common drawing makes of the back-end
// operations and paints coverage into an 8-bit grey picture. The picture starts at 0; painting with
// coverage c (0..1, the colour's alpha, the opacity and the clip folded in) moves a pixel towards
// 255 by c (source over white ink); the copy mode replaces it by 255 c and the difference mode
// takes |pixel - 255 c|. Pictures paint their grey values, masks and fills their coverage.
//
// Fill bands: with a band count above 1 and a pool, the drawing splits fills and hands out one
// fill delegate of the same kind per band worker, as the picture back end does.

#include "colour/conversion/PixelRowConversion.h"
#include "drawing/core/GSCommonDrawing.h"
#include "drawing/core/GSOversampling.h"
#include "drawing/fill/GSFillDelegates.h"
#include "drawing/picture/GSDrawing4PointMapping.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace drawing_test {

// The share of each pixel of row y, from area.x on for area.width pixels, that the device
// rectangle covers, as coverage bytes.
inline void RectRowCoverage(const GSFloatRect& device, const GSIntRect& area, std::int32_t y,
                            std::uint8_t* cover)
{
    // Height of the overlap between pixel row y and the rectangle. A rectangle from y 1.25 to 2.75
    // covers 2 - 1.25 = 0.75 of row 1 and 2.75 - 2 = 0.75 of row 2.
    float fy = std::min<float>(y + 1, device.y + device.height) - std::max<float>(y, device.y);
    for (std::int32_t x = area.x; x < area.x + area.width; ++x) {
        float fx = std::min<float>(x + 1, device.x + device.width) - std::max<float>(x, device.x);
        // Coverage is the product of the two overlaps, rounded to a byte: half a column in a row
        // covered by 0.75 gives 0.375 * 255 + 0.5 = 96.125, stored as 96. The index counts from
        // area.x, so cover needs room for area.width bytes.
        cover[x - area.x] = static_cast<std::uint8_t>(std::clamp(fx * fy, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
}

// One log entry. Record is called with brace lists, so the order of the fields matters: a new
// field belongs at the end, or the existing calls fill the wrong ones.
struct Call
{
    std::string name;
    GSIntRect rect{};
    float opacity = 0.0f;
    // Depends on the operation: the flags of picture and mask calls, the point count of polylines
    // and band queries, the text length, the fill rule, the scan quality, or 1 and 0 for a
    // coverage run with and without a mask.
    std::int32_t value = 0;
    // The alpha of the colour, except for FillPathNative, which keeps the element count of the
    // path here because value already holds the rule.
    float alpha = 0.0f;
    // Filled by DrawPictureRect and DrawPictureQuad; the mask operations leave it zero.
    GSIntRect source{};
};

class TestDrawing : public GSCommonDrawing
{
public:
    TestDrawing(std::int32_t width, std::int32_t height)
    {
        (void)target.Create(kPicTypeGrey, {width, height}, 0, 0);
        (void)target.FillWithLevel(0);
        // The target has to exist by now, because the override below reads its size when the
        // bounds are empty.
        DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, width, height});
    }

    ~TestDrawing() override
    {
        // The flag belongs to the test and must outlive the drawing.
        if (deleted)
            *deleted = true;
    }

    // Empty bounds stand for the whole picture, as a picture back end derives them.
    void DoSetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds) override
    {
        GSIntRect whole = bounds;
        // One empty dimension is enough to replace the whole rectangle, its origin included.
        if (whole.width <= 0 || whole.height <= 0)
            whole = {0, 0, target.GetWidth(), target.GetHeight()};
        GSCommonDrawing::DoSetDeviceMatrix(matrix, whole);
    }

    GSStatus DoBegin() override
    {
        Record({"Begin"});
        // A forced failure is still logged, but the base class is not begun.
        return failBegin ? 1 : GSCommonDrawing::DoBegin();
    }

    // ---- recording ----------------------------------------------------------------------------

    void Record(Call call)
    {
        // The flag is read before the lock is taken, so switch it while no bands are running.
        if (!recording)
            return;
        // Band workers can record at the same time, and push_back may move the whole vector.
        std::lock_guard<std::mutex> guard(m_lock);
        calls.push_back(std::move(call));
    }
    std::int64_t Count(const std::string& name) const
    {
        // Reads the log without the lock, as Last and ClearCalls do; call them once the banded
        // work has finished.
        return std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; });
    }
    const Call* Last(const std::string& name) const
    {
        // Searches from the newest entry back. The pointer leads into the log, so a later Record
        // or ClearCalls can invalidate it; null means that no such call was logged.
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
    void ClearCalls() { calls.clear(); }
    // The sum of all pixel values divided by 255: the painted area in pixels.
    double Area() const
    {
        // Partly covered pixels count by their share: values of 255, 255 and 128 give 638 / 255,
        // about 2.5 pixels.
        double sum = 0.0;
        for (std::int32_t y = 0; y < target.GetHeight(); ++y) {
            const std::uint8_t* row = target.GetRow(y);
            for (std::int32_t x = 0; x < target.GetWidth(); ++x)
                sum += row[x];
        }
        return sum / 255.0;
    }
    // Does no range check: x and y must lie inside the target.
    std::uint8_t At(std::int32_t x, std::int32_t y) const { return target.GetRow(y)[x]; }
    // Resets the pixels and leaves the log alone; ClearCalls does the opposite.
    void Clear() { (void)target.FillWithLevel(0); }

    // ---- painting --------------------------------------------------------------------------------

    // The coverage (null: full) of row y from x on, cut to the clip and to a picture of the given
    // size and passed through the clip stack, into c; false when nothing is left. from: the first
    // pixel kept.
    bool ClipRow(std::int32_t x, std::int32_t y, std::int32_t count, const std::uint8_t* coverage,
                 GSPixelPoint size, std::vector<std::uint8_t>& c, std::int32_t& from)
    {
        GSIntRect clip;
        GetEffectiveClipRect(&clip);
        if (clip.width == 0 && clip.height == 0)
            return false;
        // Cutting the clip to the picture keeps the rows and columns used below inside its memory,
        // even for shapes that reach beyond its edges.
        IntersectIntRect(clip, {0, 0, size.x, size.y});
        if (y < clip.y || y >= clip.y + clip.height)
            return false;
        from = std::max(x, clip.x);
        std::int32_t to = std::min(x + count, clip.x + clip.width);
        if (from >= to)
            return false;
        // Holds the kept pixels alone, so the caller finds their end as from + c.size(). With x =
        // -2, count = 6 and a clip from 0 to 3, from is 0, three bytes are kept, and they come
        // from coverage[2] to coverage[4].
        c.resize(static_cast<std::size_t>(to - from));
        for (std::int32_t i = from; i < to; ++i)
            c[static_cast<std::size_t>(i - from)] = coverage ? coverage[i - x] : 255;
        // Works in place on the kept part, after the rectangular cut.
        m_clipStack.ClipCoverage(from, y, to - from, c.data());
        return true;
    }

    // Paints coverage (0..255 per pixel) of row y from x on, clipped.
    void PaintRow(std::int32_t x, std::int32_t y, std::int32_t count, const std::uint8_t* coverage,
                  float scale, const std::uint8_t* values = nullptr)
    {
        std::vector<std::uint8_t> c;
        std::int32_t from = 0;
        if (!ClipRow(x, y, count, coverage, target.GetSize(), c, from))
            return;
        const std::int32_t to = from + static_cast<std::int32_t>(c.size());
        // Fetched after ClipRow has succeeded, which guarantees that y is a row of the target.
        std::uint8_t* row = target.GetWritableRow(y);
        for (std::int32_t i = from; i < to; ++i) {
            float a = c[static_cast<std::size_t>(i - from)] / 255.0f * scale;
            // Values are indexed from x and the clipped coverage from the first kept pixel; mixing
            // the two would shift the picture whenever its left side is clipped. Without values
            // the ink is white.
            float value = values ? values[i - x] : 255.0f;
            float t = row[i];
            float result;
            // In copy mode the coverage alone decides how much of the old pixel goes, while scale
            // weakens just the new ink. A full pixel of 200 painted at scale 0.5 becomes 0 +
            // 127.5, stored as 128, with nothing left of the 200.
            if (m_ropMode == 0)
                result = t * (1.0f - (c[static_cast<std::size_t>(i - from)] / 255.0f)) + value * a;
            else if (m_ropMode == 12)
                result = std::fabs(t - value * a);
            else
                result = t + (value - t) * a;
            // The half rounds to the nearest level, and the clamp comes after it so that the
            // result still fits a byte.
            row[i] = static_cast<std::uint8_t>(std::clamp(result + 0.5f, 0.0f, 255.0f));
        }
    }

    // Just the alpha counts, so opaque black and opaque white paint the same pixels.
    static float Ink(const GSColor& color) { return std::clamp(color.GetAlpha(), 0.0f, 1.0f); }

    // ---- back-end operations -------------------------------------------------------------------

    void DoDrawPictureRect(const GSIntRect& deviceRect, const PIC& picture, const GSIntRect& source,
                           const PIC* mask, float opacity, std::int32_t flags) override
    {
        // Logged before the size test, so calls with an empty rectangle show up too.
        Record({"DrawPictureRect", deviceRect, opacity, flags, 0.0f, source});
        if (deviceRect.width <= 0 || deviceRect.height <= 0)
            return;
        std::vector<std::uint8_t> values(static_cast<std::size_t>(deviceRect.width));
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(deviceRect.width));
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(source.width) + 1);
        std::vector<std::uint8_t> maskRow(static_cast<std::size_t>(source.width) + 1);
        for (std::int32_t y = 0; y < deviceRect.height; ++y) {
            // Takes the source row under the centre of the device row. With 2 source rows on 4
            // device rows, row 1 gives 1.5 * 2 / 4 = 0.75, source row 0, and row 2 gives 1.25,
            // source row 1.
            std::int32_t sy =
                source.y + static_cast<std::int32_t>((y + 0.5) * source.height / deviceRect.height);
            picture.ReadPixels({source.x, sy}, source.width, grey.data(), kPicTypeGrey, nullptr);
            // The mask is read at the same source coordinates as the picture, so both have to be
            // laid out alike.
            if (mask)
                mask->ReadPixels({source.x, sy}, source.width, maskRow.data(), kPicTypeGrey, nullptr);
            for (std::int32_t x = 0; x < deviceRect.width; ++x) {
                std::int32_t sx = static_cast<std::int32_t>((x + 0.5) * source.width / deviceRect.width);
                values[static_cast<std::size_t>(x)] = grey[static_cast<std::size_t>(sx)];
                alpha[static_cast<std::size_t>(x)] = mask ? maskRow[static_cast<std::size_t>(sx)] : 255;
            }
            // The mask goes in as coverage and the grey levels as ink, so the clip acts on the
            // mask and leaves the levels unchanged.
            PaintRow(deviceRect.x, deviceRect.y + y, deviceRect.width, alpha.data(), opacity, values.data());
        }
    }

    void DoDrawMaskRect(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                        const GSColor& color, float opacity, std::int32_t flags) override
    {
        Record({"DrawMaskRect", deviceRect, opacity, flags, color.GetAlpha()});
        if (deviceRect.width <= 0 || deviceRect.height <= 0)
            return;
        // Stays at 255 when there is no mask, which paints the full rectangle.
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(deviceRect.width), 255);
        std::vector<std::uint8_t> maskRow(static_cast<std::size_t>(std::max(source.width, 1)) + 1);
        for (std::int32_t y = 0; y < deviceRect.height; ++y) {
            if (mask) {
                std::int32_t sy =
                    source.y + static_cast<std::int32_t>((y + 0.5) * source.height / deviceRect.height);
                mask->ReadPixels({source.x, sy}, source.width, maskRow.data(), kPicTypeGrey, nullptr);
                for (std::int32_t x = 0; x < deviceRect.width; ++x)
                    alpha[static_cast<std::size_t>(x)] =
                        maskRow[static_cast<std::size_t>((x + 0.5) * source.width / deviceRect.width)];
            }
            PaintRow(deviceRect.x, deviceRect.y + y, deviceRect.width, alpha.data(), opacity * Ink(color));
        }
    }

    // Shared by the picture and the mask quadrilaterals: the mapping delivers the transformed
    // source in runs of pixels, and each non-empty run is painted as one row.
    template <class Mapping>
    void RunMapping(Mapping& mapping, const GSIntRect& source, const GSFloatPoint* corners, float opacity,
                    bool picture, std::int32_t pictureType)
    {
        GSIntRect clip;
        GetEffectiveClipRect(&clip);
        mapping.SetPerspective(DoGetPerspectiveMapping());
        mapping.SetClipRect(clip);
        mapping.Map(source, corners);
        const std::int32_t width = clip.width + 2;
        const std::int32_t bytes = picture ? std::max(1, BytesPerPixelOfType(pictureType)) : 4;
        std::vector<std::uint8_t> colour(static_cast<std::size_t>(width) * 16 + 64);
        std::vector<std::uint8_t> alpha(static_cast<std::size_t>(width) * 4 + 64, 255);
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) + 16);
        // Asked after Map, when the mapping knows its source and corners. Without alpha the
        // mapping gets no alpha buffer and PaintRow gets null, which means full coverage.
        const bool hasAlpha = (mapping.GetRowKinds() & 1) != 0 || mapping.IsSmoothProjective();
        mapping.SetRowBuffers(colour.data(), hasAlpha ? alpha.data() : nullptr, nullptr);
        std::int32_t position[2] = {0, 0};
        std::int32_t count = 0;
        (void)bytes;
        // The call that scans the last line answers 0 and may still deliver a row.
        for (bool more = true; more;) {
            more = mapping.NextRow(position, &count) != 0;
            // An empty run does not end the loop; the answer of NextRow decides that.
            if (count <= 0)
                continue;
            const std::uint8_t* values = nullptr;
            if (picture) {
                // Rows of a bitmap picture are converted as grey rows.
                std::int32_t type = pictureType == kPicTypeBitmap ? kPicTypeGrey : pictureType;
                ConvertPixelRow(type, colour.data(), kPicTypeGrey, grey.data(), count, 0, 0, 0, nullptr);
                values = grey.data();
            }
            // For masks values stays null: the colour row of the mapping is ignored, and the ink
            // comes from the opacity, into which the caller has folded the colour's alpha.
            PaintRow(position[0], position[1], count, hasAlpha ? alpha.data() : nullptr, opacity, values);
            // Back to full, so that coverage of this row cannot leak into pixels which the mapping
            // leaves unwritten in the next one.
            std::fill(alpha.begin(), alpha.end(), 255);
        }
    }

    void DoDrawPictureQuad(const GSIntRect& deviceRect, const PIC& picture, const GSIntRect& source,
                           const GSFloatPoint* corners, const PIC* mask, float opacity,
                           std::int32_t flags) override
    {
        Record({"DrawPictureQuad", deviceRect, opacity, flags, 0.0f, source});
        GSPic4PointMapping mapping(&picture, mask);
        RunMapping(mapping, source, corners, opacity, true, picture.GetType());
    }

    void DoDrawMaskQuad(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                        const GSFloatPoint* corners, const GSColor& color, float opacity,
                        std::int32_t flags) override
    {
        Record({"DrawMaskQuad", deviceRect, opacity, flags, color.GetAlpha()});
        // A copy, because the mapping is given a pointer to a colour that is not const.
        GSColor grey = color;
        GSColor4PointMapping mapping(kPicTypeGrey, &grey, mask);
        if (!mask) {
            // A colour without mask: every pixel of the quadrilateral.
            PIC full;
            (void)full.Create(kPicTypeGrey, {std::max(1, source.width), std::max(1, source.height)}, 0, 0);
            (void)full.FillWithLevel(255);
            GSColor4PointMapping filled(kPicTypeGrey, &grey, &full);
            RunMapping(filled, {0, 0, full.GetWidth(), full.GetHeight()}, corners, opacity * Ink(color),
                       false, 0);
            return;
        }
        RunMapping(mapping, source, corners, opacity * Ink(color), false, 0);
    }

    void DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity) override
    {
        // Paints the bounds of the transformed rectangle, so under a rotation the painted area is
        // larger than the rectangle itself.
        GSFloatRect device = TransformRectBounds(rect, GetTotalMatrix());
        Record({"FillRectWithColor", EnclosingIntRect(device), opacity, 0, color.GetAlpha()});
        // An invisible colour changes nothing in the other modes, but in copy mode it still has to
        // erase what lies under the rectangle.
        if (!color.IsVisible() && m_ropMode != 0)
            return;
        GSIntRect area = EnclosingIntRect(device);
        // A negative width would turn into a huge size in the cast.
        std::vector<std::uint8_t> cover(static_cast<std::size_t>(std::max(area.width, 0)));
        for (std::int32_t y = area.y; y < area.y + area.height; ++y) {
            RectRowCoverage(device, area, y, cover.data());
            PaintRow(area.x, y, area.width, cover.data(), opacity * Ink(color));
        }
    }

    void DoOutputText(GSFloatPoint point, const GSString& text, std::int64_t length, float opacity) override
    {
        // Text is logged and leaves no pixels. The point is cut to whole numbers, and a negative
        // length stands for the whole text.
        Record({"OutputText",
                {static_cast<std::int32_t>(point.x), static_cast<std::int32_t>(point.y), 0, 0},
                opacity,
                static_cast<std::int32_t>(length < 0 ? text.Length() : length)});
    }

    void DoDrawThinPolyline(const GSColor& color, const GSLineStyle& style, const GSFloatPoint* points,
                            std::int64_t count, float opacity) override
    {
        Record({"DrawThinPolyline", {}, opacity, static_cast<std::int32_t>(count), color.GetAlpha()});
        (void)style;
        // Fewer than two points draw nothing.
        for (std::int64_t i = 0; i + 1 < count; ++i) {
            GSFloatPoint a = TransformPointByMatrix(points[i], GetTotalMatrix());
            GSFloatPoint b = TransformPointByMatrix(points[i + 1], GetTotalMatrix());
            float steps = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y));
            // One step per pixel along the longer axis. From (0.5, 0.5) to (3.5, 0.5) there are 3
            // steps over the pixels 0 to 3; pixel 3 is the end and is left out, so 0, 1 and 2 are
            // painted.
            std::int32_t n = static_cast<std::int32_t>(std::ceil(steps));
            // The last pixel of every piece is left out (it is the first of the next one), as the
            // platforms' thin lines do.
            std::int32_t lastX = INT32_MIN, lastY = INT32_MIN;
            const std::int32_t endX = static_cast<std::int32_t>(std::floor(b.x));
            const std::int32_t endY = static_cast<std::int32_t>(std::floor(b.y));
            for (std::int32_t k = 0; k <= n; ++k) {
                float t = n > 0 ? static_cast<float>(k) / n : 0.0f;
                std::int32_t x = static_cast<std::int32_t>(std::floor(a.x + t * (b.x - a.x)));
                std::int32_t y = static_cast<std::int32_t>(std::floor(a.y + t * (b.y - a.y)));
                // Skipping repeated pixels keeps a translucent line from blending twice in one
                // place. A piece of length zero has n = 0 and still paints its single pixel.
                if ((x == lastX && y == lastY) || (x == endX && y == endY && n > 0))
                    continue;
                lastX = x;
                lastY = y;
                std::uint8_t full = 255;
                if (x >= 0 && y >= 0 && x < target.GetWidth() && y < target.GetHeight())
                    PaintRow(x, y, 1, &full, opacity * Ink(color));
            }
        }
    }

    void DoFillIntRect(const GSColor& color, const GSIntRect& rect, float opacity) override
    {
        Record({"FillIntRect", rect, opacity, 0, color.GetAlpha()});
        // The rectangle is already in device pixels, so no matrix is applied; null coverage means
        // full.
        for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y)
            PaintRow(rect.x, y, rect.width, nullptr, opacity * Ink(color));
    }

    std::int16_t DoWantsCoverageMask() override { return wantsMask ? 1 : 0; }

    void DoFillCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                           const PIC* coverage) override
    {
        // Notes whether a coverage mask came along, then lets the base class carry on with the
        // run.
        Record({"FillCoverageRun", run, m_opacity, coverage ? 1 : 0, color.GetAlpha()});
        GSCommonDrawing::DoFillCoverageRun(conversion, color, run, coverage);
    }

    void DoBlendCoverageRun(void*, const GSColor& color, const GSIntRect& run,
                            const std::uint8_t* coverage) override
    {
        Record({"BlendCoverageRun", run, m_opacity, 0, color.GetAlpha()});
        // Paints the single row run.y, with coverage[0] belonging to run.x. There is no opacity
        // argument, so the drawing's own opacity is used.
        PaintRow(run.x, run.y, run.width, coverage, m_opacity * Ink(color));
    }

    std::int32_t DoGetFillBandCount(const GSIntRect& rect, std::int64_t pointCount,
                                    GSGenericThreadActionObject** pool) override
    {
        Record({"GetFillBandCount", rect, 0.0f, static_cast<std::int32_t>(pointCount)});
        // Both bandCount and bandPool must be set for bands; otherwise the answer is 1 and pool
        // stays untouched.
        if (bandCount < 2 || !bandPool)
            return 1;
        *pool = bandPool;
        return bandCount;
    }

    GSFillPolygonDrawDelegate* DoGetWorkerFillDelegate(GSFillPolygonDrawDelegate* delegate,
                                                       std::int32_t index) override
    {
        auto* common = dynamic_cast<GSCommonDrawingFillDelegate*>(delegate);
        if (!common)
            return nullptr;
        // Workers may ask at the same time, and the lists can grow here.
        std::lock_guard<std::mutex> guard(m_lock);
        // Both lists grow together up to the index: index 3 on empty lists makes four delegates of
        // each kind. They are held by pointer, so those already handed out stay where they are
        // when a list grows.
        while (static_cast<std::int32_t>(m_workers.size()) <= index) {
            m_workers.push_back(std::make_unique<GSAntialiasFillDelegate>());
            m_plainWorkers.push_back(std::make_unique<GSCommonDrawingFillDelegate>());
        }
        if (dynamic_cast<GSAntialiasFillDelegate*>(delegate)) {
            GSAntialiasFillDelegate* worker = m_workers[static_cast<std::size_t>(index)].get();
            worker->SetDrawing(this);
            worker->SetColor(common->GetColor());
            // Delegates are kept from one fill to the next, so the drawing, colour and
            // oversampling are set again on each request.
            worker->Reset(GetQualityOversamplingX(m_quality), GetQualityOversamplingY(m_quality));
            return worker;
        }
        GSCommonDrawingFillDelegate* worker = m_plainWorkers[static_cast<std::size_t>(index)].get();
        worker->SetDrawing(this);
        worker->SetColor(common->GetColor());
        return worker;
    }

    void DoSetPaintColorMode(std::int32_t mode) override { Record({"SetPaintColorMode", {}, 0.0f, mode}); }
    void DoBeginFill(const GSColor& color) override { Record({"BeginFill", {}, 0.0f, 0, color.GetAlpha()}); }
    void DoEndFill() override { Record({"EndFill"}); }
    void DoPaintHook(const GSColor& color) override { Record({"PaintHook", {}, 0.0f, 0, color.GetAlpha()}); }
    std::int16_t DoStrokePathNative(const GSColor&, const GSLineStyle&,
                                    const GSDrawingPath<float>& path) override
    {
        Record({"StrokePathNative", {}, 0.0f, static_cast<std::int32_t>(path.Count())});
        // The answer is the test's choice through nativeStroke, 0 unless changed; nothing is
        // stroked here. DoFillPathNative does the same with nativeFill.
        return nativeStroke;
    }
    std::int16_t DoFillPathNative(const GSColor&, const GSDrawingPath<float>& path,
                                  std::int32_t rule) override
    {
        Record({"FillPathNative", {}, 0.0f, rule, static_cast<float>(path.Count())});
        return nativeFill;
    }
    void DoScanFill(const GSDrawingPath<float>& path, std::int32_t quality,
                    GSFillPolygonFloat& filler) override
    {
        Record({"ScanFill", filler.GetClipRect(), 0.0f, quality});
        // Copied before the scan and even while recording is off, so that a test can inspect the
        // path which reached the scan.
        lastScanPath = path;
        GSCommonDrawing::DoScanFill(path, quality, filler);
    }

    PIC target;
    std::vector<Call> calls;
    bool recording = true;
    bool wantsMask = true;
    std::int16_t nativeStroke = 0;
    std::int16_t nativeFill = 0;
    std::int32_t bandCount = 1;
    GSGenericThreadActionObject* bandPool = nullptr;
    GSDrawingPath<float> lastScanPath;
    bool failBegin = false;
    // Set to true when the drawing is deleted.
    bool* deleted = nullptr;

private:
    // Not recursive: calling Record while holding it would block forever.
    std::mutex m_lock;
    std::vector<std::unique_ptr<GSAntialiasFillDelegate>> m_workers;
    std::vector<std::unique_ptr<GSCommonDrawingFillDelegate>> m_plainWorkers;
};

// A begun drawing of the given size.
inline std::unique_ptr<TestDrawing> MakeDrawing(std::int32_t width, std::int32_t height)
{
    auto drawing = std::make_unique<TestDrawing>(width, height);
    EXPECT_EQ(drawing->DoBegin(), 0);
    drawing->SetClipRect(nullptr, nullptr);
    drawing->SetFillColor(GSColor::Black);
    drawing->SetLineColor(GSColor::Black);
    // Drops the entries of the set-up, so that a test counts its own calls from zero.
    drawing->ClearCalls();
    return drawing;
}

} // namespace drawing_test
