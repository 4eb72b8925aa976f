#pragma once
// Point accumulators for freehand input: between the pointer events and a drawing tool, an
// accumulator takes every raw position with its tablet data and answers whether a point is to be
// emitted, and which. GSAveragePointAccumulator smooths by a weighted moving average over the last
// positions; GSMinimumDistancePointAccumulator thins by emitting the mean of the positions gathered
// within a minimum distance of the last emitted point.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"

#include <cstdint>

// The tablet data of one pointer position: five floats, the first the pen pressure (1 for a
// mouse). Accumulators only clear, add, scale and divide them component-wise.
struct GSTabletRecord
{
    float values[5] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
};

// The point that stands for no point: both coordinates -FLT_MAX.
inline constexpr GSTPoint<float> kNoAccumulatedPoint{-3.40282347e38f, -3.40282347e38f};

class GSPointAccumulator
{
public:
    virtual ~GSPointAccumulator() = default;

    // Begins a stroke at the position; the base does nothing.
    virtual void Start(GSTPoint<float> point, const GSTabletRecord& tablet);
    virtual bool IsActive() const = 0;
    virtual void Reset() = 0;
    // A point held back (with its tablet data), or kNoAccumulatedPoint; final at the end of the
    // stroke. The base answers kNoAccumulatedPoint.
    virtual GSTPoint<float> Flush(GSTPoint<float>* pointOut, bool final, GSTabletRecord* tabletOut);
    // Takes one position; true when a point was emitted into the outputs.
    virtual bool Add(GSTPoint<float> point, const GSTabletRecord& tablet, GSTPoint<float>* pointOut,
                     GSTabletRecord* tabletOut) = 0;
};

class GSAveragePointAccumulator : public GSPointAccumulator
{
public:
    GSAveragePointAccumulator() = default;

    // The number of positions averaged and the smoothing weight: 1 gives the plain mean, 0.5
    // weights by age rank, small weights favour the newest positions. A weight above 1 counts as
    // 1 (larger ones would give negative weights).
    void SetParameters(std::int32_t window, float weight);

    void Start(GSTPoint<float> point, const GSTabletRecord& tablet) override;
    bool IsActive() const override { return m_window > 0 && m_weight > 0.0f; }
    void Reset() override;
    bool Add(GSTPoint<float> point, const GSTabletRecord& tablet, GSTPoint<float>* pointOut,
             GSTabletRecord* tabletOut) override;

private:
    std::int32_t m_window = 0;
    float m_weight = 0.0f;
    GSFixArray<GSTPoint<float>, 32> m_positions;
    GSFixArray<GSTabletRecord, 32> m_tablets;
    std::int64_t m_ring = 0;
};

class GSMinimumDistancePointAccumulator : public GSPointAccumulator
{
public:
    explicit GSMinimumDistancePointAccumulator(float minimumDistance) : m_distance(minimumDistance) {}

    void Start(GSTPoint<float> point, const GSTabletRecord& tablet) override;
    bool IsActive() const override { return m_distance > 0.0f; }
    // Clears the gathered sums; the last output and a held-back point stay.
    void Reset() override;
    GSTPoint<float> Flush(GSTPoint<float>* pointOut, bool final, GSTabletRecord* tabletOut) override;
    bool Add(GSTPoint<float> point, const GSTabletRecord& tablet, GSTPoint<float>* pointOut,
             GSTabletRecord* tabletOut) override;

private:
    // Adds the position to the sums when it lies within 2d of the last output (and, with the turn
    // test, does not turn back); answers whether it was gathered and whether it turned back.
    bool Gather(GSTPoint<float> p, const GSTabletRecord& tablet, bool turnTest, bool* turned);

    float m_distance;
    GSTPoint<float> m_last{};
    GSTPoint<float> m_nearSum{};
    GSTabletRecord m_nearTablet{{0, 0, 0, 0, 0}};
    std::int32_t m_nearCount = 0;
    GSTPoint<float> m_farSum{};
    GSTabletRecord m_farTablet{{0, 0, 0, 0, 0}};
    std::int32_t m_farCount = 0;
    GSTPoint<float> m_pending = kNoAccumulatedPoint;
    GSTabletRecord m_pendingTablet{};
};

// The minimum distance that freehand tools give GSMinimumDistancePointAccumulator (the setting
// "DrawMinimumMouseOffset"), and whether the positions gathered at the end of a stroke give its last
// point ("DrawCloseUp").
float GetDrawMinimumMouseOffset();
bool GetDrawCloseUp();
