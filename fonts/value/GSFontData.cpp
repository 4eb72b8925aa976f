// The raw table access of a font and its character coverage.

#include "fonts/catalogue/GSFontInfo.h"
#include "fonts/system/GSSystemFont.h"
#include "fonts/value/GSFont.h"
#include "foundation/file/GSFile.h"

// Reads raw font tables and answers coverage queries. Both table readers create a temporary system
// font from m_logFont, check the requested range against the table's length, then have the face
// copy the bytes, one into the caller's buffer and the other into an array opened as a file.
// Coverage is asked of the catalogue face instead.
GSStatus GSFont::GetFontData(std::uint32_t tag, std::int64_t offset, std::int64_t count, void* buffer)
{
    if (count <= 0 || offset < 0 || !buffer)
        return 1;
    GSSystemFont font;
    if (CreateSystemFont(m_logFont, font) != 0)
        return 1;
    const std::shared_ptr<GSSystemFace>& face = font.GetFace();
    std::int64_t length = face->GetTableLength(tag);
    // Subtracting offset, already known to be within length, avoids the overflow that offset +
    // count could give.
    if (length <= 0 || offset > length || count > length - offset)
        return 1;
    return face->ReadTable(tag, offset, count, buffer);
}

GSStatus GSFont::ReadFontTable(std::uint32_t tag, std::int64_t offset, std::int64_t count, GSFile& file)
{
    if (offset < 0)
        return 1;
    GSSystemFont font;
    if (CreateSystemFont(m_logFont, font) != 0)
        return 1;
    std::int64_t length = font.GetFace()->GetTableLength(tag);
    if (length <= 0)
        return 1;
    // A negative count means the rest of the table: offset 10 of 50 bytes gives 40.
    if (count < 0)
        count = length - offset;
    if (count <= 0 || offset > length || count > length - offset)
        return 1;
    GSDynaArray<unsigned char> bytes(count);
    if (bytes.InsertRepeated(0, 0, count) != 0 || bytes.Count() != count)
        return 1;
    if (font.GetFace()->ReadTable(tag, offset, count, bytes.GetWritableElements()) != 0)
        return 1;
    return file.OpenBytes(bytes);
}

bool GSFont::CoversCharacter(std::uint32_t code)
{
    GSFontInfo* face = GetFace();
    return face && face->CoversCharacter(code);
}
