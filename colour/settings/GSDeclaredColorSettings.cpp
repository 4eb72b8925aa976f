// The declared colour settings. Every key and section is a literal of this file, so no declaration
// depends on another file's globals being constructed first; none reads the store when it is
// constructed.

#include "colour/settings/GSDeclaredColorSettings.h"

GSRegistryValueColor gsPageFrameColor("PageFrameColor", "ShowDocumentStyle",
                                      GSColor(GSColor::kRGB, 255, 255, 255, 255, 0));
GSRegistryValueColor gsPrintableAreaColor("PrintableAreaColor", "ShowDocumentStyle",
                                          GSColor(GSColor::kRGB, 85, 120, 255, 128, 0));
GSRegistryValueColor gsQuillmereViewOutsideColor("QuillmereViewOutsideColor", "",
                                                 GSColor(GSColor::kRGB, 0, 0, 0, 0, 0));
GSRegistryValueColor gsPDFCropAreaColor("PDFCropAreaColor", "ShowDocumentStyle",
                                        GSColor(GSColor::kRGB, 85, 120, 255, 128, 0));
GSRegistryValueColor gsBlackModeSelectionColor("BlackModeSelectionColor", "", GSColor::Undefined);
GSRegistryValueColor gsFormattingMarksColor("FormattingMarksColor", "",
                                            GSColor(GSColor::kRGB, 255, 0, 0, 255, 0));
GSRegistryValueBinary<ReducePresetData> gsFilePNGReducePresetPNG("ReducePresetPNG", "FilePNG",
                                                                 ReducePresetData());

std::span<const GSDeclaredColorSetting> GetDeclaredColorSettings()
{
    static const GSDeclaredColorSetting settings[] = {
        {"colour", &gsPageFrameColor},
        {"colour", &gsPrintableAreaColor},
        {"colour", &gsQuillmereViewOutsideColor},
        {"colour", &gsPDFCropAreaColor},
        {"colour", &gsBlackModeSelectionColor},
        {"colour", &gsFormattingMarksColor},
        {"record", &gsFilePNGReducePresetPNG},
    };
    return settings;
}
