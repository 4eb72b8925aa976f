// Drawing attributes of vector shapes: visibility, the archive forms (what is written for
// invisible parts, lists with and without an archive of their own, damaged counts), count
// matching and interpolation for morphs, the dictionary form, and the opacity guard.

#include "TestDrawing.h"
#include "drawing/style/GSDrawingAttribute.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace drawing_test;
using archive_test::Bytes;

namespace {

GSDrawingAttribute Attribute(const GSColor& fill, const GSColor& line, float width)
{
    GSDrawingAttribute attribute;
    attribute.fillColor = fill;
    attribute.lineColor = line;
    (void)attribute.lineStyle.SetWidth(width);
    return attribute;
}

GSColor Red()
{
    GSColor red = GSColor::RGBBlack;
    red.SetComponent(0, 1.0f);
    return red;
}

template <class Value>
Value ReadBack(const Bytes& bytes, GSStatus (Value::*read)(GSFile*), GSStatus* status = nullptr)
{
    GSFile file;
    archive_test::Load(file, bytes);
    Value value;
    GSStatus result = (value.*read)(&file);
    if (status)
        *status = result;
    else
        EXPECT_EQ(result, 0);
    return value;
}

} // namespace

TEST(DrawingAttribute, VisibilityAndArchiveForm)
{
    GSDrawingAttribute defaults;
    EXPECT_FALSE(defaults.HasVisibleFill());
    EXPECT_TRUE(defaults.HasVisibleLine());
    EXPECT_EQ(defaults.lineStyle.GetWidth(), 1.0f);
    EXPECT_EQ(defaults.lineStyle.join, GSLineStyle::kBevelJoin);

    // A visible line colour with no line width writes no line and reads back without one.
    GSDrawingAttribute noWidth = Attribute(Red(), GSColor::Black, -1.0f);
    Bytes bytes = archive_test::WriteClassic([&](GSFile& f) { return noWidth.Write(&f); });
    GSDrawingAttribute back = ReadBack<GSDrawingAttribute>(bytes, &GSDrawingAttribute::Read);
    EXPECT_TRUE(back.fillColor.IsEqual(Red(), true));
    EXPECT_FALSE(back.lineColor.IsVisible());
    EXPECT_TRUE(back.lineStyle.IsEqual(GSLineStyle::NoLineStyle()));

    // Nothing visible: an empty object, read back invisible.
    GSDrawingAttribute invisible;
    invisible.SetInvisible();
    Bytes empty = archive_test::WriteClassic([&](GSFile& f) { return invisible.Write(&f); });
    Bytes bare = archive_test::WriteClassic([](GSFile& f) {
        GSTagWriter writer(&f);
        return writer.BeginObject(0x100) != 0 ? 1 : writer.EndObject();
    });
    EXPECT_EQ(empty, bare);
    EXPECT_FALSE(ReadBack<GSDrawingAttribute>(empty, &GSDrawingAttribute::Read).IsVisible());

    // Both parts visible: equal after the round trip.
    GSDrawingAttribute both = Attribute(Red(), GSColor::Black, 2.5f);
    both.lineStyle.SetDashMask(0x0F0F);
    Bytes full = archive_test::WriteClassic([&](GSFile& f) { return both.Write(&f); });
    EXPECT_TRUE(ReadBack<GSDrawingAttribute>(full, &GSDrawingAttribute::Read).IsEqual(both));
}

