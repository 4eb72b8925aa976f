#pragma once
// The framework's text value. Bytes with an encoding mark (100 UTF-8, the default; 0 Windows-1252;
// 1 Mac OS Roman; 3 PostScript standard encoding; 101 UTF-16LE bytes), held in one of three
// storages: a shared copy-on-write byte block, a borrowed constant text (a literal, measured on
// first use), or inline for texts of up to 45 bytes. Positions and lengths are bytes.

#include "foundation/containers/GSArrayData.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSRange.h"
#include "foundation/string/GSCharacterTables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

class GSFile;
class GSFileSpec;
template <class T> class GSDynaArray;

class GSString
{
public:
    // Encoding marks.
    enum : std::int8_t {
        kWindows1252 = 0,
        kMacRoman = 1,
        kPostScriptStandard = 3,
        kUTF8 = 100,
        kUTF16LE = 101,
    };

    // Storage modes.
    enum : std::uint8_t { kStorageBlock = 0, kStorageBorrowed = 1, kStorageInline = 2 };

    static constexpr int kInlineSize = 47;

    // The process-wide null string (mark 100); constant data, usable during static initialisation.
    static const GSString EmptyString;

    // ---- construction and storage -------------------------------------------------------------

    constexpr GSString() noexcept = default;
    GSString(const GSString& other) noexcept;
    GSString(GSString&& other) noexcept;
    ~GSString();

    // A string literal (a constant array) is borrowed, neither copied nor freed; its mark is 100
    // when its bytes are valid UTF-8 and 0 otherwise.
    template <std::size_t N> GSString(const char (&literal)[N]) noexcept { SetCString(literal, true); }
    // Every other text is copied (a writable array, a pointer); a null pointer gives the null
    // string with mark 0.
    template <std::size_t N> GSString(char (&text)[N]) { SetCString(text, false); }
    template <class P>
    requires(std::is_same_v<P, const char*> || std::is_same_v<P, char*>) GSString(P text)
    {
        SetCString(text, false);
    }
    GSString(std::nullptr_t) noexcept : m_encoding(kWindows1252) {}

    // Copies bytes: a length < 0 copies up to the NUL; encoding -2 marks UTF-8 when the bytes are
    // valid UTF-8 (else 0), -1 is 0 for counted bytes and the UTF-8 check for NUL-terminated ones.
    GSString(const char* bytes, std::int64_t length, int encoding);

    // The text of a string number (0 gives the null string).
    explicit GSString(int stringNumber);

    // UTF-16 text with a length in units (-1: up to a 0 unit), converted to UTF-8.
    GSString(const char16_t* text, std::int64_t length);
    // 32-bit code points with a count (< 0: up to the first 0 value), as UTF-8.
    GSString(const std::int32_t* codePoints, std::int64_t count);

    GSString& operator=(const GSString& other) noexcept;
    GSString& operator=(GSString&& other) noexcept;

    // Empties the text: an unshared block keeps its memory; a shared block is released; a borrowed
    // or inline text is forgotten. The mark stays.
    void Clear() noexcept;
    // Drops the storage entirely, leaving the null string; the mark stays.
    void Reset() noexcept;
    // Replaces the text by a copy of a NUL-terminated text (null: Reset). The mark stays.
    void AssignCString(const char* text);
    // Replaces the text by one byte (0: the empty text). The mark stays.
    void AssignChar(char byte);
    // Replaces a borrowed text by a private copy.
    void MakeOwned();
    // Inserts n bytes at a position (0 <= position <= length); 0, or 1 when no storage was got.
    // The bytes must not lie inside the string's own storage.
    [[nodiscard]] GSStatus InsertBytes(std::int64_t position, const char* bytes, std::int64_t n);
    // The byte at a position as an unsigned value (0 for the null string and at the length).
    unsigned ByteAt(std::int64_t position) const noexcept;
    // After bytes were written directly into the storage: the length from the NUL terminator.
    void SyncLengthAfterWrite() noexcept;
    // Makes the string able to hold `needed` bytes (NUL included) privately; 0 or 1.
    [[nodiscard]] GSStatus PrepareWrite(std::int64_t needed, std::int64_t capacity, bool keep);
    // Gives the string new private storage of a size (inline below 48); 0 or 1.
    [[nodiscard]] GSStatus Reallocate(std::int64_t size, bool keep);

    // Capacity asked for when a write needs `needed` bytes and the storage must grow.
    static constexpr std::int64_t GrowthCapacity(std::int64_t needed)
    {
        return needed < 16 ? needed + 16 : 2 * needed;
    }

    // ---- accessors ----------------------------------------------------------------------------

    // Byte length without the NUL (a borrowed text is measured once and the length cached).
    std::int64_t Length() const noexcept;
    // The text pointer; null for a string without text.
    const char* CString() const noexcept;
    // Bytes the current storage holds: 47 inline, length + 1 borrowed, the block's capacity.
    std::int64_t Capacity() const noexcept;
    bool HasText() const noexcept { return Length() != 0; }
    bool IsNull() const noexcept { return m_storage == kStorageBlock && m_buffer == nullptr; }

