// The outline text attribute: equality, style differences, scaling, interfaces by name, the
// dictionary form and both archive forms.

#include "drawing/text/GSOutlineAttribute.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <new>

using archive_test::Bytes;
using archive_test::Held;

namespace {

// The tests vary only the colour and the width passed here; the solid mask is the same for each
// attribute, so a reported difference can come only from those two.
GSOutlineSettings Settings(const GSColor& color, float width)
{
    GSOutlineSettings settings;
    settings.color = color;
    settings.lineStyle = GSLineStyle::ConstructWithWidth(width, GSLineStyle::kSolidMask);
    return settings;
}

const GSColor kRed(1, 255, 0, 0, 255, 0);
const GSColor kBlue(1, 0, 0, 255, 255, 0);

// An attribute of another class, for the comparisons across classes.
class OtherAttribute : public GSAttribute
{
public:
    GSAttribute* Clone() const override { return new (std::nothrow) OtherAttribute(); }
};

// The static_cast checks nothing at run time, so it relies on GetInterface returning the pointer
// of exactly the interface named in the string. An unknown name gives null, which the cast keeps,
// so callers assert the result before using it.
GSTextStyleDiffInterface* DiffOf(GSOutlineAttribute& attribute)
{
    return static_cast<GSTextStyleDiffInterface*>(
        attribute.GetInterface(GSString("GSTextStyleDiffInterface")));
}

GSAttributeScaleInterface* ScaleOf(GSOutlineAttribute& attribute)
{
    return static_cast<GSAttributeScaleInterface*>(
        attribute.GetInterface(GSString("GSAttributeScaleInterface")));
}

} // namespace

TEST(OutlineAttribute, EqualityDifferencesAndApply)
{
    Held<GSOutlineAttribute> a(new GSOutlineAttribute(Settings(kRed, 2.0f)));
    Held<GSOutlineAttribute> sameValues(new GSOutlineAttribute(Settings(kRed, 2.0f)));
    Held<GSOutlineAttribute> wider(new GSOutlineAttribute(Settings(kRed, 3.0f)));
    Held<GSOutlineAttribute> blueWider(new GSOutlineAttribute(Settings(kBlue, 3.0f)));
    Held<OtherAttribute> other(new OtherAttribute());

    EXPECT_TRUE(a->IsEqual(*sameValues.get()));
    EXPECT_FALSE(a->IsEqual(*wider.get()));
    EXPECT_FALSE(a->IsEqual(*other.get()));

    GSTextStyleDiffInterface* diff = DiffOf(*a.get());
    ASSERT_TRUE(diff);
    EXPECT_EQ(diff->Compare(*sameValues.get()), 0);
    // Compare returns a mask of differing parts: red 2.0 against red 3.0 sets only the line style
    // bit, while red 2.0 against blue 3.0 sets both.
    EXPECT_EQ(diff->Compare(*wider.get()), GSOutlineAttribute::kLineStyleBit);
    EXPECT_EQ(diff->Compare(*blueWider.get()),
              GSOutlineAttribute::kColorBit | GSOutlineAttribute::kLineStyleBit);
    // For another class the result is -1, not a mask. Read as bits it would seem to have every
    // part set, so it has to be told apart before testing single bits.
    EXPECT_EQ(diff->Compare(*other.get()), -1);

    // Apply: mask 0 and other classes give the base itself; otherwise a new attribute made of
    // the base with the masked values of this one.
    EXPECT_EQ(diff->Apply(0, blueWider.get()), blueWider.get());
    // Mask 3 asks for both parts, but the class mismatch wins and the base comes back untouched,
    // as the same pointer.
    EXPECT_EQ(diff->Apply(3, other.get()), other.get());
    // The base is blue 3.0 and this attribute is red 2.0. With only the colour bit set, red is
    // taken from this one and the width stays at the base's 3.0.
    Held<GSAttribute> colourOnly(diff->Apply(GSOutlineAttribute::kColorBit, blueWider.get()));
    auto* applied = static_cast<GSOutlineAttribute*>(colourOnly.get());
    EXPECT_TRUE(applied->GetColor().IsEqual(kRed, true));
    EXPECT_FLOAT_EQ(applied->GetLineStyle().GetWidth(), 3.0f);

    Held<GSAttribute> clone(a->Clone());
    EXPECT_NE(clone.get(), a.get());
    EXPECT_TRUE(clone->IsEqual(*a.get()));
}

