// Image works applied by the picture drawing: over rectangles and masks (row by row through the
// colour painter, or over a whole area into new pictures that are drawn back), over quadrilaterals
// through the image-work mapping, and the pictures they read.

#include "drawing/picture/GSPictureDrawing.h"

#include "colour/icc/GSICCProfile.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSPicture.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The colour model a work is prepared for: screen types and the four-channel RGB variants count
// as RGB; grey without a target.
std::int32_t WorkColorModel(const PIC* target)
{
    if (!target)
        return kPicTypeGrey;
    const std::int32_t type = target->GetType();
    if (type < 0)
        return kPicTypeRGB;
    const std::int32_t model = ColorModelOfType(type);
    return model == 8 || model == 9 ? kPicTypeRGB : model;
}

} // namespace

// ==== the work's set-up ==========================================================================

GSPictureDrawing::WorkSession GSPictureDrawing::BeginImageWork(ImageWorkInterface* work, float& opacity)
{
    // The session keeps what the set-up changes, so a BeginImageWork has to be paired with an
    // EndImageWork on the same session and work. The callers below therefore take their early
    // returns before this call and run to their end after it.
    WorkSession session;
    session.savedOpacity = m_opacity;
    session.savedIntensity = work->GetIntensity();
    GSFloatRect clip{};
    bool userSpace = false;
    if (work->GetClipRect(&clip, &userSpace)) {
        // LimitToRect narrows the drawing's clip to the work's rectangle, and what it returns is
        // kept for RestoreClipLimit at the end. The work's own rectangle is then cleared, since
        // from here on the drawing's clip enforces it.
        session.clip = LimitToRect(clip, userSpace);
        session.clipped = true;
        work->ClearClipRect();
    }
    work->SetWorkDrawing(this);
    work->SetWorkScale(std::min(std::fabs(m_deviceScaleX), std::fabs(m_deviceScaleY)));
    work->SetWorkQuality(m_quality);
    work->PrepareForColorModel(m_colorPicture ? WorkColorModel(m_colorPicture) : 0);
    work->SetWorkMatrix(m_totalMatrix);
    // With this flag the work takes the opacity into its intensity: intensity 0.8 at opacity 0.5
    // runs at 0.4. The member and the caller's opacity both become 1 then, otherwise the result
    // would be faded a second time when it is painted.
    if ((work->GetWorkFlagsForMatrix(m_totalMatrix) & 0x800) != 0) {
        work->SetIntensity(session.savedIntensity * opacity);
        m_opacity = 1.0f;
        opacity = 1.0f;
    }
    return session;
}

// Detaches the work from this drawing, so that a work kept by its owner holds no pointer to a
// drawing that may be gone by its next use, and puts intensity, clip and opacity back from the
// session.
void GSPictureDrawing::EndImageWork(ImageWorkInterface* work, const WorkSession& session)
{
    work->SetWorkDrawing(nullptr);
    work->SetWorkScale(1.0);
    work->SetWorkMatrix(GSDrawingMatrix());
    work->SetIntensity(session.savedIntensity);
    if (session.clipped)
        RestoreClipLimit(session.clip);
    m_opacity = session.savedOpacity;
}

// ==== the pictures a work reads ==================================================================

