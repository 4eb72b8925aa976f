// The tone-curve value: construction, comparison, point editing and sampling into tables.

#include "geometry/curves/GSCurve.h"

#include "foundation/services/GSMathHelpers.h"
#include "foundation/services/GSMathTables.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Holds the editable state of a tone curve and turns it into samples and integer tables. Editing
// goes through the point list, where ConstrainPoint keeps the order and spacing that the
// interpolation kernels rely on, or through the 256-byte table, which decides the shape only while
// the type is CurveTable. Evaluate is the one route from either form to float samples: it takes
// shortcuts for neutral curves, then dispatches on the type and the number of points. The Fill
// methods scale those samples to integers through TableEntry, except that FillWordTable computes
// neutral curves directly.
constexpr float kCoarseGap = 0.003921569f; // 1/255
constexpr float kFineGap = 3.9215693e-6f;  // a thousandth of it
// Limits only constrained inserts; AppendPoint and unconstrained inserts can go past it.
constexpr std::int32_t kMaxEditedPoints = 64;

// floor(max x v + 0.49) limited to 0..max; a value that is not a number gives 0.
inline std::int64_t TableEntry(float v, std::int64_t max)
{
    // Adding 0.49 rather than 0.5 sends exact halves down: max 255 and v 0.5 give floor(127.99) =
    // 127. The product is taken in double so that a large max keeps its precision.
    double t = std::floor(static_cast<double>(max) * v + 0.49);
    // Written as a negated comparison so that a NaN, which fails every ordering test, ends here
    // and never reaches the integer cast.
    if (!(t > 0))
        return 0;
    return t < static_cast<double>(max) ? static_cast<std::int64_t>(t) : max;
}

inline float ClampUnit(float v)
{
    // The negated test also turns a NaN coordinate into 0.
    if (!(v >= 0.0f))
        return 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

} // namespace

GSCurve::GSCurve()
{
    SetDefaultPoints();
}

GSCurve::GSCurve(bool withPoints)
{
    if (withPoints)
        SetDefaultPoints();
}

GSCurve::GSCurve(const GSCurve& other)
{
    Assign(other);
}

GSCurve& GSCurve::operator=(const GSCurve& other)
{
    Assign(other);
    return *this;
}

GSCurve::~GSCurve()
{
    // GetTable and Assign set the flag together with their malloc, so only a buffer allocated by
    // this object is freed.
    if (m_tableOwned)
        std::free(m_table);
}

void GSCurve::Assign(const GSCurve& other)
{
    // Self-assignment must stop here, because the table is freed below before the other curve's
    // table is read.
    if (this == &other)
        return;
    m_name = other.m_name;
    m_circular = other.m_circular;
    m_type = other.m_type;
    m_points = other.m_points;
    if (m_tableOwned)
        std::free(m_table);
    m_table = nullptr;
    m_tableOwned = 0;
    m_tableBytes = 0;
    if (other.m_table) {
        auto* table = static_cast<std::uint8_t*>(std::malloc(256));
        // When the allocation fails the copy keeps its type but has no table; with type CurveTable
        // it then evaluates to 0 throughout.
        if (table) {
            std::memcpy(table, other.m_table, 256);
            m_table = table;
            m_tableOwned = 1;
            m_tableBytes = 256;
        }
    }
}

bool GSCurve::IsEqual(const GSCurve& other) const
{
    if (m_type != other.m_type)
        return false;
    if (m_type == CurveTable)
        return m_table && other.m_table && std::memcmp(m_table, other.m_table, 256) == 0;
    if (m_points.Count() != other.m_points.Count() || m_circular != other.m_circular)
        return false;
    // Coordinates are compared exactly, so two curves that IsIdentity both accepts within its
    // tolerance can still be unequal here.
    for (std::int64_t i = 0; i < m_points.Count(); ++i)
        if (m_points[i].x != other.m_points[i].x || m_points[i].y != other.m_points[i].y)
            return false;
    return true;
}

bool GSCurve::IsIdentity() const
{
    if (m_type == CurveTable) {
        if (!m_table)
            return false;
        for (int i = 0; i < 256; ++i)
            if (m_table[i] != i)
                return false;
        return true;
    }
    std::int64_t n = m_points.Count();
    if (m_circular) {
        for (std::int64_t i = 0; i < n; ++i)
            if (!NearlyEqual(m_points[i].y, 0.5f))
                return false;
        return true;
    }
    // With fewer than two points there is no shape to interpolate, so Evaluate draws the straight
    // ramp whatever the single point's y is.
    if (n <= 1)
        return true;
    for (std::int64_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(n - 1);
        if (!NearlyEqual(m_points[i].x, t) || !NearlyEqual(m_points[i].y, t))
            return false;
    }
    return true;
}

