// The declared settings. Every key and section is a literal of this file, so no declaration
// depends on another file's globals being constructed first; none reads the store when it is
// constructed.

#include "foundation/settings/GSDeclaredSettings.h"

// ---- application frames, document view and update check ---------------------------------------------

GSRegistryValueBool gsCustomMinimized("CustomMinimized", "UI", 1);
// The two strings, not the C++ name, identify the stored value: first the key, then the section,
// followed by the default. The object can therefore be renamed freely along with its extern
// declaration and list entry, but editing either string makes the program look for a different
// value, and a choice saved under the old one is no longer found.
GSRegistryValueBool gsCustomTitleBar("CustomTitleBar", "UI", 1);
GSRegistryValueBool gsCustomUseWindowsMenu("CustomUseWindowsMenu", "UI", 0);
// An empty section argument selects the default section, so this value is kept apart from the "UI"
// frame settings above. Filling in a section here later would move the setting to another place in
// the store.
GSRegistryValueBool gsStatusBarVisible("StatusBarVisible", "", 0);
GSRegistryValueString gsUpdateCheckDate("UpdateCheckDate", "", GSString());
GSRegistryValueLong gsUpdateCheckDays("UpdateCheckDays", "", 7);
GSRegistryValueLong gsUpdateCheckVersion("UpdateCheckVersion", "", 0);
GSRegistryValueBool gsAppendNavigationToImages("AppendNavigationToImages", "", 1);
// "ShowDocumentStyle" groups the four page display switches: this one, the page frame,
// "fixZoomImages" and "TextRegister". The neighbouring view settings are in the default section,
// so the section has to be checked line by line rather than assumed from the group heading.
GSRegistryValueBool gsBorderVisibility("BorderVisibility", "ShowDocumentStyle", 1);
// The key is a single common word in the default section, with no section of its own to set it
// apart. Another declaration using "Show" with an empty section would share this stored value.
GSRegistryValueBool gsShow("Show", "", 0);
GSRegistryValueBool gsPDFProofMode("PDFProofMode", "", 0);
GSRegistryValueBool gsShow3DPageFrame("Show3DPageFrame", "ShowDocumentStyle", 1);
GSRegistryValueBool gsColorPositions("ColorPositions", "", 1);
// The key starts with a small letter although the object name does not. The literal is what is
// looked up, so keep its spelling as it is instead of matching it to the C++ name.
GSRegistryValueBool gsFixZoomImages("fixZoomImages", "ShowDocumentStyle", 0);
GSRegistryValueBool gsWindowMaximized("WindowMaximized", "", 1);
// The template argument is a plain integer in place of the view's own enumeration. When that type
// is put in, this definition and the extern declaration in the header must change together,
// because both have to name the same type. The numbers already stored keep their form, so the
// enumeration's values must agree with them.
GSRegistryValueEnum<std::int32_t> gsLassoShow3("LassoShow3", "", 0);
GSRegistryValueBool gsTextRegister("TextRegister", "ShowDocumentStyle", 0);
GSRegistryValueBool gsLogicalPixels("LogicalPixels", "", 0);

// ---- windows, input and decoration ------------------------------------------------------------------

GSRegistryValueLong gsResizerSize("ResizerSize", "UI", 4);
GSRegistryValueBool gsShowPanelsAfterFullScreen("ShowPanelsAfterFullScreen", "UI", 1);
GSRegistryValueBool gsTitleBarSmall("TitleBarSmall", "UI", 1);
// The distance is given before scaling: the default of 12 becomes 18 pixels at a display scale of
// 1.5 and 24 at 2.0. Store the unscaled number, or the scale would be applied twice.
GSRegistryValueLong gsWindowSnap("WindowSnap", "UI", 12);
GSRegistryValueLong gsMinDragDistance("MinDragDistance", "UI", 4);
// The unit is a tenth, so the default of 5 scrolls half of what the system asks for: with 3 wheel
// lines set in the system, 3 * 5 / 10 gives 1.5 lines. A value of 10 would follow the system
// setting exactly.
GSRegistryValueLong gsMouseScrollFactor("MouseScrollFactor", "", 5);
GSRegistryValueBool gsDrawWithTouch("DrawWithTouch", "", 1);
// The default of 0 is not a scale but the request that the view work one out itself. Only a
// positive number stored here overrides that.
GSRegistryValueFloat gsBackingScale("BackingScale", "", 0.0f);
GSRegistryValueBool gsViewScrollBars("ViewScrollBars", "", 1);
GSRegistryValueBool gsStackingPanelsWithControls("StackingPanelsWithControls", "UI", 1);
GSRegistryValueBool gsSystemCursor("SystemCursor", "", 0);

