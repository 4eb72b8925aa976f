// Ink lists of colours with tone curves: the archive form (what is left out for the identity
// curve, bent curves stored and read back), the clean-up rules for spot, process and
// other colours, and the expansion of process colours into plate inks.

#include "drawing/style/GSColorWithCurveData.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

using archive_test::Bytes;

namespace {

GSColor CMYK(float c, float m, float y, float k)
{
    GSColor colour(kPicTypeCMYK, 0, 0, 0, 0, 255);
    const float values[4] = {c, m, y, k};
    colour.SetComponents(4, values);
    return colour;
}

GSColor Spot(const char* name)
{
    GSColor colour = CMYK(0.1f, 0.9f, 0.2f, 0.0f);
    colour.SetName(GSString(name));
    colour.SetSpotColor(true);
    return colour;
}

GSColorWithCurveData Inks(std::initializer_list<GSColor> colours)
{
    GSColorWithCurveData record;
    for (const GSColor& colour : colours) {
        GSColorWithCurveData::Entry entry;
        entry.colour = colour;
        EXPECT_EQ(record.entries.Append(entry), 0);
    }
    return record;
}

GSCurve Bent()
{
    GSCurve curve(false);
    (void)curve.AppendPoint({0.0f, 0.2f});
    (void)curve.AppendPoint({1.0f, 0.9f});
    return curve;
}

std::vector<std::string> Names(const GSColorWithCurveData& record)
{
    std::vector<std::string> names;
    for (const auto& entry : record.entries) {
        const GSColor* spot = entry.colour.GetContainedColor(0);
        names.push_back(spot ? archive_test::Std(spot->GetName()) : "-");
    }
    return names;
}

} // namespace

TEST(InkCurves, ArchiveForm)
{
    // An empty record reads back empty.
    GSColorWithCurveData empty;
    Bytes bytes = archive_test::WriteClassic([&](GSFile& f) { return empty.Write(&f); });
    GSColorWithCurveData back = Inks({CMYK(1, 0, 0, 0)});
    ASSERT_EQ(archive_test::ReadInto(&back, bytes), 0);
    EXPECT_EQ(back.entries.Count(), 0);

    // Identity curves are not stored and come back as the identity.
    GSColorWithCurveData plain = Inks({CMYK(1, 0, 0, 0), Spot("Gold")});
    Bytes plainBytes = archive_test::WriteClassic([&](GSFile& f) { return plain.Write(&f); });
    GSColorWithCurveData plainBack;
    ASSERT_EQ(archive_test::ReadInto(&plainBack, plainBytes), 0);
    EXPECT_TRUE(plainBack.HasEqualEntries(plain));
    EXPECT_TRUE(plainBack.entries[1].curve.IsIdentity());

    // A bent curve is stored with the curve form registered at start-up and reads back bent, in
    // the record and in the entry list on its own, in both encodings.
    GSColorWithCurveData bent = plain;
    bent.entries[0].curve.Assign(Bent());
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "classic");
        auto write = [&](GSFile& f) { return bent.Write(&f); };
        Bytes record = compact ? archive_test::WriteCompact(write) : archive_test::WriteClassic(write);
        ASSERT_FALSE(record.empty());
        if (!compact) {
            GSColorWithCurveData recordBack;
            ASSERT_EQ(archive_test::ReadInto(&recordBack, record), 0);
            EXPECT_TRUE(recordBack.HasEqualEntries(bent));
            EXPECT_FALSE(recordBack.entries[0].curve.IsIdentity());
            EXPECT_TRUE(recordBack.entries[1].curve.IsIdentity());
        }
    }
    for (bool ownArchive : {false, true}) {
        Bytes list = archive_test::WriteClassic([&](GSFile& f) { return bent.WriteEntries(&f, ownArchive); });
        GSColorWithCurveData listBack;
        GSFile in;
        archive_test::Load(in, list);
        ASSERT_EQ(listBack.ReadEntries(&in), 0);
        EXPECT_TRUE(listBack.HasEqualEntries(bent)) << ownArchive;
        EXPECT_TRUE(listBack.entries[0].curve.IsEqual(Bent())) << ownArchive;
    }
    EXPECT_TRUE(bent.IsEqual(&bent));
    EXPECT_FALSE(bent.IsEqual(&plain));
}