TEST(DrawingAttributes, ListsArchivedPlainInTheirOwnArchiveAndAsFields)
{
    GSDrawingAttributes list;
    ASSERT_EQ(list.Append(Attribute(Red(), GSColor::Black, 3.0f)), 0);
    ASSERT_EQ(list.Append(Attribute(GSColor::Clear, Red(), 0.5f)), 0);
    ASSERT_EQ(list.Append(Attribute(GSColor::White, GSColor::Clear, 1.0f)), 0);
    // Only what is visible is stored: the parts that are visible must come back equal.
    auto same = [&](const GSDrawingAttributes& other) {
        if (other.Count() != list.Count())
            return false;
        for (std::int64_t i = 0; i < list.Count(); ++i) {
            const GSDrawingAttribute& a = list[i];
            const GSDrawingAttribute& b = other[i];
            if (a.HasVisibleFill() != b.HasVisibleFill() || a.HasVisibleLine() != b.HasVisibleLine())
                return false;
            if (a.HasVisibleFill() && !a.fillColor.IsEqual(b.fillColor, true))
                return false;
            if (a.HasVisibleLine() &&
                !(a.lineColor.IsEqual(b.lineColor, true) && a.lineStyle.IsEqual(b.lineStyle)))
                return false;
        }
        return true;
    };
    for (bool ownArchive : {false, true}) {
        SCOPED_TRACE(ownArchive);
        Bytes bytes = archive_test::WriteClassic([&](GSFile& f) { return list.Write(&f, ownArchive); });
        // The version says whether an archive of its own follows: 0x100 or 0x200.
        EXPECT_EQ(bytes[0], ownArchive ? 2 : 1);
        EXPECT_TRUE(same(ReadBack<GSDrawingAttributes>(bytes, &GSDrawingAttributes::Read)));
    }
    // A list that claims an archive of its own inside an archive is damage, refused without a throw.
    {
        Bytes own = archive_test::WriteClassic([&](GSFile& f) { return list.Write(&f, true); });
        Bytes nested = archive_test::WriteClassic([&](GSFile& f) -> GSStatus {
            f.BeginWriteArchive(0);
            return f.WriteBytes(own.data(), static_cast<std::int64_t>(own.size())) != 0 ? 1
                                                                                        : f.EndWriteArchive();
        });
        GSFile file;
        archive_test::Load(file, nested);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        GSDrawingAttributes refused;
        GSStatus status = 0;
        EXPECT_NO_THROW(status = refused.Read(&file));
        EXPECT_NE(status, 0);
        file.EndReadArchive();
    }
    Bytes field = archive_test::WriteClassic([&](GSFile& f) { return list.WriteAsField(&f); });
    EXPECT_TRUE(same(ReadBack<GSDrawingAttributes>(field, &GSDrawingAttributes::ReadAsField)));

    // A count far beyond the data is refused before anything is reserved for it.
    Bytes damaged = archive_test::WriteClassic([](GSFile& f) -> GSStatus {
        GSTagWriter writer(&f);
        return writer.BeginObject(0x100) != 0 || writer.BeginTag(1) != 0 || f.WriteCount(2000000000) != 0 ||
                       writer.EndTag() != 0
                   ? 1
                   : writer.EndObject();
    });
    GSStatus status = 0;
    GSDrawingAttributes refused = ReadBack<GSDrawingAttributes>(damaged, &GSDrawingAttributes::Read, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(refused.Count(), 0);
}

TEST(DrawingAttributes, MatchInterpolateAndCaps)
{
    GSDrawingAttributes three, one;
    ASSERT_EQ(three.Append(Attribute(Red(), GSColor::Black, 2.0f)), 0);
    ASSERT_EQ(three.Append(Attribute(GSColor::White, Red(), 4.0f)), 0);
    ASSERT_EQ(three.Append(Attribute(Red(), Red(), 6.0f)), 0);
    ASSERT_EQ(one.Append(Attribute(GSColor::White, GSColor::White, 10.0f)), 0);
    ASSERT_EQ(one.MatchCount(three), 0);
    ASSERT_EQ(one.Count(), 3);
    EXPECT_EQ(three.Count(), 3);
    for (std::int64_t i = 1; i < 3; ++i) {
        EXPECT_FALSE(one[i].IsVisible());
        EXPECT_EQ(one[i].lineStyle.GetWidth(), three[i].lineStyle.GetWidth());
    }
    ASSERT_EQ(one.MatchCount(three), 0);
    EXPECT_EQ(one.Count(), 3);

    GSDrawingAttributes start = GSDrawingAttributes::Interpolate(three, one, 0.0f);
    GSDrawingAttributes middle = GSDrawingAttributes::Interpolate(three, one, 0.5f);
    ASSERT_EQ(middle.Count(), 3);
    EXPECT_EQ(start[0].lineStyle.GetWidth(), 2.0f);
    EXPECT_EQ(middle[0].lineStyle.GetWidth(), 6.0f);
    EXPECT_TRUE(start[0].fillColor.IsEqual(Red(), true));

    // Arrows on a visible line make the caps not plain; on an invisible line they do not count.
    GSDrawingAttributes caps;
    ASSERT_EQ(caps.Append(Attribute(Red(), GSColor::Black, 2.0f)), 0);
    EXPECT_TRUE(caps.HasOnlyPlainLineCaps());
    caps[0].lineStyle.startCap = GSLineStyle::kArrowCap;
    EXPECT_FALSE(caps.HasOnlyPlainLineCaps());
    caps[0].lineColor = GSColor::Clear;
    EXPECT_TRUE(caps.HasOnlyPlainLineCaps());
    EXPECT_TRUE(GSDrawingAttributes().HasOnlyPlainLineCaps());

    // Without a gradient form registered nothing is converted.
    EXPECT_FALSE(three.MakeGradientsAbsolute({0, 0, 10, 10}, GSDrawingMatrix()));
}

TEST(DrawingAttributes, DictionaryForm)
{
    GSDrawingAttributes list;
    ASSERT_EQ(list.Append(Attribute(Red(), GSColor::Black, 3.0f)), 0);
    ASSERT_EQ(list.Append(Attribute(GSColor::White, GSColor::Clear, 1.0f)), 0);
    GSDictionaryArray dictionaries;
    ASSERT_EQ(list.ToDictionaries(dictionaries), 0);
    ASSERT_EQ(dictionaries.Count(), 2);
    auto* second = static_cast<GSObjectDictionary*>(dictionaries[1]);
    EXPECT_EQ(second->Count(), 1); // only the fill
    GSDrawingAttributes back;
    ASSERT_EQ(back.FromDictionaries(dictionaries), 0);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_TRUE(back[0].IsEqual(list[0]));
    EXPECT_TRUE(back[1].fillColor.IsEqual(GSColor::White, true));
    EXPECT_FALSE(back[1].HasVisibleLine());

    // A line colour without a line style: no line. No keys at all: nothing visible.
    GSObjectDictionary lineOnly;
    lineOnly.SetColor(GSString("LineColor"), Red());
    GSDrawingAttribute attribute;
    ASSERT_EQ(attribute.FromDictionary(lineOnly), 0);
    EXPECT_FALSE(attribute.HasVisibleLine());
    GSDrawingAttribute fromEmpty;
    ASSERT_EQ(fromEmpty.FromDictionary(GSObjectDictionary()), 0);
    EXPECT_FALSE(fromEmpty.IsVisible());
}

TEST(DrawingAttributes, OpacityGuardRestoresOnEveryExit)
{
    auto drawing = MakeDrawing(4, 4);
    drawing->SetOpacity(0.8f);
    try {
        RestoreDrawingOpacity guard(drawing.get(), drawing->ExchangeOpacity(0.25f));
        EXPECT_EQ(drawing->GetOpacity(), 0.25f);
        throw std::runtime_error("painting failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(drawing->GetOpacity(), 0.8f);
}