TEST(OutlineAttribute, ScalingAndInterfaceNames)
{
    Held<GSOutlineAttribute> a(new GSOutlineAttribute(Settings(kRed, 2.0f)));
    GSAttributeScaleInterface* scale = ScaleOf(*a.get());
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale->Scale(3.0f, 1.0f), a.get()) << "only the vertical factor counts";
    // A factor this close to 1 counts as no scaling, so the same object is returned instead of a
    // copy with a width of 2.000002.
    EXPECT_EQ(scale->Scale(1.0f, 1.000001f), a.get());
    Held<GSAttribute> doubled(scale->Scale(1.0f, 2.0f));
    auto* twice = static_cast<GSOutlineAttribute*>(doubled.get());
    EXPECT_NE(twice, a.get());
    EXPECT_FLOAT_EQ(twice->GetLineStyle().GetWidth(), 4.0f);
    EXPECT_TRUE(twice->GetColor().IsEqual(kRed, true));
    // No line stays no line.
    Held<GSOutlineAttribute> none(new GSOutlineAttribute(Settings(kRed, -1.0f)));
    // A negative width marks the absence of a line, so it must not be multiplied: plain scaling
    // would turn -1 into -2.
    Held<GSAttribute> scaledNone(ScaleOf(*none.get())->Scale(1.0f, 2.0f));
    EXPECT_FLOAT_EQ(static_cast<GSOutlineAttribute*>(scaledNone.get())->GetLineStyle().GetWidth(), -1.0f);

    // Names are compared exactly.
    EXPECT_EQ(a->GetInterface(GSString("gstextstylediffinterface")), nullptr);
    EXPECT_EQ(a->GetInterface(GSString("GSCopyOnOwnerCopyInterface")), nullptr);
    // An interface base may lie at an offset inside the attribute. The upcast on the right applies
    // that offset, so equal addresses show that GetInterface converted the pointer before
    // returning it, which DiffOf depends on.
    EXPECT_EQ(static_cast<void*>(DiffOf(*a.get())),
              static_cast<void*>(static_cast<GSTextStyleDiffInterface*>(a.get())));

    // Descriptions come from the string table.
    GSTextStyleDiffInterface* diff = DiffOf(*a.get());
    EXPECT_EQ(archive_test::Std(diff->Describe(GSTextStyleDiffInterface::kWholeAttribute)),
              archive_test::Std(GSString(GSOutlineAttribute::kOutlineText)));
    // Without this check the comparison above would also pass if the string were missing and both
    // sides came out empty.
    EXPECT_TRUE(GSString(GSOutlineAttribute::kOutlineText).HasText());
    // Mask 3 names both parts, colour first, joined by a comma and a space; mask 2 below names the
    // line style alone.
    EXPECT_EQ(archive_test::Std(diff->Describe(3)),
              archive_test::Std(GSString(GSOutlineAttribute::kColorText)) + ", " +
                  archive_test::Std(GSString(GSOutlineAttribute::kLineStyleText)));
    EXPECT_EQ(archive_test::Std(diff->Describe(2)),
              archive_test::Std(GSString(GSOutlineAttribute::kLineStyleText)));
}

