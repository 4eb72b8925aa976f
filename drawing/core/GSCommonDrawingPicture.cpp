// Pictures, masks, image works and ink pictures through the common drawing: placement in device
// space, reduction to the device size, the choice between the back end's rectangle and
// four-corner operations, and the colours prepared for painting.

#include "drawing/core/GSCommonDrawing.h"

#include "colour/icc/GSTransformHandle.h"
#include "geometry/curves/GSCurve.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/geometry/ResampleKernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A given rectangle wins and is taken as it is, without a check against the picture. Then comes
// the whole picture, and without one an area as large as the device rectangle.
GSIntRect DefaultSource(const PIC* picture, const GSIntRect* source, const GSIntRect& deviceRect)
{
    if (source)
        return *source;
    if (picture && !picture->IsEmpty())
        return {0, 0, picture->GetWidth(), picture->GetHeight()};
    return {0, 0, deviceRect.width, deviceRect.height};
}

// A picture that has a size but no first row of pixels is refused as well.
bool IsUsable(const PIC* picture)
{
    return picture && !picture->IsEmpty() && picture->GetRow(0) != nullptr;
}

} // namespace

// The device rectangle is worked out first because the default source may take its size from it.
// Under a rotation it is just the bounding box of the destination, so the four-corner operations
// are given the corners besides.
void GSCommonDrawing::ComputeBlitRects(const PIC* picture, const GSIntRect* source,
                                       const GSFloatRect& destination, GSIntRect& sourceOut,
                                       GSIntRect& deviceOut)
{
    deviceOut = RoundRectToInt(TransformRectBounds(destination, m_totalMatrix));
    sourceOut = DefaultSource(picture, source, deviceOut);
}

// The corners run from top left over top right and bottom right to bottom left. The far sides are
// drawn in by 1e-5 before the transformation, so they end just short of the rectangle's exclusive
// edge.
void GSCommonDrawing::DeviceCornersOfRect(const GSFloatRect& rect, GSFloatPoint* corners)
{
    const float right = rect.x + rect.width - 1e-5f;
    const float bottom = rect.y + rect.height - 1e-5f;
    corners[0] = TransformPointByMatrix({rect.x, rect.y}, m_totalMatrix);
    corners[1] = TransformPointByMatrix({right, rect.y}, m_totalMatrix);
    corners[2] = TransformPointByMatrix({right, bottom}, m_totalMatrix);
    corners[3] = TransformPointByMatrix({rect.x, bottom}, m_totalMatrix);
}

// ==== the common route =================================================================================

std::int16_t GSCommonDrawing::CanBlitAxisAligned(const PIC& picture, GSFloatPoint subPixel,
                                                 const GSIntRect& source, const GSIntRect& deviceRect)
{
    // The tests run in order and the first one that decides ends the method: 1 means the rectangle
    // operation will do, 0 means the four corners are needed. Perspective, rotation and shear
    // cannot be expressed by a rectangle.
    if (m_totalMatrix.HasTransformKinds(GSDrawingMatrix::kTransformPerspective) ||
        std::fabs(m_totalMatrix.b) >= 1e-5 || std::fabs(m_totalMatrix.c) >= 1e-5)
        return 0;
    // The rectangle operation cannot mirror: a mirrored placement is mapped at every quality.
    if (!(m_totalMatrix.a > 0.0) || !(m_totalMatrix.d > 0.0))
        return 0;
    // Without quality or interpolation, placement on whole pixels is good enough, so a fractional
    // offset or an enlargement no longer matters.
    if (m_quality == 0 || m_interpolationMode == 0)
        return 1;
    // An origin a hundredth of a pixel or more off the grid would be lost by rounding to a device
    // rectangle, so it needs the corners, except where both device scales are below 1.
    if (std::fabs(subPixel.x) >= 0.01f || std::fabs(subPixel.y) >= 0.01f) {
        if (!(m_deviceScaleX < 1.0 && m_deviceScaleY < 1.0))
            return 0;
    }
    // Without a picture (an image work over an area) there is nothing to enlarge; bitmaps are never
    // smoothed.
    if (picture.IsEmpty() || picture.GetType() == kPicTypeBitmap)
        return 1;
    // From here on the picture is enlarged in at least one direction, and the quality decides how
    // that is done.
    if (deviceRect.width <= source.width && deviceRect.height <= source.height)
        return 1;
    if (m_quality == -1 && !m_pixelExact)
        return 0;
    if (m_quality == 1) {
        // At quality 1 an enlargement stays on the rectangle route if drawing is pixel exact and
        // the total scale equals the device's own, so that the user matrix adds no scale.
        bool sameScale = std::fabs(m_totalMatrix.a - m_deviceScaleX) <= 1e-5 &&
                         std::fabs(m_totalMatrix.d - m_deviceScaleY) <= 1e-5;
        if (!(m_pixelExact && sameScale))
            return 0;
    }
    return 1;
}