std::int16_t GSPictureDrawing::PrepareWorkPicture(std::int32_t bands, ImageWorkInterface* work,
                                                  const GSIntRect& area, PIC& colourCopy, PIC& maskCopy,
                                                  GSPicture& workPicture, GSTPoint<std::int32_t>& offset)
{
    // The result steers the callers: 0 means the work needs no prepared picture, 1 that
    // workPicture is ready and its top left pixel lies at offset, 2 that there is nothing to read
    // or a picture could not be made, so that nothing is painted.
    if (!work->ReadsTarget(bands, area))
        return 0;
    // The neighbourhood in device pixels, at the scale the work was told.
    const double scale = std::min(std::fabs(m_deviceScaleX), std::fabs(m_deviceScaleY));
    // Rounded to whole pixels, so a small neighbourhood can vanish: radius 0.5 at scale 1 gives
    // floor(0.99) = 0, radius 0.6 gives floor(1.09) = 1. With a reach of 0, a picture is prepared
    // just for a work that wants the target picture.
    const double reach = std::floor(work->GetRadius() * scale + 0.49);
    if (!(reach > 0.0) && !work->WantsTargetPicture())
        return 0;
    PIC* const colour = m_colorPicture;
    PIC* const mask = m_maskPicture;
    PIC* const first = colour ? colour : mask;
    if (!first)
        return 2;
    // The cut area, not the one asked for, sets the offset: an area from x = -5, with clip and
    // pictures starting at 0, gives offset x 0. An empty cut ends with 2 and not 0, since 0 would
    // make the callers hand over the whole target.
    GSIntRect a = area;
    if (IntersectIntRect(a, m_deviceClip) == 0 || IntersectIntRect(a, first->GetBounds()) == 0)
        return 2;
    if (colour && mask && IntersectIntRect(a, mask->GetBounds()) == 0)
        return 2;
    if (bands > 1 || work->WantsTargetCopy()) {
        // Copies: the bands write the target while the work reads.
        const GSPixelRect whole{0, 0, a.width, a.height};
        auto copy = [&](const PIC* from, PIC& to) {
            return to.Create(from->GetType(), {a.width, a.height}, 0, 0) == 0 &&
                   ConvertPICRect(*from, &a, to, &whole, 0, nullptr) == 0;
        };
        if ((colour && !copy(colour, colourCopy)) || (mask && !copy(mask, maskCopy)))
            return 2;
    } else {
        // Views of the target's own pixels (made its own first).
        if ((colour && PIC::CreateSubPicture(colourCopy, *colour, a) != 0) ||
            (mask && PIC::CreateSubPicture(maskCopy, *mask, a) != 0))
            return 2;
    }
    if (workPicture.SetPictures(colour ? &colourCopy : &maskCopy, colour && mask ? &maskCopy : nullptr, false,
                                false) != 0)
        return 2;
    workPicture.SetProfile(dynamic_cast<GSICCProfile*>(m_profile));
    offset = {a.x, a.y};
    return 1;
}

// Fills rows for a pass of the colour painter. rows.picture points at the caller's workPicture,
// which may be built from the two copies, so the caller has to keep those three alive for as long
// as rows is used.
bool GSPictureDrawing::PrepareColorPassWork(ImageWorkInterface* work, const GSIntRect& affected,
                                            std::int64_t minimum, PIC& colourCopy, PIC& maskCopy,
                                            GSPicture& workPicture, WorkRows& rows)
{
    Flush();
    rows.work = work;
    rows.picture = &workPicture;
    // The band count has to be known before the picture is prepared, because PrepareWorkPicture
    // makes copies instead of views when there is more than one band.
    const std::int32_t bands = PrepareBands(affected, minimum, nullptr);
    switch (PrepareWorkPicture(bands, work, affected, colourCopy, maskCopy, workPicture, rows.offset)) {
    case 1:
        return true;
    case 0:
        // The work reads no prepared picture: it is handed the target itself.
        rows.offset = {0, 0};
        if (workPicture.SetPictures(m_colorPicture, m_colorPicture ? m_maskPicture : nullptr, false, false) !=
            0)
            return false;
        workPicture.SetProfile(dynamic_cast<GSICCProfile*>(m_profile));
        return true;
    default:
        return false;
    }
}

// Finds out before the bands are laid out whether the work can be cloned. If it cannot, the
// minimum becomes larger than any real area, which keeps the work in one band; WithBandWork would
// leave the rows of the other bands unpainted.
std::int64_t GSPictureDrawing::WorkBandMinimum(ImageWorkInterface* work, std::int64_t minimum)
{
    if (!GetThreadPool())
        return minimum;
    GSPicture target(m_colorPicture, m_maskPicture, false);
    ImageWorkInterface* probe = work->CloneForTarget(target);
    if (!probe)
        return INT64_MAX;
    // The clone was needed for the test alone; taking a reference and giving it back disposes of
    // it.
    probe->Retain();
    probe->Release();
    return minimum;
}

// Band 0 runs with the work it was given, while another band gets a clone for the length of the
// body, so that two bands do not run through the same work object. The rest of rows, picture and
// offset included, is shared as it is.
void GSPictureDrawing::WithBandWork(GSPDBandContext& context, const WorkRows* rows,
                                    const std::function<void(const WorkRows*)>& body)
{
    if (!rows || &context == &m_band0) {
        body(rows);
        return;
    }
    ImageWorkInterface* clone = rows->work->CloneForTarget(*rows->picture);
    if (!clone)
        return;
    clone->Retain();
    WorkRows own = *rows;
    own.work = clone;
    body(&own);
    clone->Release();
}

// ==== rectangles and masks =======================================================================

