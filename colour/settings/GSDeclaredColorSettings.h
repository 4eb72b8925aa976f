#pragma once
// The declared settings whose values are colours or colour records. Like the other declared
// settings (foundation/settings/GSDeclaredSettings.h) each is a global whose key and section are
// literals of its own file; each comment names the feature that reads and changes the setting.

#include "colour/reduction/ReducePresetData.h"
#include "colour/settings/GSRegistryValueColor.h"

#include <span>
#include <variant>

// document view, page frame
extern GSRegistryValueColor gsPageFrameColor;
// document view, printable area
extern GSRegistryValueColor gsPrintableAreaColor;
// document view, area outside the page
extern GSRegistryValueColor gsQuillmereViewOutsideColor;
// document view, PDF crop area
extern GSRegistryValueColor gsPDFCropAreaColor;
// colour panels (GSColorSubPanel), which put a computed colour into default and value before the first read
extern GSRegistryValueColor gsBlackModeSelectionColor;
// text layout (GSFormattingLayoutManager), formatting marks
extern GSRegistryValueColor gsFormattingMarksColor;
// PNG export, colour reduction preset
extern GSRegistryValueBinary<ReducePresetData> gsFilePNGReducePresetPNG;

// One declared colour setting: its kind as the declarations name it ("colour", "record") and the
// object.
struct GSDeclaredColorSetting
{
    const char* kind;
    std::variant<GSRegistryValueColor*, GSRegistryValueBinary<ReducePresetData>*> object;
};

// Every declared colour setting, in declaration order (for checks and diagnostics).
std::span<const GSDeclaredColorSetting> GetDeclaredColorSettings();
