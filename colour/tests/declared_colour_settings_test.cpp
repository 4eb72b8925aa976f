// The declared colour settings against their table (key, section, kind, default), and the record
// of "ReducePresetPNG" as the setting stores it.

#include "colour/settings/GSDeclaredColorSettings.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <variant>

namespace {

std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

struct Row
{
    const char* key;
    const char* section;
    const char* kind;
    const char* defaultValue;
};

const Row kTable[] = {
    {"PageFrameColor", "ShowDocumentStyle", "colour", "RGB 255, 255, 255, alpha 255"},
    {"PrintableAreaColor", "ShowDocumentStyle", "colour", "RGB 85, 120, 255, alpha 128"},
    {"QuillmereViewOutsideColor", "Settings", "colour", "RGB 0, 0, 0, alpha 0"},
    {"PDFCropAreaColor", "ShowDocumentStyle", "colour", "RGB 85, 120, 255, alpha 128"},
    {"BlackModeSelectionColor", "Settings", "colour", "grey, level 0.0, alpha -1.0"},
    {"FormattingMarksColor", "Settings", "colour", "RGB 255, 0, 0, alpha 255"},
    {"ReducePresetPNG", "FilePNG", "record", "the standard reduction preset"},
};

// The colour a table text names: "RGB r, g, b, alpha a" in 8-bit steps, or the undefined grey.
GSColor TableColour(const std::string& text)
{
    int r = 0, g = 0, b = 0, a = 0;
    if (std::sscanf(text.c_str(), "RGB %d, %d, %d, alpha %d", &r, &g, &b, &a) == 4) {
        GSColor colour;
        colour.SetValues(GSColor::kRGB, r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f, 0.0f);
        return colour;
    }
    EXPECT_EQ(text, "grey, level 0.0, alpha -1.0");
    GSColor colour;
    colour.SetValues(GSColor::kGrey, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f);
    return colour;
}

class DeclaredColourSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

} // namespace

TEST_F(DeclaredColourSettingsTest, EveryDeclarationMatchesTheTable)
{
    auto declared = GetDeclaredColorSettings();
    ASSERT_EQ(declared.size(), std::size(kTable));
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const Row& row = kTable[i];
        const GSDeclaredColorSetting& setting = declared[i];
        SCOPED_TRACE(row.key);
        EXPECT_EQ(std::string(setting.kind), row.kind);
        std::visit(
            [&](auto* object) {
                ASSERT_NE(object, nullptr);
                EXPECT_EQ(Text(object->GetKey()), row.key);
                std::string section = row.section;
                EXPECT_EQ(Text(object->GetSection()), section == "Settings" ? "" : section);
            },
            setting.object);
        if (std::string(row.kind) == "colour") {
            auto* value = std::get<GSRegistryValueColor*>(setting.object);
            GSColor expected = TableColour(row.defaultValue);
            EXPECT_EQ(value->GetDefault().GetMode(), expected.GetMode());
            for (int c = 0; c < 4; ++c)
                EXPECT_FLOAT_EQ(value->GetDefault().GetComponent(c), expected.GetComponent(c)) << c;
            EXPECT_EQ(value->GetOptions(), 0u);
        } else {
            ASSERT_EQ(std::string(row.kind), "record");
            auto* value = std::get<GSRegistryValueBinary<ReducePresetData>*>(setting.object);
            EXPECT_TRUE(value->GetDefault().IsEqual(ReducePresetData()));
        }
    }
    EXPECT_EQ(gsPrintableAreaColor.GetDefault().GetAlphaByte(), 128);
    EXPECT_FLOAT_EQ(gsBlackModeSelectionColor.GetDefault().GetAlpha(), -1.0f);
    EXPECT_EQ(gsFilePNGReducePresetPNG.GetDefault().ColorCount, 256);
}

TEST_F(DeclaredColourSettingsTest, AChangedPresetIsStoredAndReadBackUntilSetBack)
{
    // Reading every setting writes nothing.
    for (const GSDeclaredColorSetting& setting : GetDeclaredColorSettings())
        std::visit([](auto* object) { object->Get(); }, setting.object);
    EXPECT_FALSE(GetSettingString(GSString("FilePNG"), GSString("ReducePresetPNG")).HasText());

    // The record: a changed preset is stored as its archive and read back equal.
    ReducePresetData preset;
    preset.ReducePaletteType = 3;
    EXPECT_EQ(preset.SetColorCount(4), 0);
    preset.Palette[2] = GSColor(GSColor::kRGB, 1, 2, 3, 255, 0);
    gsFilePNGReducePresetPNG.Set(preset);
    EXPECT_TRUE(GetSettingString(GSString("FilePNG"), GSString("ReducePresetPNG")).HasText());
    GSRegistryValueBinary<ReducePresetData> again("ReducePresetPNG", "FilePNG", ReducePresetData());
    EXPECT_TRUE(again.Get().IsEqual(preset));
    gsFilePNGReducePresetPNG.Set(ReducePresetData());
    EXPECT_FALSE(GetSettingString(GSString("FilePNG"), GSString("ReducePresetPNG")).HasText());
}

// The record of "ReducePresetPNG" as far as the setting stores it: its archive round trip, and a
// stored count beyond every meaningful one refused instead of allocated.
TEST_F(DeclaredColourSettingsTest, ReducePresetRecordsReadBackAndRefuseAbsurdCounts)
{
    ReducePresetData standard;
    GSFile file(-100, 1024);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(standard.Write(&file), 0);
    // Long version form 0x00010002, then tag 0 (the empty name) in the classic encoding.
    const unsigned char* bytes = file.GetMemoryBytes();
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[1], 0x01);
    EXPECT_EQ(bytes[2], 0x00);
    EXPECT_EQ(bytes[3], 0x02);
    GSDynaArray<unsigned char> stored = file.GetMemoryData();

    ReducePresetData back(GSColor::Black);
    GSFile in(stored);
    ASSERT_EQ(back.Read(&in), 0);
    EXPECT_TRUE(back.IsEqual(standard));
    EXPECT_EQ(back.ColorCount, 256);

    // The same record with a count of 2^31 - 1 in tag 1.
    ReducePresetData huge;
    huge.ColorCount = INT32_MAX;
    huge.Palette.clear();
    GSFile out(-100, 1024);
    ASSERT_EQ(out.OpenWorker(), 0);
    ASSERT_EQ(huge.Write(&out), 0);
    GSFile damaged(out.GetMemoryData());
    ReducePresetData target;
    EXPECT_NE(target.Read(&damaged), 0);
    EXPECT_EQ(target.Palette.size(), 256u); // the palette it had
}