    // ---- the bridge to the standard library's strings -------------------------------------------
    // The stored bytes as they are (whatever the mark); valid while the string is unchanged.
    std::string_view ByteView() const noexcept
    {
        const char* text = CString();
        return text ? std::string_view(text, static_cast<std::size_t>(Length())) : std::string_view();
    }
    // The text in UTF-8: the stored bytes when the string is marked UTF-8, else converted.
    std::string ToUtf8() const;
    // A string of UTF-8 bytes: marked UTF-8 when they are valid UTF-8, else mark 0; the null string
    // for no bytes.
    static GSString FromUtf8(std::string_view bytes);

    std::int8_t Encoding() const noexcept { return m_encoding; }
    // Sets the mark without touching the bytes.
    void SetEncoding(std::int8_t mark) noexcept { m_encoding = mark; }
    std::uint8_t StorageMode() const noexcept { return m_storage; }
    // The shared block (storage mode 0), or null; for tests and diagnostics.
    const GSArrayData<char>* Block() const noexcept { return m_buffer; }
    // Writable bytes of private storage (after PrepareWrite); null without text.
    char* WritableBytes() noexcept;

    // ---- setters of the archive and conversion layer ------------------------------------------

    // Sets a NUL-terminated text, borrowing it or copying it; the mark becomes 100 when the bytes
    // are valid UTF-8 and 0 otherwise (a null text gives the null string with mark 0).
    void SetCString(const char* text, bool borrow);

    // ==== encodings and Unicode conversions ====================================================
    // Code points are unsigned 32-bit values; UTF-16 text is char16_t units.

    // Appends a code point in the string's own encoding (an empty 8-bit string turns UTF-8 first);
    // 0, or 1 when the encoding has no representation for it (nothing is appended). In UTF-8 a
    // low surrogate joins a high surrogate that ends the text.
    [[nodiscard]] GSStatus AppendUnicodeChar(std::uint32_t codePoint);
    // Appends a code point through a Unicode-to-byte table (null: only the Latin-1 fallback); a
    // combining mark composes with the last byte. 0, or 1 when there is no byte for it.
    [[nodiscard]] GSStatus AppendUnicodeChar8Bit(const GSReverseTableRow* table, std::int64_t rowCount,
                                                 std::uint32_t codePoint);
    // Converts the text in place to another mark; 0, or 1 when some character had no byte in the
    // target (it is left out, the rest is converted).
    [[nodiscard]] GSStatus ConvertEncoding(std::int8_t mark);
    // Sets the mark from a UTF-8 check of the bytes: a UTF-8 string with invalid bytes becomes
    // mark 0; another string becomes 100 when valid, and 0 when invalid only with force. Returns
    // the validity (false for a string without text).
    bool CheckUTF8Mark(bool force);
    // The other string itself when its mark equals this one's; otherwise scratch becomes a copy of
    // it converted to this string's mark, and scratch is returned.
    const GSString& ConvertedIfNeeded(const GSString& other, GSString& scratch) const;

    // Converts a byte range to UTF-16 and returns the number of units. Without output the units are
    // only counted. With output at most `room` units are written (8-bit text: at most room bytes are
    // read). `map`, when given, receives per unit the number of source bytes it stands for;
    // `endPosition` the byte position reached.
    std::int64_t ToUTF16(std::int64_t start, std::int64_t length, char16_t* output, std::int64_t room,
                         std::int64_t* endPosition = nullptr, std::int32_t* map = nullptr) const;
    // Decodes the whole text as UTF-8 and appends UTF-16 units to `wide` or, without it, the code
    // points to `codePoints`. 1 on a strict-mode error (after appending what came before), else 0.
    [[nodiscard]] GSStatus ConvertToUTF16(GSFixArray<char16_t, 256>* wide,
                                          GSFixArray<std::uint32_t, 128>* codePoints, bool lenient) const;
    // Sizes the buffer to the unit count + 1, converts the whole text into it, ends it with a 0
    // unit and returns its units (the buffer unconverted when it cannot be sized).
    const char16_t* ToWideBuffer(GSFixArray<char16_t, 256>& wide) const;
    // The same; 1 when the buffer cannot be sized, else 0.
    [[nodiscard]] GSStatus ToWideBufferChecked(GSFixArray<char16_t, 256>& wide) const;
    // Converts a byte range into the buffer (0-terminated); `map` receives per unit the number of
    // source bytes it stands for. The unit count, or -1 when the buffer or map cannot be sized.
    std::int64_t RangeToWideBuffer(GSRange range, GSFixArray<char16_t, 256>& wide,
                                   GSFixArray<std::int32_t, 256>* map = nullptr) const;
    // The whole text as UTF-16 (no terminating unit inside the result); empty for an empty text.
    std::u16string ToBSTR() const;
    // A UTF-8 string of `count` UTF-16 units (SetFromUTF16); no units or count 0 give the null string.
    static GSString FromBSTR(const char16_t* units, std::int64_t count);
    static GSString FromBSTR(const std::u16string& text);
    // The length byte (the byte length, at most 255) and that many bytes, in mark 0 (other marks
    // are converted in a copy first).
    void ToPascalString(unsigned char out[256]) const;

