// The line style value, its comparisons, dash walking, width curve and tagged archive form.

#include "drawing/style/GSLineStyle.h"

#include "geometry/curves/GSCurveArchive.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/services/GSMathHelpers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

// ==== width data ====================================================================================

void GSLineStyleWidthData::BuildTable() const
{
    // Built once on first use; the data is immutable otherwise, so concurrent builders write the
    // same values.
    static std::mutex lock;
    // One mutex serves the tables of all objects; it is held only while a table is checked or
    // built.
    std::lock_guard<std::mutex> guard(lock);
    // Two threads can both find the table missing in FactorAt. The second to get the lock finds it
    // built and leaves.
    if (m_tableBuilt)
        return;
    m_curve.Evaluate(256, m_table);
    m_tableBuilt = 1;
}

// Turns a position along the line into a width factor: the curve is sampled once into 256 entries,
// read with linear interpolation and then mapped into the range from minimum to maximum.
float GSLineStyleWidthData::FactorAt(float t) const
{
    if (!std::atomic_ref<std::int16_t>(m_tableBuilt).load(std::memory_order_acquire))
        BuildTable();
    // Written as a negated comparison so that NaN also becomes 0 and cannot reach the index
    // conversion below.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    // The 256 entries span 255 steps: t = 0.5 gives position 127.5, halfway between entries 127
    // and 128.
    float position = t * 255.0f;
    int i = static_cast<int>(position);
    // At t = 1 the position is 255. Stepping back to 254 makes the fraction 1, which yields the
    // last entry without reading one past the end.
    if (i >= 255)
        i = 254;
    float f = position - static_cast<float>(i);
    float curve = m_table[i] + f * (m_table[i + 1] - m_table[i]);
    // With a range of 0.2 to 0.8, a curve value of 0.25 gives 0.2 + 0.6 * 0.25 = 0.35.
    return m_minimum + (m_maximum - m_minimum) * curve;
}

// ==== construction ==================================================================================

GSLineStyle::GSLineStyle(const GSLineStyle& other)
    : width(other.width), strokeOffset(other.strokeOffset), alignment(other.alignment),
      dashMask(other.dashMask), join(other.join), miterLimit(other.miterLimit), startCap(other.startCap),
      endCap(other.endCap), exactArrowSize(other.exactArrowSize), adjustDashLength(other.adjustDashLength),
      arrowWidth(other.arrowWidth), arrowLength(other.arrowLength), dashes(other.dashes),
      dashPhase(other.dashPhase), widthData(nullptr)
{
    // The field was set to null in the initialiser list, so there is no stale pointer here to be
    // taken for an old object. The width data is shared between the copies, not duplicated.
    AssignRetained(widthData, other.widthData);
}

GSLineStyle& GSLineStyle::operator=(const GSLineStyle& other)
{
    // Keeps dashes from being assigned onto itself.
    if (this == &other)
        return *this;
    width = other.width;
    strokeOffset = other.strokeOffset;
    alignment = other.alignment;
    dashMask = other.dashMask;
    join = other.join;
    miterLimit = other.miterLimit;
    startCap = other.startCap;
    endCap = other.endCap;
    exactArrowSize = other.exactArrowSize;
    adjustDashLength = other.adjustDashLength;
    arrowWidth = other.arrowWidth;
    arrowLength = other.arrowLength;
    (void)dashes.Assign(other.dashes);
    dashPhase = other.dashPhase;
    AssignRetained(widthData, other.widthData);
    return *this;
}

GSLineStyle::~GSLineStyle()
{
    ReleaseObjectField(widthData);
}

GSLineStyle GSLineStyle::ConstructWithWidth(float w, std::uint16_t mask)
{
    GSLineStyle style;
    // A width that is not finite is ignored and the initial one stays. Negative widths pass, which
    // NoLineStyle needs.
    if (std::isfinite(w))
        style.width = w;
    style.dashMask = mask;
    return style;
}

