#pragma once
// Polygon scan conversion: one or more closed subpaths of points (curves already flattened) become
// horizontal runs of pixels, row by row, handed to a draw delegate that paints, accumulates
// antialiasing coverage, shades or records them. The scan converters never touch pixels.
//
// GSFillPolygon works on integer points and samples each row at its integer y (a point at y lies
// on row y); GSFillPolygonFloat works on float points and samples each row at its centre (y + 0.5),
// and can split its rows into bands scanned at the same time on the worker pool. Both keep an
// active edge list sorted by x and turn the crossings of each row into spans by the fill rule.
//
// Fill mode word: 1 selects the non-zero winding rule, every other value the even-odd rule (so a
// word that still carries 0x40 is filled even-odd). 0x40 lets an edge that ends at a local bottom
// stay active one row longer (honoured for polygons of at most 8 points). 0x80, given to the
// constructor or SetMode, is removed and makes every span of GSFillPolygon end one pixel earlier.

#include "drawing/fill/EdgeCellShares.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "foundation/thread/GSThreadActionObject.h"
#include "geometry/paths/GSDrawingPath.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class GSGenericThreadActionObject;
class GSPixelRowCoverage;

// The receiver of the spans.
class GSFillPolygonDrawDelegate
{
public:
    virtual ~GSFillPolygonDrawDelegate();
    // Non-zero: the filler computes the clipped bounds and calls Begin itself.
    virtual std::int16_t WantsBounds() { return 0; }
    // A non-zero answer stops GSFillPolygon (the float filler goes on).
    [[nodiscard]] virtual GSStatus Begin(const GSTRect<std::int32_t>& rect);
    // Pixels x .. x + count - 1 of the row; count >= 1 and the span lies in the clip rectangle.
    virtual void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) = 0;
    virtual void End() {}
    // The number of bands the float filler may split the rows into; a delegate that answers 2 or
    // more stores a pool with at least answer - 1 workers.
    virtual std::int32_t GetBandCount(const GSTRect<std::int32_t>& rect, std::int64_t pointCount,
                                      GSGenericThreadActionObject** pool);
    // A delegate for band worker `index` that paints into the same target independently.
    virtual GSFillPolygonDrawDelegate* CreateWorkerDelegate(std::int32_t index);
    // Band boundaries are multiples of it.
    virtual std::int32_t GetRowAlignment() { return 1; }
    // A delegate that sums an oversampled fill's coverage per pixel row (Y sub-rows each, rows
    // rounded down) may hand the float filler that row: the filler then adds the spans of every
    // sub-row to it directly, the sub-rows of a pixel row at once where no edge begins, ends or
    // crosses another inside it, and calls End whenever a pixel row is complete (before the first
    // span of the next one and at the end of the band). The summed coverage is exactly that of the
    // spans. Null (the default): every span goes through DrawSpan.
    virtual GSPixelRowCoverage* GetRowCoverage() { return nullptr; }
    // Whether the delegate also paints whole pixel rows from the packed cell shares of their span
    // edges (PaintEdgeShares) in this fill. Only for delegates that sum rows.
    virtual bool PaintsEdgeShares() { return false; }
    // Pixel row y, summed by the filler without the row coverage: the m shares (m even) are those
    // of the edges that start and end spans, in turn, left to right, each edge's cells strictly
    // left of the next edge's; between a starting edge and the next one the row is covered, all
    // sub-rows of the row are the edges' (Y of them), and the row coverage is left untouched.
    virtual void PaintEdgeShares(std::int32_t y, const gs::kernels::EdgeCellShares* shares, std::int32_t m)
    {
        (void)y;
        (void)shares;
        (void)m;
    }
};

class GSFillPolygonBase
{
public:
    // Forwards every span to a plain callback.
    using DrawLineCallback = void (*)(std::int32_t row, std::int32_t x, std::int32_t count, void* user);
    class DrawLineDelegate : public GSFillPolygonDrawDelegate
    {
    public:
        DrawLineDelegate(DrawLineCallback callback, void* user) : m_callback(callback), m_user(user) {}
        void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override
        {
            m_callback(row, x, count, m_user);
        }

    private:
        DrawLineCallback m_callback;
        void* m_user;
    };

    explicit GSFillPolygonBase(std::int32_t mode);
    virtual ~GSFillPolygonBase() = default;

    void SetClipRect(const GSTRect<std::int32_t>& rect) { m_clip = rect; }
    const GSTRect<std::int32_t>& GetClipRect() const { return m_clip; }
    void SetMode(std::int32_t mode);
    std::int32_t GetMode() const { return m_mode; }

protected:
    bool IsNonZero() const { return m_mode == 1; }
    // The subpath that holds point i (linear below 32 subpaths, else a binary search).
    std::int64_t SubpathOf(std::int64_t i) const;
    // Ring neighbours inside the point's subpath.
    std::int64_t Successor(std::int64_t i) const;
    std::int64_t Predecessor(std::int64_t i) const;