    // The text becomes `length` bytes (< 0: up to the NUL) marked with an encoding: -2 gives UTF-8
    // when the bytes are valid UTF-8, else 0; -1 is 0 for counted bytes and the UTF-8 check for
    // NUL-terminated ones. 0, or 1 when no storage was got.
    [[nodiscard]] GSStatus SetBytes(const char* bytes, std::int64_t length, int encoding);
    // The text becomes the UTF-8 form of `count` UTF-16 units (-1: up to a 0 unit), mark 100; an
    // unpaired surrogate becomes a space.
    void SetFromUTF16(const char16_t* units, std::int64_t count);

    // ==== characters, character classes and word ranges =======================================
    // A character of UTF-8 text is one UTF-8 sequence (with its combining marks for the boundary
    // functions); in 8-bit text it is one byte. Decoding never reads past the end of the text.

    // The code point that starts at a position (8-bit text through the mark's table; UTF-8 decoded
    // leniently) and, in nextPosition, the position after its bytes. 0 outside the text.
    std::uint32_t CharAt(std::int64_t position, std::int64_t* nextPosition = nullptr) const noexcept;
    // First and last byte of the character containing or starting at a position (UTF-8 text only;
    // other marks answer the position). Going back, any number of combining marks belong to the
    // letter before them; going forward, one.
    std::int64_t CharacterStart(std::int64_t position) const noexcept;
    std::int64_t CharacterEnd(std::int64_t position) const noexcept;
    std::int64_t NextCharacterStart(std::int64_t position) const noexcept;
    std::int64_t PreviousCharacterStart(std::int64_t position) const noexcept;
    // Steps back over UTF-8 continuation bytes (no encoding test).
    std::int64_t SequenceStart(std::int64_t position) const noexcept;
    // The UTF-8 length announced by the byte at a position (1 for 8-bit text and without text).
    int CharacterByteCount(std::int64_t position) const noexcept;
    // The range widened to whole characters.
    GSRange ExpandRangeToCharacters(GSRange range) const noexcept;
    // Inserts the bytes of the character at a position into another string (at destinationPosition,
    // -1: its end) and returns the position after the character.
    std::int64_t CopyCharacterTo(std::int64_t position, GSString& destination,
                                 std::int64_t destinationPosition = -1) const;
    // First and last byte of the text; 0 for an empty text or without text.
    unsigned FirstByte() const noexcept;
    unsigned LastByte() const noexcept;
    // Well-formed UTF-8 in the loose sense of the framework (2- to 6-byte forms, overlongs and
    // surrogates accepted); an empty text is valid, a string without text is not.
    bool IsValidUTF8() const noexcept;
    // True when a byte of the text is above 0x7F or 0; false without text.
    bool HasNonAsciiBytes() const noexcept;

    // Character classes at a position (see GSCharacterTables.h); false without text.
    bool IsBlankAt(std::int64_t position) const noexcept;
    bool IsLineBreakAt(std::int64_t position) const noexcept;
    bool IsTextBreakAt(std::int64_t position) const noexcept;
    bool IsNewlineAt(std::int64_t position) const noexcept;
    bool IsSpaceAt(std::int64_t position) const noexcept;
    bool IsTabAt(std::int64_t position) const noexcept;
    // Not a word character: the code point rule for UTF-8 text, the byte rule for 8-bit text.
    bool IsNonWordAt(std::int64_t position) const noexcept;
    // -1 outside the text, 0 when the byte is a letter or digit (Windows-1252 classes), 1 for a
    // blank, 2 otherwise.
    int CharacterClassAt(std::int64_t position) const noexcept;
    // The token containing a position: a blank, a run of word characters or a run of other
    // characters; with blankDelimited, a single blank or the run between blanks.
    GSRange WordRangeAt(std::int64_t position, bool blankDelimited) const noexcept;
    // Whether a byte range stands alone as a word (byte rule for word characters).
    bool IsWholeWordMatch(GSRange range) const noexcept;
    // The precomposed code point of an ASCII base letter and a combining mark, or 0.
    static std::uint32_t ComposeCharacter(std::uint32_t base, std::uint32_t mark) noexcept;

    // ==== appending and number formatting ======================================================

    // Appends another string; when the marks differ the higher mark wins (this string is
    // converted, or a converted copy of the other is appended). 0, or 1 when no storage was got
    // or a character had no representation.
    [[nodiscard]] GSStatus Append(const GSString& other);
    GSString& operator+=(const GSString& other)
    {
        // An operator without a result: Append is the form that reports a failure.
        (void)Append(other);
        return *this;
    }
    // One byte, no encoding check.
    [[nodiscard]] GSStatus AppendChar(char byte);
    // A NUL-terminated byte text unchanged (null appends nothing).
    [[nodiscard]] GSStatus AppendCString(const char* text);
    // Appends the byte unless the last byte already is that byte; 0 when nothing was appended.
    [[nodiscard]] GSStatus AppendCharIfNotLast(char byte);
    // Appends the character that starts at a position of this string to the end of another
    // string; answers the position after that character.
    std::int64_t CopyCharacterToEnd(std::int64_t position, GSString& target) const;
    // The other string between double quotes when quote is set, else as it is.
    [[nodiscard]] GSStatus AppendQuotedString(const GSString& other, bool quote);
    // A float with at most 7 decimals, between double quotes when quote is set.
    [[nodiscard]] GSStatus AppendQuotedFloat(float value, bool quote);

