#pragma once
// Small TrueType fonts made in memory for the font tests: a table directory over the tables
// given, and builders of the usual tables with just the values a test wants to set. The fonts
// are valid enough for FreeType to open them (head, hhea, maxp, hmtx, loca, glyf, cmap, name,
// post), so that they can also be installed into the test catalogue.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testfonts {

using Bytes = std::vector<unsigned char>;

inline constexpr std::uint32_t Tag(const char (&t)[5])
{
    return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
           (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

inline void Put16(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}

inline void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

inline void Set16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}

inline void Set32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Set16(b, at, v >> 16);
    Set16(b, at + 2, v & 0xFFFF);
}

inline std::uint32_t Checksum(const Bytes& table)
{
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < table.size() ? table[i + k] : 0);
        sum += word;
    }
    return sum;
}

// An sfnt file of the tables given, in the order given (the directory sorted by tag, as the
// format asks), each table 4-byte aligned.
inline Bytes BuildSfnt(const std::vector<std::pair<std::uint32_t, Bytes>>& tables,
                       std::uint32_t version = 0x00010000)
{
    std::vector<std::pair<std::uint32_t, Bytes>> sorted = tables;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    Bytes file;
    Put32(file, version);
    Put16(file, static_cast<std::uint32_t>(sorted.size()));
    std::uint32_t entrySelector = 0;
    while ((2u << entrySelector) <= sorted.size())
        ++entrySelector;
    Put16(file, 16u << entrySelector);
    Put16(file, entrySelector);
    Put16(file, static_cast<std::uint32_t>(sorted.size() * 16 - (16u << entrySelector)));
    std::size_t offset = 12 + 16 * sorted.size();
    for (const auto& [tag, data] : sorted) {
        Put32(file, tag);
        Put32(file, Checksum(data));
        Put32(file, static_cast<std::uint32_t>(offset));
        Put32(file, static_cast<std::uint32_t>(data.size()));
        offset += (data.size() + 3) & ~std::size_t{3};
    }
    for (const auto& entry : sorted) {
        file.insert(file.end(), entry.second.begin(), entry.second.end());
        while (file.size() % 4 != 0)
            file.push_back(0);
    }
    return file;
}

// ---- tables -----------------------------------------------------------------------------------------------

struct FontValues
{
    std::uint16_t unitsPerEm = 1000;
    std::uint16_t macStyle = 0;
    std::int16_t indexToLocFormat = 0;
    std::int16_t xMin = 0, yMin = -200, xMax = 600, yMax = 800;
    std::int16_t ascender = 800, descender = -200, lineGap = 0;
    std::uint16_t numberOfHMetrics = 3;
    std::uint16_t numGlyphs = 3;
    std::uint16_t advance = 500;
    // The square every glyph but glyph 0 draws.
    std::int16_t squareLeft = 50, squareBottom = 0, squareRight = 450, squareTop = 500;
};

inline Bytes Head(const FontValues& v)
{
    Bytes b;
    Put32(b, 0x00010000);
    Put32(b, 0x00010000);
    Put32(b, 0);
    Put32(b, 0x5F0F3CF5);
    Put16(b, 0x000B);
    Put16(b, v.unitsPerEm);
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    Put16(b, static_cast<std::uint16_t>(v.xMin));
    Put16(b, static_cast<std::uint16_t>(v.yMin));
    Put16(b, static_cast<std::uint16_t>(v.xMax));
    Put16(b, static_cast<std::uint16_t>(v.yMax));
    Put16(b, v.macStyle);
    Put16(b, 8);
    Put16(b, 2);
    Put16(b, static_cast<std::uint16_t>(v.indexToLocFormat));
    Put16(b, 0);
    return b;
}

inline Bytes Hhea(const FontValues& v)
{
    Bytes b;
    Put32(b, 0x00010000);
    Put16(b, static_cast<std::uint16_t>(v.ascender));
    Put16(b, static_cast<std::uint16_t>(v.descender));
    Put16(b, static_cast<std::uint16_t>(v.lineGap));
    Put16(b, v.advance);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, 600);
    Put16(b, 1);
    Put16(b, 0);
    Put16(b, 0);
    for (int i = 0; i < 4; ++i)
        Put16(b, 0);
    Put16(b, 0);
    Put16(b, v.numberOfHMetrics);
    return b;
}

