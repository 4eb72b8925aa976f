// The declared settings against their table: the count, each key, section, kind, default and
// bounds exactly as stored values rely on them, lazy loading, and the bounds of the settings the
// table bounds.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "foundation/settings/GSSettingsStore.h"
#include "platform/settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdlib>
#include <string>
#include <variant>

namespace {

// Compares the settings returned by GetDeclaredSettings() with a hand-written table, then checks
// some of the global setting objects by name and follows a few values through the store. The
// comparison goes by position, so table and declarations have to keep the same order. The setting
// objects are globals and the store behind them is shared, so the fixture clears the store around
// each test. Objects built inside a test with the same key load afresh and show what was really
// stored, while the globals answer from what they loaded before.
std::string Text(const GSString& s)
{
    // The view is copied into a std::string, so that the checks compare characters and print both
    // texts when they differ.
    return std::string(s.ByteView());
}

// The table: key, section ("Settings" is the empty section of the declaration), kind ("bool3" a
// tri-state switch), default as the table writes it, minimum and maximum ("-": no bound).
struct Row
{
    // Not unique: "Compression" occurs in several file sections, and "UseTextShortcuts" and
    // "HistoCurveEditorShowMode" are each listed twice in the same section. Rows are therefore
    // matched by index and not looked up by key.
    const char* key;
    const char* section;
    // Decides which class the test takes out of the variant. "int" and "enum" share
    // GSRegistryValueLong and so go through the same checks.
    const char* kind;
    // Kept as text so that one column serves every kind: atoi reads it for switches and whole
    // numbers, strtof for floats. A text setting must have the word "empty" here, which means a
    // default without text.
    const char* defaultValue;
    // Minimum and maximum are compared for int, enum and float rows. In bool and text rows the two
    // columns are not looked at.
    const char* minimum;
    const char* maximum;
};

// Row i describes element i of GetDeclaredSettings(). A declaration that is added, removed or
// moved needs the same change at the same place here, and a new number of rows also needs the two
// counts in the test below. Stored values are found by key and section, so an edit of those
// columns means that values saved under the old name are no longer read.
const Row kTable[] = {
    {"CustomMinimized", "UI", "bool", "1", "-", "-"},
    {"CustomTitleBar", "UI", "bool", "1", "-", "-"},
    {"CustomUseWindowsMenu", "UI", "bool", "0", "-", "-"},
    {"StatusBarVisible", "Settings", "bool", "0", "-", "-"},
    {"UpdateCheckDate", "Settings", "text", "empty", "-", "-"},
    {"UpdateCheckDays", "Settings", "int", "7", "-", "-"},
    {"UpdateCheckVersion", "Settings", "int", "0", "-", "-"},
    {"AppendNavigationToImages", "Settings", "bool", "1", "-", "-"},
    {"BorderVisibility", "ShowDocumentStyle", "bool", "1", "-", "-"},
    {"Show", "Settings", "bool", "0", "-", "-"},
    {"PDFProofMode", "Settings", "bool", "0", "-", "-"},
    {"Show3DPageFrame", "ShowDocumentStyle", "bool", "1", "-", "-"},
    {"ColorPositions", "Settings", "bool", "1", "-", "-"},
    {"fixZoomImages", "ShowDocumentStyle", "bool", "0", "-", "-"},
    {"WindowMaximized", "Settings", "bool", "1", "-", "-"},
    {"LassoShow3", "Settings", "enum", "0", "-", "-"},
    {"TextRegister", "ShowDocumentStyle", "bool", "0", "-", "-"},
    {"LogicalPixels", "Settings", "bool", "0", "-", "-"},
    {"ResizerSize", "UI", "int", "4", "-", "-"},
    {"ShowPanelsAfterFullScreen", "UI", "bool", "1", "-", "-"},
    {"TitleBarSmall", "UI", "bool", "1", "-", "-"},
    {"WindowSnap", "UI", "int", "12", "-", "-"},
    {"MinDragDistance", "UI", "int", "4", "-", "-"},
    {"MouseScrollFactor", "Settings", "int", "5", "-", "-"},
    {"DrawWithTouch", "Settings", "bool", "1", "-", "-"},
    {"BackingScale", "Settings", "float", "0", "-", "-"},
    {"ViewScrollBars", "Settings", "bool", "1", "-", "-"},
    {"StackingPanelsWithControls", "UI", "bool", "1", "-", "-"},
    {"SystemCursor", "Settings", "bool", "0", "-", "-"},
    {"ShowTabBorder", "UI", "bool", "1", "-", "-"},
    {"ShowTabSelection", "UI", "bool", "0", "-", "-"},
    {"SpinSlider", "UI", "bool", "1", "-", "-"},
    {"DisplayFactorStandard", "UI", "float", "1", "-", "-"},
    {"DisplayFactorStandardLarge", "UI", "float", "2", "-", "-"},
    {"DisplayFactorStandardMedium", "UI", "float", "1.5", "-", "-"},
    {"DisplayFactorText", "UI", "float", "1", "-", "-"},
    {"DisplayFactorTextLarge", "UI", "float", "2", "-", "-"},
    {"ListEditOnDoubleClick", "UI", "bool", "1", "-", "-"},
    {"TreeStandard", "UI", "int", "1", "-", "-"},
    {"DockingLocked", "Settings", "bool", "0", "-", "-"},
    {"DockingPanelHidden", "Window Position", "bool", "0", "-", "-"},
    {"InfoBoxSmall", "Settings", "enum", "0", "-", "-"},
    {"ListTitleBackground", "UI", "float", "0.15", "-", "-"},
    {"Scaling", "UI", "float", "0", "-", "-"},
    {"ScreenResolution", "Settings", "text", "empty", "-", "-"},
    {"DrawCloseUp", "Settings", "bool", "0", "-", "-"},
    {"DrawMinimumMouseOffset", "Settings", "float", "2", "-", "-"},
    {"ColorDrawShowKind", "Settings", "bool", "1", "-", "-"},
    {"ColorIconMode", "UI", "enum", "1", "-", "-"},
    {"BlackMode", "Settings", "bool", "1", "-", "-"},
    {"BlackModeBackGroundColor", "Settings", "int", "50", "-", "-"},
    {"ColorDimFactor", "UI", "float", "0.5", "-", "-"},
    {"AutoSaveTime", "Settings", "int", "600", "-", "-"},
    {"DocumentKeepsFocus", "Settings", "bool", "0", "-", "-"},
    {"SaveWithBackup", "Settings", "bool", "0", "-", "-"},
    {"ShowMask", "Settings", "bool", "0", "-", "-"},
    {"PreviewSize", "FileQMD", "int", "512", "-", "-"},
    {"SaveToMemory", "Settings", "bool", "0", "-", "-"},
    {"UseDocumentState", "FileQMD", "bool", "0", "-", "-"},
    {"DrawingCursor", "UI", "enum", "9", "-", "-"},
    {"UndoCount", "Settings", "int", "100", "-", "-"},
    {"UndoShowInfo", "Settings", "bool", "1", "-", "-"},
    {"UndoSize", "Settings", "int", "1024", "-", "-"},
    {"UndoSize64", "Settings", "int", "-1", "-", "-"},
    {"ViewPageCellMode", "Settings", "int", "0", "-", "-"},
    {"ViewPageCellSize", "Settings", "int", "48", "32", "1024"},
    {"ViewPageCellSizeMatrix", "Settings", "int", "96", "32", "1024"},
    {"RecentFilesCheck", "Settings", "bool", "0", "-", "-"},
    {"ShowSpecialCharacterMask", "Settings", "int", "-1", "-", "-"},
    {"Apostrophe", "Text", "bool", "0", "-", "-"},
    {"DoubleQuotes", "Text", "bool", "0", "-", "-"},
    {"UseTextShortcuts", "Settings", "bool", "1", "-", "-"},
    {"SingleQuotes", "Text", "bool", "0", "-", "-"},
    {"FontSmall", "UI", "int", "1", "-", "-"},
    {"UseTextShortcuts", "Settings", "bool", "1", "-", "-"},
    {"ShowFormattingMarks", "Settings", "bool", "1", "-", "-"},
    {"LayerPanelChannelShowAlpha", "Settings", "bool", "1", "-", "-"},
    {"CryptomatteBitDepth", "Settings", "int", "0", "-", "-"},
    {"LayerMoveLargeOffset", "Settings", "float", "16", "-", "-"},
    {"LayerPanelShowAllSelections", "Settings", "bool", "1", "-", "-"},
    {"LayerPanelPageCS", "Settings", "bool", "1", "-", "-"},
    {"LayerPanelShowCheckMark", "Settings", "bool", "1", "-", "-"},
    {"LayerPanelChannelCellSize", "Settings", "int", "32", "32", "1024"},
    {"LayerPanelClickForSingleLayer", "Settings", "bool", "1", "-", "-"},
    {"LayerPanelCellSize", "Settings", "int", "32", "-", "256"},
    {"LayerPanelAlwaysShowSelection", "Settings", "bool", "1", "-", "-"},
    {"LayerEffectMaximumSize", "Settings", "int", "1536", "-", "-"},
    {"LayerEffect16Bit", "Settings", "bool", "1", "-", "-"},
    {"AlignPositions", "Settings", "bool", "0", "-", "-"},
    {"PixelMode", "Settings", "bool", "0", "-", "-"},
    {"QualityParams", "Settings", "enum", "1", "-", "-"},
    {"VectorClipping", "Settings", "enum", "0", "-", "-"},
    {"BrushOutline", "Settings", "bool3", "1", "-", "-"},
    {"ToolPreview", "Settings", "bool", "1", "-", "-"},
    {"DrawEnhancedSmoothing", "Settings", "bool", "1", "-", "-"},
    {"ImageWorkAddPresets", "Settings", "bool", "0", "-", "-"},
    {"ImageWorkCreate", "Settings", "bool", "0", "-", "-"},
    {"ImageWorkDocumentSize", "Settings", "bool", "0", "-", "-"},
    {"ImageWorkGroup", "Settings", "bool", "0", "-", "-"},
    {"ImageWorkPreferModal", "Settings", "bool", "1", "-", "-"},
    {"AllowClickAndDragToMove", "Settings", "bool", "1", "-", "-"},
    {"GestureRotatesView", "Settings", "bool", "0", "-", "-"},
    {"SelectionHitTolerance", "Settings", "float", "2.5", "1", "-"},
    {"KeepSizeOnPasting", "Settings", "bool", "1", "-", "-"},
    {"MouseRotDesktop", "Settings", "bool", "0", "-", "-"},
    {"SelectionByTouching", "Settings", "bool", "1", "-", "-"},
    {"SelectionByFrame", "Settings", "bool", "0", "-", "-"},
    {"ShowRotationCenter", "Settings", "bool", "1", "-", "-"},
    {"LayerMoveCentered", "Settings", "bool", "0", "-", "-"},
    {"LayerMoveClickAndDrag", "Settings", "bool", "0", "-", "-"},
    {"LayerMoveProportional", "Settings", "bool", "0", "-", "-"},
    {"LayerMoveSelectDeep", "Settings", "bool", "0", "-", "-"},
    {"LayerWorkeModePanel", "Settings", "bool", "0", "-", "-"},
    {"DrawCopyCopyMerged", "Settings", "enum", "0", "-", "-"},
    {"BlendSaveImages", "Settings", "bool", "1", "-", "-"},
    {"HistoCurveEditorLog", "Settings", "bool", "0", "-", "-"},
    {"HistoCurveEditorShowMode", "Settings", "enum", "2", "-", "-"},
    {"HistBoxLog", "Settings", "bool", "0", "-", "-"},
    {"HistBoxMode", "Settings", "bool", "1", "-", "-"},
    {"HistoCurvesLog", "Settings", "bool", "0", "-", "-"},
    {"HistoCurveEditorShowMode", "Settings", "enum", "2", "-", "-"},
    {"HistogramAutoLimitHigh", "Settings", "float", "0.001", "-", "-"},
    {"HistogramAutoLimitLow", "Settings", "float", "0.001", "-", "-"},
    {"Compression", "FileEXR", "int", "5", "-", "-"},
    {"KeepLayerNames", "FileEXR", "bool", "0", "-", "-"},
    {"Compression", "FileJPEGXR", "float", "0.9", "0", "1"},
    {"Lossless", "FileJPEGXR", "bool", "0", "-", "-"},
    {"Compression", "FileJPEG2000", "float", "0.9", "0", "1"},
    {"Lossless", "FileJPEG2000", "bool", "0", "-", "-"},
    {"Compression", "FileJPEGXL", "float", "0.9", "0", "1"},
    {"Flatten", "FileJPEGXL", "enum", "-1", "-", "-"},
    {"Lossless", "FileJPEGXL", "bool", "0", "-", "-"},
    {"AskReduce", "FilePNG", "bool", "0", "-", "-"},
    {"Compress", "FilePNG", "int", "9", "-", "-"},
    {"FillTransparency", "FilePNG", "bool", "1", "-", "-"},
    {"FlattenImage", "FilePNG", "bool", "1", "-", "-"},
    {"Interlace", "FilePNG", "bool", "1", "-", "-"},
    {"ReduceColors", "FilePNG", "bool", "0", "-", "-"},
    {"SavePalettePic", "FilePNG", "bool", "1", "-", "-"},
    {"Compression", "FileAVIF", "float", "0.9", "0", "1"},
    {"Flatten", "FileAVIF", "enum", "-1", "-", "-"},
    {"Lossless", "FileAVIF", "bool", "0", "-", "-"},
    {"Compression", "FileHEIC", "float", "0.9", "0", "1"},
    {"Flatten", "FileHEIC", "enum", "-1", "-", "-"},
    {"Lossless", "FileHEIC", "bool", "0", "-", "-"},
    {"Compression", "FileWebP", "float", "0.9", "0", "1"},
    {"Denoise", "FileWebP", "int", "50", "-", "-"},
    {"Filter", "FileWebP", "enum", "1", "-", "-"},
    {"Flatten", "FileWebP", "enum", "0", "-", "-"},
    {"Lossless", "FileWebP", "bool", "0", "-", "-"},
    {"Sharpness", "FileWebP", "int", "7", "-", "-"},
    {"UseSharpYUV", "FileWebP", "bool", "0", "-", "-"},
    {"FontHandling", "FileSVG", "int", "0", "-", "-"},
    {"ImageFormat", "FileSVG", "int", "18547", "-", "-"},
    {"SavePathText", "FileSVG", "bool", "1", "-", "-"},
    {"SaveIPTC", "Settings", "bool", "0", "-", "-"},
    {"ZuvadOruzeruImport", "Settings", "enum", "1", "-", "-"},
    {"BrightnessTolerance", "FileRaw", "float", "0.03", "-", "-"},
    {"ProfileIndex", "FileRaw", "enum", "0", "-", "-"},
    {"AnimatePreview", "Settings", "bool", "1", "-", "-"},
};

// Every declared setting is loaded by some tests below: each test starts from an empty store.
class DeclaredSettingsTest : public ::testing::Test
{
protected:
    // Clearing before as well as after a test keeps out values left by other suites in the same
    // process, and keeps the values written here away from them.
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }
};