GSIntRect* GSPictureDrawing::DrawImageWorkInRect(GSIntRect* out, const PIC* mask, const GSIntRect& source,
                                                 const GSFloatRect& destination, ImageWorkInterface* work,
                                                 float opacity, std::int32_t flags)
{
    if (out)
        *out = {0, 0, 0, 0};
    if (!work)
        return out;
    const PIC* maskPicture = mask && mask->HasStore() ? mask : nullptr;
    const WorkSession session = BeginImageWork(work, opacity);
    if (work->NeedsColorPass()) {
        // Row by row, each pixel from the one under it.
        if (maskPicture)
            DrawMaskWithColor(out, maskPicture, source, RoundRectToInt(destination), GSColor::White, opacity,
                              (flags & 1) != 0, work);
        else
            DrawColorRect(out, destination, GSColor::White, opacity, true, work);
    } else {
        // Over the whole area: the result, made from the prepared picture into new pictures, is
        // drawn back with its alpha as the mask.
        const GSFloatRect clip = ToFloatRect(m_deviceClip);
        // Cutting to the device clip in floating point first keeps the area small before it is
        // widened to whole pixels, and leaves the work to judge in RefusesArea just what can be
        // seen.
        const float left = std::max(destination.x, clip.x), top = std::max(destination.y, clip.y);
        const float right = std::min(destination.x + destination.width, clip.x + clip.width);
        const float bottom = std::min(destination.y + destination.height, clip.y + clip.height);
        const GSFloatRect visible{left, top, right - left, bottom - top};
        if (right > left && bottom > top && !work->RefusesArea(visible)) {
            const GSIntRect area = EnclosingIntRect(visible);
            PIC colourCopy, maskCopy, resultColour, resultAlpha;
            GSPicture workPicture;
            GSTPoint<std::int32_t> offset{};
            std::int16_t ready = PrepareWorkPicture(1, work, area, colourCopy, maskCopy, workPicture, offset);
            if (ready == 0) {
                // The work reads no prepared picture: it is handed the target itself.
                offset = {0, 0};
                ready = workPicture.SetPictures(m_colorPicture, m_colorPicture ? m_maskPicture : nullptr,
                                                false, false) == 0
                            ? 1
                            : 2;
                workPicture.SetProfile(dynamic_cast<GSICCProfile*>(m_profile));
            }
            // A refused area, a failed preparation or an empty result all leave the target as it
            // was and out empty, yet still pass through EndImageWork below.
            if (ready == 1 &&
                work->ProcessArea(workPicture, offset, area, resultColour, resultAlpha, GetThreadPool()) ==
                    0 &&
                !resultColour.IsEmpty())
                DrawPictureInRect(out, &resultColour, nullptr, area,
                                  resultAlpha.IsEmpty() ? nullptr : &resultAlpha, opacity, 4);
        }
    }
    EndImageWork(work, session);
    return out;
}

// ==== the hooks ==================================================================================

GSIntRect* GSPictureDrawing::DoApplyImageWorkRect(GSIntRect* out, const PIC* picture, const GSIntRect& source,
                                                  const GSIntRect& deviceRect, ImageWorkInterface* work,
                                                  float opacity, std::int32_t flags)
{
    return DrawImageWorkInRect(out, picture, source, ToFloatRect(deviceRect), work, opacity, flags);
}

GSIntRect* GSPictureDrawing::DoApplyImageWorkQuad(GSIntRect* out, const PIC* picture, const GSIntRect& source,
                                                  const GSIntRect&, const GSFloatPoint* corners,
                                                  ImageWorkInterface* work, float opacity, std::int32_t flags)
{
    if (out)
        *out = {0, 0, 0, 0};
    PIC* const targetColour = m_colorPicture ? m_colorPicture : m_maskPicture;
    const PIC* mask = picture && picture->HasStore() ? picture : nullptr;
    if (!work || !targetColour || work->HasNoEffect(mask))
        return out;
    const WorkSession session = BeginImageWork(work, opacity);
    GSPicture target(targetColour, m_colorPicture ? m_maskPicture : nullptr, false);
    target.SetProfile(dynamic_cast<GSICCProfile*>(m_profile));
    // Without a mask the work covers the quadrilateral through a mask of one opaque pixel.
    PIC full;
    // When the one-pixel mask stands in, the source rectangle has to shrink to that pixel as well.
    // If it cannot be made, mask stays null and the mapping is skipped, but the session is still
    // closed.
    GSIntRect from = source;
    if (!mask) {
        if (full.Create(kPicTypeGrey, {1, 1}, 0, 0) == 0 && full.FillWithLevel(255) == 0) {
            mask = &full;
            from = {0, 0, 1, 1};
        }
    }
    if (mask) {
        // The mapping lives on the stack while the drawing code counts references to it. The
        // reference taken here keeps the count above zero, and ReleaseNoDelete gives it back
        // without deleting a stack object.
        GSImageWork4PointMapping mapping(work, target, mask);
        mapping.Retain();
        DrawQuadMapping(out, mapping, from, corners, opacity, flags, WorkBandMinimum(work, 8192));
        mapping.ReleaseNoDelete();
    }
    EndImageWork(work, session);
    return out;
}
