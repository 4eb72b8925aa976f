#pragma once
// The settings the program declares: one global setting object per stored value, with its key,
// section, kind, default and bounds. The section "" is the default section "Settings". Each
// comment names the feature that reads and changes the setting.
//
// Where a feature reads a setting as an enumeration of its own that does not exist yet, the
// setting is declared over a 32-bit integer (16-bit for the drawing cursor) and the comment names
// the enumeration; the stored form is the same integer either way.

#include "foundation/settings/GSRegistryValue.h"

#include <cstdint>
#include <span>
#include <variant>

// ---- application frames, document view and update check ---------------------------------------------

// document child frames (CChildFrame)
extern GSRegistryValueBool gsCustomMinimized;
// document child frames (CChildFrame)
extern GSRegistryValueBool gsCustomTitleBar;
// document child frames (CChildFrame)
extern GSRegistryValueBool gsCustomUseWindowsMenu;
// main frame (CMainFrame)
extern GSRegistryValueBool gsStatusBarVisible;
// update check of the application
extern GSRegistryValueString gsUpdateCheckDate;
// update check of the application
extern GSRegistryValueLong gsUpdateCheckDays;
// update check of the application
extern GSRegistryValueLong gsUpdateCheckVersion;
// document view (QuillmereView)
extern GSRegistryValueBool gsAppendNavigationToImages;
// document view, page display
extern GSRegistryValueBool gsBorderVisibility;
// document view
extern GSRegistryValueBool gsShow;
// document view, PDF proof display
extern GSRegistryValueBool gsPDFProofMode;
// document view, page frame
extern GSRegistryValueBool gsShow3DPageFrame;
// document view
extern GSRegistryValueBool gsColorPositions;
// document view, zoom
extern GSRegistryValueBool gsFixZoomImages;
// document view and main window placement
extern GSRegistryValueBool gsWindowMaximized;
// document view, lasso display; read as QuillmereView::LassoMode
extern GSRegistryValueEnum<std::int32_t> gsLassoShow3;
// document view, text display
extern GSRegistryValueBool gsTextRegister;
// document view
extern GSRegistryValueBool gsLogicalPixels;

// ---- windows, input and decoration ------------------------------------------------------------------

// window framework (GSBaseWindow): size in pixels, multiplied by the display scale
extern GSRegistryValueLong gsResizerSize;
// window framework (GSBaseWindow)
extern GSRegistryValueBool gsShowPanelsAfterFullScreen;
// window framework (GSBaseWindow)
extern GSRegistryValueBool gsTitleBarSmall;
// window framework (GSBaseWindow): snapping distance in pixels, multiplied by the display scale
extern GSRegistryValueLong gsWindowSnap;
// input events: pointer movement in pixels before a drag starts
extern GSRegistryValueLong gsMinDragDistance;
// input events: mouse-wheel scrolling in tenths of the system's wheel lines
extern GSRegistryValueLong gsMouseScrollFactor;
// views (GSView), touch input
extern GSRegistryValueBool gsDrawWithTouch;
// views (GSView): backing scale of views; 0 or less lets the view compute it
extern GSRegistryValueFloat gsBackingScale;
// views (GSView)
extern GSRegistryValueBool gsViewScrollBars;
// window decoration (GSWindowDecoration)
extern GSRegistryValueBool gsStackingPanelsWithControls;
// mouse cursor table
extern GSRegistryValueBool gsSystemCursor;

// ---- controls, lists, panels and docking ------------------------------------------------------------

// tab bars (GSTabBarWindow)
extern GSRegistryValueBool gsShowTabBorder;
// tab bars (GSTabBarWindow)
extern GSRegistryValueBool gsShowTabSelection;
// text fields (GSTextField)
extern GSRegistryValueBool gsSpinSlider;
// cell matrices (GSMatrix)
extern GSRegistryValueFloat gsDisplayFactorStandard;
// cell matrices (GSMatrix)
extern GSRegistryValueFloat gsDisplayFactorStandardLarge;
// cell matrices (GSMatrix)
extern GSRegistryValueFloat gsDisplayFactorStandardMedium;
// cell matrices (GSMatrix)
extern GSRegistryValueFloat gsDisplayFactorText;
// cell matrices (GSMatrix)
extern GSRegistryValueFloat gsDisplayFactorTextLarge;
// cell matrices (GSMatrix)
extern GSRegistryValueBool gsListEditOnDoubleClick;
// tree matrices (GSTreeMatrix)
extern GSRegistryValueLong gsTreeStandard;
// docking panels (GSDockingPanel)
extern GSRegistryValueBool gsDockingLocked;
// docking panels (GSDockingPanel)
extern GSRegistryValueBool gsDockingPanelHidden;
// info box panels; read as InfoBoxMode
extern GSRegistryValueEnum<std::int32_t> gsInfoBoxSmall;
// property lists (PropertyListField): title background mixed from the theme's background and text colours by
// this fraction; 0 or less uses a fixed colour
extern GSRegistryValueFloat gsListTitleBackground;

