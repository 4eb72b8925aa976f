/*
 * Holds a 3-D scene as one array of points and one of surfaces that index it, works out normals
 * and light as surfaces arrive, and feeds two ways of drawing. The depth index, sorted by z,
 * drives RenderShading, which paints the light into two grey pictures. The BSP tree drives
 * DrawBackToFront, which passes surfaces to a delegate. The light direction has to be set before
 * AddSurfaces, and BuildBSP has to run before DrawBackToFront. Adding surfaces or resetting the
 * scene drops the tree, while moving the viewer keeps it.
 */
#include "drawing/shading/GSShader.h"

#include "drawing/fill/GSGouraudShader.h"
#include "picture/core/PIC.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

using Vec = GSTPoint3<float>;

Vec Sub(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float Length(Vec a)
{
    return std::sqrt(Dot(a, a));
}
// The vector divided by its length when that is above 0.
Vec Normalised(Vec a)
{
    const float length = Length(a);
    return length > 0.0f ? Vec{a.x / length, a.y / length, a.z / length} : a;
}
Vec Position(const _GSShaderPoint& p)
{
    return {p.x, p.y, p.z};
}
bool NearlyEqual(Vec a, Vec b)
{
    return std::fabs(a.x - b.x) <= 1e-5f && std::fabs(a.y - b.y) <= 1e-5f && std::fabs(a.z - b.z) <= 1e-5f;
}

// The least cosine between a surface's normal and the vertex normal at its first corner that still
// allows smooth shading; 0.85 is an angle of about 32 degrees.
constexpr float kFlatShading = 0.85f;

// The entry of a list element (every list holds entries only).
_GSShaderBSPEntry* EntryOf(GSChain* chain)
{
    // GSChain is the second base of the entry, so this cast may shift the address; a
    // reinterpreting cast would give a wrong pointer.
    return static_cast<_GSShaderBSPEntry*>(chain);
}

} // namespace

GSShader::BSPStore::~BSPStore()
{
    for (auto* list : {&entries, &splitEntries})
        for (_GSShaderBSPEntry* entry : *list)
            entry->Remove();
    for (auto* list : {&entries, &splitEntries})
        for (_GSShaderBSPEntry* entry : *list)
            entry->Release();
}

GSShader::GSShader()
{
    // Eye and up are equal here, so SetViewer leaves the view matrix off and ViewPoint returns
    // scene coordinates unchanged.
    SetViewer({0.5f, 0.5f, 2.0f}, {0.5f, 0.5f, 2.0f});
}

// Member-wise copying keeps the raw bspRoot valid in the copy, because m_bsp shares ownership of
// the entries it points to. The delegate pointer is copied too and owned by neither shader.
GSShader::GSShader(const GSShader& other) = default;
GSShader& GSShader::operator=(const GSShader& other) = default;
GSShader::~GSShader() = default;

void GSShader::DropBSP()
{
    // bspRoot points into the store without owning anything, so both are cleared together. A copy
    // of the shader that shares the store keeps its tree.
    m_bsp.reset();
    bspRoot = nullptr;
}

void GSShader::Reset(std::int16_t depthSort)
{
    points.Truncate(0);
    surfaces.Truncate(0);
    depthIndex.clear();
    DropBSP();
    // The bounds start inside out, so the first point sets both ends; this holds for coordinates
    // within 10000 of zero.
    minX = minY = 1e4f;
    maxX = maxY = -1e4f;
    depthSortEnabled = depthSort;
}

GSStatus GSShader::AddPoints(const GSTPoint3<float>* list, std::int32_t count)
{
    if (count <= 0)
        return 0;
    if (points.Reserve(points.Count() + count) != 0)
        return 1;
    for (std::int32_t i = 0; i < count; ++i) {
        _GSShaderPoint point;
        point.x = list[i].x;
        point.y = list[i].y;
        point.z = list[i].z;
        (void)points.Append(point);
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
    }
    return 0;
}