GSStatus GSCommonDrawing::ResamplePictureForDrawing(const PIC& picture, const PIC* mask, GSPixelPoint size,
                                                    PIC& pictureOut, PIC& maskOut)
{
    // An empty picture takes the place of a missing mask, and no output is asked for it; maskOut
    // then stays untouched.
    PIC noMask;
    return picture.ResampleToSize(mask ? *mask : noMask, size, &pictureOut, mask ? &maskOut : nullptr,
                                  m_interpolationMode, m_threadPool);
}

// On success returns 1, fills the copies and rewrites source into the copy's pixels. On 0 source
// is unchanged, and the caller goes on with the original picture and mask.
std::int32_t GSCommonDrawing::ReducePictureForDevice(const PIC& picture, const PIC* mask,
                                                     const GSFloatRect& destination, GSIntRect& source,
                                                     PIC& pictureOut, PIC& maskOut)
{
    if (m_quality != 1 || TestFlags(kDrawingDisplay) || picture.GetType() == kPicTypeBitmap)
        return 0;
    if (source.width <= 0 || source.height <= 0 || picture.GetWidth() <= 0 || picture.GetHeight() <= 0)
        return 0;
    double targetWidth, targetHeight;
    // Under perspective opposite sides differ in length; the longer one sets the size, so the copy
    // is not too coarse at the near side.
    if (m_totalMatrix.HasTransformKinds(GSDrawingMatrix::kTransformPerspective)) {
        GSFloatPoint c[4];
        DeviceCornersOfRect(destination, c);
        auto distance = [](GSFloatPoint a, GSFloatPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
        targetWidth = std::max(distance(c[0], c[1]), distance(c[3], c[2]));
        targetHeight = std::max(distance(c[1], c[2]), distance(c[0], c[3]));
    } else {
        GSTSize<double> d =
            m_totalMatrix.TransformSize(GSTSize<double>{destination.width, destination.height}, false);
        targetWidth = std::fabs(d.width);
        targetHeight = std::fabs(d.height);
    }
    // Adding 0.49 rounds to the nearest pixel with an exact half going down: 100.5 gives 100 and
    // 100.6 gives 101.
    const double roundedWidth = std::floor(targetWidth + 0.49);
    const double roundedHeight = std::floor(targetHeight + 0.49);
    // The negated comparisons also count a NaN size as not smaller. An enlargement stops here for
    // IMBicubic, while other interpolation modes go on, so the copy can be larger than the
    // picture.
    const bool notSmaller = !(roundedWidth < source.width) || !(roundedHeight < source.height);
    const bool sameSize = roundedWidth == source.width && roundedHeight == source.height;
    if (notSmaller && (m_interpolationMode == IMBicubic || sameSize))
        return 0;
    // The factors come from the source part but are applied to the whole picture. A part 100 wide
    // drawn 50 wide gives 0.5, so a picture 400 wide becomes a copy 200 wide.
    const double fx = targetWidth / source.width;
    const double fy = targetHeight / source.height;
    auto scaled = [](double v) { return static_cast<std::int32_t>(std::max(1.0, std::floor(v + 0.49))); };
    // Tested in floating point before the sizes become integers, as a tiny source part of a large
    // picture can ask for a huge copy. The limit is 262144 pixels a side.
    if (!std::isfinite(fx) || !std::isfinite(fy) || picture.GetWidth() * fx > 65536.0 * 4 ||
        picture.GetHeight() * fy > 65536.0 * 4)
        return 0;
    GSPixelPoint size{scaled(picture.GetWidth() * fx), scaled(picture.GetHeight() * fy)};
    // An enlarged copy is capped: beyond the cap the picture is drawn scaled by the back end instead
    // of held enlarged in memory.
    const std::int64_t pixels = static_cast<std::int64_t>(size.x) * size.y;
    const bool enlarges = size.x > picture.GetWidth() || size.y > picture.GetHeight();
    if (enlarges && pixels > kMaxEnlargedPicturePixels)
        return 0;
    // A failed resampling is not an error for the caller: the picture is then drawn unreduced.
    if (ResamplePictureForDrawing(picture, mask, size, pictureOut, maskOut) != 0)
        return 0;
    // Done last, once the copy exists, because 0 promises an unchanged source. With a factor of
    // 0.5 a part at x = 40 and 100 wide becomes x = 20 and 50 wide; no side falls below one pixel.
    source = {static_cast<std::int32_t>(std::floor(source.x * fx + 0.49)),
              static_cast<std::int32_t>(std::floor(source.y * fy + 0.49)),
              static_cast<std::int32_t>(std::max(1.0, std::floor(source.width * fx + 0.49))),
              static_cast<std::int32_t>(std::max(1.0, std::floor(source.height * fy + 0.49)))};
    return 1;
}

// Places the picture, tries to replace it by a copy of device size, then picks the rectangle or
// the four-corner operation. A mask that has a size but no pixels stops the drawing, while an
// empty one counts as no mask.
void GSCommonDrawing::DrawPictureCore(std::int32_t mode, const PIC& picture, const GSIntRect* source,
                                      const GSFloatRect& destination, const PIC* mask, float opacity)
{
    if (!IsUsable(&picture) || (mask && !mask->IsEmpty() && !IsUsable(mask)))
        return;
    if (mask && mask->IsEmpty())
        mask = nullptr;
    // Stays zero for other modes and for pixel exact drawing, so that CanBlitAxisAligned finds no
    // offset to preserve.
    GSFloatPoint subPixel{0.0f, 0.0f};
    if (mode == 0 && !m_pixelExact) {
        GSFloatPoint origin = TransformPointByMatrix({destination.x, destination.y}, m_totalMatrix);
        // The signed distance to the nearest pixel: an origin at 10.3 gives 0.3, one at 10.7 gives
        // -0.3.
        subPixel = {origin.x - std::floor(origin.x + 0.49f), origin.y - std::floor(origin.y + 0.49f)};
    }
    GSIntRect sourceRect, deviceRect;
    ComputeBlitRects(&picture, source, destination, sourceRect, deviceRect);
    // Declared outside the condition because drawn and drawnMask may point at them until the back
    // end has finished.
    PIC reduced, reducedMask;
    const PIC* drawn = &picture;
    const PIC* drawnMask = mask;
    if (ReducePictureForDevice(picture, mask, destination, sourceRect, reduced, reducedMask)) {
        drawn = &reduced;
        drawnMask = mask ? &reducedMask : nullptr;
    }
    // The current opacity is multiplied in here, so callers pass just their own share.
    const float total = opacity * m_opacity;
    // Judged by the copy and its rewritten source. A picture brought to the device size no longer
    // counts as enlarged and can take the rectangle route.
    if (CanBlitAxisAligned(*drawn, subPixel, sourceRect, deviceRect)) {
        DoDrawPictureRect(deviceRect, *drawn, sourceRect, drawnMask, total, 0);
    } else {
        GSFloatPoint corners[4];
        DeviceCornersOfRect(destination, corners);
        DoDrawPictureQuad(deviceRect, *drawn, sourceRect, corners, drawnMask, total, 0);
    }
}

void GSCommonDrawing::DoDrawPicture(const PIC& picture, const GSIntRect* source,
                                    const GSFloatRect& destination, const PIC* mask, float opacity)
{
    if (m_separationPlate && m_plateName.Length() != 0) {
        // With overprint the plate is left as it is, with no knockout.
        if (m_fillOverprint)
            return;
        // A named plate: the picture knocks the plate out as solid black through its mask.
        const GSColor savedFill = m_fillColor, savedAsSet = m_fillColorAsSet;
        const GSDrawingMatrix savedMatrix = m_userMatrix;
        // DoFillRect has no opacity parameter, so the combined value is set on the drawing and the
        // previous one kept for the end.
        const float savedOpacity = ExchangeOpacity(opacity * m_opacity);
        bool clipped = mask && !mask->IsEmpty();
        if (clipped) {
            // The mask's pixels lie over the source's: it is placed by the source-to-destination
            // mapping (the mask's origin at the picture's).
            const GSIntRect from = DefaultSource(&picture, source, {});
            // No mapping can be built from an empty source. The opacity is all that has changed so
            // far, so it is all that needs putting back.
            if (from.width <= 0 || from.height <= 0) {
                DoSetOpacity(savedOpacity);
                return;
            }
            // The mask is pushed in source pixels under the placement matrix. The matrix is reset
            // directly afterwards, because the destination filled below is in user coordinates.
            const GSDrawingMatrix placement = GSDrawingMatrix::MakeRectToRect(ToFloatRect(from), destination);
            ConcatMatrix(placement);
            DoPushClipMask(*mask, 0);
            DoSetMatrix(savedMatrix);
        }
        m_fillColor = GSColor::Black;
        DoFillRect(destination);
        if (clipped)
            DoPopClipMask();
        m_fillColor = savedFill;
        m_fillColorAsSet = savedAsSet;
        DoSetOpacity(savedOpacity);
        DoSetMatrix(savedMatrix);
        return;
    }
    // Grey pictures and bitmaps on a separation may be laid down as ink. If the conditions inside
    // do not hold, control falls through to the common route at the end.
    if (m_separationPlate &&
        (ColorModelOfType(picture.GetType()) == kPicTypeGrey || picture.GetType() == kPicTypeBitmap)) {
        if (m_fillOverprint || m_conversionKind == 2 || m_conversionKind == 5) {
            std::int32_t outputMode = 1;
            DoGetColorMode(&outputMode, nullptr);
            if (ColorModelOfType(outputMode) == kPicTypeCMYK) {
                // Kept in this block so that the pointer stays valid during the call below. For a
                // bitmap, or when no black curve can be had, the pointer stays null and the grey
                // values are used unmapped.
                GSCurve black;
                const GSCurve* curve = nullptr;
                if (picture.GetType() != kPicTypeBitmap &&
                    GetColorTransform(kPicTypeGrey).GetBlackCurve(0, black) == 0)
                    curve = &black;
                const float savedOpacity = ExchangeOpacity(opacity);
                GSIntRect sourceRect = DefaultSource(&picture, source, {});
                DoDrawPictureAsInk(picture, mask, curve, sourceRect, destination,
                                   GSColor(2, 0, 0, 0, 255, 255), 0);
                DoSetOpacity(savedOpacity);
                return;
            }
        }
    }
    DoSetPaintColorMode(-1);
    DrawPictureCore(0, picture, source, destination, mask, opacity);
}

// The corners are in user space and are transformed in the order given. This route goes straight
// to the four-corner operation, without the reduction or the choice made in DrawPictureCore.
void GSCommonDrawing::DoDrawPictureToQuad(const PIC& picture, const GSIntRect* source,
                                          const GSFloatPoint* corners, const PIC* mask, float opacity,
                                          std::int32_t flags)
{
    if (!IsUsable(&picture))
        return;
    GSFloatPoint device[4];
    for (int i = 0; i < 4; ++i)
        device[i] = TransformPointByMatrix(corners[i], m_totalMatrix);
    // The bounding box serves to drop an invisible picture early, before the colour mode is
    // touched.
    GSIntRect deviceRect = EnclosingIntRect(GetPointsBounds(4, device));
    if (!IsRectVisible(deviceRect))
        return;
    DoSetPaintColorMode(-1);
    if (mask && mask->IsEmpty())
        mask = nullptr;
    DoDrawPictureQuad(deviceRect, picture, DefaultSource(&picture, source, deviceRect), device, mask,
                      opacity * m_opacity, flags);
}

// Paints a colour through a coverage picture. A null or empty mask means full coverage of the
// destination, whereas a mask with a size but no pixels paints nothing.
void GSCommonDrawing::DoDrawMask(const PIC* mask, const GSIntRect* source, const GSFloatRect& destination,
                                 const GSColor& color, std::int32_t flags)
{
    const bool managed = m_conversionKind == 1 || m_conversionKind == 2 || m_conversionKind == 5;
    // Extended colour data is prepared for the output mode before the conversion that follows; the
    // conversion kinds 1, 2 and 5 ask for a different preparation than the rest.
    if (color.GetExtendedData()) {
        std::int32_t mode = 1;
        DoGetColorMode(&mode, nullptr);
        (void)color.PrepareExtendedData(mode, nullptr, managed ? 2 : 1);
    }
    GSColor painted = ConvertColorForPainting(color, false);
    // Visibility is tested on the converted colour, since that is the one painted.
    if (!painted.IsVisible())
        return;
    SetColorFillReference(painted);
    DoSetPaintColorMode(-1);
    if (mask && mask->IsEmpty())
        mask = nullptr;
    if (!mask) {
        // Without rotation a plain rectangle fill covers the destination. A rotated one goes
        // through the four corners with a null mask and a source of a single pixel.
        if (!m_rotated) {
            DoFillRectWithColor(painted, destination, m_opacity);
            return;
        }
        GSIntRect sourceRect, deviceRect;
        ComputeBlitRects(nullptr, source, destination, sourceRect, deviceRect);
        GSFloatPoint corners[4];
        DeviceCornersOfRect(destination, corners);
        DoDrawMaskQuad(deviceRect, nullptr, {0, 0, 1, 1}, corners, painted, m_opacity, flags);
        return;
    }
    if (!IsUsable(mask))
        return;
    // The same offset as in DrawPictureCore. A mask is not reduced first, so the choice below is
    // made with its own pixels.
    GSFloatPoint subPixel{0.0f, 0.0f};
    if (!m_pixelExact) {
        GSFloatPoint origin = TransformPointByMatrix({destination.x, destination.y}, m_totalMatrix);
        subPixel = {origin.x - std::floor(origin.x + 0.49f), origin.y - std::floor(origin.y + 0.49f)};
    }
    GSIntRect sourceRect, deviceRect;
    ComputeBlitRects(mask, source, destination, sourceRect, deviceRect);
    if (CanBlitAxisAligned(*mask, subPixel, sourceRect, deviceRect)) {
        DoDrawMaskRect(deviceRect, mask, sourceRect, painted, m_opacity, flags);
    } else {
        GSFloatPoint corners[4];
        DeviceCornersOfRect(destination, corners);
        DoDrawMaskQuad(deviceRect, mask, sourceRect, corners, painted, m_opacity, flags);
    }
}

// ==== image works and ink ==============================================================================

void GSCommonDrawing::DoApplyImageWork(const PIC* picture, const GSIntRect* source,
                                       const GSFloatRect& destination, ImageWorkInterface* work)
{
    // On a named plate image works are skipped altogether.
    if (!work || (m_separationPlate && m_plateName.Length() != 0))
        return;
    DoSetPaintColorMode(-1);
    ApplyImageWorkAt(picture, source, destination, work, 0);
}

void GSCommonDrawing::ApplyImageWorkAt(const PIC* picture, const GSIntRect* source,
                                       const GSFloatRect& destination, ImageWorkInterface* work,
                                       std::int32_t flags)
{
    // Held until the Release at the end, so the work outlives the back end calls. A return added
    // in between would leave the reference count too high.
    work->Retain();
    if (picture && picture->IsEmpty())
        picture = nullptr;
    GSIntRect sourceRect, deviceRect;
    ComputeBlitRects(picture, source, destination, sourceRect, deviceRect);
    GSIntRect used;
    // A work placed with its source is mapped like a picture, by rectangle or corners. Any other
    // work is applied to the device rectangle, with a clip giving it the shape of the picture or
    // of the rotated destination.
    if (work->IsPlacedWithSource()) {
        if (picture || m_rotated) {
            // With neither picture nor source, ComputeBlitRects has set the source to the device
            // size; for a rotated area one unit pixel is mapped to the corners instead.
            if (!picture && !source)
                sourceRect = {0, 0, 1, 1};
            // Passed in place of a missing picture, so that CanBlitAxisAligned answers from the
            // matrix and skips its enlargement test. The offset is given as zero, so a fractional
            // origin does not force the corners.
            PIC none;
            if (CanBlitAxisAligned(picture ? *picture : none, {0.0f, 0.0f}, sourceRect, deviceRect)) {
                DoApplyImageWorkRect(&used, picture, sourceRect, deviceRect, work, m_opacity, flags);
            } else {
                GSFloatPoint corners[4];
                DeviceCornersOfRect(destination, corners);
                DoApplyImageWorkQuad(&used, picture, sourceRect, deviceRect, corners, work, m_opacity, flags);
            }
        } else {
            DoApplyImageWorkRect(&used, picture, sourceRect, deviceRect, work, m_opacity, flags);
        }
    } else {
        const GSDrawingMatrix saved = m_userMatrix;
        // Maps source pixels to the destination, so that the picture pushed as a clip mask lands
        // where it would have been drawn.
        ConcatMatrix(GSDrawingMatrix::MakeRectToRect(ToFloatRect(sourceRect), destination));
        bool pushedMask = false;
        bool pushedPath = false;
        if (picture) {
            DoPushClipMask(*picture, static_cast<std::int16_t>(flags & 1));
            pushedMask = true;
        } else if (!m_totalMatrix.IsScaleTranslateOnly()) {
            // The destination is in user coordinates, so the placement has to go before its
            // outline is pushed. An unrotated area needs no clip, as the device rectangle already
            // has its shape.
            DoSetMatrix(saved);
            GSDrawingPath<float> rect;
            // If the outline cannot be built no clip is pushed, and pushedPath stays false so that
            // nothing foreign is popped.
            if (rect.AppendRect(destination) == 0) {
                DoPushClipPath(rect, 0, static_cast<std::int16_t>(flags & 1));
                pushedPath = true;
            }
        }
        // Needed after the mask branch, which still has the placement in force; the work itself is
        // applied under the caller's matrix.
        DoSetMatrix(saved);
        DoApplyImageWorkRect(&used, picture, sourceRect, deviceRect, work, m_opacity, flags);
        if (pushedMask)
            DoPopClipMask();
        if (pushedPath)
            DoPopClipPath();
    }
    work->Release();
}

void GSCommonDrawing::DoDrawPictureAsInk(const PIC& picture, const PIC* mask, const GSCurve* curve,
                                         const GSIntRect& source, const GSFloatRect& destination,
                                         const GSColor& ink, std::int32_t flags)
{
    // Two routes follow: on a named plate a flat colour fills the destination through the mask,
    // otherwise the grey values become coverage and are painted by DoDrawMask.
    if (!IsUsable(&picture))
        return;
    if (mask && mask->IsEmpty())
        mask = nullptr;
    // A copy, because the conversion changes it in place. Spot colours skip the conversion and
    // keep their identity.
    GSColor color = ink;
    std::int32_t outputMode = 1;
    DoGetColorMode(&outputMode, nullptr);
    if (!color.IsSpotColor())
        ConvertColorForOutput(ColorModelOfType(outputMode), color);
    GSColor painted = ConvertColorForPainting(color, false);
    const GSDrawingMatrix saved = m_userMatrix;
    const GSDrawingMatrix placement = GSDrawingMatrix::MakeRectToRect(ToFloatRect(source), destination);
    // Returns whether a clip was pushed, so each caller pops exactly when it has to. The matrix is
    // back to the saved one on return, ready for the destination in user coordinates.
    auto pushMask = [&]() {
        if (!mask)
            return false;
        ConcatMatrix(placement);
        DoPushClipMask(*mask, 0);
        DoSetMatrix(saved);
        return true;
    };
    // The picture's values are not read on this route; the ink covers the whole destination inside
    // the mask.
    if (m_plateName.Length() != 0 && !painted.GetExtendedData()) {
        // A flat colour on a named plate: the destination is filled through the mask.
        if (painted.IsVisible()) {
            const GSColor savedFill = m_fillColor;
            m_fillColor = painted;
            bool pushed = pushMask();
            DoFillRect(destination);
            if (pushed)
                DoPopClipMask();
            m_fillColor = savedFill;
        }
        return;
    }
    DoSetPaintColorMode(-1);
    DoPaintHook(painted);
    // The ink covers the paper as the grey picture says (black is full ink): the destination gets
    // the paper, then the ink through the picture read as coverage, both through the mask.
    PIC coverage;
    // The coverage picture has the size of the source part and is built before any clip is pushed,
    // so the early returns up to that point have nothing to undo.
    if (coverage.Create(kPicTypeGrey, {source.width, source.height}, 0, 0) != 0)
        return;
    // Grey 0 becomes coverage 255 and grey 255 becomes 0. Grey 64 gives 191; with a curve that
    // maps 64 to 32 it gives 223, so the curve acts on the grey value before the inversion.
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(255 - i);
    if (curve && !curve->IsIdentity()) {
        std::uint8_t mapped[256];
        curve->FillByteTable(256, 255, mapped);
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<std::uint8_t>(255 - mapped[i]);
    }
    std::vector<std::uint8_t> row(static_cast<std::size_t>(source.width));
    for (std::int32_t y = 0; y < source.height; ++y) {
        // Read as grey whatever the picture's type, one row at a time and offset by the source's
        // origin, so that the coverage starts at (0, 0).
        picture.ReadPixels({source.x, source.y + y}, source.width, row.data(), kPicTypeGrey, nullptr);
        std::uint8_t* out = coverage.GetWritableRow(y);
        if (!out)
            return;
        for (std::int32_t x = 0; x < source.width; ++x)
            out[x] = table[row[static_cast<std::size_t>(x)]];
    }
    // One push serves both paintings below, so paper and ink are cut by the same mask.
    bool pushed = pushMask();
    // The null mask makes DoDrawMask fill the whole destination. It must come before the ink,
    // which it would otherwise cover.
    DoDrawMask(nullptr, nullptr, destination, GSColor(0.0, color), flags);
    GSIntRect all{0, 0, source.width, source.height};
    // Given color and not painted, since DoDrawMask runs ConvertColorForPainting itself and would
    // convert twice. The source is the whole coverage picture, without the offset of the original
    // source.
    DoDrawMask(&coverage, &all, destination, color, flags);
    if (pushed)
        DoPopClipMask();
}
