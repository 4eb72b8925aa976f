// The memory back end: a growable, copy-on-write byte array and a position in it.

#include "foundation/file/GSFileWorker.h"

#include "foundation/containers/GSBadIndex.h"

#include <cstring>

// Serves reads, writes and seeks from one byte array and one position that they share. Calls that
// replace, empty or reserve the data put the position back to 0, and SeekRaw clamps it to the
// data, because WriteRaw throws when the position lies outside 0 to the byte count. Reads and
// writes start at the position and move it by the bytes they handled, so a short count means the
// data ended or could not be stored.
GS_IMPLEMENT_RUNTIME_CLASS(GSFileWorkerMemory, GSFileWorker)

GSFileWorkerMemory::GSFileWorkerMemory() : GSFileWorkerMemory(-100, 0x8000) {}

GSFileWorkerMemory::GSFileWorkerMemory(std::int64_t growthStep, std::int64_t initialCapacity)
    : m_data(0, growthStep)
{
    std::int64_t capacity = initialCapacity;
    // Without a capacity the growth step decides: (4096, 0) reserves 4096 bytes, (-100, 0)
    // reserves 8192 and (0, 0) reserves nothing.
    if (capacity <= 0)
        capacity = growthStep < 0 ? 8192 : growthStep;
    if (capacity > 0)
        (void)m_data.EnsureCapacity(capacity, capacity, false); // a head start: writes grow the data
}

GSFileWorkerMemory::GSFileWorkerMemory(const GSDynaArray<unsigned char>& data) : m_data(0, data.GrowthStep())
{
    m_data = data;
}

void GSFileWorkerMemory::SetData(const GSDynaArray<unsigned char>& data)
{
    m_data = data;
    m_position = 0;
}

void GSFileWorkerMemory::Reserve(std::int64_t capacity)
{
    (void)m_data.SetMinimumCapacity(capacity); // a head start: writes grow the data
    m_position = 0;
}

void GSFileWorkerMemory::Clear()
{
    m_data.RemoveAll();
    m_position = 0;
}

void GSFileWorkerMemory::ReleaseData()
{
    m_data = GSDynaArray<unsigned char>(0, m_data.GrowthStep());
    m_position = 0;
}

GSStatus GSFileWorkerMemory::OpenRaw()
{
    m_position = 0;
    if (m_modeBits & kModeCreate)
        m_data.RemoveAll();
    return 0;
}

std::int64_t GSFileWorkerMemory::ReadRaw(void* buffer, std::int64_t n)
{
    std::int64_t available = m_data.Count() - m_position;
    if (n > available)
        n = available;
    if (n <= 0)
        return 0;
    const unsigned char* source = m_data.Elements() + m_position;
    auto* target = static_cast<unsigned char*>(buffer);
    if (n == 1) {
        *target = *source;
    } else {
        // In pieces: see kReadPiece.
        for (std::int64_t done = 0; done < n; done += kReadPiece) {
            std::int64_t piece = n - done < kReadPiece ? n - done : kReadPiece;
            std::memcpy(target + done, source + done, static_cast<std::size_t>(piece));
        }
    }
    m_position += n;
    return n;
}

std::int64_t GSFileWorkerMemory::WriteRaw(const void* bytes, std::int64_t n)
{
    std::int64_t count = m_data.Count();
    if (m_position < 0 || m_position > count)
        throw gs::bad_index();
    if (n <= 0)
        return 0;
    // Subtracting from the limit avoids the overflow that m_position + n could hit for a huge n.
    if (n > GSMaxElementCount<unsigned char>() - m_position) {
        ReportArrayOutOfMemory();
        return 0;
    }
    const auto* source = static_cast<const unsigned char*>(bytes);
    // Overwrite what lies before the end, then append the rest (the block grows by the array's
    // growth rule and is made private first).
    std::int64_t overlap = count - m_position;
    if (overlap > n)
        overlap = n;
    if (overlap > 0) {
        unsigned char* target = m_data.GetWritableElements();
        if (!target)
            return 0;
        if (overlap == 1)
            target[m_position] = *source;
        else
            std::memcpy(target + m_position, source, static_cast<std::size_t>(overlap));
    }
    // With 10 bytes, position 8 and n = 5, two bytes are overwritten and three appended, leaving
    // the position at 13; if the append fails, the answer is 2 and the position 10.
    if (n > overlap && m_data.InsertElements(count, source + overlap, n - overlap) != 0) {
        m_position += overlap;
        return overlap;
    }
    m_position += n;
    return n;
}

GSStatus GSFileWorkerMemory::SeekRaw(std::int64_t offset, int origin)
{
    std::int64_t count = m_data.Count();
    std::int64_t base = origin == 0 ? 0 : origin == 1 ? m_position : count;
    std::int64_t target;
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? -1 : count + 1;
    // A seek out of range answers 1 but still moves: with 10 bytes and position 4, offset -6 from
    // origin 1 gives -2 and lands on 0.
    if (target < 0) {
        m_position = 0;
        return 1;
    }
    if (target > count) {
        m_position = count;
        return 1;
    }
    m_position = target;
    return 0;
}
