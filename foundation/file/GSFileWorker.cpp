// The file worker base: open state, mode texts, and the character and text operations shared by
// every back end.

#include "foundation/file/GSFileWorker.h"

#include <string>

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSFileWorker, GSObject)

GSFileWorker::~GSFileWorker()
{
    DiscardDeflate();
}

GSStatus GSFileWorker::Open()
{
    if (m_open)
        return 1;
    if (OpenRaw() != 0)
        return 1;
    m_open = 1;
    return 0;
}

GSStatus GSFileWorker::Close(bool discard)
{
    if (!m_open)
        return 1;
    // Compressed data that cannot be written out is a failed close: the file is discarded, so that
    // a safe write keeps the old file rather than put a cut one in its place.
    GSStatus ended = m_deflate ? EndDeflate() : 0;
    GSStatus result = CloseRaw(discard || ended != 0);
    if (result == 0)
        m_open = 0;
    return result != 0 || ended != 0 ? 1 : 0;
}

std::int64_t GSFileWorker::Write(const void* bytes, std::int64_t n)
{
    if (m_deflate)
        return WriteDeflated(bytes, n);
    return WriteRaw(bytes, n);
}

void GSFileWorker::SetMode(const char* mode)
{
    if (!mode || !mode[0])
        return;
    std::int32_t bits;
    switch (mode[0]) {
    case 'r':
        bits = kModeRead;
        break;
    case 'w':
        bits = kModeWrite | kModeCreate;
        break;
    default:
        bits = kModeWrite;
        break;
    }
    const char* next = mode + 1;
    if (*next == 'b') {
        bits |= kModeBinary;
        ++next;
    } else if (*next == 't') {
        ++next;
    }
    bool update = *next == '+';
    if (update)
        bits |= kModeRead | kModeWrite;
    m_modeBits = bits;
    // The C stream is always binary: line ends are translated here.
    m_modeText[0] = mode[0];
    m_modeText[1] = 'b';
    m_modeText[2] = update ? '+' : '\0';
    m_modeText[3] = '\0';
}

void GSFileWorker::SetFileSpec(const GSFileSpec& spec)
{
    m_spec = spec;
}

int GSFileWorker::ReadChar()
{
    unsigned char byte;
    if (ReadRaw(&byte, 1) != 1)
        return -1;
    if ((m_modeBits & kModeBinary) || (byte != 13 && byte != 10))
        return byte;
    // CR, LF, CR LF and LF CR are one line end. At the end of the data there is nothing to step
    // back over: stepping back there would read the same line end again, for ever.
    unsigned char next;
    // The answer is the line end either way; going back over the byte just read fails only in a
    // broken stream, whose next read fails as well.
    if (ReadRaw(&next, 1) == 1 && next != (byte == 13 ? 10 : 13))
        (void)SeekRaw(-1, 1);
    return 10;
}

GSStatus GSFileWorker::WriteChar(int character)
{
    unsigned char byte = static_cast<unsigned char>(character);
    if (byte == 10 && !(m_modeBits & kModeBinary)) {
        static const unsigned char kLineEnd[2] = {13, 10};
        return Write(kLineEnd, 2) == 2 ? 0 : 1;
    }
    return Write(&byte, 1) == 1 ? 0 : 1;
}

GSStatus GSFileWorker::ReadLine(GSString& text, int maxLength)
{
    std::int32_t savedBits = m_modeBits;
    m_modeBits &= ~kModeBinary;
    text.Reset();
    std::string line;
    GSStatus result = 0;
    for (int i = 0; i < maxLength - 1; ++i) {
        int c = ReadChar();
        if (c < 0) {
            result = 1;
            break;
        }
        if (c == 0)
            break;
        line += static_cast<char>(c);
        if (c == 10)
            break;
    }
    m_modeBits = savedBits;
    if (!line.empty())
        text = GSString(line.data(), static_cast<std::int64_t>(line.size()), -2);
    else
        text.SetEncoding(GSString::kUTF8);
    return result;
}

GSStatus GSFileWorker::WriteText(const GSString& text, bool newline)
{
    if (!m_open)
        return 1;
    const char* bytes = text.CString();
    std::int64_t length = text.Length();
    GSStatus result = 0;
    if (length > 0) {
        bool hasLineFeed = false;
        for (std::int64_t i = 0; i < length && !hasLineFeed; ++i)
            hasLineFeed = bytes[i] == '\n';
        if (hasLineFeed) {
            for (std::int64_t i = 0; i < length && result == 0; ++i)
                result = WriteChar(static_cast<unsigned char>(bytes[i]));
        } else if (Write(bytes, length) != length) {
            result = 1;
        }
    }
    // A failed text is not made good by a line feed written after it.
    if (newline && result == 0)
        result = WriteChar(10);
    return result;
}

GSStatus GSFileWorker::WriteDecimal(std::int32_t value, int minDigits)
{
    if (!m_open)
        return 1;
    char buffer[16];
    int start = 16;
    // The magnitude in 64 bits, so that -2147483648 has one too.
    std::int64_t magnitude = value < 0 ? -static_cast<std::int64_t>(value) : value;
    int wanted = minDigits > 15 ? 15 : minDigits;
    int digits = 0;
    do {
        buffer[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0 && start > 1);
    while (digits < wanted && start > 1) {
        buffer[--start] = '0';
        ++digits;
    }
    if (value < 0)
        buffer[--start] = '-';
    std::int64_t n = 16 - start;
    return Write(buffer + start, n) == n ? 0 : 1;
}

GSStatus GSFileWorker::WriteFloatText(float value, int decimals)
{
    if (!m_open)
        return 1;
    GSString text;
    if (text.AppendFloat(value, decimals) != 0)
        return 1;
    return WriteText(text, false);
}