// Gives the number the setting object is expected to report for a bound. INT32_MIN marks a missing
// bound on either side, so the row of LayerPanelCellSize with "-" and "256" gives INT32_MIN and
// 256.
std::int32_t IntBound(const char* text)
{
    // The whole text is compared, so a negative number such as "-1" would still be read as a
    // number and not as a missing bound.
    return std::string(text) == "-" ? INT32_MIN : std::atoi(text);
}

// The counterpart for float settings, with -FLT_MAX as the mark of a missing minimum or maximum.
// SelectionHitTolerance with "1" and "-" gives 1 and -FLT_MAX.
float FloatBound(const char* text)
{
    return std::string(text) == "-" ? -FLT_MAX : std::strtof(text, nullptr);
}

// A template because std::visit hands over pointers to different setting classes; it needs just
// GetKey() and GetSection() from them. Both checks are non-fatal, so a wrong key does not hide a
// wrong section.
template <class Setting> void ExpectPlace(const Setting& setting, const Row& row)
{
    EXPECT_EQ(Text(setting.GetKey()), row.key);
    std::string section = row.section;
    EXPECT_EQ(Text(setting.GetSection()), section == "Settings" ? "" : section) << row.key;
}

} // namespace

// Checks each row in two stages. std::visit compares key and section whatever the class is, then
// std::get takes out the class that the kind calls for and compares default and bounds. std::get
// throws if the variant holds another class, so a setting declared with the wrong class fails even
// when its kind text agrees with the table.
TEST_F(DeclaredSettingsTest, EveryDeclarationMatchesTheTable)
{
    auto declared = GetDeclaredSettings();
    // Both counts are fatal checks because the loop uses positions of the declared list to index
    // the table. A longer list would otherwise read past the end of kTable.
    ASSERT_EQ(declared.size(), 160u);
    ASSERT_EQ(std::size(kTable), 160u);
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const Row& row = kTable[i];
        const GSDeclaredSetting& setting = declared[i];
        // Names the row in every failure of this round, since the checks on defaults and bounds
        // print values only.
        SCOPED_TRACE(row.key);
        std::string kind = row.kind;
        // The name "bool3" exists in the table alone. A tri-state switch is declared with kind
        // "bool" and differs by GetTriState(), which is checked further down; BrushOutline is the
        // row that uses it.
        EXPECT_EQ(std::string(setting.kind), kind == "bool3" ? "bool" : kind);
        std::visit(
            [&](auto* object) {
                // The fatal check leaves just the lambda, which is enough to keep ExpectPlace from
                // dereferencing a null pointer.
                ASSERT_NE(object, nullptr);
                ExpectPlace(*object, row);
            },
            setting.object);

        if (kind == "bool" || kind == "bool3") {
            auto* value = std::get<GSRegistryValueBool*>(setting.object);
            EXPECT_EQ(value->GetDefault(), std::atoi(row.defaultValue));
            // A plain switch has to answer 0, so a switch that turns tri-state by mistake is
            // noticed as well.
            EXPECT_EQ(value->GetTriState(), kind == "bool3" ? 1 : 0);
        } else if (kind == "int" || kind == "enum") {
            auto* value = std::get<GSRegistryValueLong*>(setting.object);
            EXPECT_EQ(value->GetDefault(), std::atoi(row.defaultValue));
            // Compared for unbounded rows too, so a setting that gains a bound fails:
            // ViewPageCellSize expects 32 and 1024, UndoCount expects INT32_MIN for both.
            EXPECT_EQ(value->GetMinimum(), IntBound(row.minimum));
            EXPECT_EQ(value->GetMaximum(), IntBound(row.maximum));
        } else if (kind == "float") {
            auto* value = std::get<GSRegistryValueFloat*>(setting.object);
            // Defaults such as 0.15 and 0.03 have no exact binary form, so a difference of a few
            // units in the last place is allowed.
            EXPECT_FLOAT_EQ(value->GetDefault(), std::strtof(row.defaultValue, nullptr));
            // Bounds are compared exactly, unlike the default. The float bounds in the table are
            // 0, 1 or missing, and these have exact float values.
            EXPECT_EQ(value->GetMinimum(), FloatBound(row.minimum));
            EXPECT_EQ(value->GetMaximum(), FloatBound(row.maximum));
        } else if (kind == "text") {
            auto* value = std::get<GSRegistryValueString*>(setting.object);
            // Guards the table itself: the default of a text row is not compared with the setting,
            // so another word here would go unnoticed.
            EXPECT_EQ(std::string(row.defaultValue), "empty");
            EXPECT_FALSE(value->GetDefault().HasText());
        } else {
            // A kind that table and declaration agree on but no branch knows would otherwise pass
            // with neither default nor bounds checked.
            ADD_FAILURE() << "unknown kind " << kind;
        }
    }
}

