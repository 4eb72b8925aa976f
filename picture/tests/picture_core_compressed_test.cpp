// Compressed copies of pixel stores: making JPEG and PNG copies, decoding on first access (also
// from many threads), the rules that keep or drop a copy, registered formats and copies that do
// not describe the store's pixels.

#include "foundation/file/GSFile.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/GSPicCodecs.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// A picture whose samples follow a smooth pattern (so that JPEG keeps them close).
PIC Gradient(std::int32_t type, GSPixelPoint size)
{
    PIC pic(type, size, false);
    // The count is of channel values, not pixels: 37 pixels of type 1 give 111 samples. For type 3
    // each step fills one byte, which holds eight pixels.
    std::int32_t samples = static_cast<std::int32_t>(pic.GetPackedRowBytes() / BytesPerChannelOfType(type));
    for (std::int32_t y = 0; y < size.y; ++y) {
        std::uint8_t* row = pic.GetWritableRow(y);
        for (std::int32_t i = 0; i < samples; ++i) {
            // The value climbs by one for each sample and by two for each row, then falls back to
            // 0 after 255. Tests that need a JPEG to stay close choose sizes small enough never to
            // reach that jump.
            std::uint32_t v = (i + y * 2) % 256;
            if (Is16BitType(type)) {
                // Multiplying by 257 stretches 0..255 over 0..65535, so v = 29 becomes 7453. The
                // added i % 7 makes the low byte differ from the high one, so a codec that kept
                // only 8 bits would be noticed in an exact comparison.
                std::uint16_t w = static_cast<std::uint16_t>(v * 257 + (i % 7));
                // Copying the two bytes avoids writing through a cast pointer, which would depend
                // on alignment and break the aliasing rules.
                std::memcpy(row + 2 * i, &w, 2);
            } else {
                row[i] = static_cast<std::uint8_t>(v);
            }
        }
    }
    // Bits past the width of a bitmap row hold no pixels.
    if (type == 3 && size.x % 8 != 0)
        for (std::int32_t y = 0; y < size.y; ++y)
            pic.GetWritableRow(y)[size.x / 8] &= static_cast<std::uint8_t>(0xFF00 >> (size.x % 8));
    return pic;
}

// Compares pixels only: padding behind the packed bytes of a row may differ. Reading goes through
// GetRow, so calling this on a store whose pixels were freed is also what makes it decode.
bool SamePackedRows(const PIC& a, const PIC& b)
{
    // Equal type and size must be settled first, because the loop takes its height and byte count
    // from the first picture and reads the second with them.
    if (a.GetSize() != b.GetSize() || a.GetType() != b.GetType())
        return false;
    for (std::int32_t y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(a.GetRow(y), b.GetRow(y), static_cast<std::size_t>(a.GetPackedRowBytes())) != 0)
            return false;
    return true;
}

// Gives the largest difference between two bytes at the same place. Both pictures must have the
// same size and an 8-bit type, since nothing is checked here and 16-bit samples would be compared
// in halves.
int MaxDifference8(const PIC& a, const PIC& b)
{
    int worst = 0;
    for (std::int32_t y = 0; y < a.GetHeight(); ++y)
        for (std::int64_t i = 0; i < a.GetPackedRowBytes(); ++i)
            worst = std::max(worst, std::abs(a.GetRow(y)[i] - b.GetRow(y)[i]));
    return worst;
}

// A private copy of a picture's pixels (a store of its own, no compressed copy).
PIC Snapshot(const PIC& pic)
{
    // Assigning the handle would share the store, and the reference pixels would then be freed and
    // decoded along with those under test. Copying the rows keeps them independent.
    PIC copy(pic.GetType(), pic.GetSize(), false);
    for (std::int32_t y = 0; y < pic.GetHeight(); ++y)
        std::memcpy(copy.GetWritableRow(y), pic.GetRow(y), static_cast<std::size_t>(pic.GetPackedRowBytes()));
    return copy;
}