    std::int32_t m_mode;
    std::int32_t m_rightEndAdjust = 0;
    std::int64_t m_pointCount = 0;
    const std::int64_t* m_offsets = nullptr;
    std::int64_t m_subpathCount = 0;
    GSTRect<std::int32_t> m_clip{0, 0, 2147483647, 2147483647};
    GSFillPolygonDrawDelegate* m_delegate = nullptr;
};

using GSSubpathOffsets = GSFixArray<std::int64_t, 16>;

// ==== integer points ===================================================================================

class GSFillPolygon : public GSFillPolygonBase
{
public:
    explicit GSFillPolygon(std::int32_t mode) : GSFillPolygonBase(mode) {}

    // A flattened copy when the path has curves; fills only at least two subpaths or a first
    // subpath of at least 3 points (else 0, nothing drawn).
    [[nodiscard]] GSStatus FillPath(const GSDrawingPath<std::int32_t>& path,
                                    GSFillPolygonDrawDelegate* delegate);
    // Offsets from the counts by running sums, then Fill with no minimum.
    [[nodiscard]] GSStatus FillPolygons(std::int64_t subpathCount, const std::int64_t* pointCounts,
                                        const GSTPoint<std::int32_t>* points,
                                        GSFillPolygonDrawDelegate* delegate);
    [[nodiscard]] GSStatus FillPathWithCallback(const GSDrawingPath<std::int32_t>& path,
                                                DrawLineCallback callback, void* user);
    // 0 done; 1 out of memory; any non-zero answer of Begin.
    [[nodiscard]] GSStatus Fill(std::int64_t subpathCount, const std::int64_t* offsets,
                                const GSTPoint<std::int32_t>* points, GSFillPolygonDrawDelegate* delegate);

private:
    struct Edge
    {
        std::int64_t upper;
        double x;
        double dxdy;
        std::int32_t endRow;
        std::int32_t direction;
    };

    void AddEdges(std::int64_t v, std::int32_t row);
    void EmitRow(std::int32_t row);
    void EmitSpan(std::int32_t row, std::int64_t start, std::int64_t end);

    const GSTPoint<std::int32_t>* m_points = nullptr;
    GSFixArray<Edge, 128> m_active;
};

// ==== float points =====================================================================================

class GSFillPolygonFloat : public GSFillPolygonBase
{
public:
    // One band of rows with its own active edge list and delegate.
    class Worker : public GSThreadActionObject
    {
    public:
        Worker() = default;
        // On a pool thread: takes chunks of the fill until none is left, unless the fill closed
        // this entry before the thread came to it.
        void Execute() override;
        // Scans rows firstRow .. endRow - 1 into the delegate.
        void Run();
        // Scans chunks of the fill, one after another, until every chunk is taken.
        void ScanChunks();

        // Where a pool entry of the worker stands: a pool thread scans only an entry that is still
        // queued, so that an entry the fill closed before a thread reached it (the fill was done
        // without it) touches nothing when it runs later.
        static constexpr std::uint32_t kIdle = 0;
        static constexpr std::uint32_t kQueued = 1;
        static constexpr std::uint32_t kScanning = 2;
        static constexpr std::uint32_t kDone = 3;
        std::atomic<std::uint32_t> state{kIdle};

        GSFillPolygonFloat* owner = nullptr;
        GSFillPolygonDrawDelegate* delegate = nullptr;
        std::int32_t firstRow = 0;
        std::int32_t endRow = 0;
        // Which thread of the fill the worker is (0: the calling thread), so which chunks are
        // its own.
        std::int32_t slot = 0;
        // Set when an edge of the rows found no room: spans of the worker's chunks may be missing.
        bool outOfMemory = false;