    // Appends a pattern in which %1 to %9 stand for the first to ninth argument and %0 for the
    // tenth; a placeholder without an argument becomes empty text, a percent sign before anything
    // but a digit stays. The arguments are strings or texts that convert to strings. 0, or 1 when
    // no storage was got or a character had no representation in the common mark.
    template <class... Args>
    requires(std::is_convertible_v<const Args&, GSString>&&...) [[nodiscard]] GSStatus
        AppendFormat(const GSString& pattern, const Args&... args)
    {
        if constexpr (sizeof...(Args) == 0) {
            return AppendFormatList(pattern, nullptr, 0);
        } else {
            const GSString arguments[] = {GSString(args)...};
            return AppendFormatList(pattern, arguments, static_cast<int>(sizeof...(Args)));
        }
    }
    // AppendFormat with the arguments in an array of `count` strings.
    [[nodiscard]] GSStatus AppendFormatList(const GSString& pattern, const GSString* arguments, int count);

    // Decimal integers. Width >= 0 pads with blanks before the sign, width < 0 with zeros after
    // it to the absolute width; the sign never counts and nothing is cut. 0, or 1 when no storage
    // was got.
    [[nodiscard]] GSStatus AppendInteger(std::int32_t value, int width = 0);
    [[nodiscard]] GSStatus AppendInteger64(std::int64_t value, int width = 0);
    // Values in decimal separated by a byte (nothing for no values); stops at the first failure.
    [[nodiscard]] GSStatus AppendIntegerList(const GSDynaArray<std::int32_t>& values, char separator);
    [[nodiscard]] GSStatus AppendIntegerList(std::int64_t count, const std::int32_t* values, char separator);
    // At most `decimals` decimals, rounded by 0.49 units of the last one, no trailing zeros and no
    // point without decimals ("12.35", "1", "-0").
    [[nodiscard]] GSStatus AppendDouble(double value, int decimals);
    [[nodiscard]] GSStatus AppendFloat(float value, int decimals);
    // printf-style fixed-point text ("%f", "%.<d>f", "%<w+d+1>.<d>f"); with a width and no
    // decimals an integer padded with blanks.
    [[nodiscard]] GSStatus AppendDoubleFormatted(double value, int width, int decimals);
    [[nodiscard]] GSStatus AppendFloatFormatted(float value, int width, int decimals);
    // The low `digits` hexadecimal digits, most significant first (1..8 / 1..16; 0 or less
    // appends nothing). 0, or 1 when no storage was got.
    [[nodiscard]] GSStatus AppendHex(std::uint32_t value, int digits, bool upper);
    [[nodiscard]] GSStatus AppendHex64(std::uint64_t value, int digits, bool upper);
    // Exactly 16 hexadecimal digits.
    [[nodiscard]] GSStatus AppendPointer(std::uint64_t value, bool upper);

    // A copy between double quotes with control bytes, quotes and backslashes escaped (the null
    // string when it cannot be stored whole).
    GSString Quoted() const;
    // The bytes from margin to length - margin with backslash escapes resolved (the null string
    // when they cannot be stored whole).
    GSString Unescaped(std::int64_t margin) const;
    // Unescaped without the first and last byte (the quotes); the null string for 2 bytes or fewer.
    GSString UnescapedQuoted() const;
    // Appends the integers of a list separated by a byte ("1, 2,3"; an empty field reads as 0).
    // 0, or 1 when the array could not grow.
    [[nodiscard]] GSStatus ParseIntegerList(char separator, GSDynaArray<std::int32_t>& values) const;
    // Appends the bytes given by pairs of hexadecimal digits ("0a1B"; a pair stops at a byte that
    // is no digit, and a pair without digits gives 0). 0, or 1 when the array could not grow.
    [[nodiscard]] GSStatus HexToBytes(GSDynaArray<unsigned char>& bytes) const;

    // ==== number parsing =======================================================================

    // A signed decimal integer at a position: an optional '-', then an optional '+', then digits.
    // Digits stop adding to the value once it passes 214748363 (so no overflow), but are still
    // consumed. No blanks are skipped. `end` receives the position after what was read,
    // `digitsEnd` the position after the last digit that went into the value.
    std::int32_t ParseLong(std::int64_t start, std::int64_t* end = nullptr,
                           std::int64_t* digitsEnd = nullptr) const;
    // ParseLong after skipping blanks.
    std::int32_t LongValue(std::int64_t start = 0, std::int64_t* end = nullptr) const;
    // The same in 64 bits (digits stop adding once the value passes 922337203685477579).
    std::int64_t ParseLongLong(std::int64_t start, std::int64_t* end = nullptr,
                               std::int64_t* digitsEnd = nullptr) const;
    std::int64_t LongLongValue(std::int64_t start = 0, std::int64_t* end = nullptr) const;
    // A decimal fraction with an optional exponent; blanks in front are skipped. With allowComma
    // a ',' also separates the fraction.
    float ParseFloat(std::int64_t start, bool allowComma, std::int64_t* end = nullptr) const;
    float FloatValue(std::int64_t start = 0, std::int64_t* end = nullptr) const;
    double ParseDouble(std::int64_t start, bool allowComma, std::int64_t* end = nullptr) const;
    double DoubleValue(std::int64_t start = 0, std::int64_t* end = nullptr) const;
    // Hexadecimal digits (no prefix), at most maxDigits of them.
    std::uint32_t HexValue(std::int64_t start, int maxDigits) const;
    std::uint64_t HexValue64(std::int64_t start, int maxDigits) const;
    // The first position at or after start whose character is not a blank (3, 7, 9, 10, 12, 13,
    // 32, U+200B), or the length.
    std::int64_t SkipWhiteSpace(std::int64_t start) const;
    // Up to four bytes from a position, the first one highest ("8BPS").
    std::uint32_t FourCharCodeAt(std::int64_t start) const;
    // The number at the end of the text after the last occurrence of the byte, or the default.
    std::int32_t IntegerAfterChar(char byte, std::int32_t defaultValue) const;
    // True when the text is hexadecimal digits in pairs (an empty text is).
    bool IsHexText() const;
    // Byte tests at a position; false for a string without text.
    bool IsDigitOrSignAt(std::int64_t position) const;
    bool IsNumberCharAt(std::int64_t position, bool allowComma) const;
    bool IsDecimalSeparatorAt(std::int64_t position) const;
    bool IsDigitAt(std::int64_t position) const;