GSLineStyle GSLineStyle::ConstructWithCaps(float w, std::uint16_t mask, std::uint16_t start,
                                           std::uint16_t end, std::uint16_t j)
{
    // The setters refuse an invalid cap or join, so a bad argument leaves the initial value in
    // place and is not reported.
    GSLineStyle style = ConstructWithWidth(w, mask);
    (void)style.SetStartCap(start);
    (void)style.SetEndCap(end);
    (void)style.SetJoin(j);
    return style;
}

GSLineStyle GSLineStyle::ConstructFull(float w, std::uint16_t mask, std::uint16_t start, std::uint16_t end,
                                       std::uint16_t j, std::int16_t exact)
{
    GSLineStyle style = ConstructWithCaps(w, mask, start, end, j);
    style.exactArrowSize = exact;
    return style;
}

const GSLineStyle& GSLineStyle::DefaultStyle()
{
    static const GSLineStyle style = ConstructWithCaps(1.0f, kSolidMask, 0, 0, kBevelJoin);
    return style;
}

const GSLineStyle& GSLineStyle::HairlineStyle()
{
    // Width 0 still counts as a visible line, because HasVisibleLine only rejects negative widths.
    static const GSLineStyle style = ConstructWithCaps(0.0f, kSolidMask, 0, 0, kBevelJoin);
    return style;
}

const GSLineStyle& GSLineStyle::NoLineStyle()
{
    static const GSLineStyle style = ConstructWithWidth(-1.0f, kSolidMask);
    return style;
}

const GSLineStyle& GSLineStyle::UnsetStyle()
{
    static const GSLineStyle style = [] {
        GSLineStyle s;
        // A finite width that differs from the -1 of NoLineStyle, so IsEqual can tell "no style
        // given" from "no line".
        s.width = -std::numeric_limits<float>::max();
        return s;
    }();
    return style;
}

void GSLineStyle::Reset()
{
    *this = GSLineStyle();
}

// ==== setters =======================================================================================

GSStatus GSLineStyle::SetWidth(float w)
{
    if (!std::isfinite(w))
        return 1;
    width = w;
    // Any finite width has been stored by now, even when 1 is returned: -1 means no line and gives
    // 0, while -2 is stored and gives 1. Only a non-finite width leaves the old value.
    return w < 0.0f && w != -1.0f ? 1 : 0;
}

GSStatus GSLineStyle::SetJoin(std::uint32_t j)
{
    if (j > 2)
        return 1;
    join = static_cast<std::uint16_t>(j);
    return 0;
}

GSStatus GSLineStyle::SetMiterLimit(float limit)
{
    // The negated comparison refuses NaN along with zero and negative limits.
    if (!(limit > 0.0f))
        return 1;
    miterLimit = limit;
    return 0;
}

GSStatus GSLineStyle::SetStartCap(std::uint32_t cap)
{
    // The arrow bit 0x80 is masked out and the rest must be 0 to 2: 0x81 is an arrow over cap 1
    // and passes, 0x83 is refused. Bits above 0x80 also fail here.
    if ((cap & ~0x80u) > 2)
        return 1;
    startCap = static_cast<std::uint16_t>(cap);
    return 0;
}

GSStatus GSLineStyle::SetEndCap(std::uint32_t cap)
{
    if ((cap & ~0x80u) > 2)
        return 1;
    endCap = static_cast<std::uint16_t>(cap);
    return 0;
}

GSStatus GSLineStyle::SetAlignment(std::uint32_t value)
{
    if (value > 2)
        return 1;
    alignment = value;
    return 0;
}

namespace {

bool IsArrowFactor(float value)
{
    // Both ends are excluded: 0 and 20 are refused, 19.5 passes. Read uses the same test to repair
    // stored values.
    return std::isfinite(value) && value > 0.0f && value < 20.0f;
}

} // namespace

GSStatus GSLineStyle::SetArrowWidth(float value)
{
    if (!IsArrowFactor(value))
        return 1;
    arrowWidth = value;
    return 0;
}

