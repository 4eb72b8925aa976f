// The compression layer: compressed blocks with and without a length placeholder, the worker's
// deflate layer, write faults during compression, and ZIP entries (well-formed and damaged).
// Compressed bytes are only ever checked by inflating them, never compared byte for byte.

#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileCompressor.h"
#include "foundation/file/GSFileWorker.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Takes the characters without a terminating zero, so sizes match the text length.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// Bytes that deflate hardly shrinks, so that compressed output passes many buffer fills.
Bytes RandomBytes(std::size_t n, unsigned seed)
{
    // A fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    return bytes;
}

// Text-like bytes that compress well.
Bytes RepetitiveBytes(std::size_t n)
{
    Bytes bytes(n);
    // The 20-character phrase repeats, and every 997 bytes the letters shift by 0, 1 or 2. At i =
    // 997 the index is 17, the letter 'o', and the shift 1, which gives 'p'. The shift makes
    // misplaced pieces show up in a comparison.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>("the quick brown fox "[i % 20] + (i / 997) % 3);
    return bytes;
}

// Takes a snapshot, so later writes to the file do not change what a test has already fetched. An
// empty array is answered without touching its element pointer.
Bytes MemoryBytes(GSFile& file)
{
    const GSDynaArray<unsigned char>& data = file.GetMemoryData();
    return data.Count() ? Bytes(data.Elements(), data.Elements() + data.Count()) : Bytes();
}

Bytes ArrayBytes(const GSDynaArray<unsigned char>& data)
{
    return data.Count() ? Bytes(data.Elements(), data.Elements() + data.Count()) : Bytes();
}

// Wraps test bytes in the array type that GSFile can be built from, which gives a readable stream
// without a separate write and seek.
GSDynaArray<unsigned char> ArrayOf(const Bytes& bytes)
{
    GSDynaArray<unsigned char> array;
    EXPECT_EQ(array.InsertElements(0, bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    return array;
}

// Inflates a complete zlib stream (windowBits 15) or raw deflate data (-15) with zlib itself.
bool ZlibInflate(const unsigned char* data, std::size_t size, int windowBits, Bytes& out)
{
    // The zeroed structure leaves the allocator fields null, which makes zlib use its own;
    // inflateInit2 reads them, so they must be set before it.
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return false;
    stream.next_in = const_cast<unsigned char*>(data);
    stream.avail_in = static_cast<uInt>(size);
    out.clear();
    unsigned char chunk[8192];
    int code;
    // Each round offers a fresh chunk and keeps what was produced, including the output of the
    // last call. Truncated input ends the loop too: zlib can make no progress and answers with an
    // error instead of Z_OK.
    do {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        code = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - stream.avail_out));
    } while (code == Z_OK);
    // Both parts matter: the stream must reach its end, and no byte may be left behind it. Tests
    // rely on this to show that a region holds exactly one stream and nothing else.
    bool complete = code == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return complete;
}

// Builds reference data without the classes under test. windowBits of 15 gives a zlib header and
// checksum, -15 raw deflate data as ZIP entries need it.
Bytes ZlibDeflate(const Bytes& data, int windowBits)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, as the bound depends on its settings. With that
    // much room a single Z_FINISH call completes the stream, and no loop is needed.
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The bound is larger than the real output; the unused tail has to go, or it would count as
    // data after the stream.
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return out;
}

// Each byte is widened to unsigned before the shift, since a high byte shifted by 24 as a signed
// int could reach the sign bit. The caller makes sure that four bytes exist at the offset.
std::uint32_t BigEndian32(const Bytes& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}

// A memory worker that accepts only `limit` bytes in all; later writes are cut short.
class LimitedWorker : public GSFileWorkerMemory
{
public:
    explicit LimitedWorker(std::int64_t limit) : GSFileWorkerMemory(-100, 0), m_left(limit) {}
    std::int64_t WriteRaw(const void* bytes, std::int64_t n) override
    {
        // A write that crosses the limit is accepted in part: with 3 bytes left, a request for 10
        // stores 3 and returns 3. Later ones return 0, so callers must compare the count with what
        // they asked for.
        std::int64_t accepted = n < m_left ? n : m_left;
        m_left -= accepted;
        return accepted > 0 ? GSFileWorkerMemory::WriteRaw(bytes, accepted) : 0;
    }

private:
    std::int64_t m_left;
};

// The limit counts bytes that reach the worker, so in the compression tests it applies to
// compressed output, not to the data handed in.
void AttachLimited(GSFile& file, std::int64_t limit)
{
    EXPECT_EQ(file.AttachWorker(new LimitedWorker(limit), 1), 0);
    EXPECT_EQ(file.OpenWorker(), 0);
}

} // namespace

// ---- compressed blocks ----------------------------------------------------------------------------