// ---- controls, lists, panels and docking ------------------------------------------------------------

GSRegistryValueBool gsShowTabBorder("ShowTabBorder", "UI", 1);
GSRegistryValueBool gsShowTabSelection("ShowTabSelection", "UI", 0);
GSRegistryValueBool gsSpinSlider("SpinSlider", "UI", 1);
// The display factors form two families. The standard one has three steps, 1.0, 1.5 and 2.0, while
// the text one has only 1.0 and 2.0, so there is no medium text factor to pair with the medium
// standard factor.
GSRegistryValueFloat gsDisplayFactorStandard("DisplayFactorStandard", "UI", 1.0f);
GSRegistryValueFloat gsDisplayFactorStandardLarge("DisplayFactorStandardLarge", "UI", 2.0f);
GSRegistryValueFloat gsDisplayFactorStandardMedium("DisplayFactorStandardMedium", "UI", 1.5f);
GSRegistryValueFloat gsDisplayFactorText("DisplayFactorText", "UI", 1.0f);
GSRegistryValueFloat gsDisplayFactorTextLarge("DisplayFactorTextLarge", "UI", 2.0f);
GSRegistryValueBool gsListEditOnDoubleClick("ListEditOnDoubleClick", "UI", 1);
GSRegistryValueLong gsTreeStandard("TreeStandard", "UI", 1);
GSRegistryValueBool gsDockingLocked("DockingLocked", "", 0);
// This is the one setting here that is kept in the section "Window Position"; the space is part of
// the section name. Its neighbour "DockingLocked" is in the default section, so the two docking
// switches are not stored side by side.
GSRegistryValueBool gsDockingPanelHidden("DockingPanelHidden", "Window Position", 0);
GSRegistryValueEnum<std::int32_t> gsInfoBoxSmall("InfoBoxSmall", "", 0);
// The default lies above 0, so title backgrounds are mixed from the theme colours unless the user
// stores 0 or less, which turns the mixing off.
GSRegistryValueFloat gsListTitleBackground("ListTitleBackground", "UI", 0.15f);

// ---- drawing and path input -------------------------------------------------------------------------

GSRegistryValueFloat gsScaling("Scaling", "UI", 0.0f);
// One text holds both axes, for example "96.000000;96.000000", since "%f" writes six decimals. The
// semicolon separates the axes because a comma may be a decimal separator: "96,5;96,5" still
// splits into two numbers.
GSRegistryValueString gsScreenResolution("ScreenResolution", "", GSString());
GSRegistryValueBool gsDrawCloseUp("DrawCloseUp", "", 0);
GSRegistryValueFloat gsDrawMinimumMouseOffset("DrawMinimumMouseOffset", "", 2.0f);

// ---- colour display and colour panels ---------------------------------------------------------------

GSRegistryValueBool gsColorDrawShowKind("ColorDrawShowKind", "", 1);
GSRegistryValueEnum<std::int32_t> gsColorIconMode("ColorIconMode", "UI", 1);
GSRegistryValueBool gsBlackMode("BlackMode", "", 1);
// The background is held as a plain integer with the default 50, not as a colour object, which is
// why the list below gives its kind as "int".
GSRegistryValueLong gsBlackModeBackGroundColor("BlackModeBackGroundColor", "", 50);
GSRegistryValueFloat gsColorDimFactor("ColorDimFactor", "UI", 0.5f);

