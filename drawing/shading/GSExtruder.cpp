#include "drawing/shading/GSExtruder.h"

#include "drawing/core/GSDrawing.h"
#include "foundation/containers/GSBadIndex.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

std::atomic<GSTwoStopGradientFactory> g_gradientFactory{nullptr};

using Vec = GSTPoint3<float>;

bool NearlyEqualPoint(GSTPoint<float> a, GSTPoint<float> b)
{
    return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f;
}

// The row vector times the rotation about the x, y and z axes, x applied first.
Vec Rotate(Vec p, float ax, float ay, float az)
{
    const float cx = std::cos(ax), sx = std::sin(ax);
    Vec r{p.x, p.y * cx - p.z * sx, p.y * sx + p.z * cx};
    const float cy = std::cos(ay), sy = std::sin(ay);
    r = {r.x * cy + r.z * sy, r.y, -r.x * sy + r.z * cy};
    const float cz = std::cos(az), sz = std::sin(az);
    return {r.x * cz - r.y * sz, r.x * sz + r.y * cz, r.z};
}

// The kind of a path point starts a subpath when its two low bits are clear.
bool StartsSubpath(std::uint8_t kind)
{
    return (kind & 3) == 0;
}

GSColor MidGrey()
{
    return GSColor(kPicTypeGrey, 127, 255, 0, 0, 0);
}

} // namespace

void SetTwoStopGradientFactory(GSTwoStopGradientFactory factory)
{
    g_gradientFactory.store(factory);
}

// ==== the drawer =======================================================================================

void GSExtruderDrawer::BeginPass(GSDrawing* target, std::int16_t transparent)
{
    if (target) {
        savedQuality = target->GetQuality();
        drawing = target;
        overlap = 0.75f;
        transparentMode = transparent;
        if (transparent) {
            target->SetQuality(0);
            target->SetFillRule(128);
            overlap = 0.0f;
        }
        if (overlap != 0.0f) {
            double sx = 1.0, sy = 1.0, angle = 0.0, shear = 0.0;
            target->GetTotalMatrix().DecomposeAffine(sx, sy, angle, shear);
            const double scale = std::max(std::fabs(sx), std::fabs(sy));
            if (scale > 0.0)
                overlap = static_cast<float>(overlap / scale);
        }
        return;
    }
    if (drawing)
        drawing->SetQuality(savedQuality);
    drawing = nullptr;
    overlap = 0.0f;
    transparentMode = transparent;
}

void GSExtruderDrawer::SetDrawDelegate(GSExtruderDrawDelegate* receiver)
{
    drawDelegate = receiver;
    path.Clear();
    if (receiver)
        (void)path.Reserve(256);
    else
        path = GSDrawingPath<float>();
}

float GSExtruderDrawer::Shade(const GSShader& shader, GSTPoint3<float> n, std::int32_t backFacing) const
{
    const GSExtruderData& parameters = owner->data;
    const Vec l = shader.lightDirection;
    const float t = (l.x * n.x + l.y * n.y + l.z * n.z + 1.0f) * 0.5f;
    const float g = parameters.lightGain;
    const float c = (1.0f - 2.0f * t) * (1.0f / g - 2.0f);
    float a = t;
    if (t < 0.5f)
        a = c + 1.0f != 0.0f ? t / (c + 1.0f) : t;
    else
        a = c - 1.0f != 0.0f ? (c - t) / (c - 1.0f) : t;
    const float shade = backFacing ? 1.0f - 2.0f * a : 2.0f * a - 1.0f;
    return shade * parameters.lightStrength;
}

namespace {

std::int32_t ShadeContained(GSColor& colour, std::int32_t, void* context)
{
    colour.ConvertTo(kPicTypeRGB, false);
    GSExtruderDrawer::ApplyShade(colour, *static_cast<const float*>(context));
    return 0;
}

} // namespace

