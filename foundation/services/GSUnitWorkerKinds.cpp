// The four unit worker kinds with their unit tables, and the angle modifier of the unit shown
// from the limit.

#include "foundation/services/GSUnitWorker.h"

#include "foundation/services/GSMathHelpers.h"

#include <array>
#include <cassert>
#include <cmath>

namespace {

// Unit names and abbreviations come from the string tables.
GSUTFUnit MakeUnit(int nameText, int abbreviationText, float factor, std::int32_t digits, float smallStep,
                   float largeStep, std::int16_t append, std::int16_t space)
{
    return GSUTFUnit(GSString(nameText), GSString(abbreviationText), factor, digits, smallStep, largeStep,
                     append, space);
}

constexpr float kByteLevelFactor = 0.003921569f;             // 1/255
constexpr float kWordLevelFactor = 65537.0f / 4294967296.0f; // about 1/65535, exact in float
constexpr float kDegreeFactor = 0.017453292f;                // pi/180
constexpr float kResolutionStep = 0.0033333334f;             // 1/300
constexpr float kRadiansToDegrees = 57.295776f;

// The hexadecimal level units: up to 8 digits from the start of the text (no digit gives 0).
float ParseHexLevel(const GSString& text)
{
    return static_cast<float>(text.HexValue(0, 8));
}

// floor(value + 0.49) as exactly `digits` upper-case hexadecimal digits. Values outside what the
// digits can show are held at their ends, so that a level never wraps round (256 is "FF", not
// "00").
GSString FormatHexLevel(float value, int digits)
{
    double limit = digits >= 4 ? 65535.0 : 255.0;
    double rounded = std::floor(static_cast<double>(value) + 0.49);
    if (!(rounded >= 0.0))
        rounded = 0.0;
    if (rounded > limit)
        rounded = limit;
    GSString text;
    // At most 8 digits, which fit the string's own room: appending cannot fail.
    (void)text.AppendHex(static_cast<std::uint32_t>(rounded), digits, true);
    return text;
}

GSString FormatHex2(float value, std::int32_t)
{
    return FormatHexLevel(value, 2);
}

GSString FormatHex4(float value, std::int32_t)
{
    return FormatHexLevel(value, 4);
}

// Each kind's table is built on first use and kept for the process.
const std::array<GSUTFUnit, 5>& DistanceUnits()
{
    static const auto* units = new std::array<GSUTFUnit, 5>{
        MakeUnit(49100, 49105, 1.0f, 0, 1.0f, 5.0f, 1, 1),
        MakeUnit(49101, 49106, 11.811024f, 1, 0.1f, 1.0f, 1, 1),
        MakeUnit(49102, 49107, 118.11024f, 2, 0.01f, 0.1f, 1, 1),
        MakeUnit(49103, 49108, 300.0f, 2, 0.01f, 0.1f, 1, 1),
        MakeUnit(49104, 49109, 4.1666665f, 1, 0.5f, 1.0f, 1, 1),
    };
    return *units;
}

const std::array<GSUTFUnit, 2>& AngleUnits()
{
    static const auto* units = new std::array<GSUTFUnit, 2>{
        MakeUnit(49116, 49117, kDegreeFactor, 0, 1.0f, 10.0f, 1, 0),
        MakeUnit(49133, 49134, kDegreeFactor, 0, 1.0f, 10.0f, 1, 0),
    };
    return *units;
}

const std::array<GSUTFUnit, 5>& ByteUnits()
{
    static const auto* units = new std::array<GSUTFUnit, 5>{
        MakeUnit(49112, 49113, 1.0f, 0, 1.0f, 10.0f, 1, 1),
        MakeUnit(49121, 49122, 1024.0f, 0, 1.0f, 10.0f, 1, 1),
        MakeUnit(49123, 49124, 1048576.0f, 0, 1.0f, 10.0f, 1, 1),
        MakeUnit(49125, 49126, 1073741824.0f, 0, 1.0f, 10.0f, 1, 1),
        MakeUnit(49127, 49128, 1099511627776.0f, 0, 1.0f, 10.0f, 1, 1),
    };
    return *units;
}

const std::array<GSUTFUnit, 6>& PercentUnits()
{
    static const auto* units = [] {
        auto* table = new std::array<GSUTFUnit, 6>{
            MakeUnit(49110, 49111, 0.01f, 1, 1.0f, 10.0f, 1, 1),
            MakeUnit(49112, 49113, kByteLevelFactor, 0, 1.0f, 5.0f, 0, 1),
            MakeUnit(49114, 49115, kByteLevelFactor, 0, 1.0f, 4.0f, 1, 1),
            MakeUnit(49129, 49130, kWordLevelFactor, 0, 1.0f, 5.0f, 0, 1),
            MakeUnit(49131, 49132, kWordLevelFactor, 0, 1.0f, 4.0f, 1, 1),
            MakeUnit(49118, 49119, 1.0f, 3, 0.001f, 0.01f, 1, 1),
        };
        (*table)[2].parseCallback = &ParseHexLevel;
        (*table)[2].formatCallback = &FormatHex2;
        (*table)[4].parseCallback = &ParseHexLevel;
        (*table)[4].formatCallback = &FormatHex4;
        return table;
    }();
    return *units;
}

float g_defaultResolution = 300.0f;

} // namespace

// ---- the angle modifier -----------------------------------------------------------------------------

