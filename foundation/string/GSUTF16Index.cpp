// The UTF-16 mirror of a text and the conversions between unit and byte positions.

#include "foundation/string/GSUTF16Index.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The same bytes under the same encoding mark.
bool SameText(const GSString& a, const GSString& b)
{
    std::int64_t length = a.Length();
    if (length != b.Length() || a.Encoding() != b.Encoding())
        return false;
    return length == 0 || std::memcmp(a.CString(), b.CString(), static_cast<std::size_t>(length)) == 0;
}

// Room for n elements: the local array for up to 256, else a heap block (null when the memory
// cannot be had).
template <class T> T* Scratch(std::int64_t n, T (&local)[256], std::unique_ptr<T[]>& heap)
{
    if (n <= 256)
        return local;
    heap.reset(new (std::nothrow) T[static_cast<std::size_t>(n)]);
    return heap.get();
}

} // namespace

GSUTF16Index::GSUTF16Index()
{
    Clear();
}

void GSUTF16Index::Clear()
{
    m_text = GSString();
    m_units.ReleaseStorage();
    m_offsets.ReleaseStorage();
    (void)m_offsets.Append(0); // the array's own room holds it: cannot fail
}

GSStatus GSUTF16Index::Sync(const GSString& text)
{
    if (SameText(text, m_text))
        return 0;
    std::int64_t length = text.Length();
    std::int64_t count = length > 0 ? text.ToUTF16(0, length, nullptr, 0) : 0;
    Clear();
    if (count == 0)
        return 0;

    char16_t localUnits[256];
    std::int32_t localWidths[256];
    std::unique_ptr<char16_t[]> heapUnits;
    std::unique_ptr<std::int32_t[]> heapWidths;
    char16_t* units = Scratch(count, localUnits, heapUnits);
    std::int32_t* widths = Scratch(count, localWidths, heapWidths);
    if (!units || !widths || m_units.Reserve(count) != 0 || m_offsets.Reserve(count + 1) != 0) {
        Clear();
        return 1;
    }
    count = text.ToUTF16(0, length, units, count, nullptr, widths);
    // The room was reserved above; a failure all the same leaves no half-built mirror.
    if (m_units.InsertElements(0, units, count) != 0) {
        Clear();
        return 1;
    }
    std::int64_t offset = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        offset += widths[i];
        if (m_offsets.Append(offset) != 0) {
            Clear();
            return 1;
        }
    }
    // Bytes that give no unit (which only 8-bit text can hold) belong to the last unit, so that
    // the end offset is always the byte length.
    if (count > 0 && offset != length)
        m_offsets[count] = length;
    m_text = text;
    return 0;
}

std::int64_t GSUTF16Index::ByteOffsetOfUnit(std::int64_t unit) const
{
    if (unit < 0 || unit > UnitCount())
        return kBadOffset;
    return m_offsets[unit];
}

GSRange GSUTF16Index::ByteRangeOfUnits(GSRange units) const
{
    std::int64_t count = UnitCount();
    std::int64_t location = units.location;
    std::int64_t length = units.length;
    if (location < 0 || location > count)
        return GSRange::NotFound();
    if (length == -1)
        length = count - location;
    if (length < 0 || length > count - location)
        return GSRange::NotFound();
    std::int64_t start = m_offsets[location];
    return GSRange(start, m_offsets[location + length] - start);
}

GSRange GSUTF16Index::UnitRangeOfBytes(GSRange bytes) const
{
    std::int64_t textLength = m_text.Length();
    std::int64_t location = bytes.location;
    std::int64_t length = bytes.length;
    if (location < 0 || location > textLength)
        return GSRange::NotFound();
    if (length == -1)
        length = textLength - location;
    if (length < 0 || m_offsets.Count() == 0)
        return GSRange::NotFound();
    const std::int64_t* first = m_offsets.Data();
    const std::int64_t* last = first + m_offsets.Count();
    const std::int64_t* found = std::lower_bound(first, last, location);
    if (found == last || *found != location)
        return GSRange::NotFound();
    std::int64_t start = found - first;
    std::int64_t count = UnitCount();
    std::int64_t unit = start;
    std::int64_t left = length;
    while (unit < count && left > 0) {
        left -= m_offsets[unit + 1] - m_offsets[unit];
        ++unit;
    }
    return GSRange(start, unit - start);
}

GSRange GSUTF16Index::ReplaceUnits(std::int64_t n, const char16_t* newUnits, GSRange units, GSString& text)
{
    if (n > 0 && newUnits)
        text.SetFromUTF16(newUnits, n);
    else
        text = GSString();
    GSRange replaced = ByteRangeOfUnits(units);
    assert(!replaced.IsNotFound() && units.length >= 0);
    if (replaced.IsNotFound())
        return replaced;
    // The stored text takes the new bytes in place of the old ones, and the mirror is rebuilt from
    // it, so that units, offsets and text always agree (an unpaired surrogate, which the UTF-8
    // text holds as a space, is mirrored as that space).
    GSString updated = m_text;
    GSStatus status = 0;
    if (replaced.length > 0)
        status |= updated.Delete(replaced.location, replaced.length);
    if (text.HasText())
        status |= updated.InsertString(replaced.location, text);
    // A mirror that could not follow the edit is dropped: the next Sync builds it again from the
    // text itself.
    if (status != 0 || Sync(updated) != 0)
        Clear();
    return replaced;
}
