#pragma once
// Fixed character tables and character-level helpers of the string layer:
// - the 8-bit character sets a GSString may be marked with (Windows-1252, Mac OS Roman, the
//   PostScript standard encoding) with their byte-to-Unicode and Unicode-to-byte tables;
// - case mapping and character classes of Windows-1252 bytes (fixed tables);
// - case mapping and character classes of Unicode code points, answered by a "C.UTF-8" locale
//   object made once for the process, so that nothing depends on the process locale;
// - the classes the text tools work with (blanks, line breaks, word characters), the Latin
//   composition table, and decoding and encoding of single UTF-8 and UTF-16 characters.
// All tables are constant data and every function may be called from any thread.

#include "foundation/containers/GSRange.h"

#include <cstdint>
#include <string>

// ---- encoding marks ---------------------------------------------------------------------------

// The mark of the platform's 8-bit code page (Windows-1252): 0.
std::int8_t SystemEncodingMark() noexcept;
// The UTF-8 mark: 100.
std::int8_t UTF8EncodingMark() noexcept;

// ---- 8-bit character set tables ---------------------------------------------------------------

// One row of a Unicode-to-8-bit table. A positive value is the byte; a negative value -k selects
// the k-th replacement text ("fi", "fl"); 0 means the character set has no byte for the code point.
struct GSReverseTableRow
{
    std::uint16_t codePoint;
    std::int16_t value;
};

// Byte-to-Unicode tables (256 entries indexed by the byte; an entry of 0 gives no character).
extern const std::uint16_t kWindows1252ToUnicode[256];
extern const std::uint16_t kMacRomanToUnicode[256];
extern const std::uint16_t kPostScriptStandardToUnicode[256];

// The 256-entry byte-to-Unicode table of marks 0, 1 and 3; null for every other mark.
const std::uint16_t* ForwardTableForEncoding(int mark) noexcept;
// The Unicode-to-byte table of a mark (marks 0 and 3 share the Windows-1252 one, mark 1 has the
// Mac OS Roman one) with its row count; null (and 0 rows) for every other mark.
const GSReverseTableRow* ReverseTableForEncoding(int mark, std::int64_t* rowCount) noexcept;
// The replacement text of a negative table value (-1 "fi", -2 "fl"); null for other values.
const char* ReplacementTextForValue(int value) noexcept;
// The 8-bit text of a code point through a reverse table: one byte, a replacement text, or null
// when the character set has no byte for it. Code points absent from the table and below 256 give
// the byte of the same value. The texts are constant data.
const char* UnicodeTo8BitText(const GSReverseTableRow* table, std::int64_t rowCount,
                              std::uint32_t codePoint) noexcept;

// ---- Windows-1252 bytes: case mapping and classes ----------------------------------------------
// The Unicode case mapping and classes of each byte's character (so 0xA0 is no space and the
// superscript digits are no digits); a mapping whose result has no byte leaves the byte unchanged.

unsigned char Win1252ToLower(unsigned char byte) noexcept;
unsigned char Win1252ToUpper(unsigned char byte) noexcept;
bool Win1252IsAlpha(unsigned char byte) noexcept;
bool Win1252IsDigit(unsigned char byte) noexcept; // '0' to '9'
bool Win1252IsAlnum(unsigned char byte) noexcept;
bool Win1252IsUpper(unsigned char byte) noexcept;
bool Win1252IsLower(unsigned char byte) noexcept;
bool Win1252IsSpace(unsigned char byte) noexcept; // 9 to 13, 32
bool Win1252IsPunct(unsigned char byte) noexcept;
bool Win1252IsControl(unsigned char byte) noexcept;
bool Win1252IsPrint(unsigned char byte) noexcept;
bool Win1252IsXDigit(unsigned char byte) noexcept; // ASCII hexadecimal digits

// ---- Unicode code points: case mapping and classes ("C.UTF-8") ----------------------------------

std::uint32_t UnicodeToLower(std::uint32_t codePoint) noexcept;
std::uint32_t UnicodeToUpper(std::uint32_t codePoint) noexcept;
bool UnicodeIsAlpha(std::uint32_t codePoint) noexcept;
bool UnicodeIsDigit(std::uint32_t codePoint) noexcept;
bool UnicodeIsAlnum(std::uint32_t codePoint) noexcept;
bool UnicodeIsUpper(std::uint32_t codePoint) noexcept;
bool UnicodeIsLower(std::uint32_t codePoint) noexcept;
bool UnicodeIsSpace(std::uint32_t codePoint) noexcept;
bool UnicodeIsPunct(std::uint32_t codePoint) noexcept;