// ---- documents, undo and document lists -------------------------------------------------------------

GSRegistryValueLong gsAutoSaveTime("AutoSaveTime", "", 600);
GSRegistryValueBool gsDocumentKeepsFocus("DocumentKeepsFocus", "", 0);
GSRegistryValueBool gsSaveWithBackup("SaveWithBackup", "", 0);
GSRegistryValueBool gsShowMask("ShowMask", "", 0);
// The key alone is too general to stand in the default section, so the section "FileQMD" sets it
// apart and the object name carries the same prefix. The default limits the preview to 512 in each
// direction. Storing 0 does not switch the preview off but raises the limit to 32768; it takes a
// negative value such as -1 to leave it out.
GSRegistryValueLong gsFileQMDPreviewSize("PreviewSize", "FileQMD", 512);
GSRegistryValueBool gsSaveToMemory("SaveToMemory", "", 0);
GSRegistryValueBool gsFileQMDUseDocumentState("UseDocumentState", "FileQMD", 0);
// This is the only enumeration setting here held over 16 bits, so its values must fit between
// -32768 and 32767. The extern declaration has to use the same width, or the two would name
// different types.
GSRegistryValueEnum<std::int16_t> gsDrawingCursor("DrawingCursor", "UI", 9);
GSRegistryValueLong gsUndoCount("UndoCount", "", 100);
GSRegistryValueBool gsUndoShowInfo("UndoShowInfo", "", 1);
// This bound counts only while "UndoSize64" is negative, as it is by default. With both defaults
// in place the undo memory bound is 1024 megabytes, which is one gigabyte.
GSRegistryValueLong gsUndoSize("UndoSize", "", 1024);
// The default of -1 hands the decision to "UndoSize". Storing 4096 here makes the bound 4096
// megabytes whatever "UndoSize" holds, so a change to "UndoSize" alone then has no effect. Zero is
// not negative and so does not fall back either.
GSRegistryValueLong gsUndoSize64("UndoSize64", "", -1);
GSRegistryValueLong gsViewPageCellMode("ViewPageCellMode", "", 0);
// After the default come the lower and the upper bound, so 48 is the starting size and the range
// runs from 32 to 1024. The matrix size below has its own key and the same range but starts at 96;
// changing one does not change the other.
GSRegistryValueLong gsViewPageCellSize("ViewPageCellSize", "", 48, 32, 1024);
GSRegistryValueLong gsViewPageCellSizeMatrix("ViewPageCellSizeMatrix", "", 96, 32, 1024);
GSRegistryValueBool gsRecentFilesCheck("RecentFilesCheck", "", 0);

// ---- text -------------------------------------------------------------------------------------------

GSRegistryValueLong gsShowSpecialCharacterMask("ShowSpecialCharacterMask", "", -1);
// The apostrophe and quote switches are in the section "Text", whereas the shortcut switch
// declared among them is in the default section. Take the section from each line when adding
// another text input setting.
GSRegistryValueBool gsApostrophe("Apostrophe", "Text", 0);
GSRegistryValueBool gsDoubleQuotes("DoubleQuotes", "Text", 0);
// The text edit tool declares a second object below with the same key and section, so both refer
// to one stored value. Keep the two defaults equal; otherwise the two features would disagree as
// long as nothing has been stored.
GSRegistryValueBool gsUseTextShortcutsInput("UseTextShortcuts", "", 1);
GSRegistryValueBool gsSingleQuotes("SingleQuotes", "Text", 0);
GSRegistryValueLong gsFontSmall("FontSmall", "UI", 1);
// This is the second object over the value that text input also uses. Changing the key or section
// in only one of the two would split them into separate settings, and a user's choice in one
// feature would no longer reach the other.
GSRegistryValueBool gsUseTextShortcutsEditTool("UseTextShortcuts", "", 1);
GSRegistryValueBool gsShowFormattingMarks("ShowFormattingMarks", "", 1);

// ---- layers, layer panel, effects and layer commands ------------------------------------------------

