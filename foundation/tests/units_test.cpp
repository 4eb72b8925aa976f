// Unit workers: conversion between base units and the shown unit, formatting, reading typed
// formulas with unit abbreviations, and the unit choice remembered per field.

#include "foundation/services/GSUnitWorker.h"

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Copies the bytes, so the result stays valid after a temporary GSString, such as one returned by
// FormatValue, is gone.
std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

// Each test starts with no stored units and the start-up default resolution.
class UnitWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearSettings();
        GSDistanceUnitWorker::SetDefaultResolution(300.0f);
    }
    // The reset is repeated here because a test such as DistanceFollowsTheResolution leaves 600
    // dpi behind, which would change the conversions of workers made later in the same process.
    void TearDown() override
    {
        ClearSettings();
        GSDistanceUnitWorker::SetDefaultResolution(300.0f);
    }
};

// A control that records what the worker tells it.
class RecordingControl : public GSUnitWorkerControl
{
public:
    void SetText(const GSString& text) override { texts.push_back(Text(text)); }
    // data must point to the unit number as a std::int32_t. The number is copied, so the pointer
    // need not stay valid after the call.
    void Notify(const GSString& name, void* data) override
    {
        notices.push_back(Text(name));
        units.push_back(*static_cast<std::int32_t*>(data));
    }
    bool QueryState(std::int32_t query) override
    {
        queries.push_back(query);
        return state;
    }

    std::vector<std::string> texts;
    std::vector<std::string> notices;
    std::vector<std::int32_t> units;
    std::vector<std::int32_t> queries;
    bool state = true;
};

// Counts "GSUnitDidChange" on the default centre.
class UnitChangeObserver : public GSNotificationDelegate
{
public:
    // Registers with a null object, yet the notices arrive with a kind as their object, so null
    // does not restrict the object.
    UnitChangeObserver() { Observe(GetDefaultNotificationCenter(), GSString("GSUnitDidChange"), nullptr); }
    ~UnitChangeObserver() override
    {
        StopObserving(GetDefaultNotificationCenter(), GSString("GSUnitDidChange"), nullptr);
    }
    // The poster passes the kind as object and the worker's name as userInfo, both as GSString
    // pointers. Copying the texts lets a test read them after the post has ended.
    void HandleNotification(const GSString&, void* object, void* userInfo) override
    {
        kinds.push_back(Text(*static_cast<GSString*>(object)));
        names.push_back(Text(*static_cast<GSString*>(userInfo)));
    }
    std::vector<std::string> kinds;
    std::vector<std::string> names;
};

// ---- distance -------------------------------------------------------------------------------------

TEST_F(UnitWorkerTest, DistanceFormatsInTheChosenUnit)
{
    GSDistanceUnitWorker worker;
    worker.SelectUnit(1); // millimetres
    // 118.11024 px at 300 dpi = 10 mm; precision mode 3 gives at most two decimals.
    EXPECT_EQ(Text(worker.FormatValue(118.11024f, 0)), "10 mm");
    // The argument undoes the worker's own conversion, so 12.5 mm goes in as about 147.64 px.
    // Zeros at the end are dropped: the text is 12.5, not 12.50.
    EXPECT_EQ(Text(worker.FormatValue(12.5f * 300.0f / 25.4f, 0)), "12.5 mm");
    EXPECT_EQ(Text(worker.FormatValue(12.0f * 300.0f / 25.4f, 0)), "12 mm");
    // 12.346 and 12.344 lie on either side of 12.345, so together they show rounding to the
    // nearest hundredth rather than cutting off.
    EXPECT_EQ(Text(worker.FormatValue(12.346f * 300.0f / 25.4f, 0)), "12.35 mm");
    EXPECT_EQ(Text(worker.FormatValue(12.344f * 300.0f / 25.4f, 0)), "12.34 mm");
    // A minimum number of decimals forces fixed notation.
    EXPECT_EQ(Text(worker.FormatValue(12.0f * 300.0f / 25.4f, 3)), "12.000 mm");
    // Hiding the abbreviation also removes the space before it. The second argument, false, keeps
    // the change from being passed on to other workers.
    worker.SetShowSuffix(false, false);
    EXPECT_EQ(Text(worker.FormatValue(118.11024f, 0)), "10");

    GSDistanceUnitWorker pixels;
    EXPECT_EQ(Text(pixels.FormatValue(10.26f, 0)), "10.3 px"); // pixels: at most one decimal
    EXPECT_EQ(Text(pixels.FormatValue(1500.0f, 0)), "1500 px");
}