// ---- drawing and path input -------------------------------------------------------------------------

// screen drawing (GSScreenDrawing): user-interface scale applied on top of the screen's scale (DPI / 96); 0.5
// or less means none
extern GSRegistryValueFloat gsScaling;
// screen metrics: the resolution at which documents are shown at real size, "x;y" in pixels per inch
// (each written with "%f"; "," or "." as decimal separator when read)
extern GSRegistryValueString gsScreenResolution;
// point accumulators of drawn paths
extern GSRegistryValueBool gsDrawCloseUp;
// point accumulators of drawn paths
extern GSRegistryValueFloat gsDrawMinimumMouseOffset;

// ---- colour display and colour panels ---------------------------------------------------------------

// extended colour data display
extern GSRegistryValueBool gsColorDrawShowKind;
// colour icons; read as ColorIconMode
extern GSRegistryValueEnum<std::int32_t> gsColorIconMode;
// colour panels (GSColorSubPanel)
extern GSRegistryValueBool gsBlackMode;
// colour panels (GSColorSubPanel)
extern GSRegistryValueLong gsBlackModeBackGroundColor;
// colour panels (GSColorSubPanel)
extern GSRegistryValueFloat gsColorDimFactor;

// ---- documents, undo and document lists -------------------------------------------------------------

// framework document (GSDocument): automatic saving interval in seconds, 0 or less switches it off
extern GSRegistryValueLong gsAutoSaveTime;
// framework document (GSDocument)
extern GSRegistryValueBool gsDocumentKeepsFocus;
// framework document (GSDocument), saving
extern GSRegistryValueBool gsSaveWithBackup;
// document data (QuillmereData)
extern GSRegistryValueBool gsShowMask;
// native document writing: largest width and height of the preview picture; 0 means 32768, a negative value
// writes no preview
extern GSRegistryValueLong gsFileQMDPreviewSize;
// document data (QuillmereData)
extern GSRegistryValueBool gsSaveToMemory;
// native document reading
extern GSRegistryValueBool gsFileQMDUseDocumentState;
// document (QuillmereDoc), drawing cursor
extern GSRegistryValueEnum<std::int16_t> gsDrawingCursor;
// undo list
extern GSRegistryValueLong gsUndoCount;
// undo list
extern GSRegistryValueBool gsUndoShowInfo;
// undo list; memory bound in megabytes
extern GSRegistryValueLong gsUndoSize;
// undo list; memory bound in megabytes, a negative value means that "UndoSize" applies
extern GSRegistryValueLong gsUndoSize64;
// document list and page panels
extern GSRegistryValueLong gsViewPageCellMode;
// document list and page panels
extern GSRegistryValueLong gsViewPageCellSize;
// document list and page panels
extern GSRegistryValueLong gsViewPageCellSizeMatrix;
// recent files (GSRecentFiles)
extern GSRegistryValueBool gsRecentFilesCheck;

// ---- text -------------------------------------------------------------------------------------------

// text layout (GSFormattingLayoutManager), bit mask of special characters shown
extern GSRegistryValueLong gsShowSpecialCharacterMask;
// text input (GSTextInputController)
extern GSRegistryValueBool gsApostrophe;
// text input (GSTextInputController)
extern GSRegistryValueBool gsDoubleQuotes;
// text input (GSTextInputController)
extern GSRegistryValueBool gsUseTextShortcutsInput;
// text input (GSTextInputController)
extern GSRegistryValueBool gsSingleQuotes;
// fonts
extern GSRegistryValueLong gsFontSmall;
// text edit tool (same stored value as the other "UseTextShortcuts")
extern GSRegistryValueBool gsUseTextShortcutsEditTool;
// text layer (TextLayer)
extern GSRegistryValueBool gsShowFormattingMarks;

// ---- layers, layer panel, effects and layer commands ------------------------------------------------

