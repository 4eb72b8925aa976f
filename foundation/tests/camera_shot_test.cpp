// The camera shot record: its texts, the information test and the archive form.

#include "foundation/services/CameraShotInfo.h"

#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/settings/GSSettingsStore.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes into a std::string, so comparisons are by content and a failure prints readable
// text. The copy also outlives a temporary GSString passed in.
std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

// Returns a copy because GetMemoryData gives a reference into the file object, which is gone once
// this function returns.
Bytes Written(const CameraShotInfo& info)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    EXPECT_EQ(info.Write(file), 0);
    const auto& data = file.GetMemoryData();
    return Bytes(data.Elements(), data.Elements() + data.Count());
}

// Passes the status of Read on unchecked, since some tests expect success and others expect 1.
// Only the preparation of the stream is asserted here.
[[nodiscard]] GSStatus ReadInto(CameraShotInfo& info, const Bytes& bytes)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    // An empty vector may have a null data pointer, so the cut to zero bytes skips the write and
    // leaves an empty stream.
    if (!bytes.empty()) {
        EXPECT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    }
    // Writing leaves the position behind the last byte; without this step Read would start at the
    // end and fail on good data.
    EXPECT_EQ(file.Seek(0, 0), 0);
    return info.Read(file);
}

// Gives each test a fresh record to alter one field at a time. The date takes the day first: 7
// March 2024, with 250 as milliseconds.
CameraShotInfo FullRecord()
{
    CameraShotInfo info;
    info.maker = GSString("Canon Inc.");
    info.model = GSString("Canon EOS 400D");
    info.exposureTime = 0.004f;
    info.fNumber = 2.8f;
    info.flash = 0x19;
    info.isoSpeed = 400;
    info.focalLength = 50.0f;
    info.orientation = 6;
    info.hasPosition = 1;
    info.date = GSDate(7, 3, 2024, 9, 5, 3, 250);
    return info;
}