inline Bytes Maxp(const FontValues& v)
{
    Bytes b;
    Put32(b, 0x00010000);
    Put16(b, v.numGlyphs);
    Put16(b, 4); // max points
    Put16(b, 1); // max contours
    for (int i = 0; i < 11; ++i)
        Put16(b, 0);
    Set16(b, 14, 1); // max zones
    return b;
}

// Long metrics (advance, lsb) for the first numberOfHMetrics glyphs, then bare side bearings.
inline Bytes Hmtx(const FontValues& v,
                  const std::vector<std::pair<std::uint16_t, std::int16_t>>& metrics = {})
{
    Bytes b;
    for (std::uint16_t g = 0; g < v.numGlyphs; ++g) {
        std::uint16_t advance = g < metrics.size() ? metrics[g].first : v.advance;
        std::int16_t lsb = g < metrics.size() ? metrics[g].second : 0;
        if (g < v.numberOfHMetrics)
            Put16(b, advance);
        Put16(b, static_cast<std::uint16_t>(lsb));
    }
    return b;
}

// Glyph 0 empty, every other glyph the values' square (from (50, 0) to (450, 500) unless set);
// 'loca' to match.
inline std::pair<Bytes, Bytes> GlyfAndLoca(const FontValues& v)
{
    Bytes glyf;
    Bytes loca;
    auto location = [&](std::size_t at) {
        if (v.indexToLocFormat == 0)
            Put16(loca, static_cast<std::uint32_t>(at / 2));
        else
            Put32(loca, static_cast<std::uint32_t>(at));
    };
    for (std::uint16_t g = 0; g < v.numGlyphs; ++g) {
        location(glyf.size());
        if (g == 0)
            continue;
        const int left = v.squareLeft, bottom = v.squareBottom, right = v.squareRight, top = v.squareTop;
        Put16(glyf, 1);
        for (int bound : {left, bottom, right, top})
            Put16(glyf, static_cast<std::uint16_t>(static_cast<std::int16_t>(bound)));
        Put16(glyf, 3); // end point of the contour
        Put16(glyf, 0); // no instructions
        for (int i = 0; i < 4; ++i)
            glyf.push_back(0x01); // on curve, long coordinates
        for (int dx : {left, right - left, 0, left - right})
            Put16(glyf, static_cast<std::uint16_t>(static_cast<std::int16_t>(dx)));
        for (int dy : {bottom, 0, top - bottom, 0})
            Put16(glyf, static_cast<std::uint16_t>(static_cast<std::int16_t>(dy)));
        while (glyf.size() % 2 != 0)
            glyf.push_back(0);
    }
    location(glyf.size());
    return {glyf, loca};
}

struct NameRecord
{
    std::uint16_t platform = 3;
    std::uint16_t encoding = 1;
    std::uint16_t language = 0x409;
    std::uint16_t nameID = 1;
    std::string text; // ASCII; UTF-16BE for platform 3 and 0, bytes for platform 1
};

inline Bytes Name(const std::vector<NameRecord>& records)
{
    Bytes strings;
    Bytes b;
    Put16(b, 0);
    Put16(b, static_cast<std::uint32_t>(records.size()));
    Put16(b, static_cast<std::uint32_t>(6 + 12 * records.size()));
    for (const NameRecord& r : records) {
        Bytes text;
        for (char c : r.text) {
            if (r.platform != 1)
                text.push_back(0);
            text.push_back(static_cast<unsigned char>(c));
        }
        Put16(b, r.platform);
        Put16(b, r.encoding);
        Put16(b, r.language);
        Put16(b, r.nameID);
        Put16(b, static_cast<std::uint32_t>(text.size()));
        Put16(b, static_cast<std::uint32_t>(strings.size()));
        strings.insert(strings.end(), text.begin(), text.end());
    }
    b.insert(b.end(), strings.begin(), strings.end());
    return b;
}

