#pragma once
// GSBitArray: a fixed number of bits, all 0 after creation, held in 32-bit words; bit i is bit
// i mod 32 (least significant first) of word i / 32. Used for sets of small numbers: the numbers
// sibling layers already use in their names, the selected points of a path, flags of commands.
//
// When the words cannot be allocated the array holds none while it keeps its bit count: every bit
// then reads as 0 and setting bits does nothing.

#include <cstdint>

class GSBitArray
{
public:
    // No bits and no storage; Resize before use.
    GSBitArray() = default;
    // n bits, all 0 (a negative n counts as 0).
    explicit GSBitArray(std::int64_t n);
    GSBitArray(const GSBitArray& other);
    GSBitArray& operator=(const GSBitArray& other);
    ~GSBitArray();

    // n bits, all 0: the previous bits are not kept.
    void Resize(std::int64_t n);
    // Bit i := 1 when value is not 0, else 0; nothing for an index outside 0 .. n - 1.
    void Set(std::int64_t i, std::int16_t value);
    // Whether bit i is 1 (false outside the array).
    bool Get(std::int64_t i) const;
    // The smallest index i with start <= i < n whose bit is 0, or -1 when there is none.
    std::int64_t FindFirstClear(std::int64_t start) const;
    // The number of bits that are 1.
    std::int64_t CountSet() const;

    std::int64_t GetBitCount() const { return m_bitCount; }
    std::int64_t GetWordCount() const { return m_wordCount; }
    const std::uint32_t* GetWords() const { return m_words; }

private:
    void Allocate(std::int64_t n);
    void Free();

    std::int16_t m_ownsStorage = 0;
    std::int64_t m_wordCount = 0;
    std::uint32_t* m_words = nullptr;
    std::int64_t m_bitCount = 0;
};