void GSCurve::Reset()
{
    m_type = CurveSmooth;
    m_circular = 0;
    SetDefaultPoints();
}

void GSCurve::MakeEmpty()
{
    m_type = CurveSmooth;
    m_circular = 0;
    while (m_points.Count() > 0)
        m_points.RemoveAt(m_points.Count() - 1);
}

void GSCurve::SetDefaultPoints()
{
    while (m_points.Count() > 0)
        m_points.RemoveAt(m_points.Count() - 1);
    // One or two points fit the array's own room (or the room the removed points leave): these
    // cannot fail.
    if (m_circular) {
        (void)m_points.Append(Point{0.5f, 0.5f});
    } else {
        (void)m_points.Append(Point{0.0f, 0.0f});
        (void)m_points.Append(Point{1.0f, 1.0f});
    }
}

void GSCurve::ResetToIdentity()
{
    if (m_table)
        for (int i = 0; i < 256; ++i)
            m_table[i] = static_cast<std::uint8_t>(i);
    SetDefaultPoints();
}

void GSCurve::SetCircular(bool value, bool reset)
{
    if ((m_circular != 0) == value)
        return;
    m_circular = value ? 1 : 0;
    if (reset)
        ResetToIdentity();
}

std::uint8_t* GSCurve::GetTable()
{
    if (!m_table) {
        m_table = static_cast<std::uint8_t*>(std::malloc(256));
        if (m_table) {
            m_tableOwned = 1;
            m_tableBytes = 256;
        }
    }
    return m_table;
}

void GSCurve::SetByteTable(const std::uint8_t* bytes)
{
    // The type changes only once the bytes are stored, so a failed allocation leaves the curve
    // evaluating as before.
    if (std::uint8_t* table = GetTable()) {
        std::memcpy(table, bytes, 256);
        m_type = CurveTable;
    }
}

bool GSCurve::AppendPoint(const Point& point)
{
    Point p = point;
    bool moved = false;
    // Keeps x strictly increasing. After a last x of 0.5, another point at 0.5 lands at about
    // 0.5039; nothing limits the result to 1.
    if (m_points.Count() > 0 && !(p.x > m_points[m_points.Count() - 1].x)) {
        p.x = m_points[m_points.Count() - 1].x + kCoarseGap;
        moved = true;
    }
    // The answer tells whether the point moved; a point that cannot be stored (no memory) is
    // missing from the curve, which has no other way to say so.
    (void)m_points.Append(p);
    return moved;
}

std::int32_t GSCurve::InsertPoint(const Point& point, bool constrain)
{
    if (constrain && m_points.Count() >= kMaxEditedPoints)
        return -1;
    std::int32_t index = 0;
    // The search uses the x as given, before any clamping: 1.2 goes behind a point at 1.0 and is
    // pulled back by ConstrainPoint afterwards. A point with an equal x goes in front of the
    // existing one.
    while (index < m_points.Count() && m_points[index].x < point.x)
        ++index;
    if (m_points.InsertAt(index, point) != 0)
        return -1;
    if (constrain)
        ConstrainPoint(index, true);
    return index;
}

// The index must be valid, since the point is stored before ConstrainPoint checks the range. The
// point never changes its place in the list: with constrain, an x of 0.9 set between neighbours at
// 0.2 and 0.5 is pulled back to about 0.496.
void GSCurve::SetPoint(std::int32_t i, const Point& point, bool constrain)
{
    m_points[i] = point;
    if (constrain)
        ConstrainPoint(i, true);
}

// The remaining points are not constrained again, so removing an end point can leave a new end
// point off the edges.
void GSCurve::RemovePoint(std::int32_t i)
{
    m_points.RemoveAt(i);
}