GSRegistryValueBool gsLayerPanelChannelShowAlpha("LayerPanelChannelShowAlpha", "", 1);
GSRegistryValueLong gsCryptomatteBitDepth("CryptomatteBitDepth", "", 0);
// As the default is positive, the large step is 16 unless changed. The document's own step comes
// into use only once 0 or a negative number is stored.
GSRegistryValueFloat gsLayerMoveLargeOffset("LayerMoveLargeOffset", "", 16.0f);
GSRegistryValueBool gsLayerPanelShowAllSelections("LayerPanelShowAllSelections", "", 1);
GSRegistryValueBool gsLayerPanelPageCS("LayerPanelPageCS", "", 1);
GSRegistryValueBool gsLayerPanelShowCheckMark("LayerPanelShowCheckMark", "", 1);
// The default equals the lower bound, so within the range of 32 to 1024 channel cells can be made
// larger than they start out but not smaller.
GSRegistryValueLong gsLayerPanelChannelCellSize("LayerPanelChannelCellSize", "", 32, 32, 1024);
GSRegistryValueBool gsLayerPanelClickForSingleLayer("LayerPanelClickForSingleLayer", "", 1);
// kNoBound fills the place of the lower bound so that 256 is taken as the upper one. Leaving it
// out would turn 256 into the lower bound, above the default of 32.
GSRegistryValueLong gsLayerPanelCellSize("LayerPanelCellSize", "", 32, GSRegistryValueLong::kNoBound, 256);
GSRegistryValueBool gsLayerPanelAlwaysShowSelection("LayerPanelAlwaysShowSelection", "", 1);
GSRegistryValueLong gsLayerEffectMaximumSize("LayerEffectMaximumSize", "", 1536);
GSRegistryValueBool gsLayerEffect16Bit("LayerEffect16Bit", "", 1);
GSRegistryValueBool gsAlignPositions("AlignPositions", "", 0);
GSRegistryValueBool gsPixelMode("PixelMode", "", 0);
GSRegistryValueEnum<std::int32_t> gsQualityParams("QualityParams", "", 1);
GSRegistryValueEnum<std::int32_t> gsVectorClipping("VectorClipping", "", 0);

// ---- tools and image operations ---------------------------------------------------------------------

GSRegistryValueBool gsBrushOutline("BrushOutline", "", 1, 1);
GSRegistryValueBool gsToolPreview("ToolPreview", "", 1);
GSRegistryValueBool gsDrawEnhancedSmoothing("DrawEnhancedSmoothing", "", 1);
GSRegistryValueBool gsImageWorkAddPresets("ImageWorkAddPresets", "", 0);
GSRegistryValueBool gsImageWorkCreate("ImageWorkCreate", "", 0);
GSRegistryValueBool gsImageWorkDocumentSize("ImageWorkDocumentSize", "", 0);
GSRegistryValueBool gsImageWorkGroup("ImageWorkGroup", "", 0);
GSRegistryValueBool gsImageWorkPreferModal("ImageWorkPreferModal", "", 1);
GSRegistryValueBool gsAllowClickAndDragToMove("AllowClickAndDragToMove", "", 1);
GSRegistryValueBool gsGestureRotatesView("GestureRotatesView", "", 0);
// Here the lower bound is 1.0 and the upper end is left open, the reverse of the layer cell size
// above. The default of 2.5 leaves room to tighten the tolerance, but not below 1.0.
GSRegistryValueFloat gsSelectionHitTolerance("SelectionHitTolerance", "", 2.5f, 1.0f,
                                             GSRegistryValueFloat::kNoBound);