// channel windows
extern GSRegistryValueBool gsLayerPanelChannelShowAlpha;
// Cryptomatte panel (CryptomattePanel)
extern GSRegistryValueLong gsCryptomatteBitDepth;
// layer arrays (FixLayerArray): large move step; 0 or less uses the document's own step
extern GSRegistryValueFloat gsLayerMoveLargeOffset;
// layer cells (LayerCell)
extern GSRegistryValueBool gsLayerPanelShowAllSelections;
// layer cells (LayerCell)
extern GSRegistryValueBool gsLayerPanelPageCS;
// layer cells (LayerCell)
extern GSRegistryValueBool gsLayerPanelShowCheckMark;
// layer and channel panels
extern GSRegistryValueLong gsLayerPanelChannelCellSize;
// layer and channel panels
extern GSRegistryValueBool gsLayerPanelClickForSingleLayer;
// layer and channel panels
extern GSRegistryValueLong gsLayerPanelCellSize;
// layer and channel panels
extern GSRegistryValueBool gsLayerPanelAlwaysShowSelection;
// layer effects (LayerEffect)
extern GSRegistryValueLong gsLayerEffectMaximumSize;
// layer effects (LayerEffect)
extern GSRegistryValueBool gsLayerEffect16Bit;
// layer conversion (ConvertAction)
extern GSRegistryValueBool gsAlignPositions;
// layer conversion (ConvertAction)
extern GSRegistryValueBool gsPixelMode;
// layer conversion (ConvertAction); default drawing quality of layers; read as GSQuality
extern GSRegistryValueEnum<std::int32_t> gsQualityParams;
// vector layers (Vector); read as GSLayer::ClippingMode
extern GSRegistryValueEnum<std::int32_t> gsVectorClipping;

// ---- tools and image operations ---------------------------------------------------------------------

// interactive image operations (ImageAction)
extern GSRegistryValueBool gsBrushOutline;
// interactive image operations (ImageAction)
extern GSRegistryValueBool gsToolPreview;
// interactive image operations (ImageAction)
extern GSRegistryValueBool gsDrawEnhancedSmoothing;
// image works
extern GSRegistryValueBool gsImageWorkAddPresets;
// image works
extern GSRegistryValueBool gsImageWorkCreate;
// image works
extern GSRegistryValueBool gsImageWorkDocumentSize;
// image works
extern GSRegistryValueBool gsImageWorkGroup;
// image works
extern GSRegistryValueBool gsImageWorkPreferModal;
// standard layer edit tool (QuillmereBarTool)
extern GSRegistryValueBool gsAllowClickAndDragToMove;
// standard layer edit tool (QuillmereBarTool)
extern GSRegistryValueBool gsGestureRotatesView;
// standard layer edit tool (QuillmereBarTool), hit tolerance
extern GSRegistryValueFloat gsSelectionHitTolerance;
// standard layer edit tool (QuillmereBarTool), pasting
extern GSRegistryValueBool gsKeepSizeOnPasting;
// standard layer edit tool (QuillmereBarTool)
extern GSRegistryValueBool gsMouseRotDesktop;
// standard layer edit tool (QuillmereBarTool)
extern GSRegistryValueBool gsSelectionByTouching;
// standard layer edit tool (QuillmereBarTool)
extern GSRegistryValueBool gsSelectionByFrame;
// standard layer edit tool (QuillmereBarTool)
extern GSRegistryValueBool gsShowRotationCenter;
// layer move tool
extern GSRegistryValueBool gsLayerMoveCentered;
// layer move tool
extern GSRegistryValueBool gsLayerMoveClickAndDrag;
// layer move tool
extern GSRegistryValueBool gsLayerMoveProportional;
// layer move tool
extern GSRegistryValueBool gsLayerMoveSelectDeep;
// layer move tool
extern GSRegistryValueBool gsLayerWorkeModePanel;
// clone brush tool; read as LayerSampleMode
extern GSRegistryValueEnum<std::int32_t> gsDrawCopyCopyMerged;
// gradient tool (BlendAction)
extern GSRegistryValueBool gsBlendSaveImages;

// ---- curves and histograms --------------------------------------------------------------------------

// curve editor controls (CurveEditorControls)
extern GSRegistryValueBool gsHistoCurveEditorLog;
// curve editor controls (CurveEditorControls); read as CurveEditorControls::ShowMode
extern GSRegistryValueEnum<std::int32_t> gsCurveEditorShowMode;
// histogram box panel
extern GSRegistryValueBool gsHistBoxLog;
// histogram box panel
extern GSRegistryValueBool gsHistBoxMode;
// histogram curves (HistoCurves)
extern GSRegistryValueBool gsHistoCurvesLog;
// histogram curves (HistoCurves); same stored value as the curve editor's "HistoCurveEditorShowMode"; read as
// HistoCurves::ShowMode
extern GSRegistryValueEnum<std::int32_t> gsHistoCurvesShowMode;
// automatic brightness and colour
extern GSRegistryValueFloat gsHistogramAutoLimitHigh;
// automatic brightness and colour
extern GSRegistryValueFloat gsHistogramAutoLimitLow;