// Computes the plane of each new surface, adds its normal to the points it uses, then normalises
// and lights every point of the scene, old ones included. A later call adds to normals that are
// already unit length, so everything added before counts as one vector there, however many
// surfaces it came from.
GSStatus GSShader::AddSurfaces(const GSSurface* list, std::int32_t count)
{
    if (count > 0 && surfaces.Reserve(surfaces.Count() + count) != 0)
        return 1;
    for (std::int32_t k = 0; k < count; ++k) {
        const GSSurface& in = list[k];
        const bool triangle = in.index[3] < 0;
        const Vec p0 = Position(points[in.index[0]]);
        const Vec v1 = Sub(p0, Position(points[in.index[2]]));
        const Vec v2 = triangle ? Sub(p0, Position(points[in.index[1]]))
                                : Sub(Position(points[in.index[1]]), Position(points[in.index[3]]));
        // A surface without area gives a zero cross product, which Normalised returns as it is;
        // IsDegenerate later recognises the surface by that zero normal.
        const Vec n = Normalised(Cross(v1, v2));
        _GSShaderSurface surface;
        std::copy(std::begin(in.index), std::end(in.index), surface.index);
        surface.user = in.user;
        // With a unit normal, n . p + d is then the signed distance of p from the plane, which
        // SideOf relies on.
        surface.d = -Dot(n, p0);
        surface.px = p0.x;
        surface.py = p0.y;
        surface.pz = p0.z;
        surface.nx = n.x;
        surface.ny = n.y;
        surface.nz = n.z;
        (void)surfaces.Append(surface);
        // The normals added are of unit length, so a small surface bends the vertex normal as much
        // as a large one.
        for (std::int32_t i = 0; i < (triangle ? 3 : 4); ++i) {
            _GSShaderPoint& p = points[in.index[i]];
            p.nx += n.x;
            p.ny += n.y;
            p.nz += n.z;
        }
    }
    for (_GSShaderPoint& p : points) {
        const Vec n = Normalised({p.nx, p.ny, p.nz});
        p.nx = n.x;
        p.ny = n.y;
        p.nz = n.z;
        // A point used by no surface keeps a zero normal and so gets light 0.
        p.light = Dot(n, lightDirection);
    }
    // BuildDepthIndex returns at once when the index holds anything, so the old one has to be
    // emptied first. The tree refers to surfaces by number and knows nothing of the new ones.
    depthIndex.clear();
    DropBSP();
    if (depthSortEnabled)
        BuildDepthIndex();
    return 0;
}

void GSShader::BuildDepthIndex()
{
    if (!depthIndex.empty())
        return;
    depthIndex.reserve(static_cast<std::size_t>(surfaces.Count()));
    for (std::int64_t i = 0; i < surfaces.Count(); ++i) {
        const _GSShaderSurface& s = surfaces[i];
        float depth = points[s.index[0]].z;
        for (std::int32_t k = 1; k < s.CornerCount(); ++k)
            depth = std::max(depth, points[s.index[k]].z);
        depthIndex.push_back({static_cast<std::int32_t>(i), depth});
    }
    // Smallest z first, so surfaces further from a viewer on the positive z side are painted
    // earlier and nearer ones cover them. Surfaces of equal depth come in no fixed order.
    std::sort(
        depthIndex.begin(), depthIndex.end(),
        [](const _GSShaderSurfaceIndex& a, const _GSShaderSurfaceIndex& b) { return a.depth < b.depth; });
}

// Builds axes from the eye direction n, the sideways vector r = up x eye and s = n x r, stored as
// the columns of a matrix for row vectors. For eye (0, 0, 2) and up (0, 1, 0) this gives r = (1,
// 0, 0), s = (0, 1, 0) and n = (0, 0, 1), the identity. Equal eye and up mean no matrix.
void GSShader::SetViewer(GSTPoint3<float> eye, GSTPoint3<float> up)
{
    hasViewMatrix = 0;
    if (!(eye == up)) {
        const Vec n = Normalised(eye);
        const Vec r = Normalised(Cross(up, eye));
        const Vec s = Cross(n, r);
        const float m[12] = {r.x, s.x, n.x, r.y, s.y, n.y, r.z, s.z, n.z, 0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 12; ++i)
            viewMatrix[i] = std::fabs(m[i]) < 1e-5f ? 0.0f : m[i];
        hasViewMatrix = 1;
    }
    viewer = eye;
    _GSShaderPoint e;
    e.x = eye.x;
    e.y = eye.y;
    e.z = eye.z;
    // The centre is the eye in view coordinates, so the matrix and its flag must be settled before
    // this call. With the matrix from the example above it is (0, 0, 2).
    projectionCentre = ViewPoint(e);
}