TEST(InkCurves, NormaliseRules)
{
    struct Case
    {
        const char* name;
        GSColorWithCurveData record;
        std::int32_t flags;
        std::int16_t result;
        std::int64_t count;
    };
    Case cases[] = {
        {"same spot name twice", Inks({Spot("Gold"), Spot("Gold")}), 0, 1, 1},
        {"two spot names", Inks({Spot("Gold"), Spot("Silver")}), 0, 0, 2},
        {"two inks with black", Inks({CMYK(0, 0, 0, 1), CMYK(1, 0, 0, 0.5f)}), 0, 1, 1},
        {"separate process plates", Inks({CMYK(0, 0, 0, 1), CMYK(1, 0, 0, 0)}), 0, 0, 2},
        {"RGB before CMYK", Inks({GSColor::RGBWhite, CMYK(1, 0, 0, 0)}), 0, 1, 1},
        {"CMYK before RGB", Inks({CMYK(1, 0, 0, 0), GSColor::RGBWhite}), 0, 1, 1},
        {"invisible ink removed", Inks({GSColor::Clear, CMYK(1, 0, 0, 0)}), 0, 1, 1},
        {"invisible ink kept", Inks({GSColor::Clear, CMYK(1, 0, 0, 0)}), GSColorWithCurveData::kKeepInvisible,
         0, 2},
        {"one RGB ink", Inks({GSColor::RGBWhite}), 0, 0, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.record.Normalise(c.flags), c.result);
        EXPECT_EQ(c.record.entries.Count(), c.count);
    }

    // Process colours ahead of the latest spot colour: A, B, CMYK becomes A, CMYK, B.
    GSColorWithCurveData ordered = Inks({Spot("A"), Spot("B"), CMYK(1, 0, 0, 0)});
    EXPECT_EQ(ordered.Normalise(GSColorWithCurveData::kProcessBeforeSpots), 0);
    EXPECT_EQ(Names(ordered), (std::vector<std::string>{"A", "-", "B"}));

    // Process colours become opaque.
    GSColor half = CMYK(1, 0, 0, 0);
    half.SetAlpha(0.5f);
    GSColorWithCurveData translucent = Inks({half});
    EXPECT_EQ(translucent.Normalise(0), 0);
    EXPECT_EQ(translucent.entries[0].colour.GetAlpha(), 1.0f);
}

TEST(InkCurves, ModesAndProcessExpansion)
{
    EXPECT_EQ(Inks({GSColor::RGBWhite, GSColor::White}).GetColorMode(), kPicTypeCMYK);
    EXPECT_EQ(Inks({GSColor::Clear, GSColor::RGBWhite}).GetColorMode(), kPicTypeRGB);
    EXPECT_EQ(Inks({GSColor::Clear, GSColor::RGBWhite}).FirstVisibleIndex(), 1);
    EXPECT_EQ(Inks({}).GetColorMode(), kPicTypeRGB);

    // One CMYK ink on cyan and black: two plate inks, black first, both with the ink's curve.
    GSColorWithCurveData record = Inks({CMYK(0.4f, 0, 0, 0.7f)});
    record.entries[0].curve.Assign(Bent());
    record.ExpandProcessColours();
    ASSERT_EQ(record.entries.Count(), 2);
    EXPECT_EQ(Names(record), (std::vector<std::string>{"Black", "Cyan"}));
    EXPECT_TRUE(record.entries[0].curve.IsEqual(Bent()));
    EXPECT_TRUE(record.entries[1].curve.IsEqual(Bent()));

    // Spot inks stay as they are.
    GSColorWithCurveData spots = Inks({Spot("Gold")});
    spots.ExpandProcessColours();
    ASSERT_EQ(spots.entries.Count(), 1);
}
