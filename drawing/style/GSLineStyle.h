#pragma once
// How a path is stroked: its width (or that there is no line at all), where the stroke lies
// relative to the path, how segments join, how the two ends are capped (optionally with arrow
// heads), an optional dash pattern and an optional width curve that varies the width along the
// path. A plain value: the drawing keeps one as its current line style, every drawing attribute
// holds one.

#include "foundation/archive/GSDictionaryValueKind.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSObject.h"
#include "geometry/curves/GSCurve.h"

#include <cstdint>

class GSFile;

// The width curve of a line style with its range of factors; never changed after it is made,
// shared between copies by reference count.
class GSLineStyleWidthData : public GSObject
{
public:
    GSLineStyleWidthData(const GSCurve& curve, float minimum, float maximum)
        : m_curve(curve), m_minimum(minimum), m_maximum(maximum)
    {
    }
    const GSCurve& GetCurve() const { return m_curve; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    // The width factor at a relative position t (0 .. 1) along the path: minimum + (maximum -
    // minimum) x curve(t), read from a table of 256 samples.
    float FactorAt(float t) const;

private:
    void BuildTable() const;

    GSCurve m_curve;
    float m_minimum;
    float m_maximum;
    mutable std::int16_t m_tableBuilt = 0;
    mutable float m_table[256] = {};
};

class GSLineStyle
{
public:
    // Bits and values of the caps.
    enum : std::uint16_t { kButtCap = 0, kRoundCap = 1, kSquareCap = 2, kArrowCap = 0x80 };
    enum : std::uint16_t { kMiterJoin = 0, kRoundJoin = 1, kBevelJoin = 2 };
    enum : std::uint32_t { kAlignCenter = 0, kAlignInside = 1, kAlignOutside = 2 };
    static constexpr std::uint16_t kSolidMask = 0xFFFF;
    static constexpr std::int32_t kMaxArchivedDashes = 12;

    GSLineStyle() = default;
    GSLineStyle(const GSLineStyle& other);
    GSLineStyle& operator=(const GSLineStyle& other);
    ~GSLineStyle();

    // Defaults with the width (when finite) and the dash mask.
    static GSLineStyle ConstructWithWidth(float width, std::uint16_t dashMask);
    // ConstructWithWidth; each cap only when (value & ~0x80) <= 2, the join only when <= 2.
    static GSLineStyle ConstructWithCaps(float width, std::uint16_t dashMask, std::uint16_t startCap,
                                         std::uint16_t endCap, std::uint16_t join);
    // ConstructWithCaps plus the exact arrow size flag, unchanged.
    static GSLineStyle ConstructFull(float width, std::uint16_t dashMask, std::uint16_t startCap,
                                     std::uint16_t endCap, std::uint16_t join, std::int16_t exactArrowSize);

    // Shared values: the default attribute style (width 1, bevel join), the hairline (width 0,
    // bevel join), no line (width -1) and unset (width -FLT_MAX).
    static const GSLineStyle& DefaultStyle();
    static const GSLineStyle& HairlineStyle();
    static const GSLineStyle& NoLineStyle();
    static const GSLineStyle& UnsetStyle();

    void Reset();

    // ---- setters: 0, or 1 when the value is refused ---------------------------------------------

    // Finite values are stored (a negative one other than -1 answers 1 all the same).
    [[nodiscard]] GSStatus SetWidth(float width);
    [[nodiscard]] GSStatus SetJoin(std::uint32_t join);
    [[nodiscard]] GSStatus SetMiterLimit(float limit);
    [[nodiscard]] GSStatus SetStartCap(std::uint32_t cap);
    [[nodiscard]] GSStatus SetEndCap(std::uint32_t cap);
    [[nodiscard]] GSStatus SetAlignment(std::uint32_t alignment);
    [[nodiscard]] GSStatus SetArrowWidth(float value);
    [[nodiscard]] GSStatus SetArrowLength(float value);
    // Negative values become 0; a phase outside [0, pattern length) becomes 0; a pattern that
    // sums to nearly nothing gets its first entry set to 1. A count of 0 removes the pattern.
    [[nodiscard]] GSStatus SetDash(std::int32_t count, const float* values, float phase);
    void SetAdjustDashLength(std::int16_t on) { adjustDashLength = on; }
    // Without a curve, with a table curve or with a curve whose outputs are all 1: no width
    // data. Otherwise 1 for an invalid range (nothing changes).
    [[nodiscard]] GSStatus SetWidthCurve(const GSCurve* curve, float minimum, float maximum);
    // Shares a ready width data object (or none).
    void SetWidthData(GSLineStyleWidthData* data);
    // The phase and every dash length multiplied by the factor (nothing without a pattern).
    void ScaleDash(float factor);
    void SetDashMask(std::uint16_t mask) { dashMask = mask; }
    void SetStrokeOffset(float offset) { strokeOffset = offset; }
    void SetExactArrowSize(std::int16_t on) { exactArrowSize = on; }