GSStatus GSLineStyle::SetArrowLength(float value)
{
    if (!IsArrowFactor(value))
        return 1;
    arrowLength = value;
    return 0;
}

GSStatus GSLineStyle::SetDash(std::int32_t count, const float* values, float phase)
{
    // Emptied before the values are read, so the caller's array must not be this style's own dash
    // storage. A count of 0 or less leaves a solid line.
    dashes.Truncate(0);
    dashPhase = phase;
    for (std::int32_t i = 0; i < count; ++i) {
        float v = values[i];
        // A negative, infinite or NaN entry becomes 0 instead of being dropped; dropping it would
        // swap dashes and gaps for all later entries.
        if (!(v >= 0.0f) || !std::isfinite(v))
            v = 0.0f;
        if (dashes.Append(v) != 0)
            break;
    }
    // With an odd count dashes and gaps trade places on the second pass, so the pattern repeats
    // only after two: 3, 1, 2 sums to 6 but repeats after 12, and a phase of 7 is valid.
    float length = GetDashSum(2);
    if (count % 2 != 0)
        length *= 2.0f;
    // A phase outside the pattern is set to 0, not wrapped. GetDashStart relies on a phase below
    // the pattern length.
    if (!(dashPhase >= 0.0f && dashPhase < length))
        dashPhase = 0.0f;
    // A pattern of nothing but zeros would never advance along the line, so the first dash gets
    // length 1.
    if (DashCount() > 0 && std::fabs(length) < 1e-5f)
        dashes[0] = 1.0f;
    return 0;
}

GSStatus GSLineStyle::SetWidthCurve(const GSCurve* curve, float minimum, float maximum)
{
    // Stays true for a curve without points too, which is then handled like a constant curve.
    bool allOne = true;
    if (curve && curve->GetType() != GSCurve::CurveTable) {
        for (std::int32_t i = 0; i < curve->CountPoints(); ++i)
            if (curve->PointAt(i).y != 1.0f)
                allOne = false;
    }
    // No curve, a table curve or a constant factor of 1 all end in plain width. This comes before
    // the range check, so minimum and maximum do not matter here and the result is 0.
    if (!curve || curve->GetType() == GSCurve::CurveTable || allOne) {
        ReleaseObjectField(widthData);
        return 0;
    }
    // Setting the same values again keeps the present object together with its sampled table.
    if (widthData && widthData->GetCurve().IsEqual(*curve) && widthData->GetMinimum() == minimum &&
        widthData->GetMaximum() == maximum)
        return 0;
    // Requires 0 <= minimum < maximum <= 1. The negated forms also refuse NaN, and the earlier
    // width data stays in place on refusal.
    if (!(minimum < maximum) || !(minimum >= 0.0f) || maximum > 1.0f)
        return 1;
    auto* data = new (std::nothrow) GSLineStyleWidthData(*curve, minimum, maximum);
    if (!data)
        return 1;
    AssignRetained(widthData, data);
    return 0;
}

void GSLineStyle::SetWidthData(GSLineStyleWidthData* data)
{
    // Shares the caller's object without the checks of SetWidthCurve.
    AssignRetained(widthData, data);
}

void GSLineStyle::ScaleDash(float factor)
{
    if (DashCount() == 0)
        return;
    // The phase scales with the entries so the line starts at the same place in the pattern: 4, 2
    // with phase 5 becomes 8, 4 with phase 10, still halfway through the gap.
    dashPhase *= factor;
    for (float& d : dashes)
        d *= factor;
}

// ==== queries =======================================================================================

float GSLineStyle::GetMaximumWidth() const
{
    // A factor of the line width, not a length; without width data the line has its full width.
    return widthData ? widthData->GetMaximum() : 1.0f;
}

float GSLineStyle::GetMinimumWidth() const
{
    return widthData ? widthData->GetMinimum() : 0.0f;
}

const GSCurve* GSLineStyle::GetWidthCurve() const
{
    return widthData ? &widthData->GetCurve() : nullptr;
}

