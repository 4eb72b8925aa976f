// String storage: construction, assignment and the storage rule that every write goes through.

#include "foundation/string/GSString.h"

#include <cassert>
#include <cstring>
#include <utility>

// Keeps a byte text in a counted block, a borrowed constant or the object itself, and moves it
// between these forms as it is copied and written. Copies of a block share it, so new text may be
// written only after PrepareWrite has given the string storage of its own, through Reallocate
// where needed. The writer then stores the bytes with their NUL and updates the count, which
// includes that NUL in both inline and block storage. m_buffer is non-null only in block mode, so
// the destructor and DropStorage can release it without checking the mode.
constinit const GSString GSString::EmptyString;

namespace {

using ByteBlock = GSArrayData<char>;

} // namespace

// ---- construction ----------------------------------------------------------------------------

GSString::GSString(const GSString& other) noexcept
{
    // The member defaults have already made this a null string, so there is no old block to
    // release.
    CopyStorageFrom(other);
}

GSString::GSString(GSString&& other) noexcept
    : m_buffer(other.m_buffer), m_area(other.m_area), m_inlineLength(other.m_inlineLength),
      m_storage(other.m_storage), m_encoding(other.m_encoding)
{
    // The reference moves without a change of count. If the source kept its pointer, both
    // destructors would release the same block. The source becomes a null string but keeps its
    // mark.
    other.m_buffer = nullptr;
    other.m_storage = kStorageBlock;
}

GSString::~GSString()
{
    if (m_buffer)
        m_buffer->Release();
}

GSString::GSString(const char* bytes, std::int64_t length, int encoding)
{
    // A constructor cannot report: bytes that cannot be stored leave the null string.
    (void)SetBytes(bytes, length, encoding);
}

GSString::GSString(int stringNumber)
{
    // A number without text leaves the null string, as number 0 does.
    if (stringNumber != 0)
        (void)SetFromStringId(stringNumber);
}

GSString& GSString::operator=(const GSString& other) noexcept
{
    if (this == &other)
        return *this;
    // Two strings on the same block, or two null strings, can differ only in their mark, so no
    // reference is touched.
    if (m_storage == kStorageBlock && other.m_storage == kStorageBlock && m_buffer == other.m_buffer) {
        m_encoding = other.m_encoding;
        return *this;
    }
    DropStorage();
    CopyStorageFrom(other);
    return *this;
}

GSString& GSString::operator=(GSString&& other) noexcept
{
    if (this == &other)
        return *this;
    // The old block must be released before m_buffer is overwritten, or its reference would be
    // lost. The self test above keeps this from dropping the very text being moved.
    DropStorage();
    m_buffer = other.m_buffer;
    m_area = other.m_area;
    m_inlineLength = other.m_inlineLength;
    m_storage = other.m_storage;
    m_encoding = other.m_encoding;
    other.m_buffer = nullptr;
    other.m_storage = kStorageBlock;
    return *this;
}

// Expects m_buffer to be null, as after construction or DropStorage: the inline and borrowed cases
// leave it alone, and the block case overwrites it without a release.
void GSString::CopyStorageFrom(const GSString& other) noexcept
{
    switch (other.m_storage) {
    case kStorageBlock:
        m_buffer = other.m_buffer;
        if (m_buffer)
            m_buffer->Retain();
        break;
    case kStorageBorrowed:
        // Copies the pointer together with the cached length, so a text already measured is not
        // measured again. Nobody owns the bytes, which must outlive the copy too.
        m_area.m_borrowed = other.m_area.m_borrowed;
        break;
    case kStorageInline:
        // m_inlineLength counts the NUL, so "abc" copies 4 bytes and the terminator comes along.
        std::memcpy(m_area.m_inline, other.m_area.m_inline, other.m_inlineLength);
        m_inlineLength = other.m_inlineLength;
        break;
    }
    m_storage = other.m_storage;
    m_encoding = other.m_encoding;
}

void GSString::DropStorage() noexcept
{
    if (m_buffer) {
        ByteBlock* old = m_buffer;
        m_buffer = nullptr;
        old->Release();
    }
    m_storage = kStorageBlock;
    m_inlineLength = 0;
}

// ---- storage operations ----------------------------------------------------------------------

void GSString::Clear() noexcept
{
    // Only a sole owner may write the NUL into the block, since other holders would see their text
    // vanish. This path leaves an empty text with a non-null CString(), while DropStorage leaves
    // the null string.
    if (m_storage == kStorageBlock && m_buffer && m_buffer->RetainCount() == 1) {
        if (m_buffer->HasStorage()) {
            m_buffer->Elements()[0] = 0;
            m_buffer->SetCount(1);
        }
        return;
    }
    DropStorage();
}

void GSString::Reset() noexcept
{
    DropStorage();
}