float GSCCAngleModifier::ToDisplay(const GSUnitWorker& worker, float value)
{
    const auto* angleWorker = dynamic_cast<const GSAngleUnitWorker*>(&worker);
    if (!angleWorker || !angleWorker->HasLimit() || !(std::fabs(value) >= 1e-5f))
        return value;
    return angleWorker->GetLimit() * kRadiansToDegrees - value;
}

float GSCCAngleModifier::FromDisplay(const GSUnitWorker& worker, float value)
{
    // Mirroring at the limit is its own inverse.
    return ToDisplay(worker, value);
}

GSCCAngleModifier& GSCCAngleModifier::Shared()
{
    static GSCCAngleModifier* shared = new GSCCAngleModifier;
    return *shared;
}

// ---- distance ---------------------------------------------------------------------------------------

GSDistanceUnitWorker::GSDistanceUnitWorker(const GSString& name)
    : GSUnitWorker(name), m_resolution(g_defaultResolution)
{
    m_precisionMode = 3;
    // As for the list of every worker: one the list cannot hold misses resolution changes.
    (void)GetAllDistanceWorkers().Add(this);
}

GSDistanceUnitWorker::~GSDistanceUnitWorker()
{
    GetAllDistanceWorkers().Remove(this);
}

PointerArray& GSDistanceUnitWorker::GetAllDistanceWorkers()
{
    static PointerArray* workers = new PointerArray(16, -100);
    return *workers;
}

float GSDistanceUnitWorker::GetDefaultResolution()
{
    return g_defaultResolution;
}

void GSDistanceUnitWorker::SetDefaultResolution(float dotsPerInch)
{
    g_defaultResolution = dotsPerInch;
}

std::int32_t GSDistanceUnitWorker::GetUnitCount() const
{
    return 5;
}

GSUTFUnit GSDistanceUnitWorker::GetUnit(std::int32_t index) const
{
    index = CheckedIndex(index);
    GSUTFUnit unit = ResolveUnit(index, index == 0);
    if (index != 0) {
        // The table holds pixels per unit at 300 dots per inch. A resolution that is not a
        // positive number (zero, negative, NaN) leaves the factors at 300 dots per inch.
        float resolution = (m_resolution > 0.0f && std::isfinite(m_resolution)) ? m_resolution : 300.0f;
        unit.factor *= resolution * kResolutionStep;
    }
    return unit;
}

const GSUTFUnit& GSDistanceUnitWorker::GetUnitRecord(std::int32_t index) const
{
    assert(index >= 0 && index < 5);
    return DistanceUnits()[static_cast<std::size_t>(index)];
}

GSString GSDistanceUnitWorker::GetKind() const
{
    return GSString("Distance");
}

// ---- angle ------------------------------------------------------------------------------------------

GSAngleUnitWorker::GSAngleUnitWorker(const GSString& name) : GSUnitWorker(name)
{
    m_precisionMode = 3;
    m_menuAbbreviation = 0;
}

std::int32_t GSAngleUnitWorker::GetUnitCount() const
{
    return HasLimit() ? 2 : 1;
}

GSUTFUnit GSAngleUnitWorker::GetUnit(std::int32_t index) const
{
    return ResolveUnit(index, true);
}

const GSUTFUnit& GSAngleUnitWorker::GetUnitRecord(std::int32_t index) const
{
    assert(index >= 0 && index < 2);
    return AngleUnits()[static_cast<std::size_t>(index)];
}

GSString GSAngleUnitWorker::GetKind() const
{
    return GSString("Angle");
}

void GSAngleUnitWorker::SetLimit(float radians)
{
    m_limit = radians;
    const GSString& referenceUnit = GetUnitRecord(1).name;
    GSString limitName("CWLimit");
    if (HasLimit()) {
        SetOutputModifier(referenceUnit, &GSCCAngleModifier::Shared());
        if (!GetName().HasText())
            SetName(limitName);
    } else {
        SetOutputModifier(referenceUnit, nullptr);
        if (GetName().Compare(limitName) == 0)
            SetName(GSString());
    }
}

// ---- byte size --------------------------------------------------------------------------------------

GSByteUnitWorker::GSByteUnitWorker(const GSString& name) : GSUnitWorker(name)
{
    m_precisionMode = 1;
}

std::int32_t GSByteUnitWorker::GetUnitCount() const
{
    return 5;
}

GSUTFUnit GSByteUnitWorker::GetUnit(std::int32_t index) const
{
    return ResolveUnit(index, false);
}

const GSUTFUnit& GSByteUnitWorker::GetUnitRecord(std::int32_t index) const
{
    assert(index >= 0 && index < 5);
    return ByteUnits()[static_cast<std::size_t>(index)];
}

GSString GSByteUnitWorker::GetKind() const
{
    return GSString("Byte");
}

// ---- percent ----------------------------------------------------------------------------------------

GSPercentUnitWorker::GSPercentUnitWorker(const GSString& name, bool extended)
    : GSUnitWorker(name), m_extended(extended ? 1 : 0)
{
    m_precisionMode = 1;
}

std::int32_t GSPercentUnitWorker::GetUnitCount() const
{
    return m_extended ? 6 : 1;
}

GSUTFUnit GSPercentUnitWorker::GetUnit(std::int32_t index) const
{
    index = CheckedIndex(index);
    return ResolveUnit(index, index == 0 || index == 5);
}

const GSUTFUnit& GSPercentUnitWorker::GetUnitRecord(std::int32_t index) const
{
    assert(index >= 0 && index < 6);
    return PercentUnits()[static_cast<std::size_t>(index)];
}

GSString GSPercentUnitWorker::GetKind() const
{
    return GSString("Percent");
}
