// Mesh gradients drawn into pictures: the mesh is cut into small flat patches, and each patch is
// filled Gouraud-shaded with the gradient's colours at its four corners straight into the target
// pictures. Large meshes are drawn by several tasks at once, each taking tiles of 256 x 256 device
// pixels from a shared queue; the tiles do not overlap, so no two tasks write the same pixels.
//
// The straight fill replaces the target's pixels. Where that would be wrong (a clip path or clip
// picture, an opacity below 1, another blend mode, transparent knot colours on a colour target),
// the mesh is filled into a picture and mask of its own first and that pair is then drawn like
// any picture, through the clip, the opacity and the blend mode.

#include "drawing/mesh/GSBezierMeshGradient.h"
#include "drawing/mesh/GSMeshTileQueue_p.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/core/PIC.h"
#include "picture/shading/GSGouraudWithColors.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Device-pixel limits of the subdivision: the flatness of the patch edges and the longest edge of
// a patch that is filled whole.
constexpr float kMeshTolerance = 0.5f;
constexpr float kMeshPatchLimit = 32.0f;
// The least pixels of a band that make another task worth its start.
constexpr std::int64_t kMeshBandPixels = 65536;

} // namespace

// What one drawing of a mesh shares among its tasks; only the tile queue changes while they run.
struct GSPreparedMeshGradient
{
    GSBezierMeshGradient* mesh = nullptr;
    MeshColorTable table;
    // The pictures the filler writes: the colour picture (else the mask picture) and the mask.
    PIC* colour = nullptr;
    PIC* mask = nullptr;
    // The matrix onto the written pictures and the area (in their pixels) that is drawn.
    GSDrawingMatrix matrix;
    GSIntRect area{0, 0, 0, 0};
    GSMeshTileQueue queue;
};

namespace {

// Fills the flat patches of a mesh with the Gouraud filler.
class GSPictureDrawingBezierMeshDrawDelegate : public GSBezierMeshDrawDelegate
{
public:
    explicit GSPictureDrawingBezierMeshDrawDelegate(const GSPreparedMeshGradient& record)
    {
        m_filler.SetTargets(record.colour ? record.colour : record.mask,
                            record.colour ? record.mask : nullptr);
        m_filler.SelectWriters(record.table.mode, record.table.alpha);
        m_filler.SetClipRect(record.area);
    }

    void SetClipRect(const GSIntRect& rect) { m_filler.SetClipRect(rect); }