GSRegistryValueBool gsKeepSizeOnPasting("KeepSizeOnPasting", "", 1);
GSRegistryValueBool gsMouseRotDesktop("MouseRotDesktop", "", 0);
GSRegistryValueBool gsSelectionByTouching("SelectionByTouching", "", 1);
GSRegistryValueBool gsSelectionByFrame("SelectionByFrame", "", 0);
GSRegistryValueBool gsShowRotationCenter("ShowRotationCenter", "", 1);
// This and the next four settings belong to the layer move tool. "LayerMoveLargeOffset" shares the
// prefix but is declared with the layer settings, because the layer arrays use it.
GSRegistryValueBool gsLayerMoveCentered("LayerMoveCentered", "", 0);
GSRegistryValueBool gsLayerMoveClickAndDrag("LayerMoveClickAndDrag", "", 0);
GSRegistryValueBool gsLayerMoveProportional("LayerMoveProportional", "", 0);
GSRegistryValueBool gsLayerMoveSelectDeep("LayerMoveSelectDeep", "", 0);
GSRegistryValueBool gsLayerWorkeModePanel("LayerWorkeModePanel", "", 0);
GSRegistryValueEnum<std::int32_t> gsDrawCopyCopyMerged("DrawCopyCopyMerged", "", 0);
GSRegistryValueBool gsBlendSaveImages("BlendSaveImages", "", 1);

// ---- curves and histograms --------------------------------------------------------------------------

GSRegistryValueBool gsHistoCurveEditorLog("HistoCurveEditorLog", "", 0);
// The key differs from the object name and is used again for the histogram curves below. Each side
// reads the integer as its own ShowMode enumeration, so a given number has to mean the same mode
// in both, and the default of 2 must stay equal in both declarations.
GSRegistryValueEnum<std::int32_t> gsCurveEditorShowMode("HistoCurveEditorShowMode", "", 2);
GSRegistryValueBool gsHistBoxLog("HistBoxLog", "", 0);
GSRegistryValueBool gsHistBoxMode("HistBoxMode", "", 1);
// Unlike the show mode, the logarithm switch is not shared: the curve editor, the histogram box
// and the histogram curves each have a key of their own, so switching one leaves the other two as
// they are.
GSRegistryValueBool gsHistoCurvesLog("HistoCurvesLog", "", 0);
GSRegistryValueEnum<std::int32_t> gsHistoCurvesShowMode("HistoCurveEditorShowMode", "", 2);
GSRegistryValueFloat gsHistogramAutoLimitHigh("HistogramAutoLimitHigh", "", 0.001f);
GSRegistryValueFloat gsHistogramAutoLimitLow("HistogramAutoLimitLow", "", 0.001f);

// ---- file formats, metadata, camera raw and animation -----------------------------------------------