    // ==== comparison and search ================================================================

    // Code point comparisons (both strings read with decomposition, so encodings and composed
    // forms compare by their characters): below 0, 0 or above 0.
    int Compare(const GSString& other) const;
    // Compare without shortcuts, stopping once `limit` bytes of this string have been read.
    int CompareN(const GSString& other, std::int64_t limit) const;
    // Ignoring case; a negative limit compares whole strings.
    int CompareNoCaseN(const GSString& other, std::int64_t limit) const;
    int CompareNoCase(const GSString& other) const;
    // As CompareNoCase, but 0 also when this string is a prefix of the other.
    int ComparePrefixNoCase(const GSString& other) const;
    // Compare applied to a byte range of each string.
    int CompareRanges(const GSString& other, GSRange range, GSRange otherRange) const;
    // Ignoring case, numbers by value (file9 before file10). In path mode only the part after the
    // last backslash ignores blanks before numbers.
    int CompareNatural(const GSString& other, bool pathMode) const;

    // Byte comparisons (no encoding reconciliation): -1, 0 or 1.
    int CompareBytes(const GSString& other) const;
    int CompareCString(const char* text) const;
    int CompareBytesN(const GSString& other, std::int64_t n) const;
    // The length difference, or for equal lengths a byte comparison ignoring case (0 = equal).
    int CompareByLengthNoCase(const GSString& other) const;

    bool HasPrefix(const GSString& prefix) const;
    bool HasSuffix(const GSString& suffix) const;
    // 0 when the text matches the pattern, in which `one` stands for at most one byte and `many`
    // for any run of bytes; non-zero otherwise.
    int MatchesWildcard(const GSString& pattern, char one, char many, bool ignoreCase) const;

    // Searches for one position answer -1 when nothing is found.
    std::int64_t FindChar(char byte, std::int64_t start = 0) const;
    std::int64_t FindLastChar(char byte) const;
    std::int64_t FindLastCharFrom(char byte, std::int64_t position) const;
    std::int64_t FindCharInRange(char byte, GSRange range) const;
    // The first position whose byte occurs in the set (in the whole text, or inside a range).
    std::int64_t FindFirstOf(const GSString& set) const;
    std::int64_t FindFirstOf(const GSString& set, GSRange range) const;
    std::int64_t CountChar(char byte) const;
    // The first character position at or after start holding white space.
    std::int64_t FindWhiteSpace(std::int64_t start) const;
    // The first position in the range holding 10, 12 or 7; GSRange::kNotFoundLocation otherwise.
    std::int64_t FindParagraphBreak(GSRange range) const;
    // Digits ending a name: with a separator, the separator's position when only digits follow
    // it; without (0), the first digit's position of the run ending at `position` (-1: the last
    // byte). The value goes to *value; -1 when there is no such number.
    std::int64_t FindTrailingNumber(char separator, std::int32_t* value, std::int64_t position = -1) const;
    // Start of the number whose last digit is at the position (with decimals and a minus sign).
    std::int64_t NumberStartBefore(std::int64_t position, bool comma) const;

    // Flags of Find.
    enum : int { kFindWholeWord = 1, kFindIgnoreCase = 2, kFindNoConversion = 8 };
    // The first occurrence of a needle inside a byte range (which lies inside the text);
    // GSRange::NotFound() when there is none.
    GSRange Find(const GSString& needle, GSRange range, int flags = 0) const;
    // From an occurrence of `opening` to the end of the next `closing` after it.
    GSRange FindEnclosed(const GSString& opening, const GSString& closing, GSRange range, int flags) const;
    // The first token of the range equal to the word; otherwise the range left after the last
    // token (length 0 or less).
    GSRange FindWord(const GSString& word, GSRange range) const;
    // For each key and value of a list "key<sep>value<sep>key<sep>value...", replaces every key
    // from `start` on by its value (with reverse, every value by its key). 0, or the first
    // failure of a replacement.
    [[nodiscard]] GSStatus ReplacePairs(const GSString& pairs, char separator, std::int64_t start,
                                        bool reverse);

    // ==== editing ==============================================================================
    // Positions and counts are bytes; callers keep them inside the text and on character
    // boundaries of UTF-8 text. Every write makes the storage private first.