// The round trip must be exact for one-channel, three-channel, 16-bit and bitmap pictures alike,
// as PNG loses nothing. The order matters: compress, free the pixels, then read, so that the
// compared rows can come only from the copy.
TEST(CompressedPixels, PNGCopyDecodesExactlyOnFirstAccess)
{
    for (std::int32_t type : {0, 1, 0x2000, 0x2001, 3, 8, 12, 0x200C}) {
        SCOPED_TRACE(type);
        // A width of 37 is no multiple of 8, so a bitmap row ends inside its fifth byte with 5
        // pixels used. Gradient masks that byte with 0xF8, which lets the whole byte be compared.
        PIC pic = Gradient(type, {37, 11});
        PIC expected = Snapshot(pic);
        ASSERT_EQ(pic.Compress(kPicCompressedPNG, 0, 0), 0);
        EXPECT_EQ(pic.GetCompressedInfo(nullptr, nullptr), kPicCompressedPNG);
        // The copy was made with 0 as the last argument of Compress. Asking for 0 therefore
        // matches, asking for 1 does not, and 2 is satisfied as well.
        EXPECT_TRUE(pic.IsCompressedAsPNG(0));
        EXPECT_FALSE(pic.IsCompressedAsPNG(1));
        EXPECT_TRUE(pic.IsCompressedAsPNG(2));
        pic.FreeDecodedPixels();
        EXPECT_FALSE(pic.GetStore()->HasPixels());
        EXPECT_TRUE(SamePackedRows(pic, expected));
        // This is meaningful only after the comparison above, since the decoding happens there and
        // not in FreeDecodedPixels.
        EXPECT_EQ(pic.GetStore()->GetDecodeError(), 0);
        EXPECT_EQ(pic.GetType(), type);
    }
}

// A copy stays valid as long as the pixels equal what it encodes. Read access leaves that true;
// handing out a writable row ends it, even if the caller writes nothing.
TEST(CompressedPixels, ReadingKeepsTheCopyWritingDropsIt)
{
    PIC pic = Gradient(1, {20, 20});
    ASSERT_EQ(pic.Compress(kPicCompressedPNG, 0, 1), 0);
    pic.FreeDecodedPixels();
    ASSERT_NE(pic.GetRow(3), nullptr);
    EXPECT_EQ(pic.GetCompressedInfo(nullptr, nullptr), kPicCompressedPNG);
    // Freeing again makes the writable access start from the copy alone, so it has to decode first
    // and drop the copy afterwards. In the other order the pixels would be lost.
    pic.FreeDecodedPixels();
    ASSERT_NE(pic.GetWritableRow(3), nullptr);
    EXPECT_TRUE(pic.GetStore()->HasPixels());
    EXPECT_EQ(pic.GetCompressedInfo(nullptr, nullptr), 0);
    EXPECT_EQ(pic.GetCompressedData().Count(), 0);
}

// A copy that is not source data and costs more than half the raw rows is given up after decoding.
TEST(CompressedPixels, LargeCopiesAreDroppedUnlessKept)
{
    // One row of the table: the length of the copy, the keep flag handed to SetCompressedCopy, and
    // whether the copy is still there after the first read.
    struct Case
    {
        std::int64_t bytes;
        std::int16_t keep;
        bool stays;
    };
    // The raw rows take 304 * 100 = 30400 bytes, so half is 15200. A copy of 20000 bytes is over
    // the limit and goes, one of exactly 15200 stays, and with the keep flag set 20000 stays too.
    for (const Case& c : {Case{20000, 0, false}, Case{15200, 0, true}, Case{20000, 1, true}}) {
        // Doubling the length leaves room for the flag, so the cases trace as 40000, 30400 and
        // 40001.
        SCOPED_TRACE(c.bytes * 2 + c.keep);
        PIC pic(1, {100, 100}, false);
        // 100 pixels need 300 bytes but a row takes 304. The limit is worked out from the padded
        // row, so the figures in the table rest on this value.
        ASSERT_EQ(pic.GetRowBytes(), 304);
        GSDynaArray<unsigned char> bytes;
        // The content is irrelevant: kind 7 has no decoder, and only the length of the bytes
        // enters the rule being tested.
        ASSERT_EQ(bytes.InsertRepeated(0, 0x55, c.bytes), 0);
        pic.SetCompressedCopy(7, bytes, c.keep);
        pic.FreeDecodedPixels();
        ASSERT_NE(pic.GetRow(0), nullptr); // no decoder: white pixels, the error flag set
        EXPECT_EQ(pic.GetStore()->GetDecodeError(), 1);
        EXPECT_EQ(pic.GetRow(0)[0], 255);
        // The size rule applies even though the decoding failed, so a large copy without the flag
        // is gone after this one read.
        EXPECT_EQ(pic.GetCompressedInfo(nullptr, nullptr) != 0, c.stays);
    }
}