TEST(OutlineAttribute, DictionaryForm)
{
    Held<GSOutlineAttribute> a(new GSOutlineAttribute(Settings(kRed, 2.5f)));
    GSObjectDictionary dictionary;
    ASSERT_EQ(a->WriteToDictionary(GSString("Outline"), dictionary), 0);
    Held<GSOutlineAttribute> back(new GSOutlineAttribute());
    EXPECT_EQ(back->ReadFromDictionary(GSString("Outline"), dictionary), 0);
    EXPECT_TRUE(back->IsEqual(*a.get()));

    // Only a colour: the colour is taken, the line style kept, and the read reports failure.
    GSObjectDictionary onlyColour;
    GSObjectDictionary values;
    values.SetColor(GSString("Color"), kBlue);
    onlyColour.SetDictionary(GSString("Outline"), values);
    Held<GSOutlineAttribute> partial(new GSOutlineAttribute(Settings(kRed, 2.5f)));
    // The read is not all or nothing: the attribute starts as red 2.5 and ends as blue 2.5 despite
    // the failure status, so a caller cannot assume a failed read left it unchanged.
    EXPECT_NE(partial->ReadFromDictionary(GSString("Outline"), onlyColour), 0);
    EXPECT_TRUE(partial->GetColor().IsEqual(kBlue, true));
    EXPECT_FLOAT_EQ(partial->GetLineStyle().GetWidth(), 2.5f);

    // Nothing under the key changes nothing.
    EXPECT_NE(partial->ReadFromDictionary(GSString("Missing"), onlyColour), 0);
    // Blue is left from the partial read just above, so this shows that the second failure did not
    // reset the colour.
    EXPECT_TRUE(partial->GetColor().IsEqual(kBlue, true));
}

TEST(OutlineAttribute, ArchiveForms)
{
    Held<GSOutlineAttribute> a(new GSOutlineAttribute(Settings(kBlue, 1.75f)));
    Held<GSOutlineAttribute> back(new GSOutlineAttribute());
    ASSERT_EQ(archive_test::ReadInto(back.get(), archive_test::Written(a.get())), 0);
    EXPECT_TRUE(back->IsEqual(*a.get()));

    // The older flat form: field 1 with the colour followed by the line style; unknown fields are
    // passed over.
    const GSOutlineSettings settings = Settings(kRed, 4.0f);
    Bytes flat = archive_test::WriteClassic([&](GSFile& f) {
        GSTagWriter writer(&f);
        // The chain stops at the first write that reports a nonzero status. Field 7 with its
        // payload comes before field 1, so a reader must skip that payload completely to find the
        // colour at the right place.
        if (writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0 || writer.EndTag() != 0 ||
            writer.BeginTag(7) != 0 || f.WriteLong(12345) != 0 || writer.EndTag() != 0 ||
            writer.BeginTag(1) != 0 || settings.color.Write(&f) != 0 || settings.lineStyle.Write(&f) != 0 ||
            writer.EndTag() != 0)
            return GSStatus{1};
        return writer.EndObject();
    });
    Held<GSOutlineAttribute> fromFlat(new GSOutlineAttribute());
    ASSERT_EQ(archive_test::ReadInto(fromFlat.get(), flat), 0);
    EXPECT_TRUE(fromFlat->GetSettings().IsEqual(settings));

    // A cut-off archive fails; what was read before the cut stays.
    Bytes whole = archive_test::Written(a.get());
    // Dropping the last 6 bytes cuts after the colour, which is why the colour can still be read
    // below.
    Bytes cut(whole.begin(), whole.end() - 6);
    // Starting from red 9.0, unlike the archived blue 1.75, makes a blue result proof that the
    // colour came from the archive.
    Held<GSOutlineAttribute> damaged(new GSOutlineAttribute(Settings(kRed, 9.0f)));
    EXPECT_NE(archive_test::ReadInto(damaged.get(), cut), 0);
    EXPECT_TRUE(damaged->GetColor().IsEqual(kBlue, true));

    // The attribute is made again by its class name.
    GSObject* made = GSRuntimeClass::CreateObjectByName(GSString("GSOutlineAttribute"));
    ASSERT_NE(made, nullptr);
    Held<GSObject> holder(made);
    // The factory returns the base type, so only the dynamic_cast shows that the object really is
    // an outline attribute.
    EXPECT_NE(dynamic_cast<GSOutlineAttribute*>(made), nullptr);
}