TEST(FileCompressor, BlockWithLengthReadsBackAndLeavesTheStreamAfterIt)
{
    const Bytes data = RepetitiveBytes(50000);
    GSFile file(-100, 0);
    // The marker moves the block away from offset 0, so a placeholder patched at a fixed position
    // instead of its own would be noticed.
    ASSERT_EQ(file.WriteULong(0xA1B2C3D4), 0);
    {
        GSFileCompressor compressor;
        ASSERT_EQ(compressor.BeginDeflate(file, 1, 6), 0);
        EXPECT_EQ(compressor.Mode(), GSFileCompressor::kDeflateWithLength);
        // Fed in uneven pieces, including an element size above 1.
        ASSERT_EQ(compressor.Deflate(file, data.data(), 1, 1), 0);
        // The pieces add up to the whole: 1 + 4 x 9999 = 39997, and 39997 + 10003 = 50000.
        ASSERT_EQ(compressor.Deflate(file, data.data() + 1, 4, 9999), 0);
        ASSERT_EQ(compressor.Deflate(file, data.data() + 39997, 1, 10003), 0);
        ASSERT_EQ(compressor.EndDeflate(file), 0);
        EXPECT_EQ(compressor.Mode(), GSFileCompressor::kIdle);
    }
    // Lands behind the block only if EndDeflate returned to the end after patching the count;
    // otherwise it would overwrite compressed data.
    ASSERT_EQ(file.WriteULong(0x0F1E2D3C), 0);

    // Layout: marker, 32-bit big-endian count of compressed bytes, one zlib stream, marker.
    Bytes stored = MemoryBytes(file);
    // The first marker takes bytes 0 to 3 and the count bytes 4 to 7, so the zlib stream starts at
    // 8 and the second marker at 8 + count.
    std::uint32_t compressed = BigEndian32(stored, 4);
    ASSERT_EQ(stored.size(), 4u + 4u + compressed + 4u);
    EXPECT_EQ(BigEndian32(stored, 8 + compressed), 0x0F1E2D3Cu);
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(stored.data() + 8, compressed, 15, inflated));
    EXPECT_EQ(inflated, data);

    // Read back through the compressor with the stored count.
    ASSERT_EQ(file.Seek(4, 0), 0);
    // Reading the count moves the stream from 4 to 8, exactly where BeginInflate has to start.
    std::uint32_t count = 0;
    ASSERT_EQ(file.ReadULong(count), 0);
    Bytes back(data.size());
    GSFileCompressor reader;
    ASSERT_EQ(reader.BeginInflate(file, count, 0), 0);
    ASSERT_EQ(reader.Inflate(file, back.data(), 1, 12345), 0);
    // 12345 + 5 x 7531 = 50000, so the two reads cover the block with different element sizes.
    ASSERT_EQ(reader.Inflate(file, back.data() + 12345, 5, 7531), 0);
    ASSERT_EQ(reader.EndInflate(file), 0);
    EXPECT_EQ(back, data);
    // Input is read in chunks, yet the block must not take bytes beyond its count; the marker
    // proves that the stream stands right behind it.
    std::uint32_t marker = 0;
    ASSERT_EQ(file.ReadULong(marker), 0);
    EXPECT_EQ(marker, 0x0F1E2D3Cu);
}

TEST(FileCompressor, IncompressibleDataPassesManyBufferFills)
{
    const Bytes data = RandomBytes(100000, 7);
    GSFile file(-100, 0);
    GSFileCompressor compressor;
    ASSERT_EQ(compressor.BeginDeflate(file, 0, 9), 0);
    for (std::size_t at = 0; at < data.size(); at += 10000)
        ASSERT_EQ(compressor.Deflate(file, data.data() + at, 10000, 1), 0);
    ASSERT_EQ(compressor.EndDeflate(file), 0);
    Bytes stored = MemoryBytes(file);
    // Random data gains nothing from compression, while block headers, the zlib header and the
    // checksum add bytes.
    EXPECT_GT(stored.size(), data.size()); // no length placeholder, nothing else written
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(stored.data(), stored.size(), 15, inflated));
    EXPECT_EQ(inflated, data);
}

