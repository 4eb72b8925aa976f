// The compression layer's entry points in the file stream and its workers: the worker's deflate
// layer, through which everything written is compressed while it is active, and the extraction of
// one deflate-compressed entry of a ZIP archive.

#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileCompressor_p.h"
#include "foundation/file/GSFileWorker.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>

struct GSFileDeflateLayer
{
    z_stream stream{};
    unsigned char* buffer = nullptr;
};

// ---- the worker's deflate layer -------------------------------------------------------------------

GSStatus GSFileWorker::BeginDeflate(int level)
{
    if (m_deflate)
        return 1;
    auto* layer = new (std::nothrow) GSFileDeflateLayer;
    if (!layer)
        return 1;
    layer->buffer = static_cast<unsigned char*>(std::malloc(gs::zip::kBufferSize));
    if (!layer->buffer || deflateInit(&layer->stream, level) != Z_OK) {
        std::free(layer->buffer);
        delete layer;
        return 1;
    }
    gs::zip::ResetOutput(layer->stream, layer->buffer);
    m_deflate = layer;
    return 0;
}

std::int64_t GSFileWorker::WriteDeflated(const void* bytes, std::int64_t n)
{
    if (n <= 0 || !bytes)
        return 0;
    // A piece of compressed output that cannot be written loses the stream.
    int code =
        gs::zip::DeflateInput(m_deflate->stream, m_deflate->buffer, bytes, n,
                              [this](auto* output, auto count) { return WriteRaw(output, count) == count; });
    return code == Z_OK ? n : 0;
}

GSStatus GSFileWorker::EndDeflate()
{
    if (!m_deflate)
        return 0;
    int code = gs::zip::FinishDeflate(m_deflate->stream, m_deflate->buffer, [this](auto* output, auto count) {
        return WriteRaw(output, count) == count;
    });
    DiscardDeflate();
    return code == Z_STREAM_END ? 0 : 1;
}

void GSFileWorker::DiscardDeflate() noexcept
{
    if (!m_deflate)
        return;
    deflateEnd(&m_deflate->stream);
    std::free(m_deflate->buffer);
    delete m_deflate;
    m_deflate = nullptr;
}

// ---- ZIP entries ----------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint16_t kMethodDeflate = 8;
// Deflate never expands data by more than this factor (a 258-byte match costs at least 2 bits),
// which bounds the uncompressed size a header may claim for its compressed bytes.
constexpr std::int64_t kMaxDeflateRatio = 1032;

std::uint16_t Little16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Little32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[nodiscard]] GSStatus ReadLittle32(GSFile& file, std::uint32_t& value)
{
    unsigned char bytes[4];
    if (file.ReadBytes(bytes, 4) != 0)
        return 1;
    value = Little32(bytes);
    return 0;
}

// What the central directory tells about the entry wanted.
struct ZipEntry
{
    std::uint16_t method = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t uncompressedSize = 0;
    std::uint32_t localHeaderOffset = 0;
};

bool NameMatches(const GSString& entryName, const GSString& wanted, int loose)
{
    if (wanted.CompareNoCase(entryName) == 0)
        return true;
    if (!loose || !wanted.HasText() || !entryName.HasText())
        return false;
    GSRange found = entryName.Find(wanted, GSRange(0, entryName.Length()), GSString::kFindIgnoreCase);
    return !found.IsNotFound();
}

// Walks the central directory from the stream's position; 0 with the first matching entry.
[[nodiscard]] GSStatus FindCentralEntry(GSFile& file, const GSString& wanted, int loose, ZipEntry& entry)
{
    std::uint32_t signature;
    if (ReadLittle32(file, signature) != 0)
        return 1;
    while (signature == kCentralHeaderSignature) {
        // Versions, flags, method, time, date, CRC-32, sizes, name, extra and comment lengths,
        // disk number, attributes and the local header's offset.
        unsigned char header[42];
        if (file.ReadBytes(header, sizeof header) != 0)
            return 1;
        std::uint16_t nameLength = Little16(header + 24);
        std::uint16_t extraLength = Little16(header + 26);
        std::uint16_t commentLength = Little16(header + 28);
        std::string name(nameLength, '\0');
        if (file.ReadBytes(name.data(), nameLength) != 0)
            return 1;
        GSString entryName(name.data(), nameLength, -2);
        if (NameMatches(entryName, wanted, loose)) {
            entry.method = Little16(header + 6);
            entry.compressedSize = Little32(header + 16);
            entry.uncompressedSize = Little32(header + 20);
            entry.localHeaderOffset = Little32(header + 38);
            return 0;
        }
        if (file.Seek(std::int64_t{extraLength} + commentLength, 1) != 0)
            return 1;
        if (ReadLittle32(file, signature) != 0)
            return 1;
    }
    return 1;
}