void GSShader::SetLightDirection(GSTPoint3<float> direction)
{
    // Points keep the light they have until the next AddSurfaces call, which computes it again for
    // all of them.
    lightDirection = Normalised(direction);
}

void GSShader::SetDelegate(GSShaderBSPDelegate* newDelegate, void* data)
{
    delegate = newDelegate;
    delegateData = data;
}

GSTPoint3<float> GSShader::ViewPoint(const _GSShaderPoint& p) const
{
    if (!hasViewMatrix)
        return {p.x, p.y, p.z};
    const float* m = viewMatrix;
    return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
            p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

GSTPoint<float> GSShader::ProjectPoint(const _GSShaderPoint& point) const
{
    const Vec q = ViewPoint(point);
    if (projectionMode != 1)
        return {q.x, q.y};
    const float cx = projectionCentre.x, cy = projectionCentre.y, distance = projectionCentre.z;
    // The plane z = 0 maps onto itself and nearer points spread out from the centre. With the
    // centre at x 0.5 and distance 2, a point at x 0.75 and z 1 has f = 2 and lands at x 1.0.
    const float f = distance / (distance - q.z);
    return {cx + (q.x - cx) * f, cy + (q.y - cy) * f};
}

// Finds the scene point at height z that projects to the given place. It works from the viewer and
// applies no view matrix, so it reverses ProjectPoint while hasViewMatrix is 0. With the viewer at
// x 0.5 and z 2, a projected x of 1.0 at z 1 goes back to 0.75.
GSTPoint<float> GSShader::UnprojectPoint(GSTPoint<float> projected, float z) const
{
    if (projectionMode != 1)
        return projected;
    const float f = viewer.z / (viewer.z - z);
    if (f == 0.0f)
        return projected;
    return {viewer.x + (projected.x - viewer.x) / f, viewer.y + (projected.y - viewer.y) / f};
}

std::vector<GSTPoint<float>> GSShader::GetProjectedPoints() const
{
    std::vector<GSTPoint<float>> out;
    out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(8, points.Count())));
    for (const _GSShaderPoint& p : points)
        out.push_back(ProjectPoint(p));
    return out;
}

GSTRect<float> GSShader::GetProjectedBounds() const
{
    // The rectangle starts at the origin with no size and only grows, so it contains the origin:
    // points from x 0.25 to 0.75 give x 0 and width 0.75. An empty scene gives the zero rectangle.
    GSTRect<float> r{0, 0, 0, 0};
    for (std::int64_t i = points.Count() - 1; i >= 0; --i) {
        const GSTPoint<float> p = ProjectPoint(points[i]);
        if (p.x < r.x) {
            // The width grows by as much as the left edge moves, which keeps the right edge where
            // it was.
            r.width += r.x - p.x;
            r.x = p.x;
        } else if (p.x > r.x + r.width) {
            r.width = p.x - r.x;
        }
        if (p.y < r.y) {
            r.height += r.y - p.y;
            r.y = p.y;
        } else if (p.y > r.y + r.height) {
            r.height = p.y - r.y;
        }
    }
    return r;
}