// The table test reaches the settings through the array. This one uses the names of the global
// objects and so ties each of these names to its key, section, default or bounds.
TEST_F(DeclaredSettingsTest, ASampleReadsAsTheTableSays)
{
    // Worked from the table by hand.
    EXPECT_EQ(Text(gsFixZoomImages.GetKey()), "fixZoomImages");
    EXPECT_EQ(Text(gsFixZoomImages.GetSection()), "ShowDocumentStyle");
    // Keys are compared letter for letter, including the small first letter of "fixZoomImages" and
    // the spelling "LayerWorkeModePanel". A respelled key would not find a value that is already
    // stored.
    EXPECT_EQ(Text(gsLayerWorkeModePanel.GetKey()), "LayerWorkeModePanel");
    EXPECT_EQ(Text(gsDockingPanelHidden.GetSection()), "Window Position");
    EXPECT_EQ(Text(gsFileJPEGXRCompression.GetSection()), "FileJPEGXR");
    EXPECT_EQ(Text(gsFileQMDPreviewSize.GetKey()) + "@" + Text(gsFileQMDPreviewSize.GetSection()),
              "PreviewSize@FileQMD");
    EXPECT_EQ(gsFileSVGImageFormat.GetDefault(), 18547);
    // The default of Flatten depends on the format: -1 for JPEG XL, AVIF and HEIC, but 0 for WebP.
    // A declaration copied from one format to another could easily carry the wrong one.
    EXPECT_EQ(gsFileJPEGXLFlatten.GetDefault(), -1);
    EXPECT_EQ(gsFileWebPFlatten.GetDefault(), 0);
    EXPECT_EQ(gsDrawingCursor.GetDefault(), 9);
    EXPECT_EQ(gsBrushOutline.GetTriState(), 1);
    EXPECT_FLOAT_EQ(gsHistogramAutoLimitLow.GetDefault(), 0.001f);
    EXPECT_FLOAT_EQ(gsFileRawBrightnessTolerance.GetDefault(), 0.03f);

    // The bounds of the table.
    EXPECT_EQ(gsViewPageCellSize.Clamp(8), 32);
    // A value outside goes to the nearer bound: 8 is raised to 32 above, 5000 is lowered to 1024
    // here.
    EXPECT_EQ(gsViewPageCellSizeMatrix.Clamp(5000), 1024);
    EXPECT_EQ(gsLayerPanelCellSize.Clamp(1000), 256);
    EXPECT_EQ(gsLayerPanelCellSize.Clamp(-5), -5); // no lower bound
    EXPECT_FLOAT_EQ(gsSelectionHitTolerance.Clamp(0.2f), 1.0f);
    // Here just the lower bound exists. The mark for the missing maximum is -FLT_MAX, which lies
    // below any usual value, so Clamp() must not compare against it; otherwise 1000 would not come
    // back unchanged.
    EXPECT_FLOAT_EQ(gsSelectionHitTolerance.Clamp(1000.0f), 1000.0f);
    // These six settings are floats bounded by 0 and 1, so 1.5 becomes 1 and -1 becomes 0. The
    // Compression of FileEXR is not in the list because it is a whole number without bounds.
    for (GSRegistryValueFloat* compression :
         {&gsFileJPEGXRCompression, &gsFileJPEG2000Compression, &gsFileJPEGXLCompression,
          &gsFileAVIFCompression, &gsFileHEICCompression, &gsFileWebPCompression}) {
        EXPECT_FLOAT_EQ(compression->Clamp(1.5f), 1.0f);
        EXPECT_FLOAT_EQ(compression->Clamp(-1.0f), 0.0f);
    }
}

