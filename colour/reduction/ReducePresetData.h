#pragma once
// The record that describes a colour reduction: how many colours, how the palette is found, how
// pixels are mapped to it and what happens to transparency. The colour reduction keeps one, and
// the exporters keep their own copies (the PNG export's in the setting "ReducePresetPNG").

#include "colour/value/GSColor.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <vector>

class GSFile;

class ReducePresetData : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(ReducePresetData)

public:
    // The standard preset: 256 colours, each palette entry opaque white in the grey model,
    // transparency flattened onto opaque grey white with a two-level mask (-2).
    ReducePresetData();
    // No colours chosen (count 0, empty palette), transparency flattened onto the given colour.
    explicit ReducePresetData(const GSColor& replacement);
    ReducePresetData(const ReducePresetData& other);
    ReducePresetData& operator=(const ReducePresetData& other);
    ~ReducePresetData() override;

    static GSObject* Create() { return CreateInstance(); }

    // Makes room for n colours (new entries opaque RGB black) and sets the count; 0, or 1 when
    // the room cannot be had (the record then unchanged).
    [[nodiscard]] GSStatus SetColorCount(std::int32_t n);
    // Copies ColorCount colours from the array into the palette.
    void SetColors(const GSColor* colours);
    // Every value and the whole palette (its full length) go to the target.
    void CopyValues(ReducePresetData& target) const;
    // CopyValues into a target of this class: 0; any other target: 1 and nothing copied.
    [[nodiscard]] GSStatus CopyTo(GSObject* other) override;
    // Equal counts, methods, palette type and colour space, layer switch, transparency method and
    // colour (with alpha); the palettes only for custom palettes (type 3), over ColorCount
    // entries. The name is not compared.
    bool IsEqual(const ReducePresetData& other) const;

    // Object version 0x102 (long form): tags 0 name, 1 count, 2 method, 3 palette type, 4 all
    // layers, 5 the palette (custom palettes of at most 256 colours only), 6 transparency method,
    // 7 transparency colour, 8 palette colour space (16 bits).
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    // The largest count a stored record may give: the direct-colour counts are the largest
    // meaningful ones.
    static constexpr std::int32_t kLargestColorCount = 65536;

    GSString Name;
    std::int32_t ColorCount = 256;
    std::uint16_t ReduceMethod = 0;
    std::uint16_t ReducePaletteType = 0;
    std::int32_t PaletteColorSpace = 0;
    std::uint16_t AllLayers = 0;
    // The palette; never shorter than a positive ColorCount, and it only grows.
    std::vector<GSColor> Palette;
    std::int16_t AlphaReduceMethod = -2;
    GSColor AlphaReduceColor;
};