TEST(CameraShotInfo, ExposureTexts)
{
    struct Case
    {
        float time;
        const char* display;
        const char* fileName;
    };
    // The last two rows differ in kind: the reciprocal of 1e-30 is a finite float, that of 1e-45
    // is beyond the float range. Both must be limited before the conversion to an integer.
    const Case cases[] = {
        {1.0f / 250, "1/250 s", "1_250 s"},
        {0.004f, "1/250 s", "1_250 s"},
        {0.5f, "1/2 s", "1_2 s"},
        {1.0f / 3, "1/3 s", "1_3 s"},
        {2.0f, "2.00 s", "2.00 s"},
        {0.6f, "0.60 s", "0.60 s"},
        {30.0f, "30.00 s", "30.00 s"},
        {0.0f, "", ""},
        {-1.0f, "", ""},
        // Times so short that the denominator leaves the 32-bit range are held at its end.
        {1e-30f, "1/2147483647 s", "1_2147483647 s"},
        {1e-45f, "1/2147483647 s", "1_2147483647 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        CameraShotInfo info;
        info.exposureTime = c.time;
        EXPECT_EQ(Text(info.ExposureText(true)), c.display);
        EXPECT_EQ(Text(info.ExposureText(false)), c.fileName);
    }
}

TEST(CameraShotInfo, OtherTexts)
{
    CameraShotInfo info = FullRecord();
    EXPECT_EQ(Text(info.ApertureText(true)), "F/2.80");
    EXPECT_EQ(Text(info.ApertureText(false)), "F_2.80");
    EXPECT_EQ(Text(info.FlashText()), "Flash fired");
    EXPECT_EQ(Text(info.ISOText()), "ISO 400");
    EXPECT_EQ(Text(info.FocalLengthText(false)), "50.00 mm");
    // Bit 0 decides the text: it is set in 0x19 and clear in 0x10, although both values are
    // non-zero.
    info.flash = 0x10;
    EXPECT_EQ(Text(info.FlashText()), "No flash");
    // Zero stands for an unknown value and gives an empty text, not "F/0.00" or "ISO 0".
    info.fNumber = 0.0f;
    info.isoSpeed = 0;
    info.focalLength = 0.0f;
    EXPECT_EQ(Text(info.ApertureText(true)), "");
    EXPECT_EQ(Text(info.ISOText()), "");
    EXPECT_EQ(Text(info.FocalLengthText(true)), "");
}

// The arguments are a start index and a count. A count of -1 takes the rest of the text, while 0
// takes nothing.
TEST(CameraShotInfo, MakerAndModelParts)
{
    CameraShotInfo info = FullRecord();
    EXPECT_EQ(Text(info.MakerText(0, 5)), "Canon");
    EXPECT_EQ(Text(info.MakerText(6, -1)), "Inc.");
    EXPECT_EQ(Text(info.ModelText(6, 3)), "EOS");
    EXPECT_EQ(Text(info.ModelText(10, 100)), "400D");
    // Ranges from user templates beyond the text are cut, never read past it.
    EXPECT_EQ(Text(info.ModelText(40, 3)), "");
    // A negative start is moved to 0 and the count stays whole: -3 with 2 gives both characters
    // "Ca", not an empty range.
    EXPECT_EQ(Text(info.ModelText(-3, 2)), "Ca");
    EXPECT_EQ(Text(info.MakerText(2, 0)), "");
}

TEST(CameraShotInfo, InformationTest)
{
    CameraShotInfo info;
    EXPECT_FALSE(info.HasInformation());
    info.orientation = 6; // orientation, flash and position do not count
    info.flash = 1;
    info.hasPosition = 1;
    EXPECT_FALSE(info.HasInformation());
    info.date = GSDate(31, 4, 2024, 0, 0, 0, 0); // 31 April does not validate
    EXPECT_FALSE(info.HasInformation());
    // With the other counted fields still at their defaults, a valid date alone is enough to turn
    // the answer to true.
    info.date = GSDate(30, 4, 2024, 0, 0, 0, 0);
    EXPECT_TRUE(info.HasInformation());

    CameraShotInfo isoOnly;
    isoOnly.isoSpeed = 100;
    EXPECT_TRUE(isoOnly.HasInformation());
    CameraShotInfo modelOnly;
    modelOnly.model = GSString("X");
    EXPECT_TRUE(modelOnly.HasInformation());
    // A test for "not zero" would wrongly accept this value; the exposure time must be above zero
    // to count.
    CameraShotInfo negative;
    negative.exposureTime = -1.0f;
    EXPECT_FALSE(negative.HasInformation());
}

TEST(CameraShotInfo, EqualityAndClear)
{
    CameraShotInfo a = FullRecord();
    CameraShotInfo b = FullRecord();
    EXPECT_TRUE(a.IsEqual(b));
    b.model = GSString("canon eos 400d");
    EXPECT_FALSE(a.IsEqual(b)); // texts compare with case
    b = FullRecord();
    // One millisecond of difference must be noticed, so the comparison cannot stop at whole
    // seconds.
    b.date.milliseconds = 251;
    EXPECT_FALSE(a.IsEqual(b));
    b = FullRecord();
    b.hasPosition = 0;
    EXPECT_FALSE(a.IsEqual(b));
    a.Clear();
    EXPECT_TRUE(a.IsEqual(CameraShotInfo()));
    // An empty date is not made of zeros, so code that looks for a missing date must not test for
    // 0.
    EXPECT_EQ(a.date.day, -1);
    EXPECT_EQ(a.date.month, 255);
    EXPECT_EQ(a.date.year, -1);
}

TEST(CameraShotInfo, WritesOnlyTheFieldsWithInformation)
{
    // Classic encoding: version 0x0100, then per field a 32-bit tag and length, then the end mark.
    CameraShotInfo orientationOnly;
    // A field can be archived even though HasInformation answers false, so that test must not
    // decide whether a record is written.
    orientationOnly.orientation = 8;
    EXPECT_FALSE(orientationOnly.HasInformation());
    // Two version bytes, tag 5, length 6, six payload bytes ending in the orientation 8, then the
    // end mark: 20 bytes.
    const Bytes tag5 = {0x01, 0x00, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 0, 0, 8, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written(orientationOnly), tag5);

    CameraShotInfo positionOnly;
    positionOnly.hasPosition = 1;
    const Bytes tag6 = {0x01, 0x00, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written(positionOnly), tag6);

    CameraShotInfo exposureOnly;
    exposureOnly.fNumber = 2.0f;
    Bytes written = Written(exposureOnly);
    // Version 2, tag and length 8, payload 18, end mark 4: 32 bytes. One set value brings all
    // three floats of the tag along.
    ASSERT_EQ(written.size(), 2u + 8u + 18u + 4u);
    // The tag fills bytes 2 to 5 and the length bytes 6 to 9, high byte first, so small values
    // show up in the last byte of each.
    EXPECT_EQ(written[5], 4);  // tag 4
    EXPECT_EQ(written[9], 18); // three archive floats of 6 bytes

    const Bytes empty = {0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written(CameraShotInfo()), empty);
}

TEST(CameraShotInfo, ArchiveRoundTrip)
{
    CameraShotInfo original = FullRecord();
    CameraShotInfo copy;
    ASSERT_EQ(ReadInto(copy, Written(original)), 0);
    EXPECT_TRUE(copy.IsEqual(original));
    // These direct checks do not depend on IsEqual, which would hide a loss if it skipped a field.
    EXPECT_EQ(Text(copy.model), "Canon EOS 400D");
    EXPECT_EQ(copy.date.milliseconds, 250);
}

TEST(CameraShotInfo, ReadingKeepsAbsentFields)
{
    CameraShotInfo makerOnly;
    makerOnly.maker = GSString("Nikon");
    // Read replaces only what the archive holds. A caller that reuses a record and wants nothing
    // left over has to clear it first.
    CameraShotInfo target = FullRecord();
    ASSERT_EQ(ReadInto(target, Written(makerOnly)), 0);
    EXPECT_EQ(Text(target.maker), "Nikon");
    EXPECT_EQ(Text(target.model), "Canon EOS 400D");
    EXPECT_EQ(target.isoSpeed, 400);
    EXPECT_EQ(target.date.year, 2024);
}

TEST(CameraShotInfo, UnknownTagsAreSkipped)
{
    // Tag 9 with three bytes, then tag 6.
    const Bytes bytes = {0x01, 0x00, 0, 0, 0, 9, 0, 0, 0,    3,    0xAA, 0xBB, 0xCC,
                         0,    0,    0, 6, 0, 0, 0, 1, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
    // The reader must use the stored length 3 to step over the payload; otherwise it would take
    // 0xAA as the start of the next tag.
    CameraShotInfo info;
    ASSERT_EQ(ReadInto(info, bytes), 0);
    EXPECT_EQ(info.hasPosition, 1);
}

TEST(CameraShotInfo, DamagedDataFails)
{
    // The cuts leave no data, half a version, a broken first tag, half the record, and a record
    // lacking just the last byte of its end mark.
    Bytes full = Written(FullRecord());
    for (std::size_t cut :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, full.size() / 2, full.size() - 1}) {
        SCOPED_TRACE(cut);
        CameraShotInfo info;
        EXPECT_EQ(ReadInto(info, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))), 1);
    }
    // A newer major version is passed over and reported.
    Bytes newer = full;
    // Byte 0 is the high byte of the version, so 0x0100 becomes 0x0200 while the rest of the
    // record stays valid.
    newer[0] = 0x02;
    CameraShotInfo info;
    EXPECT_EQ(ReadInto(info, newer), 1);
    EXPECT_FALSE(info.HasInformation());
}