// In perspective the whole scene is pushed back in z until its projection fits the unit square; in
// parallel projection it is scaled and centred in x and y instead, and z is left alone.
void GSShader::FitToUnitSquare(std::int32_t width, std::int32_t height)
{
    if (projectionMode == 1) {
        float shift = 0.0f;
        const float vx = viewer.x, vy = viewer.y, vz = viewer.z;
        for (std::int64_t i = points.Count() - 1; i >= 0; --i) {
            const _GSShaderPoint& p = points[i];
            const GSTPoint<float> q = ProjectPoint(p);
            // The bound is the z at which the sight line through the square's edge passes over
            // p.x. With the viewer at x 0.5 and z 2, a point at x -0.25 and z 0 gets the bound 2 -
            // 0.75 * 4 = -1, hence a shift of 1, and then projects exactly to 0. The far edges
            // mirror this formula, which relies on a viewer at 0.5.
            if (q.x < 0.0f)
                shift = std::max(shift, p.z - (vz + (p.x - vx) * vz / vx));
            else if (q.x > 1.0f)
                shift = std::max(shift, p.z - (vz - (p.x - vx) * vz / vx));
            if (q.y < 0.0f)
                shift = std::max(shift, p.z - (vz + (p.y - vy) * vz / vy));
            else if (q.y > 1.0f)
                shift = std::max(shift, p.z - (vz - (p.y - vy) * vz / vy));
        }
        // The largest shift found serves every point, so the scene keeps its shape. The depths
        // move by the same amount, so the index stays sorted without a rebuild. A scene that
        // already fits is not brought nearer.
        if (shift > 0.0f) {
            for (_GSShaderPoint& p : points)
                p.z -= shift;
            for (_GSShaderSurfaceIndex& entry : depthIndex)
                entry.depth -= shift;
        }
        return;
    }
    // The unit square is later stretched to width by height, so the longer side's axis is shrunk
    // beforehand. For 100 by 200, y is halved here and doubled relative to x by the stretch.
    if (width != 0 && height != 0) {
        if (width < height) {
            const float factor = static_cast<float>(width) / static_cast<float>(height);
            for (_GSShaderPoint& p : points)
                p.y *= factor;
            minY *= factor;
            maxY *= factor;
        } else if (height < width) {
            const float factor = static_cast<float>(height) / static_cast<float>(width);
            for (_GSShaderPoint& p : points)
                p.x *= factor;
            minX *= factor;
            maxX *= factor;
        }
    }
    // The larger extent fills the square and the other is centred: bounds of 0 to 4 in x and 0 to
    // 2 in y give f = 0.25, gx = 0 and gy = 0.25, so y runs from 0.25 to 0.75.
    const float f = maxX - minX > maxY - minY ? 1.0f / (maxX - minX) : 1.0f / (maxY - minY);
    const float gx = (1.0f - (maxX * f - minX * f)) * 0.5f - minX * f;
    const float gy = (1.0f - (maxY * f - minY * f)) * 0.5f - minY * f;
    for (_GSShaderPoint& p : points) {
        p.x = f * p.x + gx;
        p.y = f * p.y + gy;
    }
    // The new minima are held apart because the maxima below still need the old ones.
    const float newMinX = (1.0f - (maxX - minX) * f) * 0.5f;
    const float newMinY = (1.0f - (maxY - minY) * f) * 0.5f;
    maxX = newMinX + (maxX - minX) * f;
    maxY = newMinY + (maxY - minY) * f;
    minX = newMinX;
    minY = newMinY;
}