void GSExtruderDrawer::ApplyShade(GSColor& colour, float x)
{
    if (!colour.IsVisible())
        return;
    if (colour.GetExtendedData()) {
        // Gradients light every stop; the shading of patterns and textures belongs to their
        // colour data, which keeps its own amount.
        if (colour.IsGradient()) {
            (void)colour.GetUniqueExtendedData();
            (void)colour.ForEachContainedColor(0, &x, ShadeContained);
        }
        return;
    }
    const int channels = colour.GetChannelCount();
    const float alpha = colour.GetComponentByte(channels);
    colour.SetComponentByte(
        channels, static_cast<std::uint8_t>(std::floor(alpha + (255.0f - alpha) * std::fabs(x) + 0.49f)));
    for (int i = 0; i < channels; ++i) {
        const float v = colour.GetComponentByte(i);
        const float lit = x >= 0.0f ? v + (255.0f - v) * x : v * (1.0f + x);
        colour.SetComponentByte(i,
                                static_cast<std::uint8_t>(std::clamp(std::floor(lit + 0.49f), 0.0f, 255.0f)));
    }
}

void GSExtruderDrawer::SetColor(const GSColor& colour)
{
    if (drawing) {
        drawing->SetFillColor(colour);
        drawing->SetLineColor(colour);
    } else if (drawDelegate) {
        drawDelegate->SetFillColor(colour);
    }
}

void GSExtruderDrawer::MoveTo(GSTPoint<float> point)
{
    if (drawing)
        drawing->MoveTo(point);
    else
        (void)path.MoveTo(point);
}

void GSExtruderDrawer::LineTo(GSTPoint<float> point)
{
    if (drawing)
        (void)drawing->LineTo(point);
    else
        (void)path.AppendLineTo(point);
}

void GSExtruderDrawer::FillCurrentPath()
{
    if (drawing) {
        if (StrokesSeams())
            drawing->StrokePath(0);
        drawing->FillPath(1);
        return;
    }
    if (drawDelegate)
        drawDelegate->DrawPath(path, 0, 1);
    path.Clear();
}

void GSExtruderDrawer::FillRect(const GSTRect<float>& rect)
{
    if (drawing) {
        drawing->FillRect(rect);
        if (StrokesSeams())
            drawing->FrameRect(rect);
        return;
    }
    MoveTo({rect.x, rect.y});
    LineTo({rect.x + rect.width, rect.y});
    LineTo({rect.x + rect.width, rect.y + rect.height});
    LineTo({rect.x, rect.y + rect.height});
    LineTo({rect.x, rect.y});
    FillCurrentPath();
}

void GSExtruderDrawer::MapMatrix(const GSDrawingMatrix& t)
{
    if (drawing) {
        drawing->ConcatMatrix(t);
        drawing->SetFillReferenceMode(1);
    } else if (drawDelegate) {
        drawDelegate->SetMatrix(t);
        drawDelegate->SetFillReferenceMode(1);
    }
}

void GSExtruderDrawer::RestoreMatrix(const GSDrawingMatrix& saved)
{
    if (drawing)
        drawing->SetMatrix(saved);
    else if (drawDelegate)
        drawDelegate->SetMatrix(GSDrawingMatrix());
}

void GSExtruderDrawer::SetReferenceRect(const GSTRect<float>& rect)
{
    if (drawing)
        drawing->SetFillReferenceRect(rect);
}

void GSExtruderDrawer::EndReference()
{
    if (drawing)
        drawing->SetFillReferenceMode(0);
    else if (drawDelegate)
        drawDelegate->SetFillReferenceMode(0);
}

void GSExtruderDrawer::DrawSurface(GSShader& shader, std::int32_t surface, std::int32_t backFacing, void*)
{
    std::int32_t tag = 0;
    if (!owner || !owner->TagOf(shader.surfaces[surface].user, tag))
        return;
    if (tag < 0)
        DrawSide(shader, surface, ~tag, backFacing);
    else
        DrawCap(shader, surface, tag >> 1, (tag & 1) == 0, backFacing);
}