// ---- character classes of the text tools -------------------------------------------------------
// Byte forms take a byte, character forms a code point (below 256 the listed values; above 255
// only U+200B where noted).

bool IsBlankByte(unsigned char byte) noexcept;           // 3, 7, 9, 10, 12, 13, 32
bool IsBlankCharacter(std::uint32_t codePoint) noexcept; // the same and U+200B
bool IsLineBreakByte(unsigned char byte) noexcept;       // 7, 10, 12
bool IsLineBreakCharacter(std::uint32_t codePoint) noexcept;
bool IsTextBreakByte(unsigned char byte) noexcept; // 3, 7, 10, 12
bool IsTextBreakCharacter(std::uint32_t codePoint) noexcept;
bool IsNewlineByte(unsigned char byte) noexcept; // 10
bool IsNewlineCharacter(std::uint32_t codePoint) noexcept;
bool IsSpaceByte(unsigned char byte) noexcept;           // 32
bool IsSpaceCharacter(std::uint32_t codePoint) noexcept; // 32 and U+200B
bool IsTabByte(unsigned char byte) noexcept;             // 9
bool IsTabCharacter(std::uint32_t codePoint) noexcept;
// Word characters: byte 1, '_' and Windows-1252 letters and digits; code points 1, '_', U+00DF,
// ASCII letters and digits, and every letter or digit above 127 (or Latin letter with a diacritic).
bool IsNonWordByte(unsigned char byte) noexcept;
bool IsNonWordCharacter(std::uint32_t codePoint) noexcept;

// ---- Latin composition ------------------------------------------------------------------------

// One combining mark of the composition table with the ASCII base letters it combines with.
struct GSCombiningMarkRow
{
    std::uint16_t mark;           // U+0300 to U+036F
    const char* bases;            // the base letters, ascending
    const std::uint16_t* results; // the precomposed code point for each base letter
};

// The composition table row of a combining mark; null outside U+0300..U+036F or without a row.
const GSCombiningMarkRow* FindCombiningMark(std::uint32_t codePoint) noexcept;
// The precomposed code point of an ASCII base letter and a combining mark, or 0.
std::uint32_t ComposeLatinCharacter(std::uint32_t base, std::uint32_t mark) noexcept;
// Base letter and combining mark of a precomposed code point below 0x2000; false when the
// composition table does not produce it.
bool LookupDecomposition(std::uint32_t codePoint, std::uint32_t* base, std::uint32_t* mark) noexcept;

// ---- single UTF-8 and UTF-16 characters -----------------------------------------------------------

// Decodes one UTF-8 sequence (1- to 6-byte forms, no range check) from at most `bytesLeft` bytes
// (at least 1). Returns the position after it, or null on a strict-mode error. Lenient mode never
// fails: a stray byte is its own code point, and a truncated sequence uses the bytes there are.
const char* DecodeUTF8Char(const char* text, std::int64_t bytesLeft, bool lenient,
                           std::uint32_t* codePoint) noexcept;
// The UTF-8 length announced by a lead byte: 1 below 0x80, 2 to 6 for the lead bytes, 1 for
// any other byte.
int UTF8SequenceLength(unsigned char lead) noexcept;
// Writes the UTF-8 form of a code point (1 to 6 bytes, up to 31 bits) and returns its length.
int EncodeUTF8(std::uint32_t codePoint, char out[6]) noexcept;
// Writes one or two UTF-16 units: 1 up to U+FFFF outside U+D800..U+DFFF, 2 (a surrogate pair)
// up to U+10FFFF, 0 otherwise.
int EncodeUTF16(std::uint32_t codePoint, char16_t out[2]) noexcept;

// ---- UTF-16 text ranges -----------------------------------------------------------------------------

// Towards bytes (direction 0): the sum of the first min(count, value) lengths; otherwise the
// number of leading lengths that fit into value.
std::int64_t MapIndexByLengths(const std::int64_t* lengths, std::int64_t count, int direction,
                               std::int64_t value) noexcept;
// Converts a range between UTF-16 unit positions of a text (direction 0) and byte positions of
// its UTF-8 form (direction 1); with countReturns, the CR of each CR LF pair exists only in the
// UTF-16 text.
GSRange ConvertTextRange(const char16_t* text, std::int64_t unitCount, int direction, bool countReturns,
                         GSRange range);
// `count` UTF-16 units as a new text; empty when there is no text or the count is 0 or less.
std::u16string AllocBSTRWithLength(const char16_t* units, std::int64_t count);