// Inflates exactly `compressed` bytes of raw deflate data from the stream into out, which grows as
// the data arrives and ends with `expected` bytes.
[[nodiscard]] GSStatus InflateEntry(GSFile& file, std::int64_t compressed, std::int64_t expected,
                                    GSDynaArray<unsigned char>& out)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        return 1;
    // Large pieces in and out: zlib copies the last 32 KiB of output into its window after
    // every call.
    constexpr std::int64_t kPiece = 64 * 1024;
    std::unique_ptr<unsigned char[]> buffers(new (std::nothrow) unsigned char[2 * kPiece]);
    if (!buffers) {
        inflateEnd(&stream);
        return 1;
    }
    unsigned char* input = buffers.get();
    unsigned char* output = buffers.get() + kPiece;
    std::int64_t remaining = compressed;
    std::int64_t produced = 0;
    // First room: what the compressed bytes usually expand to, doubled as needed later.
    std::int64_t first = compressed < (std::int64_t{1} << 26) ? 4 * compressed + 4096 : expected;
    GSStatus result = out.SetMinimumCapacity(first < expected ? first : expected);
    while (result == 0 && produced < expected) {
        if (stream.avail_in == 0) {
            if (remaining <= 0) {
                result = 1; // ran out of input before the stream ended
                break;
            }
            std::int64_t chunk = remaining < kPiece ? remaining : kPiece;
            if (file.ReadBytes(input, chunk) != 0) {
                result = 1;
                break;
            }
            remaining -= chunk;
            stream.next_in = input;
            stream.avail_in = static_cast<uInt>(chunk);
        }
        std::int64_t room = expected - produced;
        if (room > kPiece)
            room = kPiece;
        stream.next_out = output;
        stream.avail_out = static_cast<uInt>(room);
        int code = inflate(&stream, Z_NO_FLUSH);
        std::int64_t n = room - static_cast<std::int64_t>(stream.avail_out);
        if (n > 0) {
            std::int64_t count = out.Count();
            if (count + n > out.Capacity()) {
                std::int64_t grown = 2 * out.Capacity();
                if (grown < count + n)
                    grown = count + n;
                if (grown > expected)
                    grown = expected;
                if (out.SetMinimumCapacity(grown) != 0) {
                    result = 1;
                    break;
                }
            }
            if (out.InsertElements(count, output, n) != 0) {
                result = 1;
                break;
            }
            produced += n;
        }
        if (code == Z_STREAM_END)
            break;
        if (code != Z_OK)
            result = 1;
    }
    inflateEnd(&stream);
    if (result == 0 && produced < expected) {
        // A stream that ends early leaves the rest of the announced size as zero bytes.
        result = out.InsertRepeated(out.Count(), 0, expected - produced);
    }
    return result;
}

} // namespace

GSStatus GSFile::ReadZipEntry(const GSString& name, GSDynaArray<unsigned char>& out, int loose)
{
    // The archive ends with an end-of-central-directory record without comment, whose last 6
    // bytes are the directory's offset and the comment length.
    std::int64_t length = GetLength();
    if (length < 6 || Seek(length - 6, 0) != 0)
        return 1;
    std::uint32_t directoryOffset;
    if (ReadLittle32(*this, directoryOffset) != 0 || Seek(directoryOffset, 0) != 0)
        return 1;
    ZipEntry entry;
    if (FindCentralEntry(*this, name, loose, entry) != 0)
        return 1;
    // Only deflate-compressed entries can be read.
    if (entry.method != kMethodDeflate)
        return 1;

    if (Seek(entry.localHeaderOffset, 0) != 0)
        return 1;
    std::uint32_t signature;
    if (ReadLittle32(*this, signature) != 0 || signature != kLocalHeaderSignature)
        return 1;
    // Version, flags, method, time, date, CRC-32, sizes, name and extra lengths.
    unsigned char header[26];
    if (ReadBytes(header, sizeof header) != 0)
        return 1;
    // The local sizes stand in for sizes the central directory leaves at 0.
    if (entry.compressedSize == 0)
        entry.compressedSize = Little32(header + 14);
    if (entry.uncompressedSize == 0)
        entry.uncompressedSize = Little32(header + 18);
    std::int64_t skip = std::int64_t{Little16(header + 22)} + Little16(header + 24);
    if (Seek(skip, 1) != 0)
        return 1;

    // Sizes are bounded by the data: the compressed bytes must be there, and the uncompressed
    // size must be one that many compressed bytes can give.
    std::int64_t compressed = entry.compressedSize;
    std::int64_t expected = entry.uncompressedSize;
    std::int64_t left = GetBytesLeft();
    if (left < 0 || compressed > left)
        return 1;
    if (expected > (compressed + 1) * kMaxDeflateRatio)
        return 1;

    out.RemoveAll();
    if (expected == 0)
        return 0;
    return InflateEntry(*this, compressed, expected, out);
}