void GSExtruderDrawer::DrawSide(GSShader& shader, std::int32_t surface, std::int32_t shape,
                                std::int32_t backFacing)
{
    const _GSShaderSurface s = shader.surfaces[surface];
    const std::int32_t n = s.CornerCount();
    GSTPoint<float> q[4];
    for (std::int32_t k = 0; k < n; ++k)
        q[k] = TransformPointByMatrix(shader.ProjectPoint(shader.points[s.index[k]]), matrix);
    if (n == 3)
        q[3] = q[0];
    if (overlap != 0.0f) {
        const float len = std::hypot(q[1].x - q[0].x, q[1].y - q[0].y);
        if (len <= 1e-5f)
            return;
        const float grow = (len + overlap) / len;
        const float back = overlap / len;
        const GSTPoint<float> q0 = q[0], q1 = q[1];
        q[1] = {q0.x + (q1.x - q0.x) * grow, q0.y + (q1.y - q0.y) * grow};
        q[0] = {q0.x - (q1.x - q0.x) * back, q0.y - (q1.y - q0.y) * back};
        if (n == 4) {
            const GSTPoint<float> q3 = q[3], q2 = q[2];
            q[2] = {q3.x + (q2.x - q3.x) * grow, q3.y + (q2.y - q3.y) * grow};
            q[3] = {q3.x - (q2.x - q3.x) * back, q3.y - (q2.y - q3.y) * back};
        }
    }
    const GSColor& side = owner->PathAt(shape).attribute.lineColor;
    const GSDrawingMatrix saved = drawing ? drawing->GetMatrix() : GSDrawingMatrix();
    const bool collapsed = NearlyEqualPoint(q[0], q[3]) && NearlyEqualPoint(q[1], q[2]);
    const GSTRect<float> unit{0, 0, 1, 1};
    bool drawn = false;
    if (n == 4 && side.IsGradient()) {
        if (!collapsed) {
            MapMatrix(GSDrawingMatrix::MakeRectToQuad(unit, q));
            SetReferenceRect(unit);
            SetColor(side);
            FillRect(unit);
            EndReference();
        }
        drawn = true;
    } else if (n == 4 && highQuality && !s.flat && !side.HasIndependentComponents() && !collapsed) {
        const GSDrawingMatrix t = GSDrawingMatrix::MakeRectToQuad(unit, q);
        GSTwoStopGradientFactory factory = g_gradientFactory.load();
        if (std::fabs(t.Determinant()) > 0.5 && factory) {
            GSColor u = side, v = side;
            const _GSShaderPoint& p0 = shader.points[s.index[0]];
            const _GSShaderPoint& p1 = shader.points[s.index[1]];
            ApplyShade(u, Shade(shader, {p0.nx, p0.ny, p0.nz}, backFacing));
            ApplyShade(v, Shade(shader, {p1.nx, p1.ny, p1.nz}, backFacing));
            GSColor gradient;
            if (factory(u, v, gradient)) {
                MapMatrix(t);
                SetReferenceRect(unit);
                SetColor(gradient);
                FillRect(unit);
                EndReference();
                drawn = true;
            }
        }
    }
    if (!drawn) {
        MoveTo(q[0]);
        LineTo(q[1]);
        LineTo(q[2]);
        if (n == 4)
            LineTo(q[3]);
        GSColor lit = side;
        ApplyShade(lit, Shade(shader, {s.nx, s.ny, s.nz}, backFacing));
        SetColor(lit);
        FillCurrentPath();
    }
    RestoreMatrix(saved);
}