    // Reserves private storage ahead for n bytes (2n + 2 are asked for) when n is 48 or more and
    // the string does not already own a block of at least n bytes; 0, or 1 when no storage was got.
    [[nodiscard]] GSStatus ReserveBytes(std::int64_t n);
    // Byte equality of at most n bytes, stopping at a NUL (n < 0: the whole texts); two strings
    // without text are equal, one with text and one without are not.
    bool EqualsBytesN(const GSString& other, std::int64_t n) const;
    // Equality ignoring case over n characters of this string (-1: all).
    bool EqualsNoCaseN(const GSString& other, std::int64_t n) const;

    // The bytes from start (length -1: to the end) as a new string with this string's mark; the
    // whole text shares the storage as a copy does; a length of 0 gives the null string.
    GSString Substring(std::int64_t start, std::int64_t length = -1) const;
    // The text after the first occurrence of a byte (searched up to the first NUL); the null
    // string (mark 100) when the byte does not occur.
    GSString SubstringAfterChar(char byte) const;
    // Splits off and returns the first field up to a delimiter byte, leaving the text after the
    // delimiter in this string. A field that starts with the opening quote byte (0: none) runs to
    // the closing quote byte (0: the opening one); bytes between that and the delimiter are
    // dropped. With trim, both the field and the rest are trimmed of blanks.
    GSString SplitField(char delimiter, bool trim, char openQuote = 0, char closeQuote = 0);

    // Inserts another string (converted to this string's mark, up to its first NUL) at a
    // position; `inserted`, when given, receives where the bytes went. 0, or 1 when no storage
    // was got.
    [[nodiscard]] GSStatus InsertString(std::int64_t position, const GSString& other,
                                        GSRange* inserted = nullptr);
    // Inserts a NUL-terminated byte text; the position is clamped to the text; a null text
    // changes nothing (0).
    [[nodiscard]] GSStatus InsertCString(std::int64_t position, const char* text);
    // Inserts one byte.
    [[nodiscard]] GSStatus InsertChar(std::int64_t position, char byte);
    // Removes count bytes from start (count < 0: to the end); 0, or 1 when the text could not be
    // made private (nothing changes then).
    [[nodiscard]] GSStatus Delete(std::int64_t start, std::int64_t count = -1);

    // Blank bytes are 3, 7, 9, 10, 12, 13 and 32. Each trim answers the bytes it removed; Trim
    // removes leading then trailing blanks and answers the trailing ones.
    std::int64_t TrimLeadingBlanks();
    std::int64_t TrimTrailingBlanks();
    std::int64_t Trim();
    GSString Trimmed() const;
    // Removes a byte at the start, at the end, or at the end and then at the start (answering
    // all bytes removed). Trimming '.' at the end also removes ellipsis characters that end the
    // text after the dots (U+2026 in UTF-8 text, 0xC9 in Mac OS Roman text).
    std::int64_t TrimLeadingChar(char byte);
    std::int64_t TrimTrailingChar(char byte);
    std::int64_t TrimChar(char byte);

    // Replaces every occurrence of a byte (never 0) from a position up to the first NUL by another
    // byte, or removes it when the replacement is 0. 0, or 1 when no storage was got.
    [[nodiscard]] GSStatus ReplaceByte(char byte, char replacement, std::int64_t start = 0);
    // Replaces every occurrence of a text from a position on (case-sensitive); inserted text is
    // not searched again. 0, or 1 when no storage was got (the edits made so far stay).
    [[nodiscard]] GSStatus ReplaceAll(const GSString& text, const GSString& replacement,
                                      std::int64_t start = 0);
    // Replaces every token (word, punctuation run or blank) whose bytes equal a word.
    [[nodiscard]] GSStatus ReplaceWord(const GSString& word, const GSString& replacement);
    // Replaces the first such token inside a range; answers the rest of the range after the
    // inserted text, or the none range when no token matched (or no storage was got).
    GSRange ReplaceWordInRange(const GSString& word, const GSString& replacement, GSRange range);
    // Replace the keys of a separated key/value list by their values, or the values by their
    // keys, from a position on.
    [[nodiscard]] GSStatus ReplaceKeysByValues(const GSString& pairs, char separator, std::int64_t start = 0);
    [[nodiscard]] GSStatus ReplaceValuesByKeys(const GSString& pairs, char separator, std::int64_t start = 0);

    // The text becomes the decimal form of a value; the mark stays.
    void SetInteger(std::int32_t value);
    // Replaces the digits that end the text after the last occurrence of a byte by a value, or
    // appends the byte (unless 0) and the value: 'Layer#3' -> 'Layer#4', 'Layer' -> 'Layer#4'.
    void SetIntegerAfterChar(char byte, std::int32_t value);
    // The next name of a numbered series: with separator ' ' and number at end, 'Style' gives
    // 'Style 2' and 'Style 2' gives 'Style 3'.
    GSString NextNumberedName(const GSString& separator, const GSString& suffix, bool numberAtEnd,
                              bool blankBeforeNumber) const;

    // A UTF-8 copy in lower (toLower) or upper case; with oppositeAtWordStarts the first
    // character and every one after ' ', '&', ',', '-', ':' or ';' gets the other case.
    GSString ChangeCase(bool toLower, bool oppositeAtWordStarts) const;
    // A UTF-8 copy in upper case.
    GSString Uppercased() const;

