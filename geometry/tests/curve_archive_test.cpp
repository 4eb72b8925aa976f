// The archive form of tone curves: the bytes of the tagged form, round trips of point and table
// curves, the older flat layout, damaged data, and the form registered for the records that hold
// curves.

#include "foundation/tests/archive_test_support.h"
#include "geometry/curves/GSCurve.h"
#include "geometry/curves/GSCurveArchive.h"

#include <gtest/gtest.h>

namespace {

using archive_test::Bytes;

GSStatus ReadBack(GSCurve& curve, const Bytes& bytes)
{
    GSFile file;
    archive_test::Load(file, bytes);
    return curve.Read(file);
}

GSCurve Bent()
{
    GSCurve curve(false);
    (void)curve.AppendPoint({0.0f, 0.2f});
    (void)curve.AppendPoint({0.5f, 0.3f});
    (void)curve.AppendPoint({1.0f, 0.9f});
    return curve;
}

} // namespace

TEST(CurveArchive, TaggedBytesOfThePointCurve)
{
    GSCurve curve;
    Bytes bytes = archive_test::WriteClassic([&](GSFile& f) { return curve.Write(f); });
    // Version 0x101; tag 0 the type; tag 1 the count and the points (archive floats); tag 4 the
    // circular flag; the end mark. Each tag with its 32-bit length.
    Bytes points = archive_test::WriteClassic([](GSFile& f) -> GSStatus {
        return f.WriteShort(2) || f.WriteFloat(0) || f.WriteFloat(0) || f.WriteFloat(1) || f.WriteFloat(1);
    });
    Bytes expected = archive_test::WriteClassic([&](GSFile& f) -> GSStatus {
        return f.WriteUShort(0x101) || f.WriteULong(0) || f.WriteULong(2) || f.WriteShort(5) ||
               f.WriteULong(1) || f.WriteULong(static_cast<std::uint32_t>(points.size())) ||
               f.WriteBytes(points.data(), static_cast<std::int64_t>(points.size())) || f.WriteULong(4) ||
               f.WriteULong(1) || f.WriteSignedByte(0) || f.WriteULong(0xFFFFFFFF);
    });
    EXPECT_EQ(bytes, expected);
}

TEST(CurveArchive, RoundTrips)
{
    GSCurve named = Bent();
    named.SetName(GSString("Lift"));
    GSCurve circular;
    circular.SetCircular(true, true);
    GSCurve table;
    std::uint8_t steps[256];
    for (int i = 0; i < 256; ++i)
        steps[i] = static_cast<std::uint8_t>(255 - i);
    table.SetByteTable(steps);
    for (const GSCurve* curve : {&named, &circular, &table}) {
        Bytes bytes = archive_test::WriteClassic([&](GSFile& f) { return curve->Write(f); });
        GSCurve back(false);
        ASSERT_EQ(ReadBack(back, bytes), 0);
        EXPECT_TRUE(back.IsEqual(*curve));
        EXPECT_EQ(back.IsCircular(), curve->IsCircular());
        EXPECT_EQ(archive_test::Std(back.GetName()), archive_test::Std(curve->GetName()));
    }
    // A table curve that stores only its table keeps it and gets the default points.
    GSCurve back(false);
    ASSERT_EQ(ReadBack(back, archive_test::WriteClassic([&](GSFile& f) { return table.Write(f); })), 0);
    EXPECT_EQ(back.GetType(), GSCurve::CurveTable);
    EXPECT_EQ(back.CountPoints(), 2);
    EXPECT_EQ(back.GetTable()[0], 255);
}

TEST(CurveArchive, OlderFlatLayout)
{
    // Type 3, the 256 table bytes, two points.
    Bytes flat = archive_test::WriteClassic([](GSFile& f) -> GSStatus {
        std::uint8_t table[256];
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<std::uint8_t>(i);
        return f.WriteShort(3) || f.WriteBytes(table, 256) || f.WriteShort(2) || f.WriteFloat(0) ||
               f.WriteFloat(0.25f) || f.WriteFloat(1) || f.WriteFloat(0.75f);
    });
    GSCurve curve;
    ASSERT_EQ(ReadBack(curve, flat), 0);
    EXPECT_EQ(curve.GetType(), GSCurve::CurveLinear);
    ASSERT_EQ(curve.CountPoints(), 2);
    EXPECT_EQ(curve.PointAt(0).y, 0.25f);
    EXPECT_EQ(curve.PointAt(1).y, 0.75f);
}

TEST(CurveArchive, DamagedDataFailsWithTheDefaultPoints)
{
    const Bytes good = archive_test::WriteClassic([](GSFile& f) { return Bent().Write(f); });
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    Bytes tooMany = good;
    // The point count (behind the version, tag 0 and tag 1's header) claims more than the field holds.
    tooMany[20] = 0x7F;
    const Case cases[] = {
        {"empty", {}},
        {"cut in the points", Bytes(good.begin(), good.begin() + 30)},
        {"count beyond the field", tooMany},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSCurve curve = Bent();
        EXPECT_NE(ReadBack(curve, c.bytes), 0);
        EXPECT_GE(curve.CountPoints(), 1);
    }
}

TEST(CurveArchive, TheCurveFormIsRegisteredFromTheStart)
{
    EXPECT_TRUE(HasCurveArchiveForms());
    const GSCurve bent = Bent();
    Bytes bytes = archive_test::WriteClassic([&](GSFile& f) { return WriteCurveArchive(bent, &f); });
    EXPECT_EQ(bytes, archive_test::WriteClassic([&](GSFile& f) { return bent.Write(f); }));
    GSCurve back;
    GSFile file;
    archive_test::Load(file, bytes);
    ASSERT_EQ(ReadCurveArchive(back, &file), 0);
    EXPECT_TRUE(back.IsEqual(bent));
}