void GSExtruderDrawer::DrawCap(GSShader& shader, std::int32_t surface, std::int32_t shape, bool first,
                               std::int32_t backFacing)
{
    const GSExtruderAttributedDrawingPath& record = owner->PathAt(shape);
    GSColor colour = record.attribute.fillColor;
    const _GSShaderSurface s = shader.surfaces[surface];
    if (owner->data.lightCaps) {
        const float e = Shade(shader, {s.nx, s.ny, s.nz}, backFacing);
        if (colour.IsEqual(cachedColor, true) && std::fabs(e - cachedShade) <= 1e-5f) {
            colour = cachedLitColor;
        } else {
            cachedColor = colour;
            ApplyShade(colour, e);
            cachedShade = e;
            cachedLitColor = colour;
        }
    }
    if (colour.GetExtendedData() && colour.HasIndependentComponents()) {
        const GSTRect<float> box = GetPointsBounds(record.path.Count(), record.path.points.Data());
        GSTPoint<float> quad[4];
        for (std::int32_t k = 0; k < 4; ++k) {
            const std::int32_t corner = first ? s.index[3 - k] : s.index[k];
            quad[k] = TransformPointByMatrix(shader.ProjectPoint(shader.points[corner]), matrix);
        }
        const GSDrawingMatrix saved = drawing ? drawing->GetMatrix() : GSDrawingMatrix();
        MapMatrix(GSDrawingMatrix::MakeRectToQuad(box, quad));
        SetReferenceRect(box);
        SetColor(colour);
        if (drawing) {
            drawing->SetPath(record.path);
            if (StrokesSeams())
                drawing->StrokePath(0);
            drawing->FillPath(1);
        } else if (drawDelegate) {
            drawDelegate->DrawPath(record.path, 0, 1);
        }
        EndReference();
        RestoreMatrix(saved);
        return;
    }
    const std::int64_t base = owner->FirstPointIndex(shape) + (first ? 0 : record.path.Count());
    GSTRect<float> bounds{0, 0, 0, 0};
    for (std::int64_t i = 0; i < record.path.Count(); ++i) {
        const GSTPoint<float> p =
            TransformPointByMatrix(shader.ProjectPoint(shader.points[base + i]), matrix);
        if (StartsSubpath(record.path.kinds[i]))
            MoveTo(p);
        else
            LineTo(p);
        const float right = std::max(bounds.x + bounds.width, p.x);
        const float bottom = std::max(bounds.y + bounds.height, p.y);
        bounds.x = std::min(bounds.x, p.x);
        bounds.y = std::min(bounds.y, p.y);
        bounds.width = right - bounds.x;
        bounds.height = bottom - bounds.y;
    }
    SetReferenceRect(bounds);
    SetColor(colour);
    const std::int32_t rule = owner->fillRules[static_cast<std::size_t>(shape)];
    if (drawing)
        drawing->SetFillRule(rule == 0 && transparentMode ? 128 : rule);
    else if (drawDelegate)
        drawDelegate->SetFillRule(rule);
    FillCurrentPath();
    if (drawing)
        drawing->SetFillRule(transparentMode ? 128 : 0);
    else if (drawDelegate)
        drawDelegate->SetFillRule(0);
}

// ==== the extruder =====================================================================================

GSExtruder::GSExtruder()
{
    paths.reserve(16);
    subpathLengths.reserve(16);
    closedFlags.reserve(8);
    fillRules.reserve(16);
    surfaceTags.reserve(48);
    shader.Reset(0);
    drawer.owner = this;
    Clear();
}

void GSExtruder::Clear()
{
    shader.Clear();
    paths.clear();
    subpathLengths.clear();
    closedFlags.clear();
    fillRules.clear();
    surfaceTags.clear();
    transparentSides = 0;
    patternSides = 0;
    frame = {0, 0, 0, 0};
}

void GSExtruder::SetFrame(const GSTRect<float>& rect)
{
    frame = rect;
    const float longer = std::max(rect.width, rect.height);
    const float s = longer != 0.0f ? 1.0f / longer : 1.0f;
    normalizeMatrix = GSDrawingMatrix::MakeTranslation(-rect.x, -rect.y) * GSDrawingMatrix::MakeScale(s, s) *
                      GSDrawingMatrix::MakeTranslation(-rect.width * s / 2, -rect.height * s / 2);
}

void GSExtruder::SetData(const GSExtruderData& values)
{
    data.CopyValues(values);
    shader.projectionMode = data.projection;
}

const GSExtruderAttributedDrawingPath& GSExtruder::PathAt(std::int64_t shape) const
{
    if (shape < 0 || shape >= ShapeCount())
        throw gs::bad_index();
    return paths[static_cast<std::size_t>(shape)];
}

bool GSExtruder::TagOf(std::int64_t user, std::int32_t& tag) const
{
    if (user <= 0 || user > static_cast<std::int64_t>(surfaceTags.size()))
        return false;
    tag = surfaceTags[static_cast<std::size_t>(user - 1)];
    return true;
}

std::int64_t GSExtruder::FirstPointIndex(std::int64_t shape) const
{
    std::int64_t index = 0;
    for (std::int64_t i = 0; i < shape; ++i)
        index += 2 * paths[static_cast<std::size_t>(i)].path.Count() + 8;
    return index;
}