    // ---- queries ----------------------------------------------------------------------------------

    float GetWidth() const { return width; }
    float GetMaximumWidth() const;
    float GetMinimumWidth() const;
    const GSCurve* GetWidthCurve() const;
    GSLineStyleWidthData* GetWidthData() const { return widthData; }
    // width x the maximum width factor, and the arrow width too when a cap carries an arrow and
    // the arrow width is above 1.
    float GetMaximumExtent() const;
    // Start cap equal to end cap and at most 2 (no arrows).
    bool HasPlainCaps() const;
    bool HasArrow() const { return ((startCap | endCap) & kArrowCap) != 0; }
    bool NeedsCurveSubdivision() const;
    bool HasAdjustedDashes() const { return adjustDashLength != 0 && DashCount() > 0; }
    bool HasDashes() const { return DashCount() > 0; }
    std::int32_t DashCount() const { return static_cast<std::int32_t>(dashes.Count()); }
    float DashAt(std::int32_t i) const { return dashes[i]; }
    bool IsDashEqual(const GSLineStyle& other) const;
    bool IsEqual(const GSLineStyle& other) const;
    // Kind 2: all entries; kind 1: the dashes (even positions), each lengthened by 0.5 per
    // non-butt cap (arrow bit ignored); kind 0: the gaps.
    float GetDashSum(std::int32_t kind) const;
    // The length of one repetition; an odd pattern repeats with dashes and gaps swapped.
    float GetPatternLength(std::int32_t kind) const;
    // The entry the phase falls in, its on/off state and the length left in it.
    std::int32_t GetDashStart(bool* on, float* left) const;
    std::int32_t NextDashIndex(std::int32_t index) const;
    std::int32_t PreviousDashIndex(std::int32_t index) const;

    // ---- tagged archive (object version 0x106) ------------------------------------------------

    [[nodiscard]] GSStatus Write(GSFile* file) const;
    [[nodiscard]] GSStatus Read(GSFile* file);

    float width = 0.0f;
    float strokeOffset = 0.0f;
    std::uint32_t alignment = 0;
    std::uint16_t dashMask = kSolidMask;
    std::uint16_t join = 0;
    float miterLimit = 10.0f;
    std::uint16_t startCap = 0;
    std::uint16_t endCap = 0;
    std::int16_t exactArrowSize = 1;
    std::int16_t adjustDashLength = 0;
    float arrowWidth = 3.0f;
    float arrowLength = 3.0f;
    GSFixArray<float, 4> dashes;
    float dashPhase = 0.0f;
    GSLineStyleWidthData* widthData = nullptr;
};

// Line styles stored in object dictionaries (GSLineStyleDictionary.cpp): GSObjectDictionary's LineStyle
// accessors.
template <> struct GSDictionaryValueKind<GSLineStyle>
{
    static constexpr std::string_view kName = "LineStyle";
    static GSObject* NewObject(const GSLineStyle& value);
    static const GSLineStyle* Find(const GSObjectDictionary& dictionary, const GSString& key);
    static GSLineStyle Convert(const GSObjectDictionary& dictionary, const GSString& key,
                               const GSLineStyle& defaultValue);
};

// The curve editors start from: points (0, 1) and (1, 1).
GSCurve MakeDefaultWidthCurve();

// The width curve is archived through the curve archive forms (geometry/curves/GSCurveArchive.h):
// until they are registered, a line style with a width curve cannot be written (Write answers 1)
// and a stored width curve is passed over when read.