void GSString::AssignCString(const char* text)
{
    if (!text) {
        Reset();
        return;
    }
    auto length = static_cast<std::int64_t>(std::strlen(text));
    // The text may be this string's own (a borrowed literal keeps living; own storage is copied
    // first so that a reallocation cannot pull it away).
    const char* own = CString();
    // The range includes the terminating NUL, so a pointer to the very end of the text also counts
    // as its own. The second call gets bytes of the local copy, which lie outside this string, so
    // the recursion ends there.
    if (own && text >= own && text <= own + Length()) {
        GSString copy(text, length, m_encoding);
        AssignCString(copy.CString() ? copy.CString() : "");
        return;
    }
    // A 45-byte text needs 46 bytes and fits inline; one of 46 bytes needs 47 and asks for a block
    // of 94. A failure is not reported to the caller.
    if (PrepareWrite(length + 1, GrowthCapacity(length + 1), false) != 0)
        return;
    if (m_storage == kStorageInline) {
        std::memcpy(m_area.m_inline, text, static_cast<std::size_t>(length + 1));
        m_inlineLength = static_cast<std::uint8_t>(length + 1);
    } else {
        std::memcpy(m_buffer->Elements(), text, static_cast<std::size_t>(length + 1));
        m_buffer->SetCount(length + 1);
    }
}

void GSString::AssignChar(char byte)
{
    char text[2] = {byte, 0};
    AssignCString(text);
}

void GSString::MakeOwned()
{
    if (m_storage != kStorageBorrowed)
        return;
    // The pointer must be saved first, because it shares its memory with the inline buffer that
    // AssignCString may fill.
    const char* text = m_area.m_borrowed.text;
    std::int8_t mark = m_encoding;
    // The borrowed text lives outside the string, so it can be copied in directly.
    m_storage = kStorageBlock;
    m_buffer = nullptr;
    AssignCString(text);
    m_encoding = mark;
}

GSStatus GSString::InsertBytes(std::int64_t position, const char* bytes, std::int64_t n)
{
    std::int64_t length = Length();
    assert(position >= 0 && position <= length);
    if (n <= 0)
        return n == 0 ? 0 : 1;
    // Keeps the old text and makes room for the new bytes and the NUL. The storage may move here,
    // so the data pointer is fetched only afterwards.
    if (PrepareWrite(length + n + 1, GrowthCapacity(length + n + 1), true) != 0)
        return 1;
    char* data = WritableBytes();
    if (position == length) {
        std::memcpy(data + length, bytes, static_cast<std::size_t>(n));
        data[length + n] = 0;
    } else {
        // The tail moves with its NUL, and memmove is needed because the ranges can overlap.
        // Inserting "XY" at 1 in "abcd" moves the 4 bytes "bcd" and NUL to 3, giving "aXYbcd".
        std::memmove(data + position + n, data + position, static_cast<std::size_t>(length - position + 1));
        std::memcpy(data + position, bytes, static_cast<std::size_t>(n));
    }
    if (m_storage == kStorageInline)
        m_inlineLength = static_cast<std::uint8_t>(m_inlineLength + n);
    else
        m_buffer->SetCount(length + n + 1);
    return 0;
}

unsigned GSString::ByteAt(std::int64_t position) const noexcept
{
    const char* text = CString();
    if (!text)
        return 0;
    assert(position >= 0 && position <= Length());
    // The cast keeps bytes above 0x7F positive where char is signed: 0xE4 gives 228. At the length
    // this reads the NUL.
    return static_cast<unsigned char>(text[position]);
}

void GSString::SyncLengthAfterWrite() noexcept
{
    if (m_storage == kStorageInline) {
        // The scan stops after 46 bytes, so the count is at most 47 and the NUL set below stays
        // inside the array, even if the writer left none.
        m_inlineLength = static_cast<std::uint8_t>(strnlen(m_area.m_inline, kInlineSize - 1) + 1);
        m_area.m_inline[m_inlineLength - 1] = 0;
    } else if (m_storage == kStorageBlock && m_buffer && m_buffer->HasStorage()) {
        std::int64_t capacity = m_buffer->Capacity();
        char* data = m_buffer->Elements();
        auto used = static_cast<std::int64_t>(strnlen(data, static_cast<std::size_t>(capacity)));
        if (used >= capacity) {
            // No terminator inside the block: the last byte becomes the NUL.
            used = capacity - 1;
            data[used] = 0;
        }
        // The count includes the NUL: a block of 64 bytes without one ends with count 64 and
        // length 63.
        m_buffer->SetCount(used + 1);
    }
}