// Paints the surfaces in depth index order over a neutral ground, then separates the levels into
// two pictures by lookup tables. The index has to exist by now; with an empty one nothing is
// painted and both pictures end up all 0.
GSStatus GSShader::RenderShading(std::int32_t width, std::int32_t height, PIC& highlight, PIC& shadow)
{
    if (GSStatus status = highlight.Create(kPicTypeGrey, {width, height}, 0, 0); status != 0)
        return status;
    (void)highlight.FillWithLevel(127);
    for (const _GSShaderSurfaceIndex& entry : depthIndex) {
        const _GSShaderSurface& s = surfaces[entry.surface];
        const std::int32_t n = s.CornerCount();
        GSTPoint<float> corners[4];
        float lights[4];
        for (std::int32_t k = 0; k < n; ++k) {
            const _GSShaderPoint& p = points[s.index[k]];
            const GSTPoint<float> q = ProjectPoint(p);
            corners[k] = {q.x * static_cast<float>(width), q.y * static_cast<float>(height)};
            lights[k] = p.light;
        }
        GSShadePolygon polygon;
        GSGouraudShaderFillDelegate::FillShadePolygon(polygon, &highlight, n, corners, lights);
    }
    // The shadow picture takes the painted levels before either table runs, since both tables
    // expect levels around 127.
    shadow = highlight;
    constexpr float kScale = 2.007874f;
    std::uint8_t shadows[256] = {};
    std::uint8_t highlights[256] = {};
    // Each half of the range is spread over 0 to 255, and 127 becomes 0 in both pictures. Level 0
    // gives shadow 255, level 126 gives floor(2.0079 + 0.49) = 2, and level 255 gives highlight
    // 255.
    for (int i = 0; i < 256; ++i) {
        if (i < 127)
            shadows[i] = static_cast<std::uint8_t>(std::floor(static_cast<float>(127 - i) * kScale + 0.49f));
        if (i >= 128)
            highlights[i] =
                static_cast<std::uint8_t>(std::floor(static_cast<float>(i - 128) * kScale + 0.49f));
    }
    const GSStatus result = shadow.ApplyChannelLUT(0, shadows);
    (void)highlight.ApplyChannelLUT(0, highlights);
    return result;
}

// ==== the BSP tree =====================================================================================

GSShader::Plane GSShader::PlaneOf(std::int32_t surface) const
{
    const _GSShaderSurface& s = surfaces[surface];
    return {s.nx, s.ny, s.nz, s.d};
}

bool GSShader::IsDegenerate(std::int32_t surface) const
{
    const _GSShaderSurface& s = surfaces[surface];
    return NearlyEqual({s.nx, s.ny, s.nz}, {0.0f, 0.0f, 0.0f});
}

int GSShader::SideOf(const Plane& plane, const _GSShaderPoint& p) const
{
    const float distance = plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d;
    // The tolerance grows with the largest coordinate, as float rounding does: 1e-5 near the
    // origin, 1e-3 for a point at (100, 0, 0).
    const float tolerance = std::max(1e-5f, 1e-5f * std::fabs(std::max({p.x, p.y, p.z})));
    if (distance > tolerance)
        return kInFront;
    if (distance < -tolerance)
        return kBehind;
    return kOn;
}

// Makes the entry of a split piece and hands one reference to the store, whose destructor releases
// it. m_bsp must exist, so this is for use during a build. Null means no memory.
_GSShaderBSPEntry* GSShader::NewBSPEntry(std::int32_t surface)
{
    auto* entry = new (std::nothrow) _GSShaderBSPEntry(surface);
    if (!entry)
        return nullptr;
    if (m_bsp->splitEntries.empty())
        m_bsp->splitEntries.reserve(256);
    entry->Retain();
    m_bsp->splitEntries.push_back(entry);
    return entry;
}

// Builds the tree once and keeps it until DropBSP. Splitting changes the scene itself: a cut
// surface's number afterwards names just one of its pieces, while the other pieces and the new
// points are appended to the arrays.
std::int16_t GSShader::BuildBSP()
{
    if (m_bsp && !m_bsp->entries.empty())
        return 0;
    m_bsp = std::make_shared<BSPStore>();
    m_bsp->entries.reserve(static_cast<std::size_t>(surfaces.Count()));
    GSChain* list = nullptr;
    for (std::int64_t j = 0; j < surfaces.Count(); ++j) {
        _GSShaderSurface& s = surfaces[j];
        const _GSShaderPoint& first = points[s.index[0]];
        const float dot = s.nx * first.nx + s.ny * first.ny + s.nz * first.nz;
        // Where three faces at right angles meet, a vertex normal midway between them gives a
        // cosine of 0.577, so those faces are shaded flat. The negated test also sends a NaN to
        // flat.
        if (!(dot >= kFlatShading))
            s.flat = 1;
        auto* entry = new _GSShaderBSPEntry(static_cast<std::int32_t>(j));
        entry->Retain();
        m_bsp->entries.push_back(entry);
        entry->AddLast(&list);
    }
    bspRoot = BuildBSPNode(&list);
    return 0;
}