GSRegistryValueLong gsFileEXRCompression("Compression", "FileEXR", 5);
GSRegistryValueBool gsFileEXRKeepLayerNames("KeepLayerNames", "FileEXR", 0);
// The key "Compression" recurs for several formats and only the section tells them apart. Its type
// differs too: here and for the other picture formats below it is a fraction from 0 to 1 with the
// default 0.9, while the OpenEXR value above is an integer, so code for one cannot simply be
// reused for the other.
GSRegistryValueFloat gsFileJPEGXRCompression("Compression", "FileJPEGXR", 0.9f, 0.0f, 1.0f);
GSRegistryValueBool gsFileJPEGXRLossless("Lossless", "FileJPEGXR", 0);
GSRegistryValueFloat gsFileJPEG2000Compression("Compression", "FileJPEG2000", 0.9f, 0.0f, 1.0f);
GSRegistryValueBool gsFileJPEG2000Lossless("Lossless", "FileJPEG2000", 0);
GSRegistryValueFloat gsFileJPEGXLCompression("Compression", "FileJPEGXL", 0.9f, 0.0f, 1.0f);
// JPEG XL, AVIF and HEIC start with -1 here, WebP with 0, although all four are read as the same
// AnimationMode enumeration. The type must therefore be able to hold a negative value.
GSRegistryValueEnum<std::int32_t> gsFileJPEGXLFlatten("Flatten", "FileJPEGXL", -1);
GSRegistryValueBool gsFileJPEGXLLossless("Lossless", "FileJPEGXL", 0);
GSRegistryValueBool gsFilePNGAskReduce("AskReduce", "FilePNG", 0);
GSRegistryValueLong gsFilePNGCompress("Compress", "FilePNG", 9);
GSRegistryValueBool gsFilePNGFillTransparency("FillTransparency", "FilePNG", 1);
GSRegistryValueBool gsFilePNGFlattenImage("FlattenImage", "FilePNG", 1);
GSRegistryValueBool gsFilePNGInterlace("Interlace", "FilePNG", 1);
GSRegistryValueBool gsFilePNGReduceColors("ReduceColors", "FilePNG", 0);
GSRegistryValueBool gsFilePNGSavePalettePic("SavePalettePic", "FilePNG", 1);
GSRegistryValueFloat gsFileAVIFCompression("Compression", "FileAVIF", 0.9f, 0.0f, 1.0f);
GSRegistryValueEnum<std::int32_t> gsFileAVIFFlatten("Flatten", "FileAVIF", -1);
GSRegistryValueBool gsFileAVIFLossless("Lossless", "FileAVIF", 0);
GSRegistryValueFloat gsFileHEICCompression("Compression", "FileHEIC", 0.9f, 0.0f, 1.0f);
GSRegistryValueEnum<std::int32_t> gsFileHEICFlatten("Flatten", "FileHEIC", -1);
GSRegistryValueBool gsFileHEICLossless("Lossless", "FileHEIC", 0);
GSRegistryValueFloat gsFileWebPCompression("Compression", "FileWebP", 0.9f, 0.0f, 1.0f);
GSRegistryValueLong gsFileWebPDenoise("Denoise", "FileWebP", 50);
GSRegistryValueEnum<std::int32_t> gsFileWebPFilter("Filter", "FileWebP", 1);
GSRegistryValueEnum<std::int32_t> gsFileWebPFlatten("Flatten", "FileWebP", 0);
GSRegistryValueBool gsFileWebPLossless("Lossless", "FileWebP", 0);
GSRegistryValueLong gsFileWebPSharpness("Sharpness", "FileWebP", 7);
GSRegistryValueBool gsFileWebPUseSharpYUV("UseSharpYUV", "FileWebP", 0);
GSRegistryValueLong gsFileSVGFontHandling("FontHandling", "FileSVG", 0);
// The stored number is the text number of a list entry, not its position: the default 18547 is the
// first of six entries, 18547 to 18552. Renumbering those texts would make values already saved
// point to another entry or to none.
GSRegistryValueLong gsFileSVGImageFormat("ImageFormat", "FileSVG", 18547);
GSRegistryValueBool gsFileSVGSavePathText("SavePathText", "FileSVG", 1);
GSRegistryValueBool gsSaveIPTC("SaveIPTC", "", 0);
GSRegistryValueEnum<std::int32_t> gsZuvadOruzeruImport("ZuvadOruzeruImport", "", 1);
GSRegistryValueFloat gsFileRawBrightnessTolerance("BrightnessTolerance", "FileRaw", 0.03f);
// This and the ZuvadOruzeru import setting are read as the same profile enumeration but have
// separate keys and different defaults, 0 here and 1 there. Reordering that enumeration would
// change the meaning of both stored values.
GSRegistryValueEnum<std::int32_t> gsFileRawProfileIndex("ProfileIndex", "FileRaw", 0);
GSRegistryValueBool gsAnimatePreview("AnimatePreview", "", 1);

// ---- the list of declared settings ------------------------------------------------------------------