// When needed is 47 or more, capacity must be at least needed, because Reallocate sizes the
// storage by capacity alone. Smaller needs ignore the requested capacity: they stay in a larger
// block the string owns alone, or else go inline.
GSStatus GSString::PrepareWrite(std::int64_t needed, std::int64_t capacity, bool keep)
{
    if (needed < kInlineSize)
        capacity = (m_storage == kStorageBlock && m_buffer && m_buffer->RetainCount() == 1 &&
                    m_buffer->Capacity() > kInlineSize)
                       ? m_buffer->Capacity()
                       : kInlineSize;
    // A null string has no block to resize, and the tests below read through m_buffer.
    if (m_storage == kStorageBlock && !m_buffer)
        return Reallocate(capacity, keep);
    // Inline, borrowed and shared texts cannot grow in place. Reallocate copies them into private
    // storage, leaving other holders of a shared block unaffected.
    if (m_storage != kStorageBlock || capacity <= kInlineSize || m_buffer->RetainCount() > 1)
        return Reallocate(capacity, keep);

    // The string owns its block alone (every block a string holds has its byte array): it grows by
    // copy when too small. A failed copy (the message is posted) leaves the string cleared.
    ByteBlock* grown = m_buffer->ResizeForWrite(needed, capacity);
    if (!grown) {
        Clear();
        return 1;
    }
    AssignRetained(m_buffer, grown);
    return 0;
}

GSStatus GSString::Reallocate(std::int64_t size, bool keep)
{
    // Without keep the old text counts as empty, so the new storage starts with just a NUL.
    const char* old = keep ? CString() : nullptr;
    std::int64_t oldLength = old ? Length() : 0;

    if (size >= kInlineSize + 1) {
        ByteBlock* block = ByteBlock::Create(size);
        // Nothing has been changed yet, so a failed allocation leaves the old text intact.
        if (!block)
            return 1;
        char* data = block->Elements();
        // One byte is reserved for the NUL: a size of 48 keeps at most 47 bytes of the old text
        // and cuts the rest.
        std::int64_t copy = oldLength < size ? oldLength : size - 1;
        if (copy > 0)
            std::memcpy(data, old, static_cast<std::size_t>(copy));
        data[copy] = 0;
        block->SetCount(copy + 1);
        // The old text is copied: the previous block may go now.
        AssignRetained(m_buffer, block);
        m_storage = kStorageBlock;
        return 0;
    }

    // Inline text that is to be kept is already in place, so nothing is done. Otherwise up to 46
    // bytes of the old text go inline and a longer text is cut.
    if (m_storage != kStorageInline || !keep) {
        std::int64_t copy = oldLength < kInlineSize - 1 ? oldLength : kInlineSize - 1;
        // The old text may be a borrowed text or the bytes of a block that is released below:
        // copy first, then let the block go.
        char text[kInlineSize];
        if (copy > 0)
            std::memcpy(text, old, static_cast<std::size_t>(copy));
        text[copy] = 0;
        ByteBlock* previous = m_buffer;
        m_buffer = nullptr;
        std::memcpy(m_area.m_inline, text, static_cast<std::size_t>(copy + 1));
        m_inlineLength = static_cast<std::uint8_t>(copy + 1);
        m_storage = kStorageInline;
        if (previous)
            previous->Release();
    }
    return 0;
}

// ---- accessors -------------------------------------------------------------------------------

std::int64_t GSString::Capacity() const noexcept
{
    switch (m_storage) {
    case kStorageInline:
        return kInlineSize;
    case kStorageBorrowed:
        // This is the extent of the constant text with its NUL, not room for writing;
        // WritableBytes answers null for borrowed text.
        return Length() + 1;
    default:
        return m_buffer ? m_buffer->Capacity() : 0;
    }
}

char* GSString::WritableBytes() noexcept
{
    if (m_storage == kStorageInline)
        return m_area.m_inline;
    if (m_storage == kStorageBlock && m_buffer && m_buffer->HasStorage()) {
        // Writing to a shared block would change the text of every other holder. Writes through
        // this pointer do not update the stored count, so the caller must do that or call
        // SyncLengthAfterWrite.
        assert(m_buffer->RetainCount() == 1);
        return m_buffer->Elements();
    }
    return nullptr;
}

// ---- setters ---------------------------------------------------------------------------------

void GSString::SetCString(const char* text, bool borrow)
{
    if (!text) {
        Reset();
        m_encoding = kWindows1252;
        return;
    }
    if (borrow) {
        // The borrowed text must not lie in this string's own block, which may be freed here. It
        // must also stay alive as long as this string or a copy still borrows it.
        DropStorage();
        m_area.m_borrowed.text = text;
        // A negative length makes the first Length() call measure the text and cache the result.
        m_area.m_borrowed.length = -1;
        m_storage = kStorageBorrowed;
    } else {
        AssignCString(text);
    }
    // Neither path above sets the mark, so it is derived last from the stored bytes: a lone byte
    // 0xE9 gives 0, the pair 0xC3 0xA9 gives 100.
    m_encoding = IsValidUTF8() ? kUTF8 : kWindows1252;
}