// Takes the first surface with a usable normal as the dividing plane, sorts the whole list against
// it and recurses into both sides. The list is empty on return in either path, which the callers
// need because its head is often a local variable.
_GSShaderBSPEntry* GSShader::BuildBSPNode(GSChain** list)
{
    _GSShaderBSPEntry* node = nullptr;
    for (GSChain* c = *list; c; c = c->Next()) {
        if (!IsDegenerate(EntryOf(c)->surface)) {
            node = EntryOf(c);
            break;
        }
    }
    if (!node) {
        // Degenerate surfaces are never drawn; they leave the list (whose head is about to go).
        while (*list)
            (*list)->Remove();
        return nullptr;
    }
    GSChain* back = nullptr;
    GSChain* front = nullptr;
    // The chosen entry is still in the input here, so that it can be filed into its own sameList
    // along with the other surfaces in its plane.
    PartitionEntries(PlaneOf(node->surface), list, &back, &front, &node->sameList, &node->oppositeList);
    node->back = back ? BuildBSPNode(&back) : nullptr;
    node->front = front ? BuildBSPNode(&front) : nullptr;
    return node;
}

// Empties the input into the four output lists, cutting a surface in two when two of its edges
// cross the plane in opposite directions.
void GSShader::PartitionEntries(const Plane& plane, GSChain** input, GSChain** back, GSChain** front,
                                GSChain** same, GSChain** opposite)
{
    while (*input) {
        _GSShaderBSPEntry* entry = EntryOf(*input);
        // An entry sits in one list at a time, so it leaves the input before it is placed
        // anywhere.
        entry->Remove();
        GSTPoint3<float> x1, x2;
        int s1 = kOn, s2 = kOn;
        const std::int32_t c = FindCrossingEdge(entry->surface, 0, plane, x1, s1);
        if (c >= 0) {
            const std::int32_t d = FindCrossingEdge(entry->surface, c + 1, plane, x2, s2);
            if (d >= 0 && s1 != s2) {
                _GSShaderBSPEntry* a = nullptr;
                _GSShaderBSPEntry* t = nullptr;
                if (SplitSurface(entry->surface, c, x1, d, x2, a, t)) {
                    // The entry now stands for the piece holding the corners up to edge c, which
                    // lie on side s1; piece A holds the corners between the cuts and goes to the
                    // other side.
                    entry->AddFirst(s1 < 0 ? back : front);
                    if (a)
                        a->AddFirst(s1 < 0 ? front : back);
                }
                // The extra triangle can come from either piece, so it returns to the input and is
                // sorted like any other surface.
                if (t)
                    t->AddFirst(input);
                continue;
            }
        }
        const int side = ClassifySurface(entry->surface, plane);
        if (side < 0) {
            entry->AddFirst(back);
        } else if (side > 0) {
            entry->AddFirst(front);
        } else {
            const _GSShaderSurface& s = surfaces[entry->surface];
            const Vec n{s.nx, s.ny, s.nz};
            const Vec planeNormal{plane.nx, plane.ny, plane.nz};
            entry->AddFirst(NearlyEqual(n, planeNormal) || Dot(n, planeNormal) > 0.0f ? same : opposite);
        }
    }
}