TEST_F(UnitWorkerTest, DistanceReadsOtherUnitsThroughTheirAbbreviations)
{
    GSDistanceUnitWorker worker;
    worker.SelectUnit(1); // millimetres
    // 1 inch = 25.4 mm = 300 px at 300 dpi; 1 point = 300/72 px.
    EXPECT_NEAR(worker.EvaluateText(GSString("1in")), 300.0f, 1e-3f);
    EXPECT_NEAR(worker.EvaluateText(GSString("1 IN")), 300.0f, 1e-3f);
    EXPECT_NEAR(worker.EvaluateText(GSString("10")), 118.11024f, 1e-3f);
    EXPECT_NEAR(worker.EvaluateText(GSString("10mm")), 118.11024f, 1e-3f);
    // Abbreviations inside a formula are converted term by term: 10 mm + 5 mm = 15 mm, which is
    // 177.165 px.
    EXPECT_NEAR(worker.EvaluateText(GSString("1cm + 5mm")), 177.16536f, 1e-3f);
    EXPECT_NEAR(worker.EvaluateText(GSString("72pt")), 300.0f, 1e-3f);
    // The abbreviation is not at the end of this text, so a check of the ending alone would miss
    // it. 25.4 mm / 2 = 12.7 mm = 150 px.
    EXPECT_NEAR(worker.EvaluateText(GSString("(1in)/2")), 150.0f, 1e-3f);
    EXPECT_NEAR(worker.EvaluateText(GSString("150px")), 150.0f, 1e-3f);
    // Typing only an abbreviation is no unit ending; the text is then no number at all.
    EXPECT_EQ(worker.EvaluateText(GSString("mm")), 0.0f);
    EXPECT_EQ(worker.EvaluateText(GSString("")), 0.0f);
}

TEST_F(UnitWorkerTest, DistanceFollowsTheResolution)
{
    GSDistanceUnitWorker worker;
    worker.SetResolution(72.0f);
    // At 72 dpi one inch is 72 px and one point 1 px.
    EXPECT_NEAR(worker.EvaluateText(GSString("1in")), 72.0f, 1e-3f);
    EXPECT_NEAR(worker.EvaluateText(GSString("1pt")), 1.0f, 1e-4f);
    EXPECT_NEAR(worker.EvaluateText(GSString("25.4mm")), 72.0f, 1e-3f);
    worker.SelectUnit(3);
    EXPECT_EQ(Text(worker.FormatValue(36.0f, 0)), "0.5 in");

    // New workers take the default resolution.
    GSDistanceUnitWorker::SetDefaultResolution(600.0f);
    GSDistanceUnitWorker fine;
    EXPECT_EQ(fine.GetResolution(), 600.0f);
    // An explicit unit number converts without selecting that unit: no unit was chosen for this
    // worker, yet 1 in unit 3 gives 600 px.
    EXPECT_NEAR(fine.ToBase(1.0f, 3), 600.0f, 1e-3f);
}