TEST(FileCompressor, ReadingLessThanTheBlockHoldsSkipsTheRestAtTheEnd)
{
    const Bytes data = RandomBytes(30000, 3); // compressed it spans several input chunks
    Bytes block = ZlibDeflate(data, 15);
    GSFile file(-100, 0);
    ASSERT_EQ(file.WriteBytes(block.data(), static_cast<std::int64_t>(block.size())), 0);
    // A byte directly behind the block shows whether the position after EndInflate is exact.
    ASSERT_EQ(file.WriteChar('Z'), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);

    GSFileCompressor compressor;
    ASSERT_EQ(compressor.BeginInflate(file, static_cast<std::int64_t>(block.size()), 0), 0);
    Bytes part(100);
    ASSERT_EQ(compressor.Inflate(file, part.data(), 1, 100), 0);
    EXPECT_EQ(part, Bytes(data.begin(), data.begin() + 100));
    // Only 100 of 30000 bytes were asked for. The end position must follow from the block size
    // given to BeginInflate, not from how far inflating got.
    ASSERT_EQ(compressor.EndInflate(file), 0);
    EXPECT_EQ(file.Tell(), static_cast<std::int64_t>(block.size()));
    std::uint8_t next = 0;
    ASSERT_EQ(file.ReadChar(next), 0);
    EXPECT_EQ(next, 'Z');
}

TEST(FileCompressor, RawDeflateDataWithNegativeWindowBits)
{
    const Bytes data = RepetitiveBytes(5000);
    Bytes raw = ZlibDeflate(data, -15);
    GSFile file(ArrayOf(raw));
    GSFileCompressor compressor;
    ASSERT_EQ(compressor.BeginInflate(file, static_cast<std::int64_t>(raw.size()), -15), 0);
    Bytes back(data.size());
    ASSERT_EQ(compressor.Inflate(file, back.data(), 1, static_cast<std::int64_t>(back.size())), 0);
    EXPECT_EQ(back, data);
    EXPECT_EQ(compressor.EndInflate(file), 0);

    // The same bytes with a zlib header expected fail.
    GSFile again(ArrayOf(raw));
    GSFileCompressor strict;
    // A windowBits of 0 selects the form with a zlib header. Beginning still succeeds because the
    // mismatch appears only when the first data is inflated.
    ASSERT_EQ(strict.BeginInflate(again, static_cast<std::int64_t>(raw.size()), 0), 0);
    EXPECT_EQ(strict.Inflate(again, back.data(), 1, static_cast<std::int64_t>(back.size())), 1);
}

TEST(FileCompressor, IdleAndMisusedCompressors)
{
    GSFile file(-100, 0);
    GSFileCompressor compressor;
    unsigned char byte = 0;
    // Ending without a block is a success that writes nothing, so cleanup code may call both ends
    // without asking for the mode.
    EXPECT_EQ(compressor.EndDeflate(file), 0);
    EXPECT_EQ(compressor.EndInflate(file), 0);
    EXPECT_EQ(file.GetLength(), 0); // nothing written
    // Moving data without a block is an error, unlike ending one.
    EXPECT_EQ(compressor.Deflate(file, &byte, 1, 1), 1);
    EXPECT_EQ(compressor.Inflate(file, &byte, 1, 1), 1);

    ASSERT_EQ(compressor.BeginDeflate(file, 0, 6), 0);
    EXPECT_EQ(compressor.BeginDeflate(file, 1, 6), 1); // one block at a time
    EXPECT_EQ(compressor.BeginInflate(file, 10, 0), 1);
    EXPECT_EQ(compressor.Inflate(file, &byte, 1, 1), 1); // deflating, not inflating
    EXPECT_EQ(compressor.EndInflate(file), 0);           // and nothing is ended by it
    EXPECT_EQ(compressor.Mode(), GSFileCompressor::kDeflate);
    // Impossible sizes are refused; an empty piece is fine.
    EXPECT_EQ(compressor.Deflate(file, &byte, -1, 1), 1);
    // The byte count is size times number, which would overflow 64 bits here; it has to be checked
    // before multiplying.
    EXPECT_EQ(compressor.Deflate(file, &byte, INT64_MAX, 2), 1);
    EXPECT_EQ(compressor.Deflate(file, &byte, 1, 0), 0);
    // The refused calls must leave the open block usable and add nothing to it. Even with no
    // input, the end writes a complete zlib stream that inflates to zero bytes.
    ASSERT_EQ(compressor.EndDeflate(file), 0);
    Bytes inflated;
    Bytes stored = MemoryBytes(file);
    ASSERT_TRUE(ZlibInflate(stored.data(), stored.size(), 15, inflated));
    EXPECT_TRUE(inflated.empty());

    // zlib levels end at 9. A failed begin must leave the object idle, not half open, so that a
    // later begin is not refused.
    EXPECT_EQ(compressor.BeginDeflate(file, 0, 42), 1); // no such level
    EXPECT_FALSE(compressor.IsActive());
    EXPECT_EQ(compressor.Mode(), GSFileCompressor::kIdle);
}