// Looks from edge first onwards for an edge whose ends lie strictly on opposite sides, and returns
// its number, the crossing point and the side of its starting corner. A corner on the plane counts
// as no crossing. Without a result it returns -1.
std::int32_t GSShader::FindCrossingEdge(std::int32_t surface, std::int32_t first, const Plane& plane,
                                        GSTPoint3<float>& crossing, int& side) const
{
    const _GSShaderSurface& s = surfaces[surface];
    const std::int32_t m = s.CornerCount();
    for (std::int32_t k = first; k < m; ++k) {
        const _GSShaderPoint& p = points[s.index[k]];
        const _GSShaderPoint& q = points[s.index[(k + 1) % m]];
        const int sp = SideOf(plane, p);
        side = kOn;
        if (sp == kOn)
            continue;
        const int sq = SideOf(plane, q);
        if (sq == kOn) {
            crossing = Position(q);
            continue;
        }
        if (sp == sq)
            continue;
        const Vec pq = Sub(Position(q), Position(p));
        const float denominator = plane.nx * pq.x + plane.ny * pq.y + plane.nz * pq.z;
        if (denominator == 0.0f)
            continue;
        // For ends at distances 1 and -3 the denominator is -4 and t is 0.25, a quarter of the way
        // from p to q.
        const float t = -(plane.nx * p.x + plane.ny * p.y + plane.nz * p.z + plane.d) / denominator;
        crossing = {p.x + pq.x * t, p.y + pq.y * t, p.z + pq.z * t};
        side = sp;
        return k;
    }
    return -1;
}

std::int32_t GSShader::MakeSplitPoint(std::int32_t pi, std::int32_t qi, GSTPoint3<float> x)
{
    const _GSShaderPoint p = points[pi];
    const _GSShaderPoint q = points[qi];
    // The fraction comes from x, or from y when x does not change: 0 to 4 cut at 1 gives 0.25, so
    // lights of 0.2 and 0.6 blend to 0.3. An edge running only along z keeps t at 0 and passes on
    // p's normal and light.
    float t = 0.0f;
    if (q.x != p.x)
        t = (x.x - p.x) / (q.x - p.x);
    else if (q.y != p.y)
        t = (x.y - p.y) / (q.y - p.y);
    _GSShaderPoint n;
    n.x = x.x;
    n.y = x.y;
    n.z = x.z;
    const Vec normal =
        Normalised({p.nx + (q.nx - p.nx) * t, p.ny + (q.ny - p.ny) * t, p.nz + (q.nz - p.nz) * t});
    n.nx = normal.x;
    n.ny = normal.y;
    n.nz = normal.z;
    n.light = p.light + (q.light - p.light) * t;
    if (points.Append(n) != 0)
        return -1;
    return static_cast<std::int32_t>(points.Count() - 1);
}

// Cuts between edges c and d, with c < d. A quadrilateral cut at edges 0 and 2 gives A = n1, 1, 2,
// n2 and B = 0, n1, n2, 3. Cut at edges 0 and 1, it gives the triangle A = n1, 1, n2 and a
// five-cornered B, which becomes the quadrilateral 0, n1, 2, 3 and the triangle n1, n2, 2.
bool GSShader::SplitSurface(std::int32_t surface, std::int32_t c, GSTPoint3<float> x1, std::int32_t d,
                            GSTPoint3<float> x2, _GSShaderBSPEntry*& entryA, _GSShaderBSPEntry*& entryT)
{
    entryA = entryT = nullptr;
    const _GSShaderSurface original = surfaces[surface];
    const std::int32_t m = original.CornerCount();
    const std::int32_t* idx = original.index;
    const std::int32_t n1 = MakeSplitPoint(idx[c], idx[(c + 1) % m], x1);
    const std::int32_t n2 = MakeSplitPoint(idx[d], idx[(d + 1) % m], x2);
    if (n1 < 0 || n2 < 0)
        return false;
    std::vector<std::int32_t> a{n1};
    for (std::int32_t k = c + 1; k <= d; ++k)
        a.push_back(idx[k]);
    // A cut that falls on the corner itself would put the same place into the piece twice.
    if (!NearlyEqual(x2, Position(points[idx[d]])))
        a.push_back(n2);
    std::vector<std::int32_t> b;
    for (std::int32_t k = 0; k < c; ++k)
        b.push_back(idx[k]);
    if (!NearlyEqual(x1, Position(points[idx[c]])))
        b.push_back(idx[c]);
    b.push_back(n1);
    b.push_back(n2);
    for (std::int32_t k = d + 1; k < m; ++k)
        b.push_back(idx[k]);

    // A piece as a surface (a triangle or a quadrilateral); a piece of five becomes a
    // quadrilateral and the triangle t. Pieces of fewer than three points are dropped.
    std::vector<std::int32_t> t;
    // The two pieces have at most eight corners together and three or more each before duplicates
    // are left out, so no more than one can have five, and t is filled at most once.
    auto shape = [&](std::vector<std::int32_t>& piece, _GSShaderSurface& out) -> bool {
        if (piece.size() < 3)
            return false;
        if (piece.size() == 5) {
            t = {piece[1], piece[2], piece[3]};
            piece = {piece[0], piece[1], piece[3], piece[4]};
        }
        // A piece lies in its parent's plane, so it keeps the parent's normal, user value and flat
        // flag; only the indices differ.
        out = original;
        for (std::int32_t k = 0; k < 4; ++k)
            out.index[k] =
                k < static_cast<std::int32_t>(piece.size()) ? piece[static_cast<std::size_t>(k)] : -1;
        return true;
    };
    _GSShaderSurface surfaceA, surfaceB, surfaceT;
    const bool hasA = shape(a, surfaceA);
    const bool hasB = shape(b, surfaceB);
    const bool hasT = t.size() == 3 && shape(t, surfaceT);
    if (!hasB)
        return false;
    // Piece B takes over the old slot, so the existing entry describes it without being changed.
    surfaces[surface] = surfaceB;
    if (hasA) {
        if (surfaces.Append(surfaceA) != 0)
            return false;
        entryA = NewBSPEntry(static_cast<std::int32_t>(surfaces.Count() - 1));
        // Without the entry of piece A neither piece is drawn.
        if (!entryA)
            return false;
    }
    if (hasT && surfaces.Append(surfaceT) == 0)
        entryT = NewBSPEntry(static_cast<std::int32_t>(surfaces.Count() - 1));
    return true;
}

