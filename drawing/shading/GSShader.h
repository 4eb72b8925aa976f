#pragma once
// A small 3-D scene of points and flat polygons (triangles and quadrilaterals): lit by one
// directional light, projected onto the plane in perspective or in parallel, its surfaces handed
// out far to near by a depth index, or back to front for any viewer by a BSP tree (surfaces that
// straddle another's plane are split). The lighting can be painted into a highlight and a shadow
// picture. A plain class embedded by value in its owners; one thread at a time.

#include "foundation/containers/GSChain.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class GSShader;
class PIC;

struct GSSurface
{
    // Point indices in drawing order; the fourth is -1 for a triangle.
    std::int32_t index[4] = {-1, -1, -1, -1};
    // A value the shader never interprets.
    std::int64_t user = 0;
};

struct _GSShaderPoint
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    // The vertex normal (normalised sum of the normals of the surfaces using the point).
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    // n . L with the light direction current when the surfaces were added.
    float light = 0.0f;
};

struct _GSShaderSurface
{
    std::int32_t index[4] = {-1, -1, -1, -1};
    std::int64_t user = 0;
    // The plane n . p + d = 0 through the first point.
    float d = 0.0f;
    float px = 0.0f, py = 0.0f, pz = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    // Set by the BSP build when the surface must be shaded flat.
    std::int16_t flat = 0;

    std::int32_t CornerCount() const { return index[3] < 0 ? 3 : 4; }
};

struct _GSShaderSurfaceIndex
{
    std::int32_t surface = 0;
    // The largest z of the surface's points.
    float depth = 0.0f;
};

// A node of the BSP tree, or a member of a node's list of surfaces in its plane.
class _GSShaderBSPEntry : public GSObject, public GSChain
{
public:
    explicit _GSShaderBSPEntry(std::int32_t s = 0) : surface(s) {}

    std::int32_t surface;
    _GSShaderBSPEntry* back = nullptr;
    _GSShaderBSPEntry* front = nullptr;
    // Surfaces in this entry's plane facing the same way (this one included), and the other way.
    GSChain* sameList = nullptr;
    GSChain* oppositeList = nullptr;
};

// Receives the surfaces of a back-to-front walk.
class GSShaderBSPDelegate
{
public:
    virtual ~GSShaderBSPDelegate() = default;
    // backFacing: 0 when the viewer sees the surface's front, 1 its back.
    virtual void DrawSurface(GSShader& shader, std::int32_t surface, std::int32_t backFacing, void* data) = 0;
};

class GSShader
{
public:
    GSShader();
    GSShader(const GSShader& other);
    GSShader& operator=(const GSShader& other);
    ~GSShader();

    // Empties the scene, drops the depth index and the tree, resets the bounds; the flag says
    // whether adding surfaces builds the depth index.
    void Reset(std::int16_t depthSort);
    void Clear() { Reset(depthSortEnabled); }
    // 0, or 1 when the storage cannot grow (nothing is added then).
    [[nodiscard]] GSStatus AddPoints(const GSTPoint3<float>* list, std::int32_t count);
    // The point indices must refer to points already added. 0, or 1 when the storage cannot grow.
    [[nodiscard]] GSStatus AddSurfaces(const GSSurface* list, std::int32_t count);
    void SetViewer(GSTPoint3<float> eye, GSTPoint3<float> up);
    void SetLightDirection(GSTPoint3<float> direction);
    void SetDelegate(GSShaderBSPDelegate* delegate, void* data);

    GSTPoint<float> ProjectPoint(const _GSShaderPoint& point) const;
    GSTPoint<float> UnprojectPoint(GSTPoint<float> projected, float z) const;
    std::vector<GSTPoint<float>> GetProjectedPoints() const;
    GSTRect<float> GetProjectedBounds() const;
    void FitToUnitSquare(std::int32_t width, std::int32_t height);
    // Paints the lighting of the scene (in unit-square coordinates) into 8-bit grey pictures of
    // the size: highlights above the neutral 127 and shadows below it. The picture error, or 0.
    [[nodiscard]] GSStatus RenderShading(std::int32_t width, std::int32_t height, PIC& highlight,
                                         PIC& shadow);
    void BuildDepthIndex();

    // ---- back-to-front drawing -----------------------------------------------------------------
    std::int16_t BuildBSP();
    void DrawBackToFront();

    // ---- scene ---------------------------------------------------------------------------------
    std::int32_t projectionMode = 1;
    GSFixArray<_GSShaderPoint, 256> points;
    GSFixArray<_GSShaderSurface, 256> surfaces;
    std::int16_t depthSortEnabled = 1;
    std::vector<_GSShaderSurfaceIndex> depthIndex;
    _GSShaderBSPEntry* bspRoot = nullptr;
    GSShaderBSPDelegate* delegate = nullptr;
    void* delegateData = nullptr;
    std::int16_t cullBackFaces = 0;
    GSTPoint3<float> lightDirection{0.57735026f, 0.57735026f, 0.57735026f};
    GSTPoint3<float> viewer{0.5f, 0.5f, 2.0f};
    GSTPoint3<float> projectionCentre{0.5f, 0.5f, 2.0f};
    float viewMatrix[12] = {};
    std::int16_t hasViewMatrix = 0;
    float minX = 1e4f, minY = 1e4f, maxX = -1e4f, maxY = -1e4f;

private:
    struct Plane
    {
        float nx, ny, nz, d;
    };
    enum : int { kBehind = -1, kOn = 0, kInFront = 1 };

    GSTPoint3<float> ViewPoint(const _GSShaderPoint& point) const;
    void DropBSP();
    int SideOf(const Plane& plane, const _GSShaderPoint& point) const;
    Plane PlaneOf(std::int32_t surface) const;
    bool IsDegenerate(std::int32_t surface) const;
    _GSShaderBSPEntry* BuildBSPNode(GSChain** list);
    void PartitionEntries(const Plane& plane, GSChain** input, GSChain** back, GSChain** front,
                          GSChain** same, GSChain** opposite);
    std::int32_t FindCrossingEdge(std::int32_t surface, std::int32_t first, const Plane& plane,
                                  GSTPoint3<float>& crossing, int& side) const;
    // Splits the surface along the two crossing edges; the new entries of pieces A and T (either
    // may be null) and whether the split surface's own entry may be placed.
    bool SplitSurface(std::int32_t surface, std::int32_t c, GSTPoint3<float> x1, std::int32_t d,
                      GSTPoint3<float> x2, _GSShaderBSPEntry*& entryA, _GSShaderBSPEntry*& entryT);
    std::int32_t MakeSplitPoint(std::int32_t p, std::int32_t q, GSTPoint3<float> x);
    int ClassifySurface(std::int32_t surface, const Plane& plane) const;
    _GSShaderBSPEntry* NewBSPEntry(std::int32_t surface);
    void DrawNode(_GSShaderBSPEntry* node);
    void HandOut(GSChain* list, std::int32_t backFacing);

    // The entries of the surfaces added by clients and of split pieces, one reference each;
    // shared between copies. Every entry is unlinked before any is released, since the list
    // heads live in the entries.
    struct BSPStore
    {
        std::vector<_GSShaderBSPEntry*> entries;
        std::vector<_GSShaderBSPEntry*> splitEntries;
        BSPStore() = default;
        BSPStore(const BSPStore&) = delete;
        BSPStore& operator=(const BSPStore&) = delete;
        ~BSPStore();
    };
    std::shared_ptr<BSPStore> m_bsp;
};