// ---- file formats, metadata, camera raw and animation -----------------------------------------------

// OpenEXR export
extern GSRegistryValueLong gsFileEXRCompression;
// OpenEXR export
extern GSRegistryValueBool gsFileEXRKeepLayerNames;
// JPEG XR export
extern GSRegistryValueFloat gsFileJPEGXRCompression;
// JPEG XR export
extern GSRegistryValueBool gsFileJPEGXRLossless;
// JPEG 2000 export
extern GSRegistryValueFloat gsFileJPEG2000Compression;
// JPEG 2000 export
extern GSRegistryValueBool gsFileJPEG2000Lossless;
// JPEG XL export
extern GSRegistryValueFloat gsFileJPEGXLCompression;
// JPEG XL export; read as DocumentExportData::AnimationMode
extern GSRegistryValueEnum<std::int32_t> gsFileJPEGXLFlatten;
// JPEG XL export
extern GSRegistryValueBool gsFileJPEGXLLossless;
// PNG export
extern GSRegistryValueBool gsFilePNGAskReduce;
// PNG export
extern GSRegistryValueLong gsFilePNGCompress;
// PNG export
extern GSRegistryValueBool gsFilePNGFillTransparency;
// PNG export
extern GSRegistryValueBool gsFilePNGFlattenImage;
// PNG export
extern GSRegistryValueBool gsFilePNGInterlace;
// PNG export
extern GSRegistryValueBool gsFilePNGReduceColors;
// PNG export
extern GSRegistryValueBool gsFilePNGSavePalettePic;
// AVIF export
extern GSRegistryValueFloat gsFileAVIFCompression;
// AVIF export; read as DocumentExportData::AnimationMode
extern GSRegistryValueEnum<std::int32_t> gsFileAVIFFlatten;
// AVIF export
extern GSRegistryValueBool gsFileAVIFLossless;
// HEIC export
extern GSRegistryValueFloat gsFileHEICCompression;
// HEIC export; read as DocumentExportData::AnimationMode
extern GSRegistryValueEnum<std::int32_t> gsFileHEICFlatten;
// HEIC export
extern GSRegistryValueBool gsFileHEICLossless;
// WebP export
extern GSRegistryValueFloat gsFileWebPCompression;
// WebP export
extern GSRegistryValueLong gsFileWebPDenoise;
// WebP export; read as WebPExportData::Filter
extern GSRegistryValueEnum<std::int32_t> gsFileWebPFilter;
// WebP export; read as DocumentExportData::AnimationMode
extern GSRegistryValueEnum<std::int32_t> gsFileWebPFlatten;
// WebP export
extern GSRegistryValueBool gsFileWebPLossless;
// WebP export
extern GSRegistryValueLong gsFileWebPSharpness;
// WebP export
extern GSRegistryValueBool gsFileWebPUseSharpYUV;
// SVG export
extern GSRegistryValueLong gsFileSVGFontHandling;
// SVG export: the text number of the chosen entry of the embedded-picture format list (18547 to 18552)
extern GSRegistryValueLong gsFileSVGImageFormat;
// SVG export
extern GSRegistryValueBool gsFileSVGSavePathText;
// document information, IPTC
extern GSRegistryValueBool gsSaveIPTC;
// import through ZuvadOruzeru; read as GSICCProfile::PredefinedProfile
extern GSRegistryValueEnum<std::int32_t> gsZuvadOruzeruImport;
// camera RAW import
extern GSRegistryValueFloat gsFileRawBrightnessTolerance;
// camera RAW import; read as GSICCProfile::PredefinedProfile
extern GSRegistryValueEnum<std::int32_t> gsFileRawProfileIndex;
// new animation panel
extern GSRegistryValueBool gsAnimatePreview;

// ---- the list of declared settings ------------------------------------------------------------------

// One declared setting: its kind as the declarations name it ("bool", "int", "enum", "float",
// "colour", "text", "record") and the object.
struct GSDeclaredSetting
{
    const char* kind;
    std::variant<GSRegistryValueBool*, GSRegistryValueLong*, GSRegistryValueFloat*, GSRegistryValueString*>
        object;
};

// Every declared setting, in declaration order (for checks and diagnostics).
std::span<const GSDeclaredSetting> GetDeclaredSettings();