TEST(CompressedPixels, CompressKeepsOrReencodes)
{
    // A JPEG source copy answers a PNG request.
    PIC photo = Gradient(1, {16, 16});
    ASSERT_EQ(photo.Compress(kPicCompressedJPEG, 90, 1), 0);
    // Taken before the second Compress, so that the block address can be compared afterwards. The
    // same address shows that the bytes were left alone, which comparing the kind by itself would
    // not.
    GSDynaArray<unsigned char> jpeg = photo.GetCompressedData();
    EXPECT_EQ(photo.Compress(kPicCompressedPNG, 0, 2), 0);
    EXPECT_EQ(photo.GetCompressedInfo(nullptr, nullptr), kPicCompressedJPEG);
    EXPECT_EQ(photo.GetCompressedData().GetBlock(), jpeg.GetBlock());

    // Kind 4 satisfies a kind 2 request for RGB, not for CMYK.
    PIC rgb = Gradient(1, {16, 16});
    ASSERT_EQ(rgb.Compress(kPicCompressedJPEGPlain, 90, 0), 0);
    ASSERT_EQ(rgb.Compress(kPicCompressedJPEG, 90, 0), 0);
    EXPECT_EQ(rgb.GetCompressedInfo(nullptr, nullptr), kPicCompressedJPEGPlain);
    PIC cmyk = Gradient(2, {16, 16});
    ASSERT_EQ(cmyk.Compress(kPicCompressedJPEGPlain, 90, 0), 0);
    // For type 2 the plain copy does not satisfy the request, so the picture is encoded again and
    // the new kind replaces the old one.
    ASSERT_EQ(cmyk.Compress(kPicCompressedJPEG, 90, 0), 0);
    EXPECT_EQ(cmyk.GetCompressedInfo(nullptr, nullptr), kPicCompressedJPEG);
    EXPECT_TRUE(cmyk.IsCompressedAsJPEG(1, 0, false));
    EXPECT_FALSE(cmyk.IsCompressedAsJPEG(0, 0, false));
    EXPECT_TRUE(cmyk.IsCompressedAsJPEG(2, 2, false));
    EXPECT_FALSE(cmyk.IsCompressedAsJPEG(2, 1, false)); // not progressive

    PIC screen(-24, {4, 4}, false);
    // Types -24 and 11 are refused with status 1, and a refused request leaves no compressed copy
    // behind.
    EXPECT_EQ(screen.Compress(kPicCompressedPNG, 0, 0), 1);
    PIC hsv(11, {4, 4}, false);
    EXPECT_EQ(hsv.Compress(kPicCompressedPNG, 0, 0), 1);
    EXPECT_EQ(hsv.GetCompressedInfo(nullptr, nullptr), 0);
    EXPECT_EQ(hsv.Compress(99, 0, 0), 1);
}

TEST(CompressedPixels, SmallestOfJPEGAndPNG)
{
    // Four colours: the PNG is smaller.
    PIC flat(1, {64, 64}, false);
    // Dividing x by 3 gives the three channels of a pixel the same value. Columns fall into bands
    // 0 to 3 and rows into bands 0 and 1, so the last pixel is (3 + 1) * 60 = 240. Such long runs
    // of equal bytes pack very well as PNG.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 3; ++x)
            flat.GetWritableRow(y)[x] = static_cast<std::uint8_t>(((x / 3) / 16 + y / 32) * 60);
    ASSERT_EQ(flat.Compress(static_cast<std::int16_t>(kPicCompressSmallest), 0, 0), 0);
    EXPECT_EQ(flat.GetCompressedInfo(nullptr, nullptr), kPicCompressedPNG);

    // Noise-like detail at a low quality: the JPEG is smaller.
    PIC busy(1, {64, 64}, false);
    // A fixed seed gives the same picture on every run, so the comparison of the two encoded sizes
    // cannot change from one run to the next.
    std::uint32_t seed = 1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 3; ++x) {
            // The unsigned product wraps, which is well defined. Bits 16 to 23 are used because
            // the low bits of such a generator repeat after a short period and would form a
            // pattern PNG could exploit.
            seed = seed * 1103515245 + 12345;
            busy.GetWritableRow(y)[x] = static_cast<std::uint8_t>(seed >> 16);
        }
    ASSERT_EQ(busy.Compress(static_cast<std::int16_t>(kPicCompressSmallest), 30, 0), 0);
    EXPECT_EQ(busy.GetCompressedInfo(nullptr, nullptr), kPicCompressedJPEG);

    // A bitmap has no JPEG form: PNG.
    PIC bitmap(3, {30, 5}, false);
    ASSERT_EQ(bitmap.Compress(static_cast<std::int16_t>(kPicCompressSmallest), 0, 0), 0);
    EXPECT_EQ(bitmap.GetCompressedInfo(nullptr, nullptr), kPicCompressedPNG);
}