void GSExtruder::PreparePath(GSDrawingPath<float>& path, GSSubpathCounts& lengths,
                             GSFixArray<std::int16_t, 16>& closed) const
{
    float tolerance = data.flatness * 0.5f;
    if (drawer.highQuality && !patternSides)
        tolerance *= 4.0f;
    if (path.HasCurves())
        path = path.Flattened(tolerance, false);
    lengths.Truncate(0);
    std::int64_t count = 0;
    for (std::int64_t i = 0; i < path.Count(); ++i) {
        const std::uint8_t type = path.TypeAt(i);
        if (type == VPTMoveTo) {
            if (count > 0)
                (void)lengths.Append(count);
            count = 1;
        } else {
            count += type == VPTCurveTo ? 3 : 1;
            if (type == VPTCurveTo)
                i += 2;
        }
    }
    if (count > 0)
        (void)lengths.Append(count);
    // Consecutive points that nearly coincide are merged; a subpath that ends where it starts is
    // closed without its last point.
    closed.Truncate(0);
    std::int64_t start = 0;
    for (std::int64_t& length : lengths) {
        for (std::int64_t i = start + 1; i < start + length;) {
            if (NearlyEqualPoint(path.points[i], path.points[i - 1])) {
                path.RemovePoints(i, 1);
                --length;
            } else {
                ++i;
            }
        }
        std::int16_t isClosed = 0;
        if (length > 0 && NearlyEqualPoint(path.points[start], path.points[start + length - 1])) {
            path.RemovePoints(start + length - 1, 1);
            --length;
            isClosed = 1;
        }
        (void)closed.Append(isClosed);
        start += length;
    }
}

GSStatus GSExtruder::AddPath(const GSAttributedDrawingPath& shape, std::int32_t fillRule, float depth)
{
    GSExtruderAttributedDrawingPath record;
    if (record.path.Assign(shape.path) != 0)
        return 1;
    record.attribute = shape.attribute;
    GSColor fill = shape.attribute.fillColor.ConvertedCopy(kPicTypeRGB, true);
    record.attribute.fillColor = fill;
    if (!record.attribute.lineColor.IsVisible())
        record.attribute.lineColor = fill;
    if (record.attribute.lineStyle.GetWidth() < 0.0f)
        record.attribute.lineStyle = GSLineStyle::DefaultStyle();
    GSColor& side = record.attribute.lineColor;
    side.ConvertTo(kPicTypeRGB, true);
    if (side.GetExtendedData())
        (void)side.GetUniqueExtendedData();
    if (side.HasTransparency(1))
        transparentSides = 1;
    if (side.GetExtendedData() && side.HasIndependentComponents() && !side.IsGradient())
        patternSides = 1;
    record.fillCopy = fill;

    GSSubpathCounts lengths;
    GSFixArray<std::int16_t, 16> closed;
    PreparePath(record.path, lengths, closed);
    if (record.path.IsEmpty())
        return 0;

    GSTRect<float> reference = frame;
    if (depth == -FLT_MAX)
        depth = data.depth;
    else
        reference = GetPointsBounds(record.path.Count(), record.path.points.Data());
    if (depth > 0.0f) {
        const GSTRect<float> normalised = TransformRectBounds(reference, normalizeMatrix);
        depth *= std::min(normalised.width, normalised.height);
    } else {
        depth = -depth;
    }
    if (!std::isfinite(depth))
        return 1;

    const auto n = static_cast<std::int32_t>(paths.size());
    surfaceTags.push_back(2 * n);
    surfaceTags.push_back(2 * n + 1);
    surfaceTags.push_back(~n);
    paths.push_back(std::move(record));
    subpathLengths.push_back(lengths);
    closedFlags.push_back(closed);
    fillRules.push_back(fillRule);
    if (AddPathPoints(n, depth) != 0) {
        // The shape's entries go again, so that no surface refers to points that do not exist.
        surfaceTags.resize(surfaceTags.size() - 3);
        paths.pop_back();
        subpathLengths.pop_back();
        closedFlags.pop_back();
        fillRules.pop_back();
        return 1;
    }
    return 0;
}

GSStatus GSExtruder::AddPathPoints(std::int64_t shape, float depth)
{
    const GSDrawingPath<float>& path = paths[static_cast<std::size_t>(shape)].path;
    const std::int64_t k = path.Count();
    std::vector<GSTPoint3<float>> points;
    points.reserve(static_cast<std::size_t>(2 * k + 8));
    const float front = -depth / 2, back = depth / 2;
    for (float z : {front, back}) {
        for (std::int64_t i = 0; i < k; ++i) {
            const GSTPoint<float> p = TransformPointByMatrix(path.points[i], normalizeMatrix);
            points.push_back({p.x, p.y, z});
        }
    }
    const GSTRect<float> box = TransformRectBounds(GetPointsBounds(k, path.points.Data()), normalizeMatrix);
    const float left = box.x, right = box.x + box.width, top = box.y, bottom = box.y + box.height;
    const GSTPoint3<float> corners[8] = {{left, bottom, front}, {right, bottom, front}, {right, top, front},
                                         {left, top, front},    {left, top, back},      {right, top, back},
                                         {right, bottom, back}, {left, bottom, back}};
    points.insert(points.end(), std::begin(corners), std::end(corners));
    return shader.AddPoints(points.data(), static_cast<std::int32_t>(points.size()));
}