std::span<const GSDeclaredSetting> GetDeclaredSettings()
{
    // The array is built on the first call and holds only addresses, so building it reads no
    // setting. Call it after the globals are constructed, since the objects it points to may not
    // exist earlier. A new setting needs its extern declaration, its definition and an entry here;
    // leaving out the entry still compiles, but the setting is then absent from the list. The
    // compiler checks the pointer against the variant but not the kind word, so keep the two in
    // step. Enumeration objects are held through a base class pointer, and only the word "enum"
    // marks them. Settings that share a key appear once per object, so keys are not unique.
    static const GSDeclaredSetting settings[] = {
        {"bool", &gsCustomMinimized},
        {"bool", &gsCustomTitleBar},
        {"bool", &gsCustomUseWindowsMenu},
        {"bool", &gsStatusBarVisible},
        {"text", &gsUpdateCheckDate},
        {"int", &gsUpdateCheckDays},
        {"int", &gsUpdateCheckVersion},
        {"bool", &gsAppendNavigationToImages},
        {"bool", &gsBorderVisibility},
        {"bool", &gsShow},
        {"bool", &gsPDFProofMode},
        {"bool", &gsShow3DPageFrame},
        {"bool", &gsColorPositions},
        {"bool", &gsFixZoomImages},
        {"bool", &gsWindowMaximized},
        {"enum", &gsLassoShow3},
        {"bool", &gsTextRegister},
        {"bool", &gsLogicalPixels},
        {"int", &gsResizerSize},
        {"bool", &gsShowPanelsAfterFullScreen},
        {"bool", &gsTitleBarSmall},
        {"int", &gsWindowSnap},
        {"int", &gsMinDragDistance},
        {"int", &gsMouseScrollFactor},
        {"bool", &gsDrawWithTouch},
        {"float", &gsBackingScale},
        {"bool", &gsViewScrollBars},
        {"bool", &gsStackingPanelsWithControls},
        {"bool", &gsSystemCursor},
        {"bool", &gsShowTabBorder},
        {"bool", &gsShowTabSelection},
        {"bool", &gsSpinSlider},
        {"float", &gsDisplayFactorStandard},
        {"float", &gsDisplayFactorStandardLarge},
        {"float", &gsDisplayFactorStandardMedium},
        {"float", &gsDisplayFactorText},
        {"float", &gsDisplayFactorTextLarge},
        {"bool", &gsListEditOnDoubleClick},
        {"int", &gsTreeStandard},
        {"bool", &gsDockingLocked},
        {"bool", &gsDockingPanelHidden},
        {"enum", &gsInfoBoxSmall},
        {"float", &gsListTitleBackground},
        {"float", &gsScaling},
        {"text", &gsScreenResolution},
        {"bool", &gsDrawCloseUp},
        {"float", &gsDrawMinimumMouseOffset},
        {"bool", &gsColorDrawShowKind},
        {"enum", &gsColorIconMode},
        {"bool", &gsBlackMode},
        {"int", &gsBlackModeBackGroundColor},
        {"float", &gsColorDimFactor},
        {"int", &gsAutoSaveTime},
        {"bool", &gsDocumentKeepsFocus},
        {"bool", &gsSaveWithBackup},
        {"bool", &gsShowMask},
        {"int", &gsFileQMDPreviewSize},
        {"bool", &gsSaveToMemory},
        {"bool", &gsFileQMDUseDocumentState},
        {"enum", &gsDrawingCursor},
        {"int", &gsUndoCount},
        {"bool", &gsUndoShowInfo},
        {"int", &gsUndoSize},
        {"int", &gsUndoSize64},
        {"int", &gsViewPageCellMode},
        {"int", &gsViewPageCellSize},
        {"int", &gsViewPageCellSizeMatrix},
        {"bool", &gsRecentFilesCheck},
        {"int", &gsShowSpecialCharacterMask},
        {"bool", &gsApostrophe},
        {"bool", &gsDoubleQuotes},
        {"bool", &gsUseTextShortcutsInput},
        {"bool", &gsSingleQuotes},
        {"int", &gsFontSmall},
        {"bool", &gsUseTextShortcutsEditTool},
        {"bool", &gsShowFormattingMarks},
        {"bool", &gsLayerPanelChannelShowAlpha},
        {"int", &gsCryptomatteBitDepth},
        {"float", &gsLayerMoveLargeOffset},
        {"bool", &gsLayerPanelShowAllSelections},
        {"bool", &gsLayerPanelPageCS},
        {"bool", &gsLayerPanelShowCheckMark},
        {"int", &gsLayerPanelChannelCellSize},
        {"bool", &gsLayerPanelClickForSingleLayer},
        {"int", &gsLayerPanelCellSize},
        {"bool", &gsLayerPanelAlwaysShowSelection},
        {"int", &gsLayerEffectMaximumSize},
        {"bool", &gsLayerEffect16Bit},
        {"bool", &gsAlignPositions},
        {"bool", &gsPixelMode},
        {"enum", &gsQualityParams},
        {"enum", &gsVectorClipping},
        {"bool", &gsBrushOutline},
        {"bool", &gsToolPreview},
        {"bool", &gsDrawEnhancedSmoothing},
        {"bool", &gsImageWorkAddPresets},
        {"bool", &gsImageWorkCreate},
        {"bool", &gsImageWorkDocumentSize},
        {"bool", &gsImageWorkGroup},
        {"bool", &gsImageWorkPreferModal},
        {"bool", &gsAllowClickAndDragToMove},
        {"bool", &gsGestureRotatesView},
        {"float", &gsSelectionHitTolerance},
        {"bool", &gsKeepSizeOnPasting},
        {"bool", &gsMouseRotDesktop},
        {"bool", &gsSelectionByTouching},
        {"bool", &gsSelectionByFrame},
        {"bool", &gsShowRotationCenter},
        {"bool", &gsLayerMoveCentered},
        {"bool", &gsLayerMoveClickAndDrag},
        {"bool", &gsLayerMoveProportional},
        {"bool", &gsLayerMoveSelectDeep},
        {"bool", &gsLayerWorkeModePanel},
        {"enum", &gsDrawCopyCopyMerged},
        {"bool", &gsBlendSaveImages},
        {"bool", &gsHistoCurveEditorLog},
        {"enum", &gsCurveEditorShowMode},
        {"bool", &gsHistBoxLog},
        {"bool", &gsHistBoxMode},
        {"bool", &gsHistoCurvesLog},
        {"enum", &gsHistoCurvesShowMode},
        {"float", &gsHistogramAutoLimitHigh},
        {"float", &gsHistogramAutoLimitLow},
        {"int", &gsFileEXRCompression},
        {"bool", &gsFileEXRKeepLayerNames},
        {"float", &gsFileJPEGXRCompression},
        {"bool", &gsFileJPEGXRLossless},
        {"float", &gsFileJPEG2000Compression},
        {"bool", &gsFileJPEG2000Lossless},
        {"float", &gsFileJPEGXLCompression},
        {"enum", &gsFileJPEGXLFlatten},
        {"bool", &gsFileJPEGXLLossless},
        {"bool", &gsFilePNGAskReduce},
        {"int", &gsFilePNGCompress},
        {"bool", &gsFilePNGFillTransparency},
        {"bool", &gsFilePNGFlattenImage},
        {"bool", &gsFilePNGInterlace},
        {"bool", &gsFilePNGReduceColors},
        {"bool", &gsFilePNGSavePalettePic},
        {"float", &gsFileAVIFCompression},
        {"enum", &gsFileAVIFFlatten},
        {"bool", &gsFileAVIFLossless},
        {"float", &gsFileHEICCompression},
        {"enum", &gsFileHEICFlatten},
        {"bool", &gsFileHEICLossless},
        {"float", &gsFileWebPCompression},
        {"int", &gsFileWebPDenoise},
        {"enum", &gsFileWebPFilter},
        {"enum", &gsFileWebPFlatten},
        {"bool", &gsFileWebPLossless},
        {"int", &gsFileWebPSharpness},
        {"bool", &gsFileWebPUseSharpYUV},
        {"int", &gsFileSVGFontHandling},
        {"int", &gsFileSVGImageFormat},
        {"bool", &gsFileSVGSavePathText},
        {"bool", &gsSaveIPTC},
        {"enum", &gsZuvadOruzeruImport},
        {"float", &gsFileRawBrightnessTolerance},
        {"enum", &gsFileRawProfileIndex},
        {"bool", &gsAnimatePreview},
    };
    // The span takes its length from the array, so the count follows the entries without a
    // separate constant. It owns nothing but stays valid after the return because the array is
    // static. The entries are constant, yet the pointers in them lead to the live, changeable
    // setting objects, not to copies.
    return settings;
}