// Works in a fixed order: clamp to the unit square, snap an end point to an edge, enforce the gap
// to the left neighbour, then the gap to the right one. Later steps may override earlier ones. The
// neighbours are expected to be in order already.
void GSCurve::ConstrainPoint(std::int32_t i, bool coarse)
{
    std::int32_t n = CountPoints();
    if (i < 0 || i >= n)
        return;
    float g = coarse ? kCoarseGap : kFineGap;
    Point* p = m_points.Data();
    p[i].x = ClampUnit(p[i].x);
    p[i].y = ClampUnit(p[i].y);
    // The first point of a non-circular curve must lie on the left, bottom or top edge, and moves
    // to the nearest. (0.1, 0.3) is closer to the left and becomes (0, 0.3); (0.4, 0.9) is closer
    // to the top and becomes (0.4, 1).
    if (i == 0 && !m_circular && p[0].x != 0.0f && p[0].y != 0.0f) {
        float y = p[0].y;
        bool nearBottom = y < std::fabs(1.0f - y);
        float d = nearBottom ? y : std::fabs(1.0f - y);
        if (p[0].x <= d) {
            if (y < 1.0f)
                p[0].x = 0.0f;
        } else {
            p[0].y = nearBottom ? 0.0f : 1.0f;
        }
    }
    if (i > 0) {
        bool last = i == n - 1;
        if (last && !m_circular && p[i].x < 1.0f && p[i].y < 1.0f) {
            float y = p[i].y;
            float e = std::fabs(1.0f - y) < y ? 1.0f : 0.0f;
            // This is the distance to the farther horizontal edge, so d <= x is the same as 1 - x
            // being no more than the distance to the nearer one. (0.8, 0.7) has d = 0.7 and goes
            // to x = 1; (0.6, 0.7) goes to y = 1.
            float d = std::fmax(y, std::fabs(1.0f - y));
            if (d <= p[i].x)
                p[i].x = 1.0f;
            else
                p[i].y = e;
        }
        if (p[i].x < p[i - 1].x + g) {
            p[i].x = p[i - 1].x + g;
            // For the last point the unit square takes precedence over the gap, which may end up
            // narrower than g.
            if (last && p[i].x > 1.0f)
                p[i].x = 1.0f;
        }
    }
    if (i != n - 1 && p[i + 1].x - g < p[i].x) {
        p[i].x = p[i + 1].x - g;
        if (i == 0) {
            if (p[0].x < 0.0f) {
                // The first point has no room on its left, so the pair shifts right with its gap
                // kept. With coarse spacing and p[1].x = 0.002, p[0].x would be about -0.0019;
                // p[1].x becomes about 0.0039 and p[0].x 0. Point 1 may now crowd point 2, hence
                // the second call, which cannot recurse further because only index 0 does.
                p[1].x = p[1].x - p[0].x;
                p[0].x = 0.0f;
                ConstrainPoint(1, coarse);
                p = m_points.Data();
            }
        } else if (p[i].x < p[i - 1].x + g) {
            // The neighbours are less than two gaps apart, so neither gap can be kept in full and
            // the point takes the middle: 0.5 and 0.504 give 0.502.
            p[i].x = (p[i - 1].x + p[i + 1].x) / 2.0f;
        }
    }
    // On a curve of period 1, x = 0 and x = 1 are the same position, so the end just edited passes
    // its y to the other to avoid a jump at the seam.
    if (m_circular && (i == 0 || i == n - 1) && std::fabs(p[0].x) < 1e-5f &&
        std::fabs(p[n - 1].x - 1.0f) < 1e-5f) {
        if (i == 0)
            p[n - 1].y = p[0].y;
        else
            p[0].y = p[n - 1].y;
    }
}