// JPEG loses detail, so the rows are compared within a tolerance. The decode error is checked as
// well, because a failed decoding also yields readable rows.
TEST(CompressedPixels, JPEGCopiesDecodeCloseToTheOriginal)
{
    for (std::int32_t type : {0, 1, 2}) {
        for (std::int16_t kind : {kPicCompressedJPEG, kPicCompressedJPEGPlain}) {
            SCOPED_TRACE(type * 10 + kind);
            // 33 by 17 leaves partial blocks at the right and bottom edges. With four samples a
            // pixel the largest value is 131 + 32 = 163, so the pattern never jumps from 255 to 0,
            // an edge JPEG would smear.
            PIC pic = Gradient(type, {33, 17});
            PIC expected = Snapshot(pic);
            ASSERT_EQ(pic.Compress(kind, 98, 1), 0);
            pic.FreeDecodedPixels();
            ASSERT_NE(pic.GetRow(0), nullptr);
            EXPECT_EQ(pic.GetStore()->GetDecodeError(), 0);
            EXPECT_LE(MaxDifference8(pic, expected), 12);
        }
    }
    // Deeper pictures are written at 8 bits and widened again when decoded.
    PIC deep = Gradient(0x2000, {16, 8});
    PIC expected = Snapshot(deep);
    ASSERT_EQ(deep.Compress(kPicCompressedJPEG, 100, 1), 0);
    deep.FreeDecodedPixels();
    ASSERT_NE(deep.GetRow(0), nullptr);
    EXPECT_EQ(deep.GetType(), 0x2000);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint16_t a, b;
            std::memcpy(&a, deep.GetRow(y) + 2 * x, 2);
            std::memcpy(&b, expected.GetRow(y) + 2 * x, 2);
            // Three steps of an 8-bit sample are 3 * 257 = 771 at 16 bits. The allowance also
            // covers the i % 7 that Gradient adds, which 8 bits cannot hold.
            EXPECT_NEAR(a, b, 3 * 257) << x << "," << y;
        }
}

// The name follows from the kind number alone: ten bytes that are no PNG stream are still called
// "PNG" once they are set as kind 5.
TEST(CompressedPixels, KindNames)
{
    PIC pic = Gradient(1, {8, 8});
    ASSERT_EQ(pic.Compress(kPicCompressedJPEG, 80, 0), 0);
    EXPECT_STREQ(pic.GetStore()->GetCompressedKindName().CString(), "JPEG");
    GSDynaArray<unsigned char> bytes;
    ASSERT_EQ(bytes.InsertRepeated(0, 1, 10), 0);
    pic.SetCompressedCopy(7, bytes, 1);
    EXPECT_STREQ(pic.GetStore()->GetCompressedKindName().CString(), "unknown");
    pic.SetCompressedCopy(5, bytes, 1);
    EXPECT_STREQ(pic.GetStore()->GetCompressedKindName().CString(), "PNG");
    // Kinds outside 2..9999 without a registered format are refused.
    pic.SetCompressedCopy(1, bytes, 1);
    // The refused call also removed the kind 5 copy set before it, so the store is left with none.
    EXPECT_EQ(pic.GetCompressedInfo(nullptr, nullptr), 0);
}

TEST(CompressedPixels, UnreadableCopiesGiveThePlaceholder)
{
    auto* store = new GSMemPicData();
    // No PIC holds this store, so the test takes a reference itself and gives it back with Release
    // at the end.
    store->Retain();
    GSDynaArray<unsigned char> bytes;
    ASSERT_EQ(bytes.InsertRepeated(0, 1, 50), 0);
    // The last argument asks for decoding at once. With no decoder for kind 7 the call fails, yet
    // the store ends up with a usable type and size, 128 by 128 of type 1.
    EXPECT_EQ(store->SetCompressed(7, bytes, 1, true), 1);
    EXPECT_EQ(store->GetType(), 1);
    EXPECT_EQ(store->GetSize(), (GSPixelPoint{128, 128}));
    EXPECT_EQ(store->SetCompressed(3, bytes, 1, false), 1); // not a PNG stream
    store->Release();
}

