#pragma once
// A UTF-8 text mirrored in UTF-16 code units, with the byte offset at which each unit starts, so
// that positions and ranges counted in UTF-16 units (as the automation interface counts them) and
// byte positions of the text convert both ways, and ranges of units can be replaced.
//
// Unit widths: a character gives the byte length of its UTF-8 sequence to its unit; a character
// beyond U+FFFF gives two units with the widths 3 and 1; in the 8-bit encodings each unit is one
// byte wide.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSRange.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSUTF16Index
{
public:
    // Answer of ByteOffsetOfUnit for a unit outside the text.
    static constexpr std::int64_t kBadOffset = GSRange::kNotFoundLocation;

    // Empty text, no units, the single offset 0.
    GSUTF16Index();

    // Rebuilds the mirror when the text differs byte for byte from the stored one. 0, or 1 when
    // memory for the units or the offsets cannot be obtained (the mirror is left empty).
    [[nodiscard]] GSStatus Sync(const GSString& text);

    // The byte offset of a unit; the text's byte length for the unit count; kBadOffset for an
    // index below 0 or above the unit count.
    std::int64_t ByteOffsetOfUnit(std::int64_t unit) const;
    // The bytes covered by a range of units (length -1: to the end), or the not-found range.
    GSRange ByteRangeOfUnits(GSRange units) const;
    // The units covered by a byte range that starts where a unit starts (length -1: to the end);
    // a range ending inside a unit includes it. The not-found range otherwise.
    GSRange UnitRangeOfBytes(GSRange bytes) const;
    // Replaces a range of units (inside the text, with an explicit length) by n new units; text
    // receives the new units as UTF-8. Answers the byte range the replaced units covered.
    GSRange ReplaceUnits(std::int64_t n, const char16_t* newUnits, GSRange units, GSString& text);

    // The number of UTF-16 units, the units and the n + 1 offsets.
    std::int64_t UnitCount() const { return m_units.Count(); }
    const GSFixArray<char16_t, 256>& Units() const { return m_units; }
    const GSFixArray<std::int64_t, 256>& Offsets() const { return m_offsets; }
    const GSString& Text() const { return m_text; }

private:
    // Back to the empty mirror.
    void Clear();

    GSString m_text;
    GSFixArray<char16_t, 256> m_units;
    GSFixArray<std::int64_t, 256> m_offsets;
};