float GSLineStyle::GetMaximumExtent() const
{
    float extent = width * GetMaximumWidth();
    // An arrow head can only enlarge the extent: width 4 with an arrow factor of 3 gives 12, while
    // a factor of 0.5 leaves 4.
    if (HasArrow() && arrowWidth > 1.0f)
        extent *= arrowWidth;
    return extent;
}

bool GSLineStyle::HasPlainCaps() const
{
    // An arrow cap carries the bit 0x80 and so exceeds 2, which rules it out even when both ends
    // match.
    return startCap == endCap && startCap <= 2;
}

bool GSLineStyle::NeedsCurveSubdivision() const
{
    // Applies to undashed lines of varying width, except when the width curve is a non-table curve
    // of exactly two points.
    return width > 0.0f && DashCount() == 0 && widthData &&
           !(widthData->GetCurve().GetType() != GSCurve::CurveTable &&
             widthData->GetCurve().CountPoints() == 2);
}

bool GSLineStyle::IsDashEqual(const GSLineStyle& other) const
{
    if (DashCount() != other.DashCount())
        return false;
    for (std::int32_t i = 0; i < DashCount(); ++i)
        if (dashes[i] != other.dashes[i])
            return false;
    // Phase and length adjustment have no effect on a solid line, so they are compared only when
    // there are dashes.
    return DashCount() == 0 || (dashPhase == other.dashPhase && adjustDashLength == other.adjustDashLength);
}

bool GSLineStyle::IsEqual(const GSLineStyle& other) const
{
    if (width != other.width)
        return false;
    // Equal negative widths mean that neither draws a line, so the other fields are not compared.
    // The test for an unset style when reading a dictionary depends on this.
    if (width < 0.0f)
        return true;
    if (alignment != other.alignment || dashMask != other.dashMask ||
        !NearlyEqual(strokeOffset, other.strokeOffset) || join != other.join ||
        miterLimit != other.miterLimit || startCap != other.startCap || endCap != other.endCap ||
        exactArrowSize != other.exactArrowSize || arrowWidth != other.arrowWidth ||
        arrowLength != other.arrowLength)
        return false;
    if (!IsDashEqual(other))
        return false;
    // If either side lacks width data, the styles match only when both lack it. Otherwise the
    // contents are compared, so separate objects with the same values are equal.
    if (!widthData || !other.widthData)
        return widthData == other.widthData;
    return widthData->GetCurve().IsEqual(other.widthData->GetCurve()) &&
           widthData->GetMinimum() == other.widthData->GetMinimum() &&
           widthData->GetMaximum() == other.widthData->GetMaximum();
}

// Sums one pass over the pattern: kind 0 the gaps, kind 1 the dashes, kind 2 all entries. Even
// indexes are dashes, odd ones gaps.
float GSLineStyle::GetDashSum(std::int32_t kind) const
{
    float sum = 0.0f;
    for (std::int32_t i = 0; i < DashCount(); ++i) {
        bool dash = i % 2 == 0;
        if (kind == 2) {
            sum += dashes[i];
        } else if (kind == 1 && dash) {
            sum += dashes[i];
            // With the arrow bit masked out, a cap other than 0 adds 0.5 per dash and end. For the
            // pattern 2, 3 with cap 1 at both ends, kind 1 gives 3 while kind 2 stays 5.
            if ((startCap & ~kArrowCap) != 0)
                sum += 0.5f;
            if ((endCap & ~kArrowCap) != 0)
                sum += 0.5f;
        } else if (kind == 0 && !dash) {
            sum += dashes[i];
        }
    }
    return sum;
}

float GSLineStyle::GetPatternLength(std::int32_t kind) const
{
    if (DashCount() % 2 == 0)
        return GetDashSum(kind);
    // An odd pattern repeats after two passes, in which each entry is once a dash and once a gap.
    // For 3, 1, 2 with plain caps kind 2 gives 12, and kinds 0 and 1 both give 5 + 1 = 6.
    if (kind == 2)
        return 2.0f * GetDashSum(2);
    return GetDashSum(1) + GetDashSum(0);
}