// An empty store takes its type and size from the stream itself. Both ways are tried: with
// decoding put off until the first read, and with decoding inside the call.
TEST(CompressedPixels, SetCompressedLearnsTypeAndSize)
{
    PIC source = Gradient(0x2001, {21, 13});
    GSFile file(-100, 0);
    ASSERT_EQ(WritePICAsPNG(source, &file, 6), 0);
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();

    for (bool now : {false, true}) {
        auto* store = new GSMemPicData();
        PIC pic;
        // Adopting first gives the new store an owner before anything can fail, so the test never
        // has to release it by hand.
        pic.AdoptStore(store);
        EXPECT_EQ(store->SetCompressed(kPicCompressedPNG, bytes, 1, now), 0);
        EXPECT_EQ(store->HasPixels(), now);
        // The handle adopts the store it already holds, now that type and size are known. The
        // store has to survive this, as it is read right below.
        pic.AdoptStore(store);
        EXPECT_EQ(pic.GetType(), 0x2001);
        EXPECT_EQ(pic.GetSize(), (GSPixelPoint{21, 13}));
        EXPECT_TRUE(SamePackedRows(pic, source));
    }
}

// A copy that describes another picture than the store's is never decoded into its rows.
TEST(CompressedPixels, MismatchedCopiesAreNotDecoded)
{
    PIC big = Gradient(1, {50, 40});
    GSFile file(-100, 0);
    ASSERT_EQ(WritePICAsPNG(big, &file, 1), 0);
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();

    // Type 1 differs from the stream in size only, type 0 also in its channels and 0x2001 also in
    // its depth. Decoding would bring 40 rows of 150 bytes to a store with 4 short rows.
    for (std::int32_t type : {1, 0, 0x2001}) {
        SCOPED_TRACE(type);
        PIC small(type, {5, 4}, false);
        small.SetCompressedCopy(kPicCompressedPNG, bytes, 1);
        small.FreeDecodedPixels();
        ASSERT_NE(small.GetRow(0), nullptr);
        EXPECT_EQ(small.GetStore()->GetDecodeError(), 1);
        // The last row is still white, so nothing of the stream reached the store; Gradient would
        // have given a small value here.
        EXPECT_EQ(small.GetRow(3)[0], 255);
    }
}

// Eight threads ask for rows of a store that has no pixels yet, so their first reads compete for
// the decoding. None may see a row that is only partly filled.
TEST(CompressedPixels, ConcurrentReadersDecodeOnce)
{
    PIC source = Gradient(1, {300, 200});
    PIC expected = Snapshot(source);
    ASSERT_EQ(source.Compress(kPicCompressedPNG, 0, 1), 0);
    // Freeing the pixels again each time gives the race ten chances to go wrong instead of one.
    for (int round = 0; round < 10; ++round) {
        source.FreeDecodedPixels();
        ASSERT_FALSE(source.GetStore()->HasPixels());
        std::vector<std::thread> threads;
        // Each thread counts in an element of its own, so the counters need no lock.
        std::vector<int> mismatches(8, 0);
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // Thread t takes rows t, t + 8, t + 16 and so on, which covers the 200 rows
                // without overlap. A row is 300 * 3 = 900 bytes.
                for (int y = t; y < 200; y += 8)
                    if (std::memcmp(source.GetRow(y), expected.GetRow(y), 900) != 0)
                        ++mismatches[t];
            });
        // All threads must end before the counters are read, and before the next round frees the
        // pixels they are reading.
        for (auto& thread : threads)
            thread.join();
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(mismatches[t], 0);
    }
}

// A registered format: its decoder fills a grey ramp of the size its header names.
class RampDecoder : public GSPicDecoder
{
public:
    // Works in two ways: with null pixels it only reports type and size, otherwise it also fills
    // the rows. Setting both members before the test for null is what lets a store learn its shape
    // without decoding.
    [[nodiscard]] GSStatus Decode(GSFile* file, std::uint8_t* pixels, void*) override
    {
        // One byte for the width and one for the height, so a ramp is at most 255 by 255. A stream
        // shorter than two bytes fails.
        std::uint8_t header[2];
        if (file->ReadBytes(header, 2) != 0)
            return 1;
        m_type = 0;
        m_size = {header[0], header[1]};
        if (pixels)
            for (int y = 0; y < m_size.y; ++y)
                for (int x = 0; x < m_size.x; ++x)
                    pixels[y * m_outputRowBytes + x] = static_cast<std::uint8_t>(x + y);
        return 0;
    }
};