    // ==== archive form, file fields and quoted text ============================================
    // Results are 0 on success and 1 on failure.

    // The archive form: compact while the stream is in a compact archive session (mark byte,
    // variable-length count, bytes with the NUL), classic otherwise (complemented 16-bit mark,
    // 32-bit count, bytes with the NUL; a string without text is a single 16-bit 0). Reading
    // also accepts the old short form (a positive 16-bit count of Windows-1252 bytes) and turns
    // every 8-bit mark into 0.
    [[nodiscard]] GSStatus Write(GSFile& file) const;
    [[nodiscard]] GSStatus Read(GSFile& file);
    // UTF-16 fields: `unitCount` units (big- or little-endian), the units up to and including a
    // 0 unit, or a 32-bit unit count followed by the units. The text ends at the field's last 0
    // unit.
    [[nodiscard]] GSStatus ReadUTF16Field(GSFile& file, std::int64_t unitCount, bool bigEndian);
    [[nodiscard]] GSStatus ReadUTF16Z(GSFile& file, bool bigEndian);
    [[nodiscard]] GSStatus ReadCountedUTF16(GSFile& file, bool bigEndian);
    // A byte field of a fixed size (the text ends at its last NUL; UTF-8 when valid, else mark 0).
    [[nodiscard]] GSStatus ReadFixedField(GSFile& file, std::int64_t byteCount);
    // A count byte, that many bytes, and fill bytes up to a multiple of the alignment.
    [[nodiscard]] GSStatus ReadCountedBytes(GSFile& file, int alignment);
    // Appends the bytes of a file (NUL bytes left out, line ends as the stream's mode gives them).
    [[nodiscard]] GSStatus AppendFileBytes(GSFile& file);
    [[nodiscard]] GSStatus ReadTextFile(const GSFileSpec& spec);
    // Writes the text's bytes, without NUL, as the whole content of a file.
    [[nodiscard]] GSStatus WriteToFile(const GSFileSpec& spec) const;

    // Quoted text: double quotes around the bytes with backslash escapes; texts longer than the
    // chunk size (< 0 or above 8192: 8192) are written as several pieces on separate lines.
    [[nodiscard]] GSStatus WriteQuoted(GSFile& file, int chunkSize = -1) const;
    // Reads a quoted text, joining adjacent pieces; blanks and '/' comments may stand before and
    // between the pieces. The character after the last piece is given back to the stream.
    [[nodiscard]] GSStatus ReadQuoted(GSFile& file, char openingQuote, char closingQuote);
    [[nodiscard]] GSStatus ReadQuotedString(GSFile& file) { return ReadQuoted(file, '"', '"'); }

    // ==== setting from other representations ===================================================

    // The text becomes the UTF-8 form of `count` code points (< 0: up to the first 0), mark 100.
    void SetFromUTF32(const std::int32_t* codePoints, std::int64_t count);
    // A UTF-8 string of the four bytes of a code, highest first (zero bytes included).
    static GSString FromFourCharCode(std::uint32_t code);
    // A mark-0 string of the bytes that follow a count byte.
    static GSString FromCountedBytes(const unsigned char* bytes);
    // The bytes as lower-case hexadecimal text, two digits each; the mark stays.
    void SetHexBytes(const GSDynaArray<unsigned char>& bytes);

    // ==== string numbers and string tables =====================================================

    // Looks a string number up in the numeric string table (then the program's built-in texts);
    // 0 when found, 1 when the text stays empty.
    [[nodiscard]] GSStatus SetFromStringId(int stringNumber);

    // Flags of Translated.
    enum : int { kTranslateWordByWord = 1, kTranslateNoCase = 2, kTranslateByLength = 8 };
    // The translation of the text in the global string table (a copy of the text when there is
    // none). Word by word, only the first word keeps its capital letter.
    GSString Translated(int flags = 0) const;
    // The key whose translation in the global string table is this text, or the text itself.
    const GSString& OriginalText() const;

private:
    void DropStorage() noexcept;
    void CopyStorageFrom(const GSString& other) noexcept;

    GSArrayData<char>* m_buffer = nullptr;
    mutable union {
        char m_inline[kInlineSize];
        struct
        {
            const char* text;
            std::int64_t length; // -1 until measured
        } m_borrowed;
    } m_area{};
    std::uint8_t m_inlineLength = 0;
    std::uint8_t m_storage = kStorageBlock;
    std::int8_t m_encoding = kUTF8;
};

// Length and text pointer are read on every string operation: defined here so that they inline.
inline std::int64_t GSString::Length() const noexcept
{
    switch (m_storage) {
    case kStorageInline:
        return m_inlineLength > 0 ? m_inlineLength - 1 : 0;
    case kStorageBorrowed:
        if (m_area.m_borrowed.length < 0)
            m_area.m_borrowed.length = static_cast<std::int64_t>(std::strlen(m_area.m_borrowed.text));
        return m_area.m_borrowed.length;
    default:
        return (m_buffer && m_buffer->Count() > 0) ? m_buffer->Count() - 1 : 0;
    }
}

