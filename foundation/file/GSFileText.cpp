// Text of the file stream: lines, characters with line-end translation, decimal numbers,
// signatures and the UTF-8 byte order mark.

#include "foundation/file/GSFile.h"

#include <cstring>

namespace {

bool IsWhiteSpace(int c)
{
    return c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

} // namespace

GSStatus GSFile::StepBack()
{
    return Seek(-1, 1);
}

GSStatus GSFile::ReadLine(GSString& text, int maxLength)
{
    if (!m_worker) {
        text.Reset();
        return 1;
    }
    return m_worker->ReadLine(text, maxLength);
}

GSStatus GSFile::WriteText(const GSString& text, int newline)
{
    return m_worker ? m_worker->WriteText(text, newline != 0) : 1;
}

int GSFile::ReadTextChar()
{
    return m_worker ? m_worker->ReadChar() : -1;
}

GSStatus GSFile::WriteTextChar(int character)
{
    return m_worker ? m_worker->WriteChar(character) : 1;
}

GSStatus GSFile::WriteDecimal(std::int32_t value)
{
    return m_worker ? m_worker->WriteDecimal(value, 0) : 1;
}

GSStatus GSFile::WriteFloatText(float value, int decimals)
{
    return m_worker ? m_worker->WriteFloatText(value, decimals) : 1;
}

GSStatus GSFile::ReadDecimal(std::int32_t& value)
{
    value = 0;
    std::uint8_t byte;
    if (ReadChar(byte) != 0)
        return 1;
    bool negative = false;
    if (byte == '-' || byte == '+') {
        negative = byte == '-';
        if (ReadChar(byte) != 0)
            return 1;
    }
    // Unsigned arithmetic: a run of digits too long for 32 bits wraps instead of overflowing.
    std::uint32_t magnitude = 0;
    bool digits = false;
    GSStatus result = 0;
    for (;;) {
        if (byte < '0' || byte > '9') {
            // The byte after the number is left for the next read.
            result = StepBack() == 0 && digits ? 0 : 1;
            break;
        }
        digits = true;
        magnitude = magnitude * 10u + static_cast<std::uint32_t>(byte - '0');
        if (ReadChar(byte) != 0) {
            result = 1;
            break;
        }
    }
    if (negative)
        magnitude = 0u - magnitude;
    value = static_cast<std::int32_t>(magnitude);
    return result;
}

GSStatus GSFile::SkipLine()
{
    for (;;) {
        int c = ReadTextChar();
        if (c < 0 || c == 10 || c == 13)
            return 0;
    }
}

void GSFile::SkipWhiteSpace()
{
    for (;;) {
        int c = ReadTextChar();
        if (c < 0)
            return;
        if (!IsWhiteSpace(c)) {
            // No result: going back over the byte just read fails only in a broken stream, whose
            // next read fails as well.
            (void)StepBack();
            return;
        }
    }
}

int GSFile::CheckSignature(const char* text, int skipWhiteSpace)
{
    if (!text)
        return 0;
    std::size_t n = std::strlen(text);
    if (n >= 256)
        return 0;
    char bytes[256];
    if (ReadBytes(bytes, static_cast<std::int64_t>(n)) != 0 || std::memcmp(bytes, text, n) != 0)
        return 0;
    if (skipWhiteSpace)
        SkipWhiteSpace();
    return 1;
}

GSStatus GSFile::ExpectSignature(const char* text)
{
    if (!CheckSignature(text, 0))
        return 1;
    std::uint8_t terminator;
    if (ReadChar(terminator) != 0 || terminator != 0)
        return 1;
    return 0;
}

int GSFile::IsSignatureAt(const char* text, int restore)
{
    std::int64_t position = Tell();
    if (ExpectSignature(text) == 0)
        return 1;
    // The answer is whether the text follows; going back to where the stream just was fails only
    // in a broken stream, whose next read fails as well.
    if (restore)
        (void)Seek(position, 0);
    return 0;
}

int GSFile::SkipUTF8BOM()
{
    std::int64_t position = Tell();
    unsigned char bytes[3];
    if (ReadBytes(bytes, 3) == 0 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return 1;
    (void)Seek(position, 0); // back where it was, as in IsSignatureAt
    return 0;
}

GSStatus GSFile::WriteUTF8BOM()
{
    static const unsigned char kBOM[3] = {0xEF, 0xBB, 0xBF};
    return WriteBytes(kBOM, 3);
}