TEST(FileCompressor, DestructorFinishesAnUnfinishedBlock)
{
    const Bytes data = RepetitiveBytes(3000);
    GSFile file(-100, 0);
    {
        // The inner scope leaves the end to the destructor. The file must outlive the compressor,
        // since the destructor still writes the remaining output and patches the count.
        GSFileCompressor compressor;
        ASSERT_EQ(compressor.BeginDeflate(file, 1, 6), 0);
        ASSERT_EQ(compressor.Deflate(file, data.data(), 1, static_cast<std::int64_t>(data.size())), 0);
    }
    Bytes stored = MemoryBytes(file);
    ASSERT_GE(stored.size(), 4u);
    EXPECT_EQ(BigEndian32(stored, 0), stored.size() - 4); // the placeholder was patched
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(stored.data() + 4, stored.size() - 4, 15, inflated));
    EXPECT_EQ(inflated, data);

    // An unfinished inflate block is ended too: the stream stands after it.
    ASSERT_EQ(file.Seek(4, 0), 0);
    {
        GSFileCompressor reader;
        ASSERT_EQ(reader.BeginInflate(file, static_cast<std::int64_t>(stored.size() - 4), 0), 0);
        unsigned char first[10];
        ASSERT_EQ(reader.Inflate(file, first, 1, 10), 0);
    }
    // Ten of 3000 bytes were read, so the destructor has to skip the rest of the block just as
    // EndInflate does.
    EXPECT_EQ(file.Tell(), static_cast<std::int64_t>(stored.size()));
}