// The names of a family: family (1), subfamily (2), full name (4), PostScript name (6).
inline Bytes FamilyNames(const std::string& family, const std::string& style, const std::string& postScript)
{
    return Name({{3, 1, 0x409, 1, family},
                 {3, 1, 0x409, 2, style},
                 {3, 1, 0x409, 4, family + " " + style},
                 {3, 1, 0x409, 6, postScript}});
}

// A format-4 subtable mapping each segment's codes to consecutive glyphs from `firstGlyph`.
struct Segment
{
    std::uint16_t start;
    std::uint16_t end;
    std::uint16_t firstGlyph;
};

inline Bytes Format4(const std::vector<Segment>& segments)
{
    std::vector<Segment> all = segments;
    all.push_back({0xFFFF, 0xFFFF, 0});
    std::uint16_t n = static_cast<std::uint16_t>(all.size());
    Bytes b;
    Put16(b, 4);
    Put16(b, 16 + 8 * n);
    Put16(b, 0);
    Put16(b, 2 * n);
    Put16(b, 2);
    Put16(b, 0);
    Put16(b, 0);
    for (const Segment& s : all)
        Put16(b, s.end);
    Put16(b, 0);
    for (const Segment& s : all)
        Put16(b, s.start);
    for (const Segment& s : all)
        Put16(b, s.start == 0xFFFF ? 1 : static_cast<std::uint16_t>(s.firstGlyph - s.start));
    for (std::uint16_t i = 0; i < n; ++i)
        Put16(b, 0);
    return b;
}

inline Bytes Format6(std::uint16_t firstCode, const std::vector<std::uint16_t>& glyphs)
{
    Bytes b;
    Put16(b, 6);
    Put16(b, static_cast<std::uint32_t>(10 + 2 * glyphs.size()));
    Put16(b, 0);
    Put16(b, firstCode);
    Put16(b, static_cast<std::uint32_t>(glyphs.size()));
    for (std::uint16_t g : glyphs)
        Put16(b, g);
    return b;
}

// A 'cmap' of (platform, encoding, subtable) records, the subtables in record order.
inline Bytes Cmap(const std::vector<std::tuple<std::uint16_t, std::uint16_t, Bytes>>& subtables)
{
    Bytes b;
    Put16(b, 0);
    Put16(b, static_cast<std::uint32_t>(subtables.size()));
    std::size_t offset = 4 + 8 * subtables.size();
    for (const auto& [platform, encoding, data] : subtables) {
        Put16(b, platform);
        Put16(b, encoding);
        Put32(b, static_cast<std::uint32_t>(offset));
        offset += data.size();
    }
    for (const auto& entry : subtables)
        b.insert(b.end(), std::get<2>(entry).begin(), std::get<2>(entry).end());
    return b;
}

inline Bytes Post(std::int16_t underlinePosition = -100, std::int16_t underlineThickness = 50,
                  std::uint32_t fixed = 0)
{
    Bytes b;
    Put32(b, 0x00030000);
    Put32(b, 0);
    Put16(b, static_cast<std::uint16_t>(underlinePosition));
    Put16(b, static_cast<std::uint16_t>(underlineThickness));
    Put32(b, fixed);
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    return b;
}

struct OS2Values
{
    std::uint16_t version = 4;
    std::int16_t xAvgCharWidth = 500;
    std::uint16_t weightClass = 400;
    std::uint16_t widthClass = 5;
    std::uint16_t fsType = 0;
    std::uint8_t panoseFamily = 2;
    std::uint16_t fsSelection = 0x40;
    std::uint16_t firstChar = 0x20;
    std::uint16_t lastChar = 0x7E;
    std::int16_t typoAscender = 800;
    std::int16_t typoDescender = -200;
    std::int16_t typoLineGap = 90;
    std::uint16_t winAscent = 900;
    std::uint16_t winDescent = 250;
    std::int16_t capHeight = 700;
};