// Goes by the majority of corners off the plane, so three corners on it and one in front count as
// in front. A tie, including no corner off the plane, gives 0.
int GSShader::ClassifySurface(std::int32_t surface, const Plane& plane) const
{
    const _GSShaderSurface& s = surfaces[surface];
    int inFront = 0, behind = 0;
    for (std::int32_t k = 0; k < s.CornerCount(); ++k) {
        const int side = SideOf(plane, points[s.index[k]]);
        inFront += side == kInFront ? 1 : 0;
        behind += side == kBehind ? 1 : 0;
    }
    if (inFront < behind)
        return -1;
    if (behind < inFront)
        return 1;
    return 0;
}

void GSShader::HandOut(GSChain* list, std::int32_t backFacing)
{
    for (GSChain* c = list; c; c = c->Next())
        delegate->DrawSurface(*this, EntryOf(c)->surface, backFacing, delegateData);
}

// The tree does not depend on the viewer, so the viewer may move between calls without a rebuild.
// The delegate must not add surfaces or reset the scene during the walk, as that drops the tree
// being walked.
void GSShader::DrawBackToFront()
{
    if (delegate)
        DrawNode(bspRoot);
}

// Draws the subtree on the far side of the plane, then the surfaces in the plane, then the near
// side. The last step loops instead of recursing, which saves stack depth.
void GSShader::DrawNode(_GSShaderBSPEntry* node)
{
    while (node) {
        const _GSShaderSurface& s = surfaces[node->surface];
        const float towards = s.nx * viewer.x + s.ny * viewer.y + s.nz * viewer.z;
        // In perspective the viewer is a place: for the plane z = 1 with normal (0, 0, 1) and d =
        // -1, a viewer at z 2 gives 1 and is in front. In parallel projection the viewer is just a
        // direction, so d plays no part.
        const bool inFront = projectionMode == 1 ? towards + s.d > 0.0f : towards >= 0.0f;
        if (inFront) {
            DrawNode(node->back);
            HandOut(node->sameList, 0);
            if (!cullBackFaces)
                HandOut(node->oppositeList, 1);
            node = node->front;
        } else {
            // From behind the plane, the surfaces of the opposite list are the ones that face the
            // viewer.
            DrawNode(node->front);
            HandOut(node->oppositeList, 0);
            if (!cullBackFaces)
                HandOut(node->sameList, 1);
            node = node->back;
        }
    }
}
