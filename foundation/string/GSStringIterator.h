#pragma once
// Reading a GSString character by character: code points (optionally with precomposed Latin
// letters split into letter and combining mark, forwards or backwards), code points with a letter
// and its following combining mark joined, and tokens (words, punctuation runs, blanks).
// Each reader borrows its string, which must outlive it and stay unchanged while it is read.

#include "foundation/string/GSString.h"

#include <cstdint>

class GSStringIterator
{
public:
    // Prepares reading the whole text: forwards from the first character, or backwards from the
    // last one. With decompose, a precomposed Latin letter comes out as its base letter followed by
    // its combining mark.
    explicit GSStringIterator(const GSString& string, bool decompose = false, bool backward = false) noexcept;

    // Reads a byte range of the text instead (forwards from its start, backwards from its last
    // character).
    void SetRange(GSRange range) noexcept;
    // Moves the current position only.
    void SetPosition(std::int64_t position) noexcept { m_position = position; }
    // The next code point; false at the end.
    bool Next(std::uint32_t& codePoint) noexcept;

    // Start and byte length of the character read last (-1 before the first).
    std::int64_t CharacterStartPosition() const noexcept { return m_charStart; }
    std::int64_t CharacterByteLength() const noexcept { return m_charLength; }
    std::int64_t Position() const noexcept { return m_position; }

private:
    const GSString* m_string;
    const char* m_text;
    const std::uint16_t* m_table; // byte-to-Unicode table of 8-bit text, or null for UTF-8
    std::uint16_t m_decompose;
    std::uint16_t m_backward;
    std::int64_t m_position;
    std::int64_t m_charStart = -1;
    std::int64_t m_charLength = -1;
    std::int64_t m_limit;  // forwards: the end; backwards: one before the start
    std::int64_t m_length; // the text's length, measured once
    std::uint32_t m_pendingMark = 0;
};

class GSStringComposingReader
{
public:
    // Prepares reading the whole text.
    explicit GSStringComposingReader(const GSString& string) noexcept;

    void SetRange(GSRange range) noexcept;
    // Moves to a position and keeps the end.
    void SetPosition(std::int64_t position) noexcept;
    // The next code point, a letter joined with a following combining mark where the composition
    // table has the pair; false at the end or at a code point 0.
    bool Next(std::uint32_t& codePoint) noexcept;
    // One decoding step without composition; false at the end.
    bool Decode(std::uint32_t& codePoint) noexcept;

    // Byte position after the character returned last.
    std::int64_t CharacterEndPosition() const noexcept { return m_lastEnd; }

private:
    const char* m_text;
    const std::uint16_t* m_table;
    std::int64_t m_position = 0;
    std::int64_t m_end;
    std::uint16_t m_firstCall = 1;
    std::uint32_t m_lookAhead = 0;
    std::int64_t m_lastEnd = 0;
    std::int64_t m_textLength;
};

class GSWordIterator
{
public:
    // Prepares reading the tokens of the whole text.
    explicit GSWordIterator(const GSString& string) noexcept;

    void SetRange(GSRange range) noexcept { m_remaining = range; }
    // The next token (cut at the end of the range); false when the range is used up.
    bool Next(GSRange& token) noexcept;
    // The current token as a new string.
    GSString CurrentWord() const;
    GSRange CurrentRange() const noexcept { return m_current; }
    // Whether the current token starts with a character that is not a word character.
    bool IsAtNonWord() const noexcept;

private:
    const GSString* m_string;
    GSRange m_remaining;
    GSRange m_current;
};
