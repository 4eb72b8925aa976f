#pragma once
// The framework's text value. Bytes with an encoding mark (100 UTF-8, the default; 0 Windows-1252;
// 1 Mac OS Roman; 3 PostScript standard encoding; 101 UTF-16LE bytes), held in one of three
// storages: a shared copy-on-write byte block, a borrowed constant text (a literal, measured on
// first use), or inline for texts of up to 45 bytes. Positions and lengths are bytes.

#include "foundation/containers/GSArrayData.h"
#include "ui/controls/GSRange.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class GSFile;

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
        requires(std::is_same_v<P, const char*> || std::is_same_v<P, char*>)
    GSString(P text) { SetCString(text, false); }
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
    GSStatus InsertBytes(std::int64_t position, const char* bytes, std::int64_t n);
    // The byte at a position as an unsigned value (0 for the null string and at the length).
    unsigned ByteAt(std::int64_t position) const noexcept;
    // After bytes were written directly into the storage: the length from the NUL terminator.
    void SyncLengthAfterWrite() noexcept;
    // Makes the string able to hold `needed` bytes (NUL included) privately; 0 or 1.
    GSStatus PrepareWrite(std::int64_t needed, std::int64_t capacity, bool keep);
    // Gives the string new private storage of a size (inline below 48); 0 or 1.
    GSStatus Reallocate(std::int64_t size, bool keep);

    // Capacity asked for when a write needs `needed` bytes and the storage must grow.
    static constexpr std::int64_t GrowthCapacity(std::int64_t needed) { return needed < 16 ? needed + 16 : 2 * needed; }

    // ---- accessors ----------------------------------------------------------------------------

    // Byte length without the NUL (a borrowed text is measured once and the length cached).
    std::int64_t Length() const noexcept;
    // The text pointer; null for a string without text.
    const char* CString() const noexcept;
    // Bytes the current storage holds: 47 inline, length + 1 borrowed, the block's capacity.
    std::int64_t Capacity() const noexcept;
    bool HasText() const noexcept { return Length() != 0; }
    bool IsNull() const noexcept { return m_storage == kStorageBlock && m_buffer == nullptr; }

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
    // (declarations of the encoding layer)

    // ==== characters, character classes and word ranges =======================================

    // Well-formed UTF-8 in the loose sense of the framework (2- to 6-byte forms, overlongs and
    // surrogates accepted); an empty text is valid, a string without text is not.
    bool IsValidUTF8() const noexcept;

    // ==== appending and number formatting ======================================================

    // ==== number parsing =======================================================================

    // ==== comparison and search ================================================================

    // ==== editing ==============================================================================

    // ==== string numbers and string tables =====================================================

    // Looks a string number up in the numeric string table (then the program's built-in texts);
    // 0 when found, 1 when the text stays empty.
    GSStatus SetFromStringId(int stringNumber);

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

// Well-formedness test of IsValidUTF8 for a plain buffer.
bool IsValidUTF8Bytes(const char* bytes, std::int64_t length) noexcept;

// The translation of a text in the global string table, or the text itself.
GSString LocalizedString(const GSString& text);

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