// Finds the entry in which the line begins, by walking the phase through the pattern; reports
// whether it is a dash and how much of it is left. Either output pointer may be null. For 4, 2
// with phase 5 the result is index 1, off, with 1 left.
std::int32_t GSLineStyle::GetDashStart(bool* on, float* left) const
{
    std::int32_t index = 0;
    bool state = true;
    if (DashCount() == 0) {
        if (on)
            *on = true;
        if (left)
            *left = 0.0f;
        return 0;
    }
    float remaining = dashPhase;
    float current = dashes[0];
    // The pattern sums to more than 0 and the phase lies below its length, so the walk ends; the
    // guard keeps even damaged values finite.
    std::int64_t guard = 0;
    while (remaining >= current && guard++ < 100000) {
        // Keeps a zero-length entry that lies exactly at the start. Without this stop, 0, 3 with
        // phase 0 would begin in the gap and lose its first dash.
        if (current == 0.0f && std::fabs(remaining) < 1e-5f)
            break;
        index = NextDashIndex(index);
        // Toggled instead of derived from the index, since an odd pattern swaps roles on each
        // pass: 3, 1, 2 with phase 7 ends at index 0, but as a gap with 2 left.
        state = !state;
        remaining -= current;
        current = dashes[index];
    }
    if (on)
        *on = state;
    if (left)
        *left = current - remaining;
    return index;
}

std::int32_t GSLineStyle::NextDashIndex(std::int32_t index) const
{
    ++index;
    return index >= DashCount() ? 0 : index;
}

std::int32_t GSLineStyle::PreviousDashIndex(std::int32_t index) const
{
    // Wraps from the first entry to the last. Without any dashes this gives -1, so callers need a
    // pattern first.
    --index;
    return index < 0 ? DashCount() - 1 : index;
}

GSCurve MakeDefaultWidthCurve()
{
    // A constant factor of 1 over the whole line. SetWidthCurve treats such a curve as plain width
    // and stores no width data for it.
    GSCurve curve(false);
    curve.SetTypeValue(GSCurve::CurveConstrainedSpline);
    (void)curve.AppendPoint({0.0f, 1.0f});
    (void)curve.AppendPoint({1.0f, 1.0f});
    return curve;
}

// ==== archive =======================================================================================

namespace {

// The legacy cap field holds an arrow as 3; it is used when no cap has the arrow bit, when exactly
// one has it and both agree without it, or when both are exactly the arrow.
bool FitsLegacyCaps(std::uint16_t start, std::uint16_t end)
{
    bool a = (start & 0x80) != 0;
    bool b = (end & 0x80) != 0;
    if (!a && !b)
        return true;
    // Caps 0x81 and 1 fit and are stored as 3 and 1; the reader rebuilds 0x81 from the other end.
    // Caps 0x81 and 0 do not fit, as the 1 under the arrow would be lost.
    if (a != b)
        return (start & ~0x80) == (end & ~0x80);
    return start == 0x80 && end == 0x80;
}

std::uint16_t LegacyCap(std::uint16_t cap)
{
    return (cap & 0x80) ? 3 : cap;
}

} // namespace