// The 35 mm equivalent needs the "Cameras" data file with crop factors.
class CameraFocalLengthTest : public ::testing::Test
{
protected:
    // The settings folder is shared by the whole process, so the previous one is kept for TearDown
    // to put back.
    void SetUp() override
    {
        m_savedSettings = GetSettingsFolder();
        SetSettingsFolder(GSFileSpec(GSString(m_folder.Path().c_str())));
    }
    // Runs before the members are destroyed, so the global setting no longer names the test folder
    // when m_folder goes away.
    void TearDown() override { SetSettingsFolder(m_savedSettings); }

    TestFolder m_folder;
    GSFileSpec m_savedSettings;
};

TEST_F(CameraFocalLengthTest, EquivalentFocalLengthFromTheCamerasFile)
{
    CameraShotInfo info = FullRecord();
    EXPECT_EQ(Text(info.FocalLengthText(true)), "50.00 mm"); // no file yet

    // The factor may use a decimal comma or point: 50 x 1.6 = 80 and 18 x 1.5 = 27. The file is
    // found although an earlier call ran without it, so its absence must not be remembered.
    TestFolder::WriteFile(m_folder / "Cameras.txt", "\"Canon EOS 400D\"=\"1,6\";\n\"Nikon D70\"=\"1.5\";\n");
    EXPECT_EQ(Text(info.FocalLengthText(true)), "50.00 mm = 80.00 mm (KB)");
    EXPECT_EQ(Text(info.FocalLengthText(false)), "50.00 mm");
    info.model = GSString("Nikon D70");
    info.focalLength = 18.0f;
    EXPECT_EQ(Text(info.FocalLengthText(true)), "18.00 mm = 27.00 mm (KB)");
    info.model = GSString("Unknown Camera");
    EXPECT_EQ(Text(info.FocalLengthText(true)), "18.00 mm");

    // A damaged file gives no factor, and no failure.
    TestFolder::WriteFile(m_folder / "Cameras.txt", std::string("\"Nikon D70\"=\"\x01\x02", 14));
    info.model = GSString("Nikon D70");
    // Compares just the first eight characters, the plain focal length; whatever may follow them
    // is left open.
    EXPECT_EQ(Text(info.FocalLengthText(true)).substr(0, 8), "18.00 mm");
}

} // namespace