// The order of the parts matters: the snapshot must be taken before anything is written, and the
// loop before it makes every global object load its default.
TEST_F(DeclaredSettingsTest, EmptyStoreReadsDefaultsAndChangesLastUntilSetBack)
{
    // Reading every setting writes nothing.
    for (const GSDeclaredSetting& setting : GetDeclaredSettings())
        std::visit([](auto* object) { object->Get(); }, setting.object);
    // A default that was saved by mere reading would look like a choice of the user, and a later
    // change of the declared default would then have no effect.
    EXPECT_TRUE(GetSettingsStore()->Snapshot().IsEmpty());
    EXPECT_EQ(gsUndoSize64.Get(), -1);
    EXPECT_EQ(gsUndoSize.Get(), 1024);

    // A stored value outside the bounds is clamped when read (a fresh object: another run).
    WriteSettingInt(GSString(), GSString("ViewPageCellSize"), 8);
    // The global gsViewPageCellSize was already read in the loop above, and the 8 was written past
    // it. The new object loads the 8 itself and lifts it to its minimum of 32.
    EXPECT_EQ(GSRegistryValueLong("ViewPageCellSize", "", 48, 32, 1024).Get(), 32);

    // Set, restart, set back.
    EXPECT_EQ(gsAutoSaveTime.Set(300), 1);
    // The new object has 600 as its default and can get 300 only from the store, so Set() did more
    // than change the value held in gsAutoSaveTime.
    EXPECT_EQ(GSRegistryValueLong("AutoSaveTime", "", 600).Get(), 300);
    EXPECT_EQ(gsAutoSaveTime.Set(600), 1);
    // Setting the default removes the entry instead of storing 600. The fallback -7 is neither 300
    // nor 600, so getting it back proves that the key is absent.
    EXPECT_EQ(GetSettingInt(GSString(), GSString("AutoSaveTime"), -7), -7);

    // The two declarations of "UseTextShortcuts" share a stored value but not their caches.
    EXPECT_EQ(gsUseTextShortcutsInput.Get(), 1);
    // Both objects are read before the change, so that each holds its own 1. Without this read the
    // second object would load the new 0 from the store, and the check after Set(0) would fail.
    EXPECT_EQ(gsUseTextShortcutsEditTool.Get(), 1);
    gsUseTextShortcutsInput.Set(0);
    EXPECT_EQ(gsUseTextShortcutsEditTool.Get(), 1);
    EXPECT_EQ(GetSettingInt(GSString(), GSString("UseTextShortcuts"), -7), 0);
    gsUseTextShortcutsInput.Set(1);
    // Back at the default of 1 the shared entry is gone, although just one of the two objects was
    // set.
    EXPECT_EQ(GetSettingInt(GSString(), GSString("UseTextShortcuts"), -7), -7);
}