void GSExtruder::AddCapSurface(std::vector<GSSurface>& list, std::int64_t shape, bool first) const
{
    const auto base = static_cast<std::int32_t>(FirstPointIndex(shape) +
                                                2 * paths[static_cast<std::size_t>(shape)].path.Count());
    const std::int32_t offset = first ? 0 : 4;
    GSSurface s;
    for (std::int32_t k = 0; k < 4; ++k)
        s.index[k] = base + offset + k;
    // The user value: the tag's place in surfaceTags, plus 1 (0 stands for none).
    s.user = 3 * shape + (first ? 0 : 1) + 1;
    list.push_back(s);
}

void GSExtruder::AddSideSurfaces(std::vector<GSSurface>& list, std::int64_t shape) const
{
    const auto& record = paths[static_cast<std::size_t>(shape)];
    const auto base = static_cast<std::int32_t>(FirstPointIndex(shape));
    const auto k = static_cast<std::int32_t>(record.path.Count());
    const GSSubpathCounts& lengths = subpathLengths[static_cast<std::size_t>(shape)];
    const auto& closed = closedFlags[static_cast<std::size_t>(shape)];
    std::int32_t start = 0;
    for (std::int64_t sp = 0; sp < lengths.Count(); ++sp) {
        const auto m = static_cast<std::int32_t>(lengths[sp]);
        const std::int32_t walls = closed[sp] ? m : m - 1;
        for (std::int32_t i = 0; i < walls && m > 1; ++i) {
            const std::int32_t a = start + i;
            const std::int32_t b = start + (i + 1) % m;
            GSSurface s;
            s.index[0] = base + a;
            s.index[1] = base + b;
            s.index[2] = base + k + b;
            s.index[3] = base + k + a;
            s.user = 3 * shape + 2 + 1;
            list.push_back(s);
        }
        start += m;
    }
}

void GSExtruder::BuildSurfaces()
{
    std::int64_t sum = 0;
    for (const auto& record : paths)
        sum += record.path.Count();
    if (sum == 0)
        return;
    std::vector<GSSurface> list;
    list.reserve(static_cast<std::size_t>(2 * ShapeCount() + sum));
    for (std::int64_t n = ShapeCount() - 1; n >= 0; --n)
        AddCapSurface(list, n, true);
    for (std::int64_t n = ShapeCount() - 1; n >= 0; --n)
        AddSideSurfaces(list, n);
    for (std::int64_t n = 0; n < ShapeCount(); ++n)
        AddCapSurface(list, n, false);
    (void)shader.AddSurfaces(list.data(), static_cast<std::int32_t>(list.size()));
}

void GSExtruder::SetUpView()
{
    const float ax = data.rotationX, ay = data.rotationY, az = data.rotationZ;
    const Vec eye = Rotate(data.viewer, ax, ay, az);
    const Vec up = Rotate({data.viewer.x, data.viewer.y + 1.0f, data.viewer.z}, ax, ay, az);
    shader.SetViewer(eye, up);
    shader.SetLightDirection(Rotate(data.lightVector, ax, ay, az));
}

GSStatus GSExtruder::PrepareDrawing()
{
    if (shader.surfaces.Count() == 0)
        BuildSurfaces();
    if (data.lightGain <= 0.0f)
        return 0;
    const std::int16_t result = shader.BuildBSP();
    shader.cullBackFaces = 1;
    for (const auto& record : paths) {
        if (record.attribute.lineColor.HasTransparency(1) || record.attribute.fillColor.HasTransparency(1))
            shader.cullBackFaces = 0;
    }
    return static_cast<GSStatus>(result);
}

GSTPoint<float> GSExtruder::RingPoint(std::int64_t shape, std::int32_t ring, std::int64_t i,
                                      const GSDrawingMatrix& m) const
{
    const std::int64_t index =
        FirstPointIndex(shape) + ring * paths[static_cast<std::size_t>(shape)].path.Count() + i;
    return TransformPointByMatrix(shader.ProjectPoint(shader.points[index]), m);
}

