// The tagged archive format: exact bytes of both encodings, reading back, skipping of unknown
// fields and of newer major versions, and damaged input.

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace {

using namespace archive_test;

// The stream positioned at the data of a compact session built around the bytes.
void LoadCompact(GSFile& file, const Bytes& data)
{
    Bytes session = {0x02, 0x00};
    std::uint64_t offset = data.size();
    for (int shift = 56; shift >= 0; shift -= 8)
        session.push_back(static_cast<std::uint8_t>(offset >> shift));
    session.insert(session.end(), data.begin(), data.end());
    session.insert(session.end(), {0, 0, 0, 0});
    Load(file, session);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    ASSERT_TRUE(file.IsCompactArchive());
}

void Concat(Bytes& bytes, std::initializer_list<std::uint8_t> more)
{
    bytes.insert(bytes.end(), more);
}

Bytes Filled(std::size_t n, std::uint8_t value)
{
    return Bytes(n, value);
}

// An object of one field per entry: tag and that many bytes of the tag's value.
[[nodiscard]] GSStatus WriteFields(GSFile& file, std::uint16_t version,
                                   const std::vector<std::pair<int, std::size_t>>& fields)
{
    GSTagWriter writer(&file);
    if (writer.BeginObject(version))
        return 1;
    for (const auto& [tag, size] : fields) {
        Bytes data = Filled(size, static_cast<std::uint8_t>(tag));
        if (writer.BeginTag(tag) || file.WriteBytes(data.data(), static_cast<std::int64_t>(size)) ||
            writer.EndTag())
            return 1;
    }
    return writer.EndObject();
}

// Reads an object back field by field: tag -> length; the status of the whole read.
[[nodiscard]] GSStatus ReadFields(GSFile& file, std::int32_t supported,
                                  std::vector<std::pair<int, std::int64_t>>& fields,
                                  std::uint16_t* version = nullptr)
{
    GSTagReader reader(&file);
    if (GSStatus result = reader.BeginObject(supported, version))
        return result;
    return reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        fields.emplace_back(tag, reader.GetLength());
        // Every field's bytes are its tag's value.
        for (std::int64_t i = 0; i < reader.GetLength(); ++i) {
            std::uint8_t byte = 0;
            if (file.ReadChar(byte) || byte != static_cast<std::uint8_t>(tag))
                return 1;
        }
        return 0;
    });
}

} // namespace

// ---- exact bytes ------------------------------------------------------------------------------