class RampFormat : public GSPicCompressedDataDelegate
{
public:
    // The number lies above 9999, so it is accepted only while the format is registered. A smaller
    // one would pass without registration and the test would prove nothing.
    std::int16_t GetKind() const override { return 12345; }
    void GetName(GSString& name) const override { name = GSString("Ramp"); }
    // A new decoder for each call keeps the type and size found in one stream apart from those of
    // another.
    GSPicDecoder* CreateDecoder() const override { return new RampDecoder(); }
};

TEST(CompressedPixels, RegisteredFormats)
{
    RampFormat format;
    GSDynaArray<unsigned char> bytes;
    // These two bytes are the whole stream: width 6 and height 3.
    ASSERT_EQ(bytes.Append(6), 0);
    ASSERT_EQ(bytes.Append(3), 0);
    EXPECT_FALSE(GSMemPicData::IsAcceptedCompressedKind(12345));
    RegisterPicCompressedDataDelegate(&format);
    EXPECT_TRUE(GSMemPicData::IsAcceptedCompressedKind(12345));
    {
        // The inner scope destroys the picture while its format is still registered, so no store
        // with a copy of kind 12345 outlives the registration.
        PIC pic;
        pic.AdoptStore(new GSMemPicData(12345, bytes, 1));
        EXPECT_EQ(pic.GetSize(), (GSPixelPoint{6, 3}));
        EXPECT_EQ(pic.GetType(), 0);
        EXPECT_STREQ(pic.GetStore()->GetCompressedKindName().CString(), "Ramp");
        // The sample at column 5, row 2 is 5 + 2 = 7, which shows that the decoder ran on this
        // first read.
        EXPECT_EQ(pic.GetRow(2)[5], 7);
        // A source copy of a registered format answers a PNG request.
        EXPECT_EQ(pic.Compress(kPicCompressedPNG, 0, 2), 0);
        EXPECT_EQ(pic.GetCompressedInfo(nullptr, nullptr), 12345);
    }
    // The registry was given the address of a local object, so the format has to be taken out
    // before the test returns.
    UnregisterPicCompressedDataDelegate(&format);
    EXPECT_FALSE(GSMemPicData::IsAcceptedCompressedKind(12345));
}

TEST(CompressedPixels, JPEGStreamHelpers)
{
    PIC pic = Gradient(0, {8, 8});
    GSFile file(100, 0);
    ASSERT_EQ(WritePICAsJPEG(pic, &file, 80, false), 0);
    GSFile reader(file.GetMemoryData());
    EXPECT_EQ(JPEGHeaderTest(&reader), 0);
    EXPECT_EQ(JPEGFrameKind(&reader), 0);
    EXPECT_FALSE(JPEGStreamIsLossless(&reader));
    // The three helpers ran one after another with no Seek between them, so each must put the file
    // back where it found it.
    EXPECT_EQ(reader.Tell(), 0);

    // A JPEG-LS frame marker before the scan.
    const unsigned char ls[] = {0xFF, 0xD8, 0xFF, 0xF7, 0x00, 0x0B, 8, 0, 1, 0, 1, 1, 1, 0x11, 0,    0xFF,
                                0xF8, 0x00, 0x0D, 1,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,    0xFF, 0xDA};
    GSDynaArray<unsigned char> bytes;
    ASSERT_EQ(bytes.InsertElements(0, ls, sizeof ls), 0);
    GSFile lsReader(bytes);
    EXPECT_TRUE(JPEGStreamIsLossless(&lsReader));
    // The frame kind is 0 for the ordinary stream above and -1 here, so a caller cannot mistake a
    // JPEG-LS stream for it.
    EXPECT_EQ(JPEGFrameKind(&lsReader), -1);
    GSDynaArray<unsigned char> junk;
    // Four zero bytes lack the marker that opens a JPEG stream, so the header test reports 1.
    ASSERT_EQ(junk.InsertRepeated(0, 0, 4), 0);
    GSFile junkReader(junk);
    EXPECT_EQ(JPEGHeaderTest(&junkReader), 1);
}

} // namespace