GSStatus GSLineStyle::Write(GSFile* file) const
{
    GSTagWriter writer(file);
    // Wraps one field in its tag and stops at the first failing step. The body returns 0 for
    // success, the helper itself returns true.
    auto tag = [&](std::int32_t t, auto&& body) -> bool {
        return writer.BeginTag(t) == 0 && body() == 0 && writer.EndTag() == 0;
    };
    if (writer.BeginObject(0x106) != 0)
        return 1;
    // Fields at their initial value are left out here and below. Read starts from Reset, so each
    // condition has to agree with the value a reset style holds.
    if (width != 0.0f && !tag(0, [&] { return file->WriteFloat(width); }))
        return 1;
    if (std::fabs(strokeOffset) >= 1e-5f && !tag(8, [&] { return file->WriteFloat(strokeOffset); }))
        return 1;
    if (dashMask != kSolidMask && !tag(1, [&] { return file->WriteUShort(dashMask); }))
        return 1;
    if ((join != 0 || miterLimit != 10.0f) &&
        !tag(2, [&] { return file->WriteUShort(join) != 0 || file->WriteFloat(miterLimit) != 0 ? 1 : 0; }))
        return 1;
    if (startCap != 0 || endCap != 0) {
        bool legacy = FitsLegacyCaps(startCap, endCap);
        std::uint16_t a = legacy ? LegacyCap(startCap) : startCap;
        std::uint16_t b = legacy ? LegacyCap(endCap) : endCap;
        // Tag 3 carries the legacy caps and tag 9 the raw ones; Read decodes them differently, so
        // the tag must match the form chosen above.
        if (!tag(legacy ? 3 : 9,
                 [&] { return file->WriteUShort(a) != 0 || file->WriteUShort(b) != 0 ? 1 : 0; }))
            return 1;
    }
    if ((arrowWidth != 3.0f || arrowLength != 3.0f) && !tag(4, [&] {
            return file->WriteFloat(arrowWidth) != 0 || file->WriteFloat(arrowLength) != 0 ? 1 : 0;
        }))
        return 1;
    if (DashCount() > 0) {
        // The stored form holds at most 12 entries: a longer pattern cannot be written truthfully.
        if (DashCount() > kMaxArchivedDashes)
            return 1;
        // Count, phase, then the entries: Read expects this order and needs the count before it
        // can take the entries.
        if (!tag(6, [&] {
                if (file->WriteUShort(static_cast<std::uint16_t>(DashCount())) != 0 ||
                    file->WriteFloat(dashPhase) != 0)
                    return 1;
                for (float d : dashes)
                    if (file->WriteFloat(d) != 0)
                        return 1;
                return 0;
            }))
            return 1;
    }
    if (widthData) {
        // Without the curve's archive form the width curve cannot be stored: nothing is written as
        // if it were.
        if (!HasCurveArchiveForms())
            return 1;
        if (!tag(10, [&] { return WriteCurveArchive(widthData->GetCurve(), file); }))
            return 1;
        // The range has a tag of its own and is omitted for 0 to 1, the values Read starts with.
        if ((std::fabs(widthData->GetMinimum()) >= 1e-5f ||
             std::fabs(widthData->GetMaximum() - 1.0f) >= 1e-5f) &&
            !tag(11, [&] {
                return file->WriteFloat(widthData->GetMinimum()) != 0 ||
                               file->WriteFloat(widthData->GetMaximum()) != 0
                           ? 1
                           : 0;
            }))
            return 1;
    }
    if (alignment != 0 && !tag(12, [&] { return file->WriteVarInt32(static_cast<std::int32_t>(alignment)); }))
        return 1;
    // Stored as one byte and cast back to a signed one when read, so -1 travels as 0xFF and
    // returns as -1.
    if (adjustDashLength != 0 && !tag(13, [&] { return file->WriteChar(adjustDashLength & 0xFF); }))
        return 1;
    return writer.EndObject();
}