TEST_F(UnitWorkerTest, ZeroOrNaNResolutionAndScaleAreNotDividedBy)
{
    // A negative resolution could be divided by but would turn the sign of each length. NaN is
    // listed separately because ordered comparisons with it are false, so a check such as
    // resolution <= 0 would let it through.
    for (float resolution : {0.0f, -10.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(resolution);
        GSDistanceUnitWorker worker;
        worker.SetResolution(resolution);
        worker.SelectUnit(3);
        // The factors stay at 300 dots per inch instead of becoming 0 or NaN.
        EXPECT_EQ(Text(worker.FormatValue(300.0f, 0)), "1 in");
        EXPECT_TRUE(std::isfinite(worker.FromBase(300.0f, 1)));
        EXPECT_NEAR(worker.EvaluateText(GSString("2in")), 600.0f, 1e-3f);
    }
    GSDistanceUnitWorker scaled;
    // Shown values are divided by the scale, so 0 has to be kept out of the factor. The output
    // below equals that of a scale of 1.
    scaled.SetScale(0.0f);
    scaled.SetValue(10.0f, false);
    EXPECT_TRUE(std::isfinite(scaled.FromBase(10.0f)));
    EXPECT_EQ(Text(scaled.FormatValue(10.0f, 0)), "10 px");
}

TEST_F(UnitWorkerTest, ScaleMultipliesEveryFactor)
{
    GSDistanceUnitWorker worker;
    // The scale is part of the factor between base and shown unit: 10 in base units / 2 = 5 shown,
    // and 5 shown x 2 = 10 in base units.
    worker.SetScale(2.0f);
    worker.SetValue(10.0f, false);
    EXPECT_EQ(worker.GetValue(), 10.0f);
    EXPECT_EQ(worker.FromBase(10.0f), 5.0f);
    EXPECT_EQ(worker.ToBase(5.0f), 10.0f);
    EXPECT_EQ(Text(worker.FormatCurrentValue()), "5 px");
    // Steps carry the scale too: the pixel steps of 1 and 5 become 2 and 10 in base units.
    EXPECT_EQ(worker.GetSmallStep(), 2.0f);
    EXPECT_EQ(worker.GetLargeStep(), 10.0f);
}

TEST_F(UnitWorkerTest, StepsAreInBaseUnits)
{
    GSDistanceUnitWorker worker;
    // Millimetre steps 0.1 and 1 mm at 300 dpi.
    EXPECT_NEAR(worker.GetSmallStep(1), 1.1811024f, 1e-5f);
    // Passing unit 1 asks for its step while pixels stay selected: 1 mm x 300 / 25.4 = 11.811 px.
    EXPECT_NEAR(worker.GetLargeStep(1), 11.811024f, 1e-5f);
    GSAngleUnitWorker angle;
    EXPECT_NEAR(angle.GetLargeStep(), 0.17453292f, 1e-6f);
}

// ---- angles -------------------------------------------------------------------------------------

TEST_F(UnitWorkerTest, AnglesInDegrees)
{
    GSAngleUnitWorker worker;
    EXPECT_EQ(worker.GetUnitCount(), 1);
    EXPECT_FALSE(worker.HasUnitChoice());
    EXPECT_EQ(Text(worker.FormatValue(1.5707964f, 0)), "90°");
    EXPECT_EQ(Text(worker.FormatValue(0.7941248f, 0)), "45.5°"); // 45.5 degrees: one decimal at most
    EXPECT_NEAR(worker.EvaluateText(GSString("90")), 1.5707964f, 1e-6f);
    EXPECT_NEAR(worker.EvaluateText(GSString("90°")), 1.5707964f, 1e-6f);
    // The formula works on degrees: 45 x 2 = 90, which is then returned as 1.5708 radians.
    EXPECT_NEAR(worker.EvaluateText(GSString("45*2")), 1.5707964f, 1e-6f);
}

TEST_F(UnitWorkerTest, LimitAddsTheMirroredUnit)
{
    GSAngleUnitWorker worker;
    worker.SetLimit(3.1415927f); // 180 degrees
    EXPECT_EQ(worker.GetUnitCount(), 2);
    EXPECT_EQ(Text(worker.GetName()), "CWLimit");
    worker.SelectUnit(1);
    // 30 degrees are shown as 180 - 30; 0 passes unchanged.
    EXPECT_EQ(Text(worker.FormatValue(0.5235988f, 0)), "150°");
    EXPECT_EQ(Text(worker.FormatValue(0.0f, 0)), "0°");
    // Reading mirrors back: 150 shown is 30 degrees.
    EXPECT_NEAR(worker.EvaluateText(GSString("150")), 0.5235988f, 1e-5f);
    EXPECT_NEAR(worker.ToBase(150.0f), 0.5235988f, 1e-5f);

    // Clearing the limit has to undo three things: the second unit, the automatic name, and the
    // output modifier, which is looked up by the name in unit record 1. That record can still be
    // read although the count is back to 1.
    worker.SetLimit(GSAngleUnitWorker::kNoLimit);
    EXPECT_EQ(worker.GetUnitCount(), 1);
    EXPECT_FALSE(worker.GetName().HasText());
    EXPECT_EQ(worker.GetOutputModifier(worker.GetUnitRecord(1).name), nullptr);
    // The stale choice of unit 1 reads as unit 0.
    EXPECT_EQ(Text(worker.FormatValue(0.5235988f, 0)), "30°");

    // Set twice, the modifier is registered once: one clearing removes it.
    worker.SetLimit(6.2831855f);
    // A limit of 0 still counts as a limit, so the mirrored unit stays until kNoLimit is set.
    worker.SetLimit(0.0f);
    EXPECT_EQ(worker.GetUnitCount(), 2);
    worker.SetLimit(GSAngleUnitWorker::kNoLimit);
    EXPECT_EQ(worker.GetOutputModifier(worker.GetUnitRecord(1).name), nullptr);

    // A name given at construction is not replaced by the automatic one, and clearing the limit
    // must not erase it.
    GSAngleUnitWorker named(GSString("Rotation"));
    named.SetLimit(1.0f);
    EXPECT_EQ(Text(named.GetName()), "Rotation");
    named.SetLimit(GSAngleUnitWorker::kNoLimit);
    EXPECT_EQ(Text(named.GetName()), "Rotation");
}

// ---- byte sizes ---------------------------------------------------------------------------------

TEST_F(UnitWorkerTest, ByteSizes)
{
    GSByteUnitWorker worker;
    EXPECT_EQ(Text(worker.FormatValue(1099511627776.0f, 0)), "1099511627776 B");
    for (std::int32_t unit : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(unit);
        worker.SelectUnit(unit);
        // 2 followed by the abbreviation of unit 2 is 2 MB whatever unit is shown.
        EXPECT_EQ(worker.EvaluateText(GSString("2MB")), 2097152.0f);
        // 1 GB is 1024 x 1024 x 1024 bytes. These products are exact in a float, so EXPECT_EQ
        // needs no tolerance.
        EXPECT_EQ(worker.EvaluateText(GSString("1GB")), 1073741824.0f);
    }
    worker.SelectUnit(1);
    EXPECT_EQ(worker.EvaluateText(GSString("1.5")), 1536.0f);
    EXPECT_EQ(Text(worker.FormatValue(1536.0f * 4, 0)), "6 KB");
    // 1536 bytes are 1.5 KB, and 1.5 + 0.49 = 1.99 floors to 1, so an exact half goes down.
    EXPECT_EQ(Text(worker.FormatValue(1536.0f, 0)), "1 KB"); // integers rounded by floor(x + 0.49)
    worker.SelectUnit(4);
    EXPECT_EQ(Text(worker.FormatValue(3.0f * 1099511627776.0f, 0)), "3 TB");
}

// ---- percentages --------------------------------------------------------------------------------

TEST_F(UnitWorkerTest, PercentWithoutTheExtendedUnits)
{
    GSPercentUnitWorker worker;
    EXPECT_EQ(worker.GetUnitCount(), 1);
    EXPECT_FALSE(worker.HasUnitChoice());
    // The one decimal is kept even when it is zero, unlike distances, where ten millimetres are
    // shown as 10 mm.
    EXPECT_EQ(Text(worker.FormatValue(0.5f, 0)), "50.0 %");
    EXPECT_NEAR(worker.EvaluateText(GSString("25")), 0.25f, 1e-7f);
    EXPECT_NEAR(worker.EvaluateText(GSString("25 %")), 0.25f, 1e-7f);
    worker.SelectUnit(3); // out of range: unit 0
    EXPECT_EQ(worker.GetCurrentUnit(), 0);
}

TEST_F(UnitWorkerTest, PercentLevelsAndHexadecimal)
{
    GSPercentUnitWorker worker(GSString(), true);
    EXPECT_EQ(worker.GetUnitCount(), 6);

    worker.SelectUnit(1); // 8-bit level, no abbreviation shown
    // 0.5 x 255 = 127.5, and the half goes down to 127, as it does with byte sizes.
    EXPECT_EQ(Text(worker.FormatValue(0.5f, 0)), "127");
    EXPECT_EQ(Text(worker.FormatValue(1.0f, 0)), "255");
    EXPECT_NEAR(worker.EvaluateText(GSString("51")), 0.2f, 1e-6f);

    worker.SelectUnit(2); // 8-bit hexadecimal
    EXPECT_EQ(Text(worker.FormatValue(1.0f, 0)), "FF hex");
    // From here on the digits are compared alone. The setting belongs to the worker and not to the
    // unit, so it still holds after SelectUnit(4) below.
    worker.SetShowSuffix(false, false);
    EXPECT_EQ(Text(worker.FormatValue(1.0f, 0)), "FF");
    EXPECT_EQ(Text(worker.FormatValue(0.0f, 0)), "00");
    EXPECT_EQ(Text(worker.FormatValue(10.0f / 255.0f, 0)), "0A");
    // Values beyond the level range are held at its ends instead of wrapping.
    EXPECT_EQ(Text(worker.FormatValue(256.0f / 255.0f, 0)), "FF");
    EXPECT_EQ(Text(worker.FormatValue(-0.5f, 0)), "00");
    EXPECT_NEAR(worker.EvaluateText(GSString("80")), 128.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(worker.EvaluateText(GSString("ff")), 1.0f, 1e-6f);
    EXPECT_EQ(worker.EvaluateText(GSString("zz")), 0.0f);

    // Reading multiplies by 65537 / 2^32, which is almost exactly 1 / 65535, because 65535 x 65537
    // = 2^32 - 1. So 0x8000, or 32768, comes out slightly above one half.
    worker.SelectUnit(4); // 16-bit hexadecimal
    EXPECT_EQ(Text(worker.FormatValue(1.0f, 0)), "FFFF");
    EXPECT_EQ(Text(worker.FormatValue(0.5f, 0)), "7FFF"); // 32767.5 - 0.01 floors to 32767
    // 0x8000 x 65537 / 2^32.
    EXPECT_NEAR(worker.EvaluateText(GSString("8000")), 0.50000763f, 1e-7f);

    worker.SelectUnit(5); // fraction
    EXPECT_EQ(Text(worker.FormatValue(0.5f, 0)), "0.500");

    // Percent is the shown unit again, so the abbreviation alone must make the reader take 8000 as
    // base 16. Read as a percentage it would be 80.
    worker.SelectUnit(0);
    // A number followed by the 16-bit hexadecimal abbreviation is read by its unit.
    EXPECT_NEAR(worker.EvaluateText(GSString("8000hex16")), 0.50000763f, 1e-7f);
}

// ---- suffixes and modifiers ---------------------------------------------------------------------

TEST_F(UnitWorkerTest, SuffixLookups)
{
    GSDistanceUnitWorker worker;
    // This lookup compares the case exactly, so "IN" finds nothing, while TextEndsWithSuffix
    // accepts "12 MM" for mm.
    EXPECT_EQ(worker.FindUnitBySuffix(GSString("in")), 3);
    EXPECT_EQ(worker.FindUnitBySuffix(GSString("IN")), -1);
    EXPECT_EQ(worker.FindUnitBySuffix(GSString("yd")), -1);
    EXPECT_TRUE(GSUnitWorker::TextEndsWithSuffix(GSString("12 MM"), worker.GetUnit(1)));
    EXPECT_FALSE(GSUnitWorker::TextEndsWithSuffix(GSString("mm"), worker.GetUnit(1)));
    EXPECT_FALSE(GSUnitWorker::TextEndsWithSuffix(GSString("12"), worker.GetUnit(1)));

    // The second argument is the byte offset where the abbreviation must begin. What follows it,
    // such as the comma in the next check, does not matter.
    EXPECT_EQ(Text(worker.FindSuffixAt(GSString("12mm"), 2)), "mm");
    EXPECT_EQ(Text(worker.FindSuffixAt(GSString("12pt,3"), 2)), "pt");
    EXPECT_EQ(Text(worker.FindSuffixAt(GSString("12m"), 2)), "");
    EXPECT_EQ(Text(worker.FindSuffixAt(GSString("12mm"), 4)), "");
    EXPECT_EQ(Text(worker.FindSuffixAt(GSString("12mm"), 99)), "");
    // Same encoding: byte for byte; another encoding: without regard to case.
    EXPECT_EQ(Text(worker.FindSuffixAt(GSString("12MM"), 2)), "");
    // This text is not in the encoding of the abbreviations, which selects the comparison that
    // ignores case. The result is the unit's own spelling mm, not the typed MM.
    GSString windowsText("12MM", -1, GSString::kWindows1252);
    EXPECT_EQ(Text(worker.FindSuffixAt(windowsText, 2)), "mm");
}

// Shows values doubled and reads them halved.
class DoublingModifier : public GSUnitOutputModifier
{
public:
    // ToDisplay and FromDisplay must undo each other, or a value would change when it is shown and
    // read back.
    float ToDisplay(const GSUnitWorker&, float value) override { return value * 2; }
    float FromDisplay(const GSUnitWorker&, float value) override { return value / 2; }
    // The factor 10 differs from the 2 used for values, so a test can tell a step scaled here from
    // one sent through ToDisplay.
    float ScaleStep(float step) override { return step * 10; }
};

TEST_F(UnitWorkerTest, OutputModifiersApplyToTheirUnit)
{
    // The worker is given a bare pointer, so the modifier is declared first and is destroyed after
    // the worker.
    DoublingModifier modifier;
    GSPercentUnitWorker worker(GSString(), true);
    const GSString& percentName = worker.GetUnitRecord(0).name;
    worker.SetOutputModifier(percentName, &modifier);
    EXPECT_EQ(worker.GetOutputModifier(percentName), &modifier);
    EXPECT_EQ(Text(worker.FormatValue(0.25f, 0)), "50.0 %");
    EXPECT_NEAR(worker.EvaluateText(GSString("50")), 0.25f, 1e-7f);
    EXPECT_NEAR(worker.GetSmallStep(), 0.1f, 1e-7f);
    // A number typed in another unit is converted into the shown (modified) unit first.
    EXPECT_NEAR(worker.EvaluateText(GSString("0.25")), 0.00125f, 1e-7f);
    worker.SetOutputModifier(percentName, nullptr);
    EXPECT_EQ(worker.GetOutputModifier(percentName), nullptr);
    EXPECT_EQ(Text(worker.FormatValue(0.25f, 0)), "25.0 %");
}

TEST_F(UnitWorkerTest, OwnUnitsReplaceTableUnitsByName)
{
    GSDistanceUnitWorker worker;
    // Starts from a copy of the table record, because the unchanged name is what lets the own unit
    // take the place of the table's inch.
    GSUTFUnit inch = worker.GetUnitRecord(3);
    inch.digits = 4;
    inch.abbreviation = GSString("\"");
    worker.AddUnit(inch);
    EXPECT_EQ(worker.FindOwnUnit(inch.name), 0);
    worker.AddUnit(inch); // replaces, never duplicates
    EXPECT_EQ(worker.FindOwnUnit(inch.name), 0);
    worker.SelectUnit(3);
    // Precision mode 3 turns 4 digits into at most 5.
    EXPECT_EQ(Text(worker.FormatValue(375.0f, 0)), "1.25 \"");
    worker.RemoveUnit(inch.name);
    EXPECT_EQ(worker.FindOwnUnit(inch.name), -1);
    EXPECT_EQ(Text(worker.FormatValue(375.0f, 0)), "1.25 in");
}

TEST_F(UnitWorkerTest, PrecisionModes)
{
    GSByteUnitWorker worker;
    struct Case
    {
        std::uint32_t mode;
        bool flag;
        std::int32_t digits;
        std::int32_t expected;
    };
    // The cases follow this rule for n digits: with the flag set, mode 0 gives n - 1 but not less
    // than 0, and mode 2 gives n + 1; without it both keep n. Mode 3 gives -(n + 1), mode 4 gives
    // -(n + 2), and modes 1 and 7 change nothing. A negative result is an upper bound: -3 means at
    // most three decimals.
    const Case cases[] = {
        {0, true, 2, 1},  {0, true, 0, 0},   {0, false, 2, 2}, {1, true, 2, 2},   {2, true, 2, 3},
        {2, false, 2, 2}, {3, false, 2, -3}, {3, true, 0, -1}, {4, false, 1, -3}, {7, true, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        worker.SetPrecisionMode(c.mode);
        // ApplyPrecisionMode changes the record in place, so each case needs a fresh one.
        GSUTFUnit unit;
        unit.digits = c.digits;
        worker.ApplyPrecisionMode(unit, c.flag);
        EXPECT_EQ(unit.digits, c.expected);
    }
}

TEST_F(UnitWorkerTest, ConstantsAreGivenInBaseUnits)
{
    GSDynaArray<GSFormulaConstant> constants;
    ASSERT_EQ(constants.Append(GSFormulaConstant{GSString("width"), 300.0}),
              0); // 300 px = 25.4 mm at 300 dpi
    GSDistanceUnitWorker worker;
    worker.SelectUnit(1);
    // Makes the constants known to calls that pass none, such as the second formula below: 25.4 mm
    // - 4 mm = 21.4 mm = 252.756 px.
    worker.SetConstants(&constants);
    std::uint32_t flags = 0;
    // width is stored as 300 px and has to count as 25.4 mm in a millimetre formula: 25.4 / 2 =
    // 12.7 mm = 150 px.
    EXPECT_NEAR(worker.EvaluateText(GSString("width/2"), &constants, &flags), 150.0f, 1e-3f);
    EXPECT_EQ(flags & GSFormulaParser::kReadConstant, GSFormulaParser::kReadConstant);
    EXPECT_NEAR(worker.EvaluateText(GSString("width - 4mm")), 252.75591f, 1e-3f);
    // flags still holds the bit from the first call, so the 0 below shows that an evaluation
    // overwrites it.
    worker.EvaluateText(GSString("12"), &constants, &flags);
    EXPECT_EQ(flags, 0u);
}

// ---- the control and the unit menu --------------------------------------------------------------

TEST_F(UnitWorkerTest, ValuesReachTheControl)
{
    RecordingControl control;
    GSDistanceUnitWorker worker;
    worker.SetControl(&control);
    worker.SetValue(118.11024f, false);
    EXPECT_TRUE(control.texts.empty());
    worker.SelectUnit(1);
    ASSERT_EQ(control.texts.size(), 1u);
    EXPECT_EQ(control.texts[0], "10 mm");
    ASSERT_EQ(control.notices.size(), 1u);
    EXPECT_EQ(control.notices[0], "GSUnitDidChange");
    EXPECT_EQ(control.units[0], 1);
    worker.SelectUnit(1); // no change, no notice
    EXPECT_EQ(control.notices.size(), 1u);
    // The typed length is stored in base units and then shown in the current unit: 1in becomes 300
    // px and reaches the control as 25.4 mm.
    worker.SetValueFromText(GSString("1in"), true);
    EXPECT_EQ(control.texts.back(), "25.4 mm");
    EXPECT_NEAR(worker.GetValue(), 300.0f, 1e-3f);
    EXPECT_TRUE(worker.QueryControlState());
    EXPECT_EQ(control.queries, std::vector<std::int32_t>{0});
    worker.Refresh();
    EXPECT_EQ(control.notices.size(), 2u);
}

TEST_F(UnitWorkerTest, UnitMenuEntries)
{
    GSDistanceUnitWorker worker;
    EXPECT_EQ(Text(worker.GetMenuTitle(1)), "Millimeters [mm]");
    worker.SetShowSuffixInMenu(false);
    EXPECT_EQ(Text(worker.GetMenuTitle(1)), "Millimeters");
    // A command number is kMenuCommandBase plus the unit number. The entry of the current unit
    // gives 3, that of another available unit 1.
    EXPECT_EQ(worker.ValidateMenuItem(GSUnitWorker::kMenuCommandBase), 3);
    EXPECT_EQ(worker.ValidateMenuItem(GSUnitWorker::kMenuCommandBase + 2), 1);
    worker.PerformMenuCommand(GSUnitWorker::kMenuCommandBase + 2);
    EXPECT_EQ(worker.GetCurrentUnit(), 2);
    EXPECT_EQ(worker.ValidateMenuItem(GSUnitWorker::kMenuCommandBase + 2), 3);

    GSAngleUnitWorker angle;
    EXPECT_EQ(Text(angle.GetMenuTitle(0)), "Degrees"); // angle menus start without abbreviations
}

// ---- the remembered unit ------------------------------------------------------------------------

TEST_F(UnitWorkerTest, ChoiceIsStoredAndSharedByName)
{
    UnitChangeObserver observer;
    GSDistanceUnitWorker width(GSString("Width"));
    GSDistanceUnitWorker otherWidth(GSString("Width"));
    GSDistanceUnitWorker height(GSString("Height"));
    GSByteUnitWorker byteWidth(GSString("Width"));

    // Stores the number under the key kind:name and brings other live workers of the same kind and
    // name along. Two workers change here, but one notice is posted.
    width.SelectUnitAndRemember(3);
    EXPECT_EQ(Text(GetSettingString(GSString("Units"), GSString("Distance:Width"))), "3");
    EXPECT_EQ(otherWidth.GetCurrentUnit(), 3);
    EXPECT_EQ(height.GetCurrentUnit(), 0);
    EXPECT_EQ(byteWidth.GetCurrentUnit(), 0); // another kind with the same name stays
    ASSERT_EQ(observer.kinds.size(), 1u);
    EXPECT_EQ(observer.kinds[0], "Distance");
    EXPECT_EQ(observer.names[0], "Width");

    // Choosing the current unit again writes and posts nothing.
    DeleteSetting(GSString("Units"), GSString("Distance:Width"));
    // The entry was deleted just before, so a needless write would show up as the text 3 coming
    // back.
    width.SelectUnitAndRemember(3);
    EXPECT_FALSE(GetSettingString(GSString("Units"), GSString("Distance:Width")).HasText());
    EXPECT_EQ(observer.kinds.size(), 1u);
}

TEST_F(UnitWorkerTest, SavedUnitIsRestoredOnFirstUse)
{
    WriteSettingString(GSString("Units"), GSString("Percent:Opacity"), GSString("2"));
    RecordingControl control;
    GSPercentUnitWorker worker(GSString("Opacity"), true);
    worker.SetControl(&control);
    EXPECT_FALSE(worker.IsRestored());
    worker.RestoreSavedUnit();
    EXPECT_TRUE(worker.IsRestored());
    EXPECT_EQ(worker.GetCurrentUnit(), 2);
    // Restoring tells the control once for the first use and once for the changed unit.
    EXPECT_EQ(control.notices.size(), 2u);

    // After restoring, a new name loads that name's unit.
    WriteSettingString(GSString("Units"), GSString("Percent:Fill"), GSString("5"));
    worker.SetName(GSString("Fill"));
    EXPECT_EQ(worker.GetCurrentUnit(), 5);
    // Before restoring, a name change loads nothing.
    GSPercentUnitWorker fresh(GSString("Opacity"), true);
    // "Percent:Fill" already holds 5 here, so the 0 below means that nothing was loaded, not that
    // nothing was stored.
    fresh.SetName(GSString("Fill"));
    EXPECT_EQ(fresh.GetCurrentUnit(), 0);

    // A stored text that is not a unit number selects unit 0.
    WriteSettingString(GSString("Units"), GSString("Percent:Fill"), GSString("abc"));
    worker.LoadSavedUnit();
    EXPECT_EQ(worker.GetCurrentUnit(), 0);
    WriteSettingString(GSString("Units"), GSString("Percent:Fill"), GSString("99"));
    // Moves away from unit 0 first; otherwise the 0 left by the previous check would pass for the
    // answer to 99.
    worker.SelectUnit(4);
    worker.LoadSavedUnit();
    EXPECT_EQ(worker.GetCurrentUnit(), 0);
}

TEST_F(UnitWorkerTest, DefaultUnitIsStoredOnlyWhenNoneIs)
{
    GSUnitWorker::StoreDefaultUnit(GSString("Distance"), GSString("Margin"), 1);
    EXPECT_EQ(Text(GetSettingString(GSString("Units"), GSString("Distance:Margin"))), "1");
    GSUnitWorker::StoreDefaultUnit(GSString("Distance"), GSString("Margin"), 4);
    EXPECT_EQ(Text(GetSettingString(GSString("Units"), GSString("Distance:Margin"))), "1");
    GSDistanceUnitWorker margin(GSString("Margin"));
    EXPECT_EQ(Text(margin.GetSettingsKey()), "Distance:Margin");
    // SaveUnit replaces an existing entry, unlike StoreDefaultUnit, so the stored 1 becomes 2.
    margin.SelectUnit(2);
    margin.SaveUnit();
    EXPECT_EQ(Text(GetSettingString(GSString("Units"), GSString("Distance:Margin"))), "2");
}

TEST_F(UnitWorkerTest, ShowingAbbreviationsPropagates)
{
    GSDistanceUnitWorker a(GSString("Size"));
    GSDistanceUnitWorker b(GSString("Size"));
    GSDistanceUnitWorker c(GSString("Other"));
    // With true as the second argument the setting also goes to workers of the same kind and name,
    // here b but not c.
    a.SetShowSuffix(false, true);
    EXPECT_FALSE(b.GetShowSuffix());
    EXPECT_TRUE(c.GetShowSuffix());
    EXPECT_EQ(Text(b.FormatValue(5.0f, 0)), "5");
}

TEST_F(UnitWorkerTest, WorkersJoinAndLeaveTheLists)
{
    // The lists are shared by the whole program, so the checks compare with counts taken now
    // instead of fixed numbers.
    std::int64_t before = GSUnitWorker::GetAllWorkers().GetCount();
    std::int64_t distanceBefore = GSDistanceUnitWorker::GetAllDistanceWorkers().GetCount();
    {
        // The inner block ends the lives of both workers before the last checks, which rely on the
        // destructors leaving the lists.
        GSDistanceUnitWorker distance;
        GSByteUnitWorker bytes;
        EXPECT_EQ(GSUnitWorker::GetAllWorkers().GetCount(), before + 2);
        EXPECT_EQ(GSDistanceUnitWorker::GetAllDistanceWorkers().GetCount(), distanceBefore + 1);
    }
    EXPECT_EQ(GSUnitWorker::GetAllWorkers().GetCount(), before);
    EXPECT_EQ(GSDistanceUnitWorker::GetAllDistanceWorkers().GetCount(), distanceBefore);
}

} // namespace