void GSCurve::Evaluate(std::int32_t n, float* out) const
{
    if (n < 2)
        return;
    std::int32_t M = n - 1;
    std::int32_t np = CountPoints();
    const Point* points = m_points.Data();
    // Tested before the type, so a neutral curve gives the same ramp under each interpolation
    // kind. Circular curves are left out because their neutral shape is flat.
    if (!m_circular && IsIdentity()) {
        float step = 1.0f / static_cast<float>(M);
        float s = 0.0f;
        for (std::int32_t k = 0; k < n; ++k) {
            out[k] = s;
            s += step;
        }
        return;
    }
    if (m_type == CurveTable) {
        float unit[256];
        for (int j = 0; j < 256; ++j)
            unit[j] = m_table ? ByteToUnitTable[m_table[j]] : 0.0f;
        if (n <= 257) {
            EvaluateTableLinear(unit, M, out);
        } else {
            // Sample k at ((k x (1 / M)) x 255): the n samples span the table end to end.
            std::vector<float> spread(static_cast<std::size_t>(n) + 1);
            ResampleTable(unit, n, spread.data());
            std::memcpy(out, spread.data(), sizeof(float) * static_cast<std::size_t>(n));
        }
        return;
    }
    // Only a circular curve gets here without points, since a non-circular one has already passed
    // as the identity.
    if (np == 0) {
        // No points: the neutral shape (the line at 0.5 on a circular curve).
        for (std::int32_t k = 0; k < n; ++k)
            out[k] = 0.5f;
        return;
    }
    bool circular = m_circular != 0;
    switch (m_type) {
    case CurveSpline:
        // Two points or fewer fall back to straight segments. This kind, the polynomial and the
        // clamped spline do not take the circular flag into account.
        if (np > 2)
            EvaluateSpline(np, M, points, out);
        else
            EvaluateLinear(false, np, M, points, out);
        return;
    case CurvePolynomial:
        if (np > 2)
            EvaluatePolynomial(np, M, points, out);
        else
            EvaluateLinear(false, np, M, points, out);
        return;
    case CurveLinear:
        EvaluateLinear(circular, np, M, points, out);
        return;
    case CurveConstrainedSpline:
        // A circular curve is accepted from two points up, one fewer than an open curve; below
        // that, straight segments are drawn without wrapping.
        if (np > 2 || (circular && np == 2))
            EvaluateConstrained(circular, np, M, points, 1, out);
        else
            EvaluateLinear(false, np, M, points, out);
        return;
    case CurveClampedSpline:
        if (np > 2)
            EvaluateClampedSpline(np, M, points, nullptr, 0, 1, out);
        else
            EvaluateLinear(false, np, M, points, out);
        return;
    // Takes CurveSmooth and every type value without a case of its own, CurveNone included.
    default: {
        const float limits[2] = {0.0f, 1.0f};
        if (np > 2 || (circular && np == 2))
            EvaluateSmooth(circular, np, M, points, limits, out);
        else
            EvaluateLinear(false, np, M, points, out);
        return;
    }
    }
}

namespace {

// The samples of a curve for a table of n entries (n >= 1); a single entry takes the curve at 0.
std::vector<float> Samples(const GSCurve& curve, std::int32_t n)
{
    // Evaluate writes nothing for fewer than two samples, so a single entry is served by asking
    // for two and using the first.
    std::vector<float> values(static_cast<std::size_t>(n < 2 ? 2 : n), 0.0f);
    curve.Evaluate(n < 2 ? 2 : n, values.data());
    return values;
}

} // namespace

void GSCurve::FillByteTable(std::int32_t n, std::int32_t max, std::uint8_t* out) const
{
    if (n < 1)
        return;
    // Only the low eight bits count: 255 stays 255, but 256 becomes 0 and fills the table with
    // zeros.
    std::int64_t m = max & 0xFF;
    std::vector<float> values = Samples(*this, n);
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(TableEntry(values[i], m));
}

void GSCurve::FillWordTable(std::int32_t n, std::int32_t max, std::uint16_t* out) const
{
    if (n < 2)
        return;
    std::int64_t m = max < 0 ? 0 : (max > 65535 ? 65535 : max);
    // The neutral ramp is computed in double from the index instead of from the float running sum
    // in Evaluate, whose rounding could show at 16 bits. With n = 256 and max = 65535, entry i is
    // 257 x i.
    if (IsIdentity()) {
        if (m_circular) {
            for (std::int32_t i = 0; i < n; ++i)
                out[i] = static_cast<std::uint16_t>(m / 2);
        } else {
            double step = 1.0 / (n - 1);
            for (std::int32_t i = 0; i < n; ++i)
                out[i] = static_cast<std::uint16_t>(std::floor(step * i * m + 0.49));
        }
        return;
    }
    std::vector<float> values = Samples(*this, n);
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint16_t>(TableEntry(values[i], m));
}

void GSCurve::FillIntTable(std::int32_t n, std::int32_t max, std::int32_t* out) const
{
    if (n < 2)
        return;
    std::vector<float> values = Samples(*this, n);
    // A negative max fills the table with zeros. Neutral curves have no shortcut here, so entries
    // for a large max carry the rounding of the float samples.
    for (std::int32_t i = 0; i < n; ++i)
        out[i] = static_cast<std::int32_t>(TableEntry(values[i], max < 0 ? 0 : max));
}