TEST(FileCompressor, DamagedBlocksFail)
{
    const Bytes data = RandomBytes(20000, 11);
    Bytes block = ZlibDeflate(data, 15);
    Bytes back(data.size());

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    Bytes truncated(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(block.size() / 2));
    Bytes corrupt = block;
    // Starts at 2 to spare the two-byte zlib header, so the failure comes from the data itself.
    // The XOR with a non-zero value changes each byte it hits.
    for (std::size_t i = 2; i < corrupt.size(); i += 97)
        corrupt[i] ^= 0x5A;
    Bytes badHeader = block;
    // The low four bits of the first byte name the method and must be 8 for deflate, so zero is
    // rejected at once.
    badHeader[0] = 0x00;
    const Case cases[] = {
        {"truncated", truncated}, {"corrupt", corrupt}, {"bad header", badHeader}, {"empty", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSFile file(ArrayOf(c.bytes));
        GSFileCompressor compressor;
        // The full block size is announced even for the shortened inputs; the lack of bytes shows
        // up later, not at the beginning.
        ASSERT_EQ(compressor.BeginInflate(file, static_cast<std::int64_t>(block.size()), 0), 0);
        EXPECT_EQ(compressor.Inflate(file, back.data(), 1, static_cast<std::int64_t>(back.size())), 1);
        // The end depends on whether the announced bytes exist, not on whether they inflate: the
        // truncated and empty cases cannot reach the block end and give 1, while the two damaged
        // ones of full length are skipped and give 0.
        EXPECT_EQ(compressor.EndInflate(file), c.bytes.size() < block.size() ? 1 : 0);
    }
}

// ---- write faults ---------------------------------------------------------------------------------

TEST(FileCompressor, WriteFaultsAreReported)
{
    // Random data keeps the output about as long as the input, so the small limits below are sure
    // to be exceeded.
    const Bytes data = RandomBytes(200000, 5);
    // A fault in the middle of compressing: the Deflate call that meets it and the end report it.
    {
        GSFile file;
        AttachLimited(file, 10000);
        GSFileCompressor compressor;
        ASSERT_EQ(compressor.BeginDeflate(file, 1, 6), 0);
        std::size_t at = 0;
        // Stops at the first failing piece without advancing, so afterwards the offset counts just
        // the bytes that were accepted.
        while (at < data.size() && compressor.Deflate(file, data.data() + at, 1, 10000) == 0)
            at += 10000;
        EXPECT_LT(at, data.size());
        EXPECT_GT(at, 0u); // zlib keeps some output back; the first pieces pass
        // The fault is remembered: a caller that checks only the end still learns that the block
        // is incomplete.
        EXPECT_EQ(compressor.EndDeflate(file), 1);
    }
    // A fault only in the final flush.
    {
        GSFile file;
        AttachLimited(file, 1000);
        GSFileCompressor compressor;
        ASSERT_EQ(compressor.BeginDeflate(file, 0, 6), 0);
        // These 3000 bytes stay buffered, so Deflate has nothing to report yet. Success here does
        // not mean that data reached the stream, and the result of EndDeflate must be checked.
        ASSERT_EQ(compressor.Deflate(file, data.data(), 1, 3000), 0);
        EXPECT_EQ(compressor.EndDeflate(file), 1);
    }
    // The length placeholder itself cannot be written.
    {
        GSFile file;
        // Two bytes cannot hold the four-byte placeholder. The begin fails and leaves no active
        // block that would need an end.
        AttachLimited(file, 2);
        GSFileCompressor compressor;
        EXPECT_EQ(compressor.BeginDeflate(file, 1, 6), 1);
        EXPECT_FALSE(compressor.IsActive());
    }
}

// ---- the worker's deflate layer -------------------------------------------------------------------

TEST(FileDeflateLayer, EverythingWrittenIsCompressedUntilTheEnd)
{
    const Bytes data = RandomBytes(20000, 9);
    GSFile file(-100, 0);
    ASSERT_EQ(file.OpenWorker(), 0);
    // Written before the layer starts, so it must stay uncompressed in front of the stream.
    ASSERT_EQ(file.WriteChar('H'), 0);
    ASSERT_EQ(file.BeginDeflate(6), 0);
    EXPECT_TRUE(file.GetWorker()->IsDeflating());
    // Different kinds of write go through the same layer. The number is stored high byte first,
    // which gives 1, 2, 3, 4 in the expected bytes, and WriteText with 1 adds a line feed.
    ASSERT_EQ(file.WriteULong(0x01020304), 0);
    ASSERT_EQ(file.WriteBytes(data.data(), static_cast<std::int64_t>(data.size())), 0);
    ASSERT_EQ(file.WriteText(GSString("tail"), 1), 0);
    ASSERT_EQ(file.EndDeflate(), 0);
    EXPECT_FALSE(file.GetWorker()->IsDeflating());
    ASSERT_EQ(file.WriteChar('T'), 0);

    Bytes stored = MemoryBytes(file);
    ASSERT_GE(stored.size(), 3u);
    EXPECT_EQ(stored.front(), 'H');
    EXPECT_EQ(stored.back(), 'T');
    Bytes inflated;
    // Cuts off the plain 'H' and 'T'. Since ZlibInflate rejects leftover bytes, this also shows
    // that nothing else was written around the stream.
    ASSERT_TRUE(ZlibInflate(stored.data() + 1, stored.size() - 2, 15, inflated));
    Bytes expected = {1, 2, 3, 4};
    expected.insert(expected.end(), data.begin(), data.end());
    Bytes tail = Text("tail\n");
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(inflated, expected);
}

TEST(FileDeflateLayer, EndWithoutLayerAndBadLevel)
{
    GSFile file(-100, 0);
    GSFileWorker* worker = file.GetWorker();
    // As with the compressor, ending a layer that was never begun succeeds and leaves the stream
    // empty.
    EXPECT_EQ(worker->EndDeflate(), 0);
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(worker->BeginDeflate(10), 1);
    EXPECT_FALSE(worker->IsDeflating());
    ASSERT_EQ(worker->BeginDeflate(1), 0);
    // The refused second begin must not disturb the first layer, which the next line still ends
    // successfully.
    EXPECT_EQ(worker->BeginDeflate(1), 1); // already active
    EXPECT_EQ(worker->EndDeflate(), 0);
}

TEST(FileDeflateLayer, WriteFaultsAreReported)
{
    const Bytes data = RandomBytes(200000, 13);
    {
        GSFile file;
        AttachLimited(file, 8192);
        ASSERT_EQ(file.BeginDeflate(6), 0);
        // One large write fills the output buffers many times over, so the fault appears inside
        // this call; the end must report it again.
        EXPECT_EQ(file.WriteBytes(data.data(), static_cast<std::int64_t>(data.size())), 1);
        EXPECT_EQ(file.EndDeflate(), 1);
    }
    {
        GSFile file;
        AttachLimited(file, 100);
        ASSERT_EQ(file.BeginDeflate(6), 0);
        ASSERT_EQ(file.WriteBytes(data.data(), 1000), 0); // still inside zlib's buffers
        EXPECT_EQ(file.EndDeflate(), 1);
    }
}

TEST(FileDeflateLayer, ClosingInTheMiddleWritesACompleteStream)
{
    const Bytes data = RepetitiveBytes(10000);
    GSFile file(-100, 0);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(file.BeginDeflate(6), 0);
    ASSERT_EQ(file.WriteBytes(data.data(), static_cast<std::int64_t>(data.size())), 0);
    GSFileWorker* worker = file.GetWorker();
    // Close lets go of the worker, so an extra reference keeps it and its memory alive for the
    // check. The Release below balances it.
    worker->Retain();
    // No EndDeflate was called: Close must finish the layer before it gives up the worker, or the
    // stream would lack its end.
    ASSERT_EQ(file.Close(), 0);
    auto* memory = static_cast<GSFileWorkerMemory*>(worker);
    Bytes stored = ArrayBytes(memory->Data());
    worker->Release();
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(stored.data(), stored.size(), 15, inflated));
    EXPECT_EQ(inflated, data);
}