TEST(ArchiveTagFormat, EmptyObjectsInBothEncodings)
{
    auto empty = [](GSFile& f) {
        GSTagWriter writer(&f);
        return static_cast<GSStatus>(writer.BeginObject(0x100) || writer.EndObject());
    };
    EXPECT_EQ(WriteClassic(empty), (Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(WriteCompact(empty), (Bytes{0x10, 0x7F}));

    auto emptyLong = [](GSFile& f) {
        GSTagWriter writer(&f);
        return static_cast<GSStatus>(writer.BeginObjectLong(0x10A) || writer.EndObject());
    };
    EXPECT_EQ(WriteClassic(emptyLong), (Bytes{0x00, 0x01, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(WriteCompact(emptyLong), (Bytes{0x1A, 0x7F}));
}

TEST(ArchiveTagFormat, FieldsWithNumbersInBothEncodings)
{
    auto write = [](GSFile& f) {
        GSTagWriter writer(&f);
        return static_cast<GSStatus>(writer.BeginObject(0x203) || writer.BeginTag(0) || f.WriteLong(7) ||
                                     writer.EndTag() || writer.BeginTag(3) || f.WriteShort(-2) ||
                                     writer.EndTag() || writer.BeginTag(1) || writer.EndTag() ||
                                     writer.EndObject());
    };
    Bytes classic = {0x02, 0x03};                          // version
    Concat(classic, {0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 7}); // tag 0, length 4, 7
    Concat(classic, {0, 0, 0, 3, 0, 0, 0, 2, 0xFF, 0xFE}); // tag 3, length 2, -2
    Concat(classic, {0, 0, 0, 1, 0, 0, 0, 0});             // tag 1, empty
    Concat(classic, {0xFF, 0xFF, 0xFF, 0xFF});             // end mark
    EXPECT_EQ(WriteClassic(write), classic);
    EXPECT_EQ(WriteCompact(write),
              (Bytes{0x23, 0x00, 0x04, 0, 0, 0, 7, 0x03, 0x02, 0xFF, 0xFE, 0x01, 0x00, 0x7F}));
}

TEST(ArchiveTagFormat, CompactFieldsSwitchToTheLongFormAbove255Bytes)
{
    Bytes exact = WriteCompact([](GSFile& f) { return WriteFields(f, 0x100, {{5, 255}}); });
    Bytes expected = {0x10, 0x05, 0xFF};
    Bytes data = Filled(255, 5);
    expected.insert(expected.end(), data.begin(), data.end());
    expected.push_back(0x7F);
    EXPECT_EQ(exact, expected);

    Bytes longer = WriteCompact([](GSFile& f) { return WriteFields(f, 0x100, {{5, 256}, {6, 1}}); });
    expected = {0x10, 0x85, 0, 0, 0, 0, 0, 0, 0x01, 0x00};
    data = Filled(256, 5);
    expected.insert(expected.end(), data.begin(), data.end());
    expected.insert(expected.end(), {0x06, 0x01, 0x06, 0x7F});
    EXPECT_EQ(longer, expected);
}

TEST(ArchiveTagFormat, AGrowingInnerFieldSwitchesTheEnclosingFieldFirst)
{
    // Outer object: tag 1 holds an inner object whose tag 2 has 300 bytes.
    auto write = [](GSFile& f) {
        GSTagWriter outer(&f);
        if (outer.BeginObject(0x100) || outer.BeginTag(1) || WriteFields(f, 0x100, {{2, 300}}) ||
            outer.EndTag())
            return GSStatus(1);
        return outer.EndObject();
    };
    Bytes expected = {0x10, 0x81, 0, 0, 0, 0, 0, 0, 0x01, 0x37,  // outer field: 311 bytes
                      0x10, 0x82, 0, 0, 0, 0, 0, 0, 0x01, 0x2C}; // inner field: 300 bytes
    Bytes data = Filled(300, 2);
    expected.insert(expected.end(), data.begin(), data.end());
    expected.insert(expected.end(), {0x7F, 0x7F});
    EXPECT_EQ(WriteCompact(write), expected);

    // Short inside short: assembled in memory, both in the short form.
    auto writeShort = [](GSFile& f) {
        GSTagWriter outer(&f);
        if (outer.BeginObject(0x100) || outer.BeginTag(1) || WriteFields(f, 0x100, {{2, 4}}) ||
            outer.EndTag())
            return GSStatus(1);
        return outer.EndObject();
    };
    EXPECT_EQ(WriteCompact(writeShort), (Bytes{0x10, 0x01, 0x08, 0x10, 0x02, 0x04, 2, 2, 2, 2, 0x7F, 0x7F}));
}

TEST(ArchiveTagFormat, ClassicLengthsArePatchedInBatchesOf16)
{
    std::vector<std::pair<int, std::size_t>> fields;
    for (int i = 0; i < 17; ++i)
        fields.emplace_back(i, static_cast<std::size_t>(i * 3));
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(WriteFields(file, 0x100, fields), 0);
    Bytes bytes = AllBytes(file);
    // Every field's header carries its own length.
    std::size_t at = 2;
    for (int i = 0; i < 17; ++i) {
        EXPECT_EQ(bytes[at + 3], i) << "tag of field " << i;
        EXPECT_EQ(bytes[at + 7], i * 3) << "length of field " << i;
        at += 8 + static_cast<std::size_t>(i * 3);
    }
    EXPECT_EQ(at + 4, bytes.size());

    ASSERT_EQ(file.Seek(0, 0), 0);
    std::vector<std::pair<int, std::int64_t>> read;
    ASSERT_EQ(ReadFields(file, 0x100, read), 0);
    ASSERT_EQ(read.size(), 17u);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(read[i], (std::pair<int, std::int64_t>(i, i * 3)));
}

// ---- reading ----------------------------------------------------------------------------------

TEST(ArchiveTagFormat, VersionHeaders)
{
    struct Case
    {
        Bytes bytes;
        GSStatus status;
        std::uint16_t version;
    } cases[] = {
        {{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0x100},
        {{0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0x100}, // long form
        {{0x00, 0x02, 0x00, 0x03, 0xFF, 0xFF, 0xFF, 0xFF}, 1, 0x203}, // long form 2.3: too new
        {{0x01, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 0x10F},             // newer minor: accepted
        {{0x01, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}, 1, 0x110},             // minor above 15
        {{0x00, 0x00, 0x00, 0x05}, 1, 0x005},                         // major 0
        {{0xFF, 0xFE, 0x00, 0x00}, 1, 0xFE00},                        // negative major
        {{0x00, 0x01, 0x01, 0x00}, 1, 0x100},                         // minor beyond a byte
        {{0x01}, 1, 0},                                               // truncated
    };
    for (const auto& c : cases) {
        GSFile file;
        Load(file, c.bytes);
        GSTagReader reader(&file);
        std::uint16_t version = 0xFFFF;
        EXPECT_EQ(reader.BeginObject(0x100, &version), c.status) << std::hex << c.version;
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(reader.GetVersion(), c.version);
    }
}

TEST(ArchiveTagFormat, UnknownTagsAreSkippedAndKnownOnesRead)
{
    // Written by a newer minor version with an extra field between the known ones.
    for (bool compact : {false, true}) {
        auto write = [](GSFile& f) {
            GSTagWriter writer(&f);
            return static_cast<GSStatus>(writer.BeginObject(0x10F) || writer.BeginTag(0) || f.WriteLong(11) ||
                                         writer.EndTag() || writer.BeginTag(9) || f.WriteLongLong(-1) ||
                                         f.WriteLong(-1) || writer.EndTag() || writer.BeginTag(1) ||
                                         f.WriteLong(22) || writer.EndTag() || writer.EndObject() ||
                                         f.WriteLong(0x5A5A5A5A));
        };
        GSFile file;
        if (compact)
            LoadCompact(file, WriteCompact(write));
        else
            Load(file, WriteClassic(write));

        GSTagReader reader(&file);
        ASSERT_EQ(reader.BeginObject(0x100), 0);
        std::int32_t values[2] = {0, 0};
        std::vector<std::int32_t> tags;
        for (std::int32_t tag = reader.NextTag(); tag != GSTagReader::kEndTag; tag = reader.NextTag()) {
            ASSERT_NE(tag, GSTagReader::kReadError);
            tags.push_back(tag);
            if (tag == 0 || tag == 1)
                ASSERT_EQ(file.ReadLong(values[tag]), 0);
            else
                ASSERT_EQ(reader.SkipTag(), 0);
        }
        EXPECT_EQ(tags, (std::vector<std::int32_t>{0, 9, 1}));
        EXPECT_EQ(values[0], 11);
        EXPECT_EQ(values[1], 22);
        std::int32_t after = 0;
        EXPECT_EQ(file.ReadLong(after), 0);
        EXPECT_EQ(after, 0x5A5A5A5A) << (compact ? "compact" : "classic");
        if (compact)
            file.EndReadArchive();
    }
}

TEST(ArchiveTagFormat, ANewerMajorVersionIsPassedOverCompletely)
{
    for (bool compact : {false, true}) {
        auto write = [](GSFile& f) {
            return static_cast<GSStatus>(WriteFields(f, 0x200, {{0, 3}, {1, 300}}) ||
                                         f.WriteLong(0x11223344));
        };
        GSFile file;
        if (compact)
            LoadCompact(file, WriteCompact(write));
        else
            Load(file, WriteClassic(write));
        GSTagReader reader(&file);
        std::uint16_t version = 0;
        EXPECT_EQ(reader.BeginObject(0x100, &version), 1);
        EXPECT_EQ(version, 0x200);
        // The stream stands behind the object's end mark.
        std::int32_t after = 0;
        EXPECT_EQ(file.ReadLong(after), 0);
        EXPECT_EQ(after, 0x11223344) << (compact ? "compact" : "classic");

        // A reader without a version limit reads it.
        ASSERT_EQ(file.Seek(compact ? 10 : 0, 0), 0);
        std::vector<std::pair<int, std::int64_t>> fields;
        EXPECT_EQ(ReadFields(file, 0, fields), 0);
        EXPECT_EQ(fields.size(), 2u);
        if (compact)
            file.EndReadArchive();
    }
}

// The field loop hands each tag to the caller and ends at the end mark, at a header it cannot
// read, or at the first field the caller fails (with that status, the later fields unread).
TEST(ArchiveTagFormat, FieldLoopsStopAtTheFirstFailure)
{
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "classic");
        auto write = [](GSFile& f) { return WriteFields(f, 0x100, {{0, 1}, {1, 2}, {2, 1}}); };
        Bytes bytes = compact ? WriteCompact(write) : WriteClassic(write);
        auto load = [&](GSFile& file, const Bytes& data) {
            if (compact)
                LoadCompact(file, data);
            else
                Load(file, data);
        };
        {
            GSFile file;
            load(file, bytes);
            GSTagReader reader(&file);
            ASSERT_EQ(reader.BeginObject(0x100), 0);
            std::vector<std::int32_t> seen;
            EXPECT_EQ(reader.ReadFields([&](std::int32_t tag) -> GSStatus {
                seen.push_back(tag);
                return tag == 1 ? 5 : reader.SkipTag();
            }),
                      5);
            EXPECT_EQ(seen, (std::vector<std::int32_t>{0, 1}));
        }
        {
            GSFile file;
            load(file, bytes);
            GSTagReader reader(&file);
            ASSERT_EQ(reader.BeginObject(0x100), 0);
            EXPECT_EQ(reader.SkipFields(), 0);
            EXPECT_EQ(file.Tell(), (compact ? 10 : 0) + static_cast<std::int64_t>(bytes.size()));
        }
        {
            GSFile file;
            load(file, Bytes(bytes.begin(), bytes.end() - 1));
            GSTagReader reader(&file);
            ASSERT_EQ(reader.BeginObject(0x100), 0);
            EXPECT_EQ(reader.SkipFields(), 1);
        }
    }
}

TEST(ArchiveTagFormat, SkipObjectDataPassesOverAnyObject)
{
    Bytes bytes = WriteClassic([](GSFile& f) {
        return static_cast<GSStatus>(WriteFields(f, 0xE05, {{0, 20}, {7, 0}, {1, 70000}}) ||
                                     f.WriteShort(0x1234));
    });
    GSFile file;
    Load(file, bytes);
    EXPECT_EQ(file.SkipObjectData(), 0);
    std::int16_t after = 0;
    EXPECT_EQ(file.ReadShort(after), 0);
    EXPECT_EQ(after, 0x1234);
}

// ---- damaged input ----------------------------------------------------------------------------

TEST(ArchiveTagFormat, TruncatedDataGivesTheReadErrorTag)
{
    Bytes whole = WriteClassic([](GSFile& f) { return WriteFields(f, 0x100, {{0, 8}, {1, 8}}); });
    // Every cut inside a field header reads as the error tag, never as a tag.
    for (std::size_t cut : {2u, 5u, 9u, 18u, 21u, 25u}) {
        GSFile file;
        Load(file, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
        GSTagReader reader(&file);
        ASSERT_EQ(reader.BeginObject(0x100), 0);
        std::int32_t tag = 0;
        int fields = 0;
        while ((tag = reader.NextTag()) >= 0 && fields < 10) {
            ++fields;
            EXPECT_EQ(reader.SkipTag(), 0);
        }
        EXPECT_EQ(tag, GSTagReader::kReadError) << "cut at " << cut;
        EXPECT_EQ(file.Seek(0, 0), 0);
        EXPECT_EQ(file.SkipObjectData(), 1) << "cut at " << cut;
    }
    GSFile compact;
    LoadCompact(compact, {0x10, 0x85, 0x00, 0x00});
    GSTagReader reader(&compact);
    ASSERT_EQ(reader.BeginObject(0x100), 0);
    EXPECT_EQ(reader.NextTag(), GSTagReader::kReadError);
    compact.EndReadArchive();
}

TEST(ArchiveTagFormat, AbsurdFieldLengthsAreNotFollowed)
{
    // A classic length with the high bit set would be a step backwards when taken as signed, a
    // loop for ever; lengths past the end of the data are refused too.
    for (std::uint8_t high : {0xFF, 0x80, 0x00}) {
        Bytes bytes = {0x01, 0x00, 0, 0, 0, 5, high, 0xFF, 0xFF, 0xF0, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF};
        GSFile file;
        Load(file, bytes);
        GSTagReader reader(&file);
        ASSERT_EQ(reader.BeginObject(0x100), 0);
        ASSERT_EQ(reader.NextTag(), 5);
        EXPECT_GT(reader.GetLength(), 0);
        EXPECT_EQ(reader.SkipTag(), 1);
        ASSERT_EQ(file.Seek(0, 0), 0);
        EXPECT_EQ(file.SkipObjectData(), 1);
    }
    // A compact 64-bit length that is negative as a signed number.
    GSFile compact;
    LoadCompact(compact, {0x10, 0x85, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x7F});
    EXPECT_EQ(compact.SkipObjectData(), 1);
    compact.EndReadArchive();
}

// ---- writer limits and failures ---------------------------------------------------------------

TEST(ArchiveTagFormat, WritersRefuseWhatCannotBeReadBack)
{
    // Compact tags are 7 bits and 127 is the end mark.
    Bytes ok = WriteCompact([](GSFile& f) { return WriteFields(f, 0x100, {{126, 1}}); });
    EXPECT_EQ(ok, (Bytes{0x10, 0x7E, 0x01, 0x7E, 0x7F}));
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    {
        GSTagWriter writer(&file);
        ASSERT_EQ(writer.BeginObject(0x100), 0);
        EXPECT_EQ(writer.BeginTag(127), 1);
        EXPECT_EQ(writer.BeginTag(300), 1);
        EXPECT_EQ(writer.BeginTag(-1), 1);
        // Majors above 15 and minors above 15 do not fit the version byte.
        EXPECT_EQ(writer.BeginObject(0x1000), 1);
        EXPECT_EQ(writer.BeginObject(0x110), 1);
    }
    EXPECT_EQ(file.EndWriteArchive(), 0);

    GSFile classic(-100, 64);
    ASSERT_EQ(classic.OpenWorker(), 0);
    GSTagWriter writer(&classic);
    EXPECT_EQ(writer.BeginObject(0x0FF), 1);
    EXPECT_EQ(writer.BeginObject(0x110), 1);
    EXPECT_EQ(writer.BeginTag(-1), 1); // the classic end mark
}

namespace {

// A worker that takes every write without keeping the bytes: only its position moves, so that
// fields of gigabytes can be written in a test. The bytes at the positions it was sought to are
// remembered.
class PositionOnlyWorker : public GSFileWorker
{
public:
    std::int64_t ReadRaw(void*, std::int64_t) override { return 0; }
    [[nodiscard]] GSStatus SeekRaw(std::int64_t offset, int origin) override
    {
        std::int64_t base = origin == 0 ? 0 : origin == 1 ? m_position : m_end;
        m_position = base + offset;
        return 0;
    }
    std::int64_t TellRaw() override { return m_position; }
    [[nodiscard]] GSStatus FlushRaw() override { return 0; }
    bool IsEOF() override { return m_position >= m_end; }
    bool HasError() override { return false; }
    std::int64_t WriteRaw(const void* bytes, std::int64_t n) override
    {
        // Small writes are the headers and patched lengths: they are kept by position.
        if (n <= 8)
            for (std::int64_t i = 0; i < n; ++i)
                m_small[m_position + i] = static_cast<const std::uint8_t*>(bytes)[i];
        m_position += n;
        if (m_position > m_end)
            m_end = m_position;
        return n;
    }
    [[nodiscard]] GSStatus OpenRaw() override { return 0; }
    [[nodiscard]] GSStatus CloseRaw(bool) override { return 0; }

    std::uint32_t Long(std::int64_t at)
    {
        return std::uint32_t(m_small[at]) << 24 | std::uint32_t(m_small[at + 1]) << 16 |
               std::uint32_t(m_small[at + 2]) << 8 | std::uint32_t(m_small[at + 3]);
    }

private:
    std::int64_t m_position = 0;
    std::int64_t m_end = 0;
    std::map<std::int64_t, std::uint8_t> m_small;
};

} // namespace

// A classic length is read back as a signed 32-bit number: a field of 2^31 bytes or more cannot be
// written, one byte less can.
TEST(ArchiveTagFormat, ClassicFieldsStopBelowTwoGigabytes)
{
    static const std::uint8_t payload = 0;
    for (std::int64_t size : {std::int64_t{0x7FFFFFFF}, std::int64_t{0x80000000}}) {
        GSFile file;
        auto* worker = new PositionOnlyWorker();
        ASSERT_EQ(file.AttachWorker(worker, 1), 0);
        ASSERT_EQ(file.OpenWorker(), 0);
        GSTagWriter writer(&file);
        ASSERT_EQ(writer.BeginObject(0x100), 0);
        ASSERT_EQ(writer.BeginTag(0), 0);
        // The worker never looks at the bytes behind the first.
        ASSERT_EQ(worker->WriteRaw(&payload, 1), 1);
        ASSERT_EQ(file.Seek(size - 1, 1), 0);
        if (size > 0x7FFFFFFF) {
            EXPECT_EQ(writer.EndTag(), 1);
        } else {
            EXPECT_EQ(writer.EndTag(), 0);
            EXPECT_EQ(writer.EndObject(), 0);
            EXPECT_EQ(worker->Long(6), 0x7FFFFFFFu);
        }
    }
}

TEST(ArchiveTagFormat, AnInterruptedCompactFieldIsWrittenOutAndTheWorkerRestored)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSFileWorker* own = file.GetWorker();
    int context = 0;
    file.SetContext(&context);
    file.BeginWriteArchive(1);
    {
        GSTagWriter writer(&file);
        ASSERT_EQ(writer.BeginObject(0x100), 0);
        ASSERT_EQ(writer.BeginTag(4), 0);
        EXPECT_NE(file.GetWorker(), own);
        // The stream's user keeps its context inside a field.
        EXPECT_EQ(file.GetContext(), &context);
        ASSERT_EQ(file.WriteShort(0x0102), 0);
        // An early return: no EndTag, no EndObject.
    }
    EXPECT_EQ(file.GetWorker(), own);
    EXPECT_EQ(file.GetContext(), &context);
    EXPECT_EQ(file.GetFlags() & GSFile::kWorkerOwned, GSFile::kWorkerOwned);
    EXPECT_EQ(file.EndWriteArchive(), 0);
    Bytes all = AllBytes(file);
    EXPECT_EQ(Bytes(all.begin() + 10, all.end() - 4), (Bytes{0x10, 0x04, 0x02, 0x01, 0x02}));
}

TEST(ArchiveTagFormat, PositionsInsideACompactFieldAreTheStreamsOwn)
{
    // Telling the position inside a field switches it to the long form, so the answer is the
    // real position of the next byte.
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    std::int64_t told = -1;
    {
        GSTagWriter writer(&file);
        ASSERT_EQ(writer.BeginObject(0x100), 0);
        ASSERT_EQ(writer.BeginTag(0), 0);
        ASSERT_EQ(file.WriteChar(0xAB), 0);
        told = file.Tell();
        ASSERT_EQ(file.WriteChar(0xCD), 0);
        ASSERT_EQ(writer.EndTag(), 0);
        ASSERT_EQ(writer.EndObject(), 0);
    }
    ASSERT_EQ(file.EndWriteArchive(), 0);
    Bytes all = AllBytes(file);
    Bytes data(all.begin() + 10, all.end() - 4);
    EXPECT_EQ(data, (Bytes{0x10, 0x80, 0, 0, 0, 0, 0, 0, 0, 2, 0xAB, 0xCD, 0x7F}));
    EXPECT_EQ(told, 10 + 11);
}

TEST(ArchiveTagFormat, CompressionInsideACompactFieldMakesItLong)
{
    Bytes plain(5000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<std::uint8_t>(i * 7 / 13);
    Bytes data = WriteCompact([&](GSFile& f) {
        GSTagWriter writer(&f);
        return static_cast<GSStatus>(writer.BeginObject(0x100) || writer.BeginTag(0) || f.BeginDeflate(6) ||
                                     f.WriteBytes(plain.data(), static_cast<std::int64_t>(plain.size())) ||
                                     f.EndDeflate() || writer.EndTag() || writer.BeginTag(1) ||
                                     f.WriteLong(99) || writer.EndTag() || writer.EndObject());
    });
    ASSERT_GE(data.size(), 11u);
    EXPECT_EQ(data[1], 0x80); // tag 0, long form

    GSFile file;
    LoadCompact(file, data);
    GSTagReader reader(&file);
    ASSERT_EQ(reader.BeginObject(0x100), 0);
    ASSERT_EQ(reader.NextTag(), 0);
    Bytes packed(static_cast<std::size_t>(reader.GetLength()));
    ASSERT_EQ(file.ReadBytes(packed.data(), reader.GetLength()), 0);
    Bytes unpacked(plain.size());
    uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
    ASSERT_EQ(uncompress(unpacked.data(), &unpackedSize, packed.data(), static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(unpacked, plain);
    ASSERT_EQ(reader.NextTag(), 1);
    std::int32_t value = 0;
    ASSERT_EQ(file.ReadLong(value), 0);
    EXPECT_EQ(value, 99);
    EXPECT_EQ(reader.NextTag(), GSTagReader::kEndTag);
    file.EndReadArchive();
}
