/*
 * Packs bits into heap-allocated 32-bit words. Every new block comes from Allocate, which records
 * the bit count before it asks for memory and overwrites the old pointer without deleting it, so
 * Resize and assignment call Free first. Set and Get test an index against both the bit count and
 * the word count, which is what keeps them off a null pointer after a failed allocation.
 */
#include "foundation/containers/GSBitArray.h"

#include <cstring>
#include <new>

namespace {

// Words for n bits; 0 when n is not positive.
std::int64_t WordsFor(std::int64_t n)
{
    // Rounds up without computing n + 31, which could overflow for a huge n: 64 bits give 2 words,
    // 65 give 2 + 1 = 3.
    return n > 0 ? n / 32 + (n % 32 != 0 ? 1 : 0) : 0;
}

} // namespace

GSBitArray::GSBitArray(std::int64_t n)
{
    Allocate(n);
}

GSBitArray::GSBitArray(const GSBitArray& other)
{
    *this = other;
}

GSBitArray& GSBitArray::operator=(const GSBitArray& other)
{
    if (this == &other)
        return *this;
    Free();
    Allocate(other.m_bitCount);
    if (m_words && other.m_words)
        std::memcpy(m_words, other.m_words, static_cast<std::size_t>(m_wordCount) * sizeof(std::uint32_t));
    return *this;
}

GSBitArray::~GSBitArray()
{
    Free();
}

void GSBitArray::Free()
{
    if (m_ownsStorage)
        delete[] m_words;
    m_words = nullptr;
    m_ownsStorage = 0;
    m_wordCount = 0;
}

void GSBitArray::Allocate(std::int64_t n)
{
    m_bitCount = n > 0 ? n : 0;
    const std::int64_t words = WordsFor(n);
    if (words == 0)
        return;
    // Storage that cannot be had (or sized) leaves the array without words.
    if (static_cast<std::uint64_t>(words) > SIZE_MAX / sizeof(std::uint32_t))
        return;
    m_words = new (std::nothrow) std::uint32_t[static_cast<std::size_t>(words)];
    if (!m_words)
        return;
    std::memset(m_words, 0, static_cast<std::size_t>(words) * sizeof(std::uint32_t));
    m_ownsStorage = 1;
    m_wordCount = words;
}

void GSBitArray::Resize(std::int64_t n)
{
    Free();
    Allocate(n);
}

void GSBitArray::Set(std::int64_t i, std::int16_t value)
{
    if (i < 0 || i >= m_bitCount || (i >> 5) >= m_wordCount)
        return;
    const std::uint32_t bit = std::uint32_t{1} << (i & 31);
    if (value)
        m_words[i >> 5] |= bit;
    else
        m_words[i >> 5] &= ~bit;
}

bool GSBitArray::Get(std::int64_t i) const
{
    if (i < 0 || i >= m_bitCount || (i >> 5) >= m_wordCount)
        return false;
    return (m_words[i >> 5] >> (i & 31) & 1u) != 0;
}

std::int64_t GSBitArray::FindFirstClear(std::int64_t start) const
{
    for (std::int64_t i = start < 0 ? 0 : start; i < m_bitCount; ++i)
        if (!Get(i))
            return i;
    return -1;
}

std::int64_t GSBitArray::CountSet() const
{
    std::int64_t count = 0;
    const std::int64_t words = m_bitCount > 0 ? WordsFor(m_bitCount) : 0;
    // Whole words can be counted because Set refuses indexes from m_bitCount upwards, so the spare
    // bits of the last word stay 0.
    for (std::int64_t w = 0; w < words && w < m_wordCount; ++w)
        count += __builtin_popcount(m_words[w]);
    return count;
}