// Compressed data that only the end of the layer writes out, into a stream that cannot take it: the
// close fails (it used to answer 0 with the stream cut short).
TEST(FileDeflateLayer, ClosingFailsWhenTheEndCannotBeWritten)
{
    const Bytes data = RandomBytes(1000, 7);
    GSFile file;
    AttachLimited(file, 100);
    ASSERT_EQ(file.BeginDeflate(6), 0);
    ASSERT_EQ(file.WriteBytes(data.data(), static_cast<std::int64_t>(data.size())), 0); // still in zlib
    EXPECT_EQ(file.Close(), 1);
}

// ---- ZIP entries ----------------------------------------------------------------------------------

namespace {

// ZIP numbers are stored low byte first, the reverse of BigEndian32 above. Bits above the lower 16
// are dropped.
void Put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(Bytes& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Overwrites a number in a finished archive without moving anything, so stored offsets stay valid.
// All four bytes must already exist.
void Set32(Bytes& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Describes one entry for BuildZip. With sizesOnlyInLocalHeader the central header carries zeros
// for both sizes, and a reader has to fetch them from the local header.
struct ZipEntrySpec
{
    std::string name;
    Bytes data;
    std::uint16_t method = 8; // 0 stored, 8 deflated
    bool sizesOnlyInLocalHeader = false;
    std::string extra;   // extra field bytes (central and local)
    std::string comment; // entry comment (central)
};

// Keeps the header offsets along with the bytes, so that tests can patch a chosen field without
// parsing the archive.
struct ZipLayout
{
    Bytes bytes;
    std::vector<std::size_t> centralHeaders; // offset of each central header
    std::vector<std::size_t> localHeaders;
};

// Works in two passes: first each local header with its payload, then the central directory, and
// last the end record. The order is fixed because the directory needs the offsets and compressed
// sizes of the first pass, and the end record needs the place and size of the directory.
ZipLayout BuildZip(const std::vector<ZipEntrySpec>& entries, const std::string& archiveComment = "")
{
    ZipLayout zip;
    Bytes& out = zip.bytes;
    std::vector<Bytes> payloads;
    for (const ZipEntrySpec& e : entries) {
        // Any method other than 8 puts the data in unchanged, while the header still carries the
        // method number as given.
        Bytes payload = e.method == 8 ? ZlibDeflate(e.data, -15) : e.data;
        // ZIP defines the checksum over the uncompressed data, whatever the method.
        uLong crc = crc32(0, e.data.data(), static_cast<uInt>(e.data.size()));
        zip.localHeaders.push_back(out.size());
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, e.method);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, static_cast<std::uint32_t>(crc));
        Put32(out, static_cast<std::uint32_t>(payload.size()));
        Put32(out, static_cast<std::uint32_t>(e.data.size()));
        Put16(out, static_cast<std::uint32_t>(e.name.size()));
        Put16(out, static_cast<std::uint32_t>(e.extra.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.extra.begin(), e.extra.end());
        out.insert(out.end(), payload.begin(), payload.end());
        payloads.push_back(payload);
    }
    std::size_t directory = out.size();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntrySpec& e = entries[i];
        zip.centralHeaders.push_back(out.size());
        Put32(out, 0x02014b50);
        Put16(out, 20);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, e.method);
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, static_cast<std::uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size()))));
        // Only the central copy of the sizes is blanked; the local header written above always has
        // the real ones.
        Put32(out, e.sizesOnlyInLocalHeader ? 0 : static_cast<std::uint32_t>(payloads[i].size()));
        Put32(out, e.sizesOnlyInLocalHeader ? 0 : static_cast<std::uint32_t>(e.data.size()));
        Put16(out, static_cast<std::uint32_t>(e.name.size()));
        Put16(out, static_cast<std::uint32_t>(e.extra.size()));
        Put16(out, static_cast<std::uint32_t>(e.comment.size()));
        Put16(out, 0);
        Put16(out, 0);
        Put32(out, 0);
        // This field lies 42 bytes into the central header, after the two sizes at 20 and 24. The
        // damage tests patch it by that offset.
        Put32(out, static_cast<std::uint32_t>(zip.localHeaders[i]));
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.extra.begin(), e.extra.end());
        out.insert(out.end(), e.comment.begin(), e.comment.end());
    }
    // Measured before the end record is appended, which does not belong to the directory.
    std::size_t directorySize = out.size() - directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put16(out, static_cast<std::uint32_t>(entries.size()));
    Put32(out, static_cast<std::uint32_t>(directorySize));
    // Followed only by the two-byte comment length, so without an archive comment this offset sits
    // 6 bytes before the end. A comment moves it away from there.
    Put32(out, static_cast<std::uint32_t>(directory));
    Put16(out, static_cast<std::uint32_t>(archiveComment.size()));
    out.insert(out.end(), archiveComment.begin(), archiveComment.end());
    return zip;
}

