// The averaging and minimum-distance point accumulators.

#include "geometry/editor/GSPointAccumulator.h"

#include "foundation/settings/GSDeclaredSettings.h"

#include <algorithm>
#include <cfloat>

namespace {

// Turns raw pointer positions into the points of a freehand stroke, by smoothing or by thinning.
// The averaging class keeps the last positions in a ring and answers each new one with a weighted
// mean. The minimum-distance class keeps a near sum and a far sum around its last output and emits
// when a position leaves that neighbourhood or turns back. A stroke runs through Reset, Start,
// repeated Add and Flush; Start does not clear old sums, so Reset has to come first.
void Clear(GSTabletRecord& record)
{
    std::fill(std::begin(record.values), std::end(record.values), 0.0f);
}

void AddScaled(GSTabletRecord& sum, const GSTabletRecord& record, float scale)
{
    for (int i = 0; i < 5; ++i)
        sum.values[i] += scale * record.values[i];
}

GSTabletRecord Divided(const GSTabletRecord& record, float divisor)
{
    GSTabletRecord out = record;
    for (float& v : out.values)
        v /= divisor;
    return out;
}

bool IsNoPoint(GSTPoint<float> p)
{
    return p.x == kNoAccumulatedPoint.x && p.y == kNoAccumulatedPoint.y;
}

} // namespace

void GSPointAccumulator::Start(GSTPoint<float>, const GSTabletRecord&) {}

GSTPoint<float> GSPointAccumulator::Flush(GSTPoint<float>*, bool, GSTabletRecord*)
{
    return kNoAccumulatedPoint;
}

// ==== averaging ======================================================================================

void GSAveragePointAccumulator::SetParameters(std::int32_t window, float weight)
{
    // Entries already in the ring are not touched, so Reset has to follow a change of window: a
    // larger window would append behind a ring that no longer starts at index 0, and a smaller one
    // would go on averaging the old number of entries.
    m_window = window;
    // The weights e = b / ((1 - b) / w - 2 (1 - b) + 1) stay positive only for w in (0, 1].
    m_weight = weight > 1.0f ? 1.0f : (weight > 0.0f ? weight : 0.0f);
}

void GSAveragePointAccumulator::Reset()
{
    m_positions.Truncate(0);
    m_tablets.Truncate(0);
    m_ring = 0;
    if (m_window > 0) {
        (void)m_positions.Reserve(m_window);
        (void)m_tablets.Reserve(m_window);
    }
}

void GSAveragePointAccumulator::Start(GSTPoint<float> point, const GSTabletRecord& tablet)
{
    GSTPoint<float> out;
    GSTabletRecord tabletOut;
    // Filling the window with the first position makes the stroke begin exactly there. With a
    // window of 4, the next position is averaged with three copies of the first.
    for (std::int32_t i = 0; i < m_window; ++i)
        (void)Add(point, tablet, &out, &tabletOut);
}

bool GSAveragePointAccumulator::Add(GSTPoint<float> point, const GSTabletRecord& tablet,
                                    GSTPoint<float>* pointOut, GSTabletRecord* tabletOut)
{
    if (m_positions.Count() < m_window) {
        if (m_positions.Append(point) != 0 || m_tablets.Append(tablet) != 0) {
            // If only one of the two appends succeeded, both arrays are cut to the shorter one, so
            // that an index still names a position and its own tablet data.
            m_positions.Truncate(std::min(m_positions.Count(), m_tablets.Count()));
            m_tablets.Truncate(m_positions.Count());
        }
    } else if (m_positions.Count() > 0) {
        // In a full ring m_ring is the oldest entry; it is overwritten and the index moves on to
        // the next oldest.
        m_positions[m_ring] = point;
        m_tablets[m_ring] = tablet;
        m_ring = (m_ring + 1) % m_positions.Count();
    }
    const std::int64_t n = m_positions.Count();
    if (n == 0) {
        *pointOut = point;
        *tabletOut = tablet;
        return true;
    }
    // An inactive weight would divide by zero: the smallest positive weight stands for it, which
    // gives the newest position alone.
    const float w = m_weight > 0.0f ? m_weight : FLT_MIN;
    // b is the age rank, rising from 1/n for the oldest entry to 1 for the newest. With n = 4, a
    // weight of 0.5 makes the divisor 1 and gives 0.25, 0.5, 0.75, 1; a weight of 1 makes the
    // divisor b, so e is 1 throughout.
    const float step = 1.0f / static_cast<float>(n);
    float b = 0.0f;
    double sx = 0.0, sy = 0.0, total = 0.0;
    GSTabletRecord tabletSum;
    Clear(tabletSum);
    for (std::int64_t k = 0; k < n; ++k) {
        std::int64_t i = (m_ring + k) % n;
        b += step;
        float e = b / ((1.0f - b) / w - 2.0f * (1.0f - b) + 1.0f);
        // The repeated additions may leave b just below 1, and a tiny weight would then push e
        // towards 0. The fixed 1 also keeps the total at 1 or more for the divisions below.
        if (k == n - 1)
            e = 1.0f; // the newest entry always weighs 1
        sx += static_cast<double>(e) * m_positions[i].x;
        sy += static_cast<double>(e) * m_positions[i].y;
        total += e;
        AddScaled(tabletSum, m_tablets[i], e);
    }
    *pointOut = {static_cast<float>(sx / total), static_cast<float>(sy / total)};
    *tabletOut = Divided(tabletSum, static_cast<float>(total));
    return true;
}