GSStatus GSLineStyle::Read(GSFile* file)
{
    GSTagReader reader(file);
    if (reader.BeginObject(0x106) != 0)
        return 1;
    // Comes after the header check, so a failed header leaves the style as it was.
    Reset();
    // Curve and range arrive in separate tags, so they are collected here and applied together
    // after the last field.
    GSCurve curve(false);
    curve.SetTypeValue(GSCurve::CurveSmooth);
    float minimum = 0.0f;
    float maximum = 1.0f;
    GSStatus status = reader.ReadFields([&](std::int32_t t) -> GSStatus {
        switch (t) {
        case 0:
            return file->ReadFloat(width);
        case 1:
            return file->ReadUShort(dashMask);
        case 2:
            return file->ReadUShort(join) != 0 || file->ReadFloat(miterLimit) != 0 ? 1 : 0;
        case 3:
        case 9: {
            std::uint16_t a = 0, b = 0;
            if (file->ReadUShort(a) != 0 || file->ReadUShort(b) != 0)
                return 1;
            if (t == 3) {
                if (a == 3) {
                    // Legacy value 3 is an arrow whose underlying cap equals the other end: 3, 1
                    // becomes 0x81, 1 and 2, 3 becomes 2, 0x82. With 3 at both ends there is
                    // nothing to borrow, so both become 0x80.
                    a = b == 3 ? 0x80 : static_cast<std::uint16_t>(b | 0x80);
                    if (b == 3)
                        b = 0x80;
                } else if (b == 3) {
                    b = static_cast<std::uint16_t>(a | 0x80);
                }
            }
            startCap = a;
            endCap = b;
            return 0;
        }
        case 4:
            return file->ReadFloat(arrowWidth) != 0 || file->ReadFloat(arrowLength) != 0 ? 1 : 0;
        case 6: {
            std::int16_t count = 0;
            float phase = 0.0f;
            // The upper limit is checked before the loop because the entries go into a fixed
            // array. A negative count reads no entries and ends as a solid line.
            if (file->ReadShort(count) != 0 || count > kMaxArchivedDashes || file->ReadFloat(phase) != 0)
                return 1;
            float values[kMaxArchivedDashes] = {};
            for (std::int16_t i = 0; i < count; ++i)
                if (file->ReadFloat(values[i]) != 0)
                    return 1;
            // Passed through the setter, so that damaged values can never stall a dash walk.
            return SetDash(count > 0 ? count : 0, values, phase);
        }
        case 8:
            return file->ReadFloat(strokeOffset);
        case 10: {
            // Without the curve archive forms the field is skipped; the curve then keeps no points
            // and the style ends up with plain width.
            if (!HasCurveArchiveForms())
                return reader.SkipTag();
            return ReadCurveArchive(curve, file);
        }
        case 11:
            return file->ReadFloat(minimum) != 0 || file->ReadFloat(maximum) != 0 ? 1 : 0;
        case 12: {
            std::int32_t value = 0;
            if (file->ReadVarInt32(value) != 0)
                return 1;
            // An alignment outside 0 to 2 is ignored rather than treated as an error, so the
            // remaining fields are still read.
            if (value >= 0 && value <= 2)
                alignment = static_cast<std::uint32_t>(value);
            return 0;
        }
        case 13: {
            std::uint8_t value = 0;
            if (file->ReadChar(value) != 0)
                return 1;
            adjustDashLength = static_cast<std::int8_t>(value);
            return 0;
        }
        default:
            return reader.SkipTag();
        }
    });
    // Values stored without checks: a width or a limit that is not finite would break every stroke.
    if (!std::isfinite(width))
        width = 0.0f;
    // This and the neighbouring repairs run even when a field failed to read, so a partly read
    // style gets usable values too.
    if (!(miterLimit > 0.0f) || !std::isfinite(miterLimit))
        miterLimit = 10.0f;
    if (!IsArrowFactor(arrowWidth))
        arrowWidth = 3.0f;
    if (!IsArrowFactor(arrowLength))
        arrowLength = 3.0f;
    if (!std::isfinite(strokeOffset))
        strokeOffset = 0.0f;
    if (join > 2)
        join = 0;
    // The same test as in SetStartCap; a bad cap is replaced whole, including its arrow bit.
    if ((startCap & ~0x80) > 2)
        startCap = 0;
    if ((endCap & ~0x80) > 2)
        endCap = 0;
    // No points means that no curve was read. SetWidthCurve checks the stored range; if it
    // refuses, the line keeps plain width and the read does not fail for it.
    if (curve.CountPoints() > 0)
        (void)SetWidthCurve(&curve, minimum, maximum);
    return status != 0 ? 1 : 0;
}