// The entries differ on purpose: the first has a comment and the second an extra field, both of
// which must be skipped to reach what follows. The third hardly compresses.
std::vector<ZipEntrySpec> Workbook()
{
    std::vector<ZipEntrySpec> entries(3);
    entries[0].name = "[Content_Types].xml";
    entries[0].data = Text("<Types/>");
    entries[0].comment = "types";
    entries[1].name = "xl/sharedStrings.xml";
    entries[1].data = RepetitiveBytes(70000);
    // The explicit length 9 is needed because the literal contains zero bytes and would otherwise
    // end after the third. It holds a two-byte id, the length 5 and five bytes.
    entries[1].extra = std::string("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
    entries[2].name = "xl/worksheets/sheet1.xml";
    entries[2].data = RandomBytes(9000, 21);
    return entries;
}

// Opens a new stream for each call, so no position carries over. The output is handed back on
// failure as well, which lets tests check its size.
[[nodiscard]] GSStatus ReadEntry(const Bytes& zip, const char* name, int loose, Bytes& out)
{
    GSFile file(ArrayOf(zip));
    GSDynaArray<unsigned char> array;
    GSStatus result = file.ReadZipEntry(GSString(name), array, loose);
    out = ArrayBytes(array);
    return result;
}

} // namespace

TEST(FileZipEntry, FindsEntriesByNameIgnoringCase)
{
    std::vector<ZipEntrySpec> entries = Workbook();
    ZipLayout zip = BuildZip(entries);
    Bytes out;
    ASSERT_EQ(ReadEntry(zip.bytes, "xl/sharedStrings.xml", 0, out), 0);
    EXPECT_EQ(out, entries[1].data);
    ASSERT_EQ(ReadEntry(zip.bytes, "XL/WORKSHEETS/SHEET1.XML", 0, out), 0);
    EXPECT_EQ(out, entries[2].data);
    ASSERT_EQ(ReadEntry(zip.bytes, "[content_types].xml", 0, out), 0);
    EXPECT_EQ(out, entries[0].data);
    EXPECT_EQ(ReadEntry(zip.bytes, "xl/missing.xml", 0, out), 1);
    // Only the loose form finds an entry by a part of its name.
    EXPECT_EQ(ReadEntry(zip.bytes, "SHAREDSTRINGS.XML", 0, out), 1);
    ASSERT_EQ(ReadEntry(zip.bytes, "SHAREDSTRINGS.XML", 1, out), 0);
    EXPECT_EQ(out, entries[1].data);
}

TEST(FileZipEntry, SizesFromTheLocalHeaderAndAStreamBaseOffset)
{
    std::vector<ZipEntrySpec> entries = Workbook();
    // The central header now says 0 for both sizes; taking that at its word would give an empty
    // result instead of 9000 bytes.
    entries[2].sizesOnlyInLocalHeader = true;
    ZipLayout zip = BuildZip(entries);
    Bytes out;
    ASSERT_EQ(ReadEntry(zip.bytes, "xl/worksheets/sheet1.xml", 0, out), 0);
    EXPECT_EQ(out, entries[2].data);

    // An archive that fills the stream from its base offset on.
    Bytes prefixed = Text("SIGNATURE AND OTHER DATA");
    std::int64_t base = static_cast<std::int64_t>(prefixed.size());
    prefixed.insert(prefixed.end(), zip.bytes.begin(), zip.bytes.end());
    GSFile file(ArrayOf(prefixed));
    // Offsets stored in the archive count from its own start. With 24 bytes in front, each would
    // point 24 bytes too early without the base.
    file.SetBaseOffset(base);
    GSDynaArray<unsigned char> array;
    ASSERT_EQ(file.ReadZipEntry(GSString("xl/sharedStrings.xml"), array, 0), 0);
    EXPECT_EQ(ArrayBytes(array), entries[1].data);
}

TEST(FileZipEntry, TheOutputIsReplacedAndUnshared)
{
    std::vector<ZipEntrySpec> entries = Workbook();
    ZipLayout zip = BuildZip(entries);
    GSDynaArray<unsigned char> out = ArrayOf(Text("old contents"));
    GSDynaArray<unsigned char> other = out; // shares the block
    GSFile file(ArrayOf(zip.bytes));
    // The array shares its block with another one, so the read must detach it before writing, or
    // the second array would change too.
    ASSERT_EQ(file.ReadZipEntry(GSString("[Content_Types].xml"), out, 0), 0);
    EXPECT_EQ(ArrayBytes(out), entries[0].data);
    EXPECT_EQ(ArrayBytes(other), Text("old contents"));
}