        struct EdgeFloat
        {
            std::int64_t upper;
            double x;
            double dxdy;
            float endY;
            std::int32_t direction;
        };
        GSFixArray<EdgeFloat, 64> active;
        // The smallest end y of the active edges (no edge leaves while the row centre is above).
        float nextEnd = std::numeric_limits<float>::infinity();
        // How each active edge bounds the spans of a pixel row summed at once: +1 starts them,
        // -1 ends them, 0 neither.
        GSFixArray<std::int8_t, 64> roles;
        // The exact step of each active edge from one sub-row to the next over rows summed at
        // once, and how many more such steps it has.
        GSFixArray<double, 64> steps;
        GSFixArray<std::int64_t, 64> reach;
        // The edges that start or end spans, in order: their places in the active list and signs,
        // and their first places and steps over a run of rows.
        GSFixArray<std::int32_t, 64> runEdges;
        GSFixArray<std::int32_t, 64> runSigns;
        GSFixArray<double, 64> runX;
        GSFixArray<double, 64> runSteps;
        GSFixArray<gs::kernels::EdgeCellShares, 64> runShares;
        // A row through vertices: the active edges on its sub-rows (and of them the span edges),
        // whether an edge ends at a vertex of the row with the next edge of the outline taking its
        // place, and that edge with its step and reach after the row.
        GSFixArray<gs::kernels::EdgePieces, 64> pieces;
        GSFixArray<gs::kernels::EdgePieces, 64> runPieces;
        GSFixArray<std::int8_t, 64> taken;
        GSFixArray<EdgeFloat, 64> nextEdges;
        GSFixArray<double, 64> nextSteps;
        GSFixArray<std::int64_t, 64> nextReach;
        // Edges of a row's vertices to merge into the active list, and the room for the merge.
        GSFixArray<EdgeFloat, 64> incoming;
        GSFixArray<EdgeFloat, 64> merged;
    };

    using VertexStorage = GSFixArray<const GSTPoint<float>*, 1024>;
    using MarkStorage = GSFixArray<std::uint8_t, 1024>;

    explicit GSFillPolygonFloat(std::int32_t mode);
    ~GSFillPolygonFloat() override;

    // A flattened copy when the path has curves; fills only at least two subpaths or a first
    // subpath of at least 3 points. 0, or 1 when memory ran out anywhere (for the flattened copy,
    // the preparation or the rows of any band): then spans may be missing. A failure of the
    // delegate itself (its Begin) shows in the delegate.
    [[nodiscard]] GSStatus FillPath(const GSDrawingPath<float>& path, GSFillPolygonDrawDelegate* delegate);
    // Prepare, then the rows in bands. 0 when every span was drawn (or there was nothing to
    // draw); 1 when memory ran out: nothing drawn when it ran out in the preparation, some spans
    // missing when in the rows.
    [[nodiscard]] GSStatus Fill(std::int64_t subpathCount, const std::int64_t* offsets,
                                const GSTPoint<float>* points, GSFillPolygonDrawDelegate* delegate);
    // 0 ready to scan; 1 out of memory; 2 nothing to scan (or already painted as one row). A
    // point that is not finite leaves nothing to scan.
    [[nodiscard]] GSStatus Prepare(std::int64_t subpathCount, const std::int64_t* offsets,
                                   const GSTPoint<float>* points, GSFillPolygonDrawDelegate* delegate,
                                   VertexStorage& vertexStorage, MarkStorage& markStorage);

    void SetXBias(double bias) { m_xBias = bias; }
    std::int32_t GetBandCount() const { return m_bandCount; }
    std::int32_t GetFirstRow() const { return m_worker.firstRow; }
    std::int32_t GetEndRow() const { return m_worker.endRow; }

    // The band split of rows [first, end) into n bands with row alignment a, as the filler runs
    // it: bands[0] is the caller's band, bands[k + 1] the band of pool thread k (empty when the
    // shape is too short for it). Returns the number of pool bands used.
    static std::int32_t SplitBands(std::int32_t first, std::int32_t end, std::int32_t n, std::int32_t a,
                                   std::vector<std::pair<std::int32_t, std::int32_t>>& bands);

private:
    friend class GSFillPolygonHitTest;