inline const char* GSString::CString() const noexcept
{
    switch (m_storage) {
    case kStorageInline:
        return m_area.m_inline;
    case kStorageBorrowed:
        return m_area.m_borrowed.text;
    default:
        return (m_buffer && m_buffer->HasStorage() && m_buffer->Count() > 0) ? m_buffer->Elements() : nullptr;
    }
}

// Well-formedness test of IsValidUTF8 for a plain buffer.
bool IsValidUTF8Bytes(const char* bytes, std::int64_t length) noexcept;

// The translation of a text in the global string table, or the text itself.
GSString LocalizedString(const GSString& text);

// ---- archive form, file fields and quoted text --------------------------------------------------

// A key/value line of the string files: the quoted key, '=' and the quoted value when the value
// is not empty, ';' and a line end.
[[nodiscard]] GSStatus WriteKeyValue(GSFile& file, const GSString& key, const GSString& value);
// Reads a key/value line; an empty key answers 0 whatever happened, so readers loop until the key
// comes back empty.
[[nodiscard]] GSStatus ReadKeyValue(GSFile& file, GSString& key, GSString& value);
// Reads the character after a backslash and answers the byte it stands for (-1 at the end).
int ReadEscapedChar(GSFile& file);
// The escape table of quoted texts: the byte a letter after a backslash stands for (a letter
// without an entry stands for itself); the letter written for a byte 7 to 13 (other bytes stand
// for themselves); whether a byte is written behind a backslash (7 to 13, '"', '\'', '\\'), the
// backslash then going to *backslash.
char DecodeEscapeLetter(char letter) noexcept;
char EscapeLetter(char byte) noexcept;
bool NeedsEscape(char byte, char* backslash) noexcept;

// ---- string numbers and string tables -----------------------------------------------------------

class GSStringTable;
class GSNumericStringTable;

// out becomes the translation of the text in the global string table, or the text.
void LocalizedCopy(GSString& out, const GSString& text);
// The number under which the global numeric string table holds the text (the last such entry),
// or 0.
std::int32_t NumberForText(const GSString& text);
// The global tables take over another table's entries (shared copy on write) and, for the string
// table, its sorted flag and comparisons. Only while no other thread reads them.
void SetGlobalNumericStringTable(const GSNumericStringTable& table);
void SetGlobalStringTable(const GSStringTable& table);

// ---- UTF-16 position helpers (maps of RangeToWideBuffer: source bytes per unit) ------------------

// The byte range of a unit range; the none range and a range ending past the unit count come back
// unchanged.
GSRange WideRangeToByteRange(GSRange unitRange, std::int64_t unitCount, const std::int32_t* map);
// Removes every unit equal to a value from a 0-terminated text of `count` units, moving its map
// entry onto a neighbour; answers the new count.
std::int64_t RemoveWideUnits(char16_t value, std::int64_t count, char16_t* text, std::int32_t* map);
// Units (values) before the terminating 0; 0 for null.
std::int64_t WideTextLength(const char16_t* units) noexcept;
std::int64_t UTF32TextLength(const std::int32_t* values) noexcept;

// ---- appending and number formatting ------------------------------------------------------------

// A copy of a with b appended.
GSString operator+(const GSString& a, const GSString& b);
// The hexadecimal digit character of the low 4 bits.
char HexDigitChar(unsigned value, bool upper) noexcept;
// True and the value for 0-9, a-f, A-F; false for any other character.
bool ParseHexDigit(int character, unsigned* value) noexcept;

// ---- number parsing -----------------------------------------------------------------------------

// ',' and '.'.
bool IsDecimalSeparator(std::uint32_t character) noexcept;
// '0'..'9'.
bool IsDigitCharacter(std::uint32_t codePoint) noexcept;
// Decimal digits of the magnitude (0 has one).
int DecimalDigitCount(std::int32_t value) noexcept;
int DecimalDigitCount(std::int64_t value) noexcept;

// ---- comparison and search ----------------------------------------------------------------------

// Sort callbacks: CompareNoCase and its negation.
int CompareStringsNoCase(const GSString& a, const GSString& b);
int CompareStringsNoCaseDescending(const GSString& a, const GSString& b);
// At most n bytes, upper-cased (Windows-1252), compared as signed bytes up to a NUL: -1, 0 or 1.
// A null a sorts first (0 when b is null too), a null b last.
int CompareBytesNoCaseN(const char* a, const char* b, std::int64_t n) noexcept;
// The first of at most n bytes (stopping after a NUL) equal to the byte ignoring case; null if
// none.
const char* FindByteNoCase(const char* text, char byte, std::int64_t n) noexcept;

// ---- editing ------------------------------------------------------------------------------------

// Case mapping of a byte (Windows-1252) and of a 16-bit character (Unicode); neither depends on
// the process locale.
char ToLowerByte(char byte) noexcept;
char ToUpperByte(char byte) noexcept;
char16_t ToLowerCharacter(char16_t character) noexcept;
char16_t ToUpperCharacter(char16_t character) noexcept;

// A string being read: the string, a byte position (0 at construction) and its length.
struct GSStringCursor
{
    explicit GSStringCursor(const GSString& s) : string(s), position(0), length(s.Length()) {}
    GSString string;
    std::int64_t position;
    std::int64_t length;
};

// A text pointer and a range into it.
struct GSTextView
{
    const char* text = nullptr;
    GSRange range;
};