TEST(FileZipEntry, EntriesThatCannotBeRead)
{
    std::vector<ZipEntrySpec> entries = Workbook();
    Bytes out;
    // An archive comment hides the directory offset.
    EXPECT_EQ(ReadEntry(BuildZip(entries, "a comment").bytes, "xl/sharedStrings.xml", 0, out), 1);
    // Stored (uncompressed) entries are not read.
    std::vector<ZipEntrySpec> stored = entries;
    // Sizes, checksum and payload are all valid for a stored entry; the method alone makes the
    // read fail.
    stored[1].method = 0;
    EXPECT_EQ(ReadEntry(BuildZip(stored).bytes, "xl/sharedStrings.xml", 0, out), 1);
    // An empty entry reads as no bytes.
    std::vector<ZipEntrySpec> empty = entries;
    empty[0].data.clear();
    // Success with no bytes is distinct from the failures around it, so callers must look at the
    // status, not at the size.
    ASSERT_EQ(ReadEntry(BuildZip(empty).bytes, "[Content_Types].xml", 0, out), 0);
    EXPECT_TRUE(out.empty());
    // Neither an empty stream nor a few bytes are an archive.
    EXPECT_EQ(ReadEntry(Bytes(), "x", 0, out), 1);
    EXPECT_EQ(ReadEntry(Text("PK"), "x", 0, out), 1);
}

TEST(FileZipEntry, AbsurdSizesAndOffsetsFailWithoutHugeAllocations)
{
    std::vector<ZipEntrySpec> entries = Workbook();
    struct Patch
    {
        const char* what;
        std::size_t field; // offset inside the central header of entry 1
        std::uint32_t value;
    };
    // The fields are 20 for the compressed size, 24 for the uncompressed size and 42 for the local
    // header offset. A value of 0 is not written as such; it marks the row whose value is worked
    // out in the loop.
    const Patch patches[] = {
        {"uncompressed size far beyond what the bytes can give", 24, 0xFFFFFFF0u},
        {"compressed size beyond the data", 20, 0x7FFFFFFFu},
        {"negative compressed size", 20, 0xFFFFFFFFu},
        {"local header beyond the end", 42, 0xFFFFFF00u},
        {"local header at a wrong place", 42, 3},
        {"uncompressed size larger than the stream gives", 24, 0},
    };
    for (const Patch& p : patches) {
        SCOPED_TRACE(p.what);
        ZipLayout zip = BuildZip(entries);
        std::uint32_t value = p.value;
        if (value == 0) // the real size plus a little: the missing bytes read as zeros
            value = static_cast<std::uint32_t>(entries[1].data.size() + 10);
        Set32(zip.bytes, zip.centralHeaders[1] + p.field, value);
        Bytes out;
        GSStatus result = ReadEntry(zip.bytes, "xl/sharedStrings.xml", 0, out);
        if (p.value == 0) {
            ASSERT_EQ(result, 0);
            // The entry claims 70010 bytes but yields 70000. The read succeeds, and the last ten
            // must be zeros, not leftover memory.
            Bytes expected = entries[1].data;
            expected.resize(expected.size() + 10, 0);
            EXPECT_EQ(out, expected);
        } else {
            EXPECT_EQ(result, 1);
        }
    }
    // A directory offset pointing outside the archive.
    ZipLayout zip = BuildZip(entries);
    // The archive has no comment, so the directory offset is found 6 bytes before the end.
    Set32(zip.bytes, zip.bytes.size() - 6, 0xFFFFFFF0u);
    Bytes out;
    EXPECT_EQ(ReadEntry(zip.bytes, "xl/sharedStrings.xml", 0, out), 1);
}

TEST(FileZipEntry, EveryTruncationAndManyCorruptionsFailCleanly)
{
    std::vector<ZipEntrySpec> entries = Workbook();
    // A smaller entry keeps the archive short, since the loop below reads it once for each
    // possible length.
    entries[1].data = RepetitiveBytes(3000);
    ZipLayout zip = BuildZip(entries);
    Bytes out;
    // Stops one byte short of the whole archive, which would be read successfully.
    for (std::size_t n = 0; n < zip.bytes.size(); ++n) {
        Bytes cut(zip.bytes.begin(), zip.bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(ReadEntry(cut, "xl/sharedStrings.xml", 0, out), 1) << n;
    }
    std::mt19937 random(99);
    for (int round = 0; round < 2000; ++round) {
        Bytes damaged = zip.bytes;
        for (int k = 0; k < 3; ++k)
            damaged[random() % damaged.size()] = static_cast<unsigned char>(random());
        // Uses the loose form, so an entry can still be found when damage hits part of another
        // name. Either status is right, as changed bytes may lie where the reader does not look.
        GSStatus result = ReadEntry(damaged, "xl/sharedStrings.xml", 1, out);
        EXPECT_TRUE(result == 0 || result == 1);
        // The real entry has 3000 bytes. The bound shows that a damaged size field cannot make the
        // result grow at will.
        EXPECT_LE(out.size(), 4u * 1024 * 1024);
    }
}