    // False when memory ran out for an edge on any thread (spans may be missing).
    bool RunBands(GSFillPolygonDrawDelegate* delegate);
    void ScanRows(Worker& worker) const;
    // The rows of a band summed into the delegate's pixel row coverage.
    void ScanRowsSummed(Worker& worker, GSPixelRowCoverage& coverage) const;
    // Sums at once the sub-rows from the one at centre y (the active list brought to it) on, at
    // most `limit`, up to the next that reaches a vertex or sees an edge end, when the active
    // edges go through them all without meeting. The number of sub-rows summed; 0 when fewer than
    // two can be (nothing done).
    std::int32_t SumWholeSubRows(Worker& worker, std::int64_t cursor, float y, std::int32_t limit,
                                 GSPixelRowCoverage& coverage) const;
    // From the top of pixel row `pixelRow` (sub-row centre y, the active list brought to it, no
    // span added to the row yet): sums and finishes whole pixel rows at once, at most `limit`
    // sub-rows, as long as every edge steps by exact amounts, the edges go
    // through each row without meeting, the span edges stay inside the cells, and every vertex
    // the rows reach is one where the outline goes on (one edge ends and the next begins in its
    // place). Brings the active list and `cursor` past the rows done; the number of sub-rows done,
    // 0 when nothing was.
    std::int32_t SumWholeRows(Worker& worker, std::int64_t& cursor, float y, std::int32_t pixelRow,
                              std::int32_t limit, GSPixelRowCoverage& coverage) const;
    // The spans' roles of the active edges (worker.roles) when their order holds from their
    // places now to lastX(i) `steps` sub-rows on; false when it may not.
    template <class LastX> bool AssignRoles(Worker& worker, double steps, LastX&& lastX) const;
    // Brings the active list to the row centre y: edges that ended leave, edges of the vertices
    // reached enter, the list is sorted.
    void AdvanceTo(Worker& worker, std::int64_t& cursor, float y) const;
    // How AddEdgesAt places the edges of a vertex: inserted in a list walked from the start, in
    // a list sorted by x (which stays so), or appended to worker.incoming.
    static constexpr std::int32_t kInsertWalking = 0;
    static constexpr std::int32_t kInsertSorted = 1;
    static constexpr std::int32_t kAppendEdge = 2;
    // Vertices reached on one row from which their edges are merged into the active list.
    static constexpr std::int64_t kLeastMergedVertices = 8;
    void AddEdgesAt(Worker& worker, const GSTPoint<float>* v, float y, std::int32_t how) const;
    // Merges worker.incoming into the sorted active list when every x of the two differs from
    // the others; false (the list unchanged) when not or when memory runs out.
    bool MergeIncoming(Worker& worker) const;
    // The spans of one row by the fill rule, clipped, as draw(first, last) with inclusive ends.
    template <class Draw> void EmitRow(Worker& worker, Draw&& draw) const;
    bool IsLast(std::int64_t i) const { return m_marks[i] != 0; }
    std::int64_t SuccessorF(std::int64_t i) const;
    std::int64_t PredecessorF(std::int64_t i) const;
    // Whether the lower end w of an edge from u is a local bottom of the outline.
    bool IsLocalBottom(std::int64_t w, std::int64_t u, float tolerance) const;
    // False (the list unchanged) when memory runs out.
    [[nodiscard]] bool InsertEdge(Worker::EdgeFloat edge, GSFixArray<Worker::EdgeFloat, 64>& active,
                                  bool sorted = false) const;
    bool EnsureWorkers(std::int32_t n);

    Worker m_worker;
    // Workers of the pool bands, each holding one reference of the filler: a pool thread may keep
    // a reference to the last action it ran until it takes the next one, so the workers are
    // released, never deleted, by the filler.
    std::vector<Worker*> m_workers;
    const GSTPoint<float>* const* m_vertices = nullptr;
    const GSTPoint<float>* m_points = nullptr;
    const std::uint8_t* m_marks = nullptr;
    GSTRect<float> m_clipFloat{};
    double m_xBias = 0.49;
    GSGenericThreadActionObject* m_pool = nullptr;
    std::int32_t m_bandCount = 1;
    // The row chunks of a banded fill, top to bottom, m_chunksPerThread of them for each thread
    // (the calling thread's at the top): each thread takes its own, then any that another has not
    // taken yet, so that a thread that wakes late takes fewer and the fill never waits for one
    // that has not started. Bit c of m_taken is set once chunk c is taken.
    std::vector<std::pair<std::int32_t, std::int32_t>> m_chunks;
    std::int32_t m_chunksPerThread = 1;
    std::atomic<std::uint64_t> m_taken{0};
};

// Containment of points and paths in the area one path fills.
class GSFillPolygonHitTest
{
public:
    explicit GSFillPolygonHitTest(std::int32_t mode);

    // 0 ready, 1 out of memory, 2 fewer than 3 points. The container path must stay unchanged
    // while the tests run unless it had curves (then a flattened copy is kept).
    [[nodiscard]] GSStatus Prepare(const GSDrawingPath<float>& container);
    // Every point of the path (control points included) lies inside; false when unprepared.
    bool ContainsPath(const GSDrawingPath<float>& path);
    bool ContainsPoint(GSTPoint<float> point);

private:
    GSDrawingPath<float> m_flattened;
    GSFillPolygonFloat m_filler;
    GSFillPolygonFloat::VertexStorage m_vertices;
    GSFillPolygonFloat::MarkStorage m_marks;
    GSSubpathOffsets m_offsets;
    const GSDrawingPath<float>* m_path = nullptr;
    bool m_prepared = false;
};

// Subpath point counts of a path as offsets (running sums with the total appended); the number of
// subpaths.
std::int64_t SubpathOffsetsOfPath(const GSDrawingPath<float>& path, GSSubpathOffsets& offsets);
std::int64_t SubpathOffsetsOfPath(const GSDrawingPath<std::int32_t>& path, GSSubpathOffsets& offsets);