    void DrawFlatPatch(GSBezierMesh& mesh, MeshDrawContext& context, const MeshPatch& patch) override
    {
        if (!context.colorTable || !context.cellColorCache)
            return;
        auto& gradient = static_cast<GSBezierMeshGradient&>(mesh);
        gradient.PrepareCellColors(context, patch);
        const MeshCellColorCache& cache = *context.cellColorCache;
        const float u = patch.hasRange ? patch.uStart : cache.uStart;
        const float v = patch.hasRange ? patch.vStart : cache.vStart;
        const float du = patch.hasRange ? patch.uLength : cache.uLength;
        const float dv = patch.hasRange ? patch.vLength : cache.vLength;
        // Around the quadrilateral: the first corner, the second, the far corner, the fourth.
        const GSTPoint<float> corners[4] = {patch.P[0][0], patch.P[0][3], patch.P[3][3], patch.P[3][0]};
        const std::int32_t size =
            std::min(context.colorTable->channelCount, MeshCellColorCache::kMaxChannels);
        float colours[4 * MeshCellColorCache::kMaxChannels] = {};
        gradient.EvaluateColor(context, u, v, colours);
        gradient.EvaluateColor(context, u + du, v, colours + size);
        gradient.EvaluateColor(context, u + du, v + dv, colours + 2 * size);
        gradient.EvaluateColor(context, u, v + dv, colours + 3 * size);
        if (m_filler.Begin(4, corners, colours))
            while (m_filler.Step()) {
            }
    }

private:
    GSGouraudWithColors m_filler;
};

// The whole mesh through one delegate, clipped to the area; false when the mesh could not be read.
bool DrawWholeMesh(GSPreparedMeshGradient& record)
{
    GSPictureDrawingBezierMeshDrawDelegate delegate(record);
    try {
        record.mesh->DrawCells(&delegate, &record.table, record.matrix, ToFloatRect(record.area),
                               kMeshTolerance, kMeshPatchLimit);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

std::uint16_t GSPictureDrawing::DrawMeshTiles(GSGenericThreadActionObject*, GSTRect<std::int32_t>*,
                                              void* data)
{
    auto& record = *static_cast<GSPreparedMeshGradient*>(data);
    GSPictureDrawingBezierMeshDrawDelegate delegate(record);
    for (;;) {
        GSIntRect tile = record.queue.Take();
        if (tile.width == 0 && tile.height == 0)
            break;
        tile.x += record.area.x;
        tile.y += record.area.y;
        delegate.SetClipRect(tile);
        try {
            record.mesh->DrawCells(&delegate, &record.table, record.matrix, ToFloatRect(tile), kMeshTolerance,
                                   kMeshPatchLimit);
        } catch (const std::exception&) {
            // A mesh whose curves do not make cells draws nothing more in this task.
            break;
        }
    }
    return 0;
}

void GSPictureDrawing::DoDrawMeshGradient(const GSBezierMeshGradient* gradient, const GSFloatRect& rect)
{
    if (!gradient)
        return;
    auto* mesh = const_cast<GSBezierMeshGradient*>(gradient);
    const GSTRect<float>& own = mesh->rect;
    const bool same = std::fabs(rect.x - own.x) <= 0.00001f && std::fabs(rect.y - own.y) <= 0.00001f &&
                      std::fabs(rect.width - own.width) <= 0.00001f &&
                      std::fabs(rect.height - own.height) <= 0.00001f;
    if (!(rect.width > 0.0f) || !(rect.height > 0.0f) || same) {
        DrawMesh(*mesh);
        return;
    }
    auto* copy = new (std::nothrow) GSBezierMeshGradient();
    if (!copy)
        return;
    copy->Retain();
    if (mesh->CopyTo(copy) == 0) {
        copy->SetBounds(rect);
        DrawMesh(*copy);
    }
    copy->Release();
}

void GSPictureDrawing::DrawMesh(GSBezierMeshGradient& gradient)
{
    if (!m_colorPicture && !m_maskPicture)
        return;
    if (!gradient.HasUsableStructure())
        return;
    // The area: the mesh's device bounds within the clip.
    GSTRect<float> bounds{};
    try {
        bounds = gradient.GetPatchBounds();
    } catch (const std::exception&) {
        return;
    }
    GSIntRect clip{};
    GetEffectiveClipRect(&clip);
    if (IsEmptyIntRect(clip))
        return;
    const GSTRect<float> clipF = ToFloatRect(clip);
    GSTRect<float> device = clipF;
    if (std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width) &&
        std::isfinite(bounds.height)) {
        device = TransformRectBounds(bounds, m_totalMatrix);
        const float left = std::max(device.x, clipF.x);
        const float top = std::max(device.y, clipF.y);
        const float right = std::min(device.x + device.width, clipF.x + clipF.width);
        const float bottom = std::min(device.y + device.height, clipF.y + clipF.height);
        if (!(left < right) || !(top < bottom))
            return;
        device = {left, top, right - left, bottom - top};
    }
    GSIntRect area = EnclosingIntRect(device);
    if (IntersectIntRect(area, clip) == 0)
        return;

    // A colour target is filled straight only when nothing else is to be done to the pixels.
    const bool composite = m_colorPicture && (HasClipOrColorAlpha() || m_opacity != 1.0f || m_ropMode != 1 ||
                                              gradient.HasTransparency() == 1);
    PIC scratch;
    PIC scratchMask;
    GSPreparedMeshGradient record;
    record.mesh = &gradient;
    if (!composite) {
        if (gradient.PrepareColorTable(this, &GetColorTransformTable(), m_colorPicture == nullptr,
                                       record.table) != 0)
            return;
        record.colour = m_colorPicture;
        record.mask = m_maskPicture;
        record.matrix = m_totalMatrix;
        record.area = area;
    } else {
        // The colours in the target's model; the picture drawing converts them with the pixels.
        const std::int32_t type = ColorWorkingType();
        if (scratch.Create(type, {area.width, area.height}, 0, 0) != 0 ||
            scratchMask.Create(kPicTypeGrey | BitDepthFlagsOfType(type), {area.width, area.height}, 0, 0) !=
                0 ||
            scratch.FillWithLevel(0) != 0 || scratchMask.FillWithLevel(0) != 0)
            return;
        if (gradient.PrepareColorTable(this, nullptr, false, record.table) != 0)
            return;
        record.colour = &scratch;
        record.mask = &scratchMask;
        record.matrix = m_totalMatrix * GSDrawingMatrix::MakeTranslation(-area.x, -area.y);
        record.area = {0, 0, area.width, area.height};
    }

    std::int32_t tasks = 1;
    if (m_threadPool) {
        try {
            tasks = PrepareBands(area, kMeshBandPixels, nullptr);
        } catch (const std::bad_alloc&) {
            tasks = 1;
        }
    }
    bool drawn = true;
    if (tasks > 1) {
        gradient.PrepareForDrawing();
        record.queue.Start(record.area.width, record.area.height);
        (void)m_threadPool->RunParallel(tasks, &GSPictureDrawing::DrawMeshTiles, &record);
    } else {
        drawn = DrawWholeMesh(record);
    }
    if (composite && drawn) {
        // The filled picture through its coverage (and alpha).
        DrawPictureInRect(nullptr, &scratch, nullptr, area, &scratchMask, m_opacity, 0);
    }
}