// ==== minimum distance ===============================================================================

void GSMinimumDistancePointAccumulator::Start(GSTPoint<float> point, const GSTabletRecord&)
{
    m_last = point;
}

void GSMinimumDistancePointAccumulator::Reset()
{
    m_nearSum = {};
    m_farSum = {};
    Clear(m_nearTablet);
    Clear(m_farTablet);
    m_nearCount = 0;
    m_farCount = 0;
}

bool GSMinimumDistancePointAccumulator::Gather(GSTPoint<float> p, const GSTabletRecord& tablet, bool turnTest,
                                               bool* turned)
{
    if (turned)
        *turned = false;
    if (turnTest && m_nearCount != 0) {
        // The position is projected on the line from the last output to the mean gathered so far.
        // With the output at (0, 0) and the mean at (4, 0), a position at (1, 0) gives 4 / 16 =
        // 0.25, less than half way, and counts as a turn.
        GSTPoint<float> mean{m_nearSum.x / static_cast<float>(m_nearCount),
                             m_nearSum.y / static_cast<float>(m_nearCount)};
        float ux = mean.x - m_last.x, uy = mean.y - m_last.y;
        float u2 = ux * ux + uy * uy;
        if (u2 > 0.0f && ((p.x - m_last.x) * ux + (p.y - m_last.y) * uy) / u2 < 0.5f) {
            if (turned)
                *turned = true;
            return false;
        }
    }
    float dx = p.x - m_last.x, dy = p.y - m_last.y;
    float s = dx * dx + dy * dy;
    float d2 = m_distance * m_distance;
    if (s > 4.0f * d2)
        return false;
    m_nearSum.x += p.x;
    m_nearSum.y += p.y;
    AddScaled(m_nearTablet, tablet, 1.0f);
    ++m_nearCount;
    // Positions beyond the distance itself are counted in both sums; the far sum is what Add
    // carries over to the next output.
    if (s > d2) {
        m_farSum.x += p.x;
        m_farSum.y += p.y;
        AddScaled(m_farTablet, tablet, 1.0f);
        ++m_farCount;
    }
    return true;
}

bool GSMinimumDistancePointAccumulator::Add(GSTPoint<float> p, const GSTabletRecord& tablet,
                                            GSTPoint<float>* pointOut, GSTabletRecord* tabletOut)
{
    bool turned = false;
    if (Gather(p, tablet, true, &turned))
        return false;
    GSTPoint<float> out;
    GSTabletRecord outTablet;
    if (m_nearCount <= 1) {
        Reset();
        out = p;
        outTablet = tablet;
    } else {
        float n = static_cast<float>(m_nearCount);
        out = {m_nearSum.x / n, m_nearSum.y / n};
        outTablet = Divided(m_nearTablet, n);
        if (turned) {
            Reset();
        } else {
            // With distance 1 and the last output at 0, the positions 0.5 and 1.5 are gathered; 3
            // then emits their mean 1, and 1.5, the far part, stays as the start of the next
            // group. After a turn nothing is carried over.
            m_nearSum = m_farSum;
            m_nearTablet = m_farTablet;
            m_nearCount = m_farCount;
            m_farSum = {};
            Clear(m_farTablet);
            m_farCount = 0;
        }
        // Gather measures from m_last, so the new output has to be stored first. A position too
        // far even from that output is held back for Flush, and a later one would overwrite it if
        // Flush is not called in between.
        m_last = out;
        if (!Gather(p, tablet, false, nullptr)) {
            m_pending = p;
            m_pendingTablet = tablet;
            Reset();
        }
    }
    m_last = out;
    *pointOut = out;
    *tabletOut = outTablet;
    return true;
}

GSTPoint<float> GSMinimumDistancePointAccumulator::Flush(GSTPoint<float>* pointOut, bool final,
                                                         GSTabletRecord* tabletOut)
{
    // A held-back position is answered alone, even with final set; the gathered positions then
    // need a further call.
    if (!IsNoPoint(m_pending)) {
        GSTPoint<float> pending = m_pending;
        if (pointOut)
            *pointOut = pending;
        if (tabletOut)
            *tabletOut = m_pendingTablet;
        m_pending = kNoAccumulatedPoint;
        return pending;
    }
    if (final) {
        GSTPoint<float> result = kNoAccumulatedPoint;
        if (GetDrawCloseUp() && m_nearCount > 1) {
            float n = static_cast<float>(m_nearCount);
            result = {m_nearSum.x / n, m_nearSum.y / n};
            if (pointOut)
                *pointOut = result;
            if (tabletOut)
                *tabletOut = Divided(m_nearTablet, n);
        }
        Reset();
        return result;
    }
    return kNoAccumulatedPoint;
}

float GetDrawMinimumMouseOffset()
{
    return gsDrawMinimumMouseOffset.Get();
}

bool GetDrawCloseUp()
{
    return gsDrawCloseUp.Get() != 0;
}