// Version 0 is the 78-byte table; later versions the 96-byte one.
inline Bytes OS2(const OS2Values& v)
{
    Bytes b;
    Put16(b, v.version);
    Put16(b, static_cast<std::uint16_t>(v.xAvgCharWidth));
    Put16(b, v.weightClass);
    Put16(b, v.widthClass);
    Put16(b, v.fsType);
    for (int i = 0; i < 11; ++i)
        Put16(b, 0);
    b.push_back(v.panoseFamily);
    for (int i = 0; i < 9; ++i)
        b.push_back(0);
    for (int i = 0; i < 4; ++i)
        Put32(b, 0);
    for (char c : {'T', 'E', 'S', 'T'})
        b.push_back(static_cast<unsigned char>(c));
    Put16(b, v.fsSelection);
    Put16(b, v.firstChar);
    Put16(b, v.lastChar);
    Put16(b, static_cast<std::uint16_t>(v.typoAscender));
    Put16(b, static_cast<std::uint16_t>(v.typoDescender));
    Put16(b, static_cast<std::uint16_t>(v.typoLineGap));
    Put16(b, v.winAscent);
    Put16(b, v.winDescent);
    if (v.version >= 1) {
        Put32(b, 1);
        Put32(b, 0);
        Put16(b, 500);
        Put16(b, static_cast<std::uint16_t>(v.capHeight));
        Put16(b, 0);
        Put16(b, 32);
        Put16(b, 2);
    }
    return b;
}

// A whole small font: glyph 1 for 'A'..'Z' shapes are squares; the tables the caller names
// replace the default ones, and a table with an empty byte list is left out.
struct TestFont
{
    FontValues values;
    std::map<std::uint32_t, Bytes> tables;

    TestFont(const std::string& family = "Test Sans", const std::string& style = "Regular",
             const std::string& postScript = "TestSans-Regular")
    {
        ApplyValues();
        tables[Tag("cmap")] = Cmap({{3, 1, Format4({{0x41, 0x42, 1}})}});
        tables[Tag("name")] = FamilyNames(family, style, postScript);
        tables[Tag("post")] = Post();
        tables[Tag("OS/2")] = OS2(OS2Values());
    }

    // Rebuilds the tables that depend on the font values.
    void ApplyValues()
    {
        auto [glyf, loca] = GlyfAndLoca(values);
        tables[Tag("head")] = Head(values);
        tables[Tag("hhea")] = Hhea(values);
        tables[Tag("maxp")] = Maxp(values);
        tables[Tag("hmtx")] = Hmtx(values);
        tables[Tag("glyf")] = glyf;
        tables[Tag("loca")] = loca;
    }

    Bytes Build() const
    {
        std::vector<std::pair<std::uint32_t, Bytes>> list;
        for (const auto& [tag, data] : tables)
            if (!data.empty())
                list.emplace_back(tag, data);
        return BuildSfnt(list);
    }
};

// A font of 16 units per em whose glyphs (those of 'A' and 'B') are squares `ems` ems wide and
// high from the origin up: a few hundred bytes that describe glyphs of any size.
inline Bytes SquareGlyphFont(double ems)
{
    TestFont font("Square Test", "Regular", "SquareTest-Regular");
    FontValues& v = font.values;
    v.unitsPerEm = 16;
    const auto side = static_cast<std::int16_t>(ems * 16.0 + 0.5);
    v.squareLeft = 0;
    v.squareBottom = 0;
    v.squareRight = side;
    v.squareTop = side;
    v.xMin = 0;
    v.yMin = -4;
    v.xMax = side;
    v.yMax = side;
    v.ascender = 13;
    v.descender = -3;
    v.advance = 16;
    font.ApplyValues();
    OS2Values os2;
    os2.xAvgCharWidth = 16;
    os2.typoAscender = 13;
    os2.typoDescender = -3;
    os2.typoLineGap = 0;
    os2.winAscent = 13;
    os2.winDescent = 3;
    os2.capHeight = 12;
    font.tables[Tag("OS/2")] = OS2(os2);
    font.tables[Tag("post")] = Post(-2, 1);
    return font.Build();
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace testfonts