void GSExtruder::DrawOutline(GSDrawing* target, const GSDrawingMatrix& m, std::int64_t shape)
{
    const GSSubpathCounts& lengths = subpathLengths[static_cast<std::size_t>(shape)];
    const auto& closed = closedFlags[static_cast<std::size_t>(shape)];
    std::int64_t start = 0;
    for (std::int64_t sp = 0; sp < lengths.Count(); ++sp) {
        const std::int64_t count = lengths[sp];
        const std::int64_t walls = closed[sp] ? count : count - 1;
        GSDrawingPath<float> collected;
        for (std::int64_t i = 0; i < walls && count > 1; ++i) {
            const std::int64_t a = start + i;
            const std::int64_t b = start + (i + 1) % count;
            const GSTPoint<float> corners[4] = {RingPoint(shape, 0, a, m), RingPoint(shape, 0, b, m),
                                                RingPoint(shape, 1, b, m), RingPoint(shape, 1, a, m)};
            if (target) {
                target->MoveTo(corners[0]);
                for (int c = 1; c < 4; ++c)
                    (void)target->LineTo(corners[c]);
                target->StrokePath(1);
            } else {
                (void)collected.MoveTo(corners[0]);
                for (int c = 1; c < 4; ++c)
                    (void)collected.AppendLineTo(corners[c]);
            }
        }
        if (!target && drawDelegate && !collected.IsEmpty())
            drawDelegate->DrawPath(collected, 1, 0);
        start += count;
    }
}

void GSExtruder::Draw(GSDrawing* target, const GSDrawingMatrix& m)
{
    if (data.lightGain <= 0.0f) {
        for (std::int64_t n = ShapeCount() - 1; n >= 0; --n) {
            const GSDrawingAttribute& attribute = paths[static_cast<std::size_t>(n)].attribute;
            const GSColor colour = attribute.lineColor.IsVisible() ? attribute.lineColor : MidGrey();
            if (target) {
                target->SetLineColor(colour);
                target->SetLineStyle(attribute.lineStyle);
            } else if (drawDelegate) {
                drawDelegate->SetLineColor(colour);
                drawDelegate->SetLineStyle(attribute.lineStyle);
            }
            DrawOutline(target, m, n);
        }
        return;
    }
    drawer.BeginPass(target, transparentSides);
    drawer.SetDrawDelegate(drawDelegate);
    drawer.matrix = m;
    if (target)
        target->SetLineStyle(GSLineStyle::HairlineStyle());
    shader.SetDelegate(&drawer, nullptr);
    shader.DrawBackToFront();
    drawer.BeginPass(nullptr, 0);
    drawer.SetDrawDelegate(nullptr);
}

GSTRect<float> GSExtruder::GetProjectedBounds(const GSDrawingMatrix& m)
{
    SetUpView();
    if (shader.points.Count() == 0)
        return {0, 0, 0, 0};
    const GSTPoint<float> first = TransformPointByMatrix(shader.ProjectPoint(shader.points[0]), m);
    float left = first.x, top = first.y, right = first.x, bottom = first.y;
    for (std::int64_t n = 0; n < ShapeCount(); ++n) {
        for (std::int32_t ring = 0; ring < 2; ++ring) {
            for (std::int64_t i = 0; i < paths[static_cast<std::size_t>(n)].path.Count(); ++i) {
                const GSTPoint<float> p = RingPoint(n, ring, i, m);
                left = std::min(left, p.x);
                top = std::min(top, p.y);
                right = std::max(right, p.x);
                bottom = std::max(bottom, p.y);
            }
        }
    }
    GSTRect<float> r{left, top, right - left, bottom - top};
    if (data.lightGain <= 0.0f && (r.width != 0.0f || r.height != 0.0f)) {
        float widest = 0.0f;
        for (const auto& record : paths)
            widest = std::max(widest, record.attribute.lineStyle.GetWidth());
        r = {r.x - widest / 2, r.y - widest / 2, r.width + widest, r.height + widest};
    }
    return r;
}

float GSExtruder::GetFrameScale(GSTRect<float>* projected)
{
    SetUpView();
    if (projected)
        *projected = shader.GetProjectedBounds();
    return std::max(frame.width, frame.height);
}
