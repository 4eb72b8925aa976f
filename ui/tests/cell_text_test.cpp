// Text in cells: fitting strings to widths, breaking lines, placing and shortening titles, lines
// at a step and byte sizes, drawn with the interface font on a painting test drawing.

#include "drawing/tests/PaintTestDrawing.h"
#include "fonts/system/GSScreenMetrics.h"
#include "fonts/system/GSSystemFace.h"
#include "ui/cell/GSCellText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using drawing_test::MakePaintDrawing;

GSFont InterfaceFont()
{
    return GSFont::GetStandardFont();
}

float Width(GSFont& font, const char* text)
{
    return font.MeasureText(GSString::FromUtf8(text)).x;
}

// Pixels darker than the white ground in a rectangle of the picture (RGB).
int InkIn(const PIC& picture, const GSIntRect& r)
{
    int ink = 0;
    for (std::int32_t y = std::max(0, r.y); y < std::min(picture.GetSize().y, r.y + r.height); ++y) {
        const std::uint8_t* row = picture.GetRow(y);
        for (std::int32_t x = std::max(0, r.x); x < std::min(picture.GetSize().x, r.x + r.width); ++x)
            if (row[x * 3] < 200 || row[x * 3 + 1] < 200 || row[x * 3 + 2] < 200)
                ++ink;
    }
    return ink;
}

TEST(CellText, FormatByteSize)
{
    struct Case
    {
        std::int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 Byte"},           {999, "999 Byte"},
        {1023, "1023 Byte"},     {1024, "1.00 KB"},
        {1536, "1.50 KB"},       {15 * 1024 + 512, "15.5 KB"},
        {150LL << 20, "150 MB"}, {(5LL << 30) + (1LL << 29), "5.50 GB"},
        {3LL << 40, "3.00 TB"},  {1LL << 50, "1.00 "}, // 1024 TB and more: no unit
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.bytes).ByteView(), std::string_view(c.text)) << c.bytes;
}

TEST(CellText, FitStringToWidthTakesTheLongestPrefixOrSuffix)
{
    GSFont font = InterfaceFont();
    const GSString text = GSString::FromUtf8("Quillmere edits pictures");
    for (std::int32_t width : {0, 5, 30, 80, 1000}) {
        const GSString prefix = FitStringToWidth(font, text, width, 1);
        const GSString suffix = FitStringToWidth(font, text, width, 0);
        EXPECT_LE(font.MeasureText(prefix).x, float(width));
        EXPECT_LE(font.MeasureText(suffix).x, float(width));
        EXPECT_TRUE(text.ByteView().starts_with(prefix.ByteView()));
        EXPECT_TRUE(text.ByteView().ends_with(suffix.ByteView()));
        if (prefix.Length() < text.Length()) {
            // One more character would not fit.
            const GSString longer = text.Substring(0, text.NextCharacterStart(prefix.Length()));
            EXPECT_GT(font.MeasureText(longer).x, float(width)) << width;
        }
        if (suffix.Length() < text.Length()) {
            const std::int64_t start = text.Length() - suffix.Length();
            EXPECT_GT(font.MeasureText(text.Substring(text.PreviousCharacterStart(start))).x, float(width))
                << width;
        }
    }
    // Whole characters only: a two-byte character is never split.
    const GSString accented = GSString::FromUtf8("\xC3\xA9\xC3\xA9\xC3\xA9");
    const GSString part = FitStringToWidth(font, accented, std::int32_t(Width(font, "\xC3\xA9") * 1.5f), 1);
    EXPECT_EQ(part.Length(), 2);
}

TEST(CellText, BreakTextLinesAtSpacesAndBetweenCharacters)
{
    GSFont font = InterfaceFont();
    const GSString text = GSString::FromUtf8("one two three four");
    const std::int32_t width = std::int32_t(std::ceil(Width(font, "one two "))) + 1;
    GSTextLines lines;
    BreakTextLines(width, font, text, 0, lines);
    ASSERT_GE(lines.Count(), 2);
    EXPECT_EQ(lines.ends[0], 8) << "the first line ends after the space behind \"two\"";
    EXPECT_EQ(lines.ends[lines.Count() - 1], text.Length());
    for (std::int64_t i = 0; i < lines.Count(); ++i)
        EXPECT_LE(lines.widths[i], width);

    // A single word wider than the width is cut between characters.
    GSTextLines word;
    const GSString longWord = GSString::FromUtf8("abcdefghijklmnop");
    BreakTextLines(std::int32_t(Width(font, "abcde")), font, longWord, 0, word);
    ASSERT_GE(word.Count(), 3);
    EXPECT_GT(word.ends[0], 0);
    EXPECT_LT(word.ends[0], 6);
    EXPECT_EQ(word.ends[word.Count() - 1], longWord.Length());

    // A character wider than the width: one empty line, and the breaking stops.
    GSTextLines none;
    BreakTextLines(1, font, GSString::FromUtf8("WW"), 0, none);
    ASSERT_EQ(none.Count(), 1);
    EXPECT_EQ(none.ends[0], 0);
    EXPECT_EQ(none.widths[0], 0);

    // A paragraph ends at a line feed.
    GSTextLines paragraph;
    BreakTextLines(1000, font, GSString::FromUtf8("ab\ncd"), 0, paragraph);
    ASSERT_EQ(paragraph.Count(), 1);
    EXPECT_EQ(paragraph.ends[0], 2);
}

TEST(CellText, TitlesThatFitAndTitlesShortened)
{
    GSFont font = InterfaceFont();
    const GSString title = GSString::FromUtf8("A rather long title for a cell");
    const GSColor black = GSColor::Black;

    // A title that fits is drawn whole and reported as fitting.
    {
        auto d = MakePaintDrawing(400, 30, true);
        std::int16_t fits = -1;
        const GSIntRect r = DrawCellText(d.get(), {0, 0, 400, 30}, GSColor::Clear, black, font, kCellTextLeft,
                                         title, nullptr, 1, kCellTextTruncateEnd, &fits);
        EXPECT_EQ(fits, 1);
        EXPECT_EQ(r.x, 0);
        EXPECT_GT(InkIn(d->picture, {0, 0, 400, 30}), 20);
    }
    // Shortened at its end: the ink stays within the rectangle and fits is 0.
    for (std::int32_t option : {kCellTextTruncateEnd, kCellTextTruncateMiddle}) {
        auto d = MakePaintDrawing(200, 30, true);
        std::int16_t fits = -1;
        (void)DrawCellText(d.get(), {10, 0, 80, 30}, GSColor::Clear, black, font, kCellTextLeft, title,
                           nullptr, 1, option, &fits);
        EXPECT_EQ(fits, 0);
        EXPECT_GT(InkIn(d->picture, {10, 0, 80, 30}), 10);
        EXPECT_EQ(InkIn(d->picture, {92, 0, 108, 30}), 0) << "nothing past the rectangle";
    }
    // Narrower than "...": nothing is drawn.
    {
        auto d = MakePaintDrawing(60, 30, true);
        std::int16_t fits = -1;
        (void)DrawCellText(d.get(), {0, 0, 3, 30}, GSColor::Clear, black, font, kCellTextLeft, title, nullptr,
                           1, kCellTextTruncateEnd, &fits);
        EXPECT_EQ(fits, 0);
        EXPECT_EQ(InkIn(d->picture, {0, 0, 60, 30}), 0);
    }
    // Without shortening the title is clipped to the rectangle.
    {
        auto d = MakePaintDrawing(300, 30, true);
        std::int16_t fits = -1;
        (void)DrawCellText(d.get(), {0, 0, 50, 30}, GSColor::Clear, black, font, kCellTextLeft, title,
                           nullptr, 1, 0, &fits);
        EXPECT_EQ(fits, 0);
        EXPECT_EQ(InkIn(d->picture, {51, 0, 249, 30}), 0);
    }
}

TEST(CellText, AlignmentPlacesTheTitle)
{
    GSFont font = InterfaceFont();
    const GSString title = GSString::FromUtf8("Mid");
    const std::int32_t tw = std::int32_t(std::floor(Width(font, "Mid") + 0.49f));
    struct Case
    {
        std::int32_t alignment, options;
        std::int32_t x, w;
    };
    const Case cases[] = {
        {kCellTextLeft, 0, 10, 200},
        {kCellTextRight, 0, 10 + 200 - tw - 2, tw},
        {kCellTextCentre, 0, 10 + (200 - tw) / 2, tw},
        {kCellTextCentre, kCellTextWrap, 10 + (200 - tw) / 2 - 2, tw + 4},
    };
    for (const Case& c : cases) {
        auto d = MakePaintDrawing(220, 24, true);
        const GSIntRect r = DrawCellText(d.get(), {10, 0, 200, 24}, GSColor::Clear, GSColor::Black, font,
                                         c.alignment, title, nullptr, 1, c.options, nullptr);
        EXPECT_EQ(r.x, c.x) << c.alignment << "/" << c.options;
        EXPECT_EQ(r.width, c.w) << c.alignment << "/" << c.options;
    }
    // A disabled title is drawn at half strength.
    auto on = MakePaintDrawing(100, 24, true);
    auto off = MakePaintDrawing(100, 24, true);
    (void)DrawCellText(on.get(), {0, 0, 100, 24}, GSColor::Clear, GSColor::Black, font, 0, title, nullptr, 1,
                       0, nullptr);
    (void)DrawCellText(off.get(), {0, 0, 100, 24}, GSColor::Clear, GSColor::Black, font, 0, title, nullptr, 0,
                       0, nullptr);
    int darkOn = 0, darkOff = 0;
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 100; ++x) {
            darkOn = std::max(darkOn, 255 - on->picture.GetRow(y)[x * 3]);
            darkOff = std::max(darkOff, 255 - off->picture.GetRow(y)[x * 3]);
        }
    EXPECT_GT(darkOn, 200);
    EXPECT_LT(darkOff, 150);
}

TEST(CellText, AlignedTitlesKeepEveryColumnOfTheirGlyphs)
{
    // The aligned text block is as wide as the rounded measured title, but the glyphs' ink may
    // reach a column further: a right or centred title must look exactly like the same title
    // drawn left-aligned from the same point, its last column included.
    GSFont font = InterfaceFont();
    for (const char* text : {"Cancel", "Disabled", "OK", "Apply", "Mid", "Filter Gallery"}) {
        const GSString title = GSString::FromUtf8(text);
        for (std::int32_t alignment : {kCellTextRight, kCellTextCentre}) {
            auto aligned = MakePaintDrawing(160, 24, true);
            std::int16_t fits = -1;
            const GSIntRect r = DrawCellText(aligned.get(), {10, 0, 140, 24}, GSColor::Clear, GSColor::Black,
                                             font, alignment, title, nullptr, 1, 0, &fits);
            EXPECT_EQ(fits, 1) << text << " fits its block";
            auto left = MakePaintDrawing(160, 24, true);
            (void)DrawCellText(left.get(), {r.x, 0, 150 - r.x, 24}, GSColor::Clear, GSColor::Black, font,
                               kCellTextLeft, title, nullptr, 1, 0, nullptr);
            std::int32_t lastInk = -1;
            for (std::int32_t x = 0; x < 160; ++x)
                if (InkIn(left->picture, {x, 0, 1, 24}) > 0)
                    lastInk = x;
            ASSERT_GE(lastInk, r.x) << text;
            EXPECT_GT(InkIn(aligned->picture, {lastInk, 0, 1, 24}), 0)
                << text << ", alignment " << alignment << ": the last column of ink at " << lastInk
                << " is cut (block " << r.x << " + " << r.width << ")";
            bool same = true;
            for (std::int32_t y = 0; y < 24 && same; ++y)
                same = std::equal(aligned->picture.GetRow(y), aligned->picture.GetRow(y) + 160 * 3,
                                  left->picture.GetRow(y));
            EXPECT_TRUE(same) << text << ", alignment " << alignment;
        }
    }
}

TEST(CellText, IconsSitInTheLeadingSquareWithTheirProportions)
{
    GSFont font = InterfaceFont();
    PIC icon;
    ASSERT_EQ(icon.Create(kPicTypeRGB, {40, 20}, 0, 0), 0);
    ASSERT_EQ(icon.FillWithLevel(0), 0);
    const GSString title = GSString::FromUtf8("Icon");
    const std::int32_t gap = ScaleForUI(4);

    // Left alignment: the icon in the leading square (scaled down, centred), the text after it.
    auto d = MakePaintDrawing(200, 24, true);
    const GSIntRect r = DrawCellText(d.get(), {10, 2, 180, 20}, GSColor::Clear, GSColor::Black, font,
                                     kCellTextLeft, title, &icon, 0, 0, nullptr);
    const drawing_test::Call* call = d->Last("DrawPictureRect");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->rect.width, 20);
    EXPECT_EQ(call->rect.height, 10);
    EXPECT_EQ(call->rect.x, 10);
    EXPECT_EQ(call->rect.y, 2 + 5);
    EXPECT_FLOAT_EQ(call->opacity, 0.5f) << "a disabled icon at half strength";
    EXPECT_EQ(r.x, 10 + 20 + gap);

    // Centred with the icon at the left edge apart: the title block is centred without it.
    auto e = MakePaintDrawing(200, 24, true);
    const GSIntRect c = DrawCellText(e.get(), {0, 0, 200, 20}, GSColor::Clear, GSColor::Black, font,
                                     kCellTextCentre, title, &icon, 1, kCellTextIconAtLeftEdge, nullptr);
    call = e->Last("DrawPictureRect");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->rect.x, 0);
    const std::int32_t tw = std::int32_t(std::floor(Width(font, "Icon") + 0.49f));
    EXPECT_EQ(c.x, 22 + (178 - tw) / 2);
    EXPECT_EQ(c.width, tw);
}

TEST(CellText, WrappedTextTallerThanItsRectangleStartsAtTheTop)
{
    GSFont font = InterfaceFont();
    const std::int32_t lh = std::int32_t(std::floor(font.GetLineHeight() + 0.49f));
    const GSString text = GSString::FromUtf8("alpha beta gamma delta epsilon zeta eta theta");
    const std::int32_t width = std::int32_t(Width(font, "epsilon ")) + 2;
    for (std::int32_t vertical : {0, 1, 2}) {
        auto d = MakePaintDrawing(width, lh * 2, true);
        std::int16_t fits = -1;
        (void)DrawWrappedText(d.get(), {0, 0, width, lh * 2}, font, text, 0, vertical, 0, 0, 0, &fits);
        EXPECT_EQ(fits, 0) << vertical;
        EXPECT_GT(InkIn(d->picture, {0, 0, width, lh / 2 + 2}), 0)
            << "the first line at the top, " << vertical;
    }
    // Short text is centred vertically on request.
    auto d = MakePaintDrawing(200, lh * 5, true);
    std::int16_t fits = -1;
    (void)DrawWrappedText(d.get(), {0, 0, 200, lh * 5}, font, GSString::FromUtf8("one\ntwo"), 0, 2, 0, 0, 0,
                          &fits);
    EXPECT_EQ(fits, 1);
    EXPECT_EQ(InkIn(d->picture, {0, 0, 200, lh}), 0);
    EXPECT_EQ(InkIn(d->picture, {0, lh * 4, 200, lh}), 0);
    EXPECT_GT(InkIn(d->picture, {0, lh, 200, lh * 3}), 0);
}

TEST(CellText, LinesAtAStepKeepTheirEmptyLines)
{
    GSFont font = InterfaceFont();
    const std::int32_t lh = std::int32_t(font.GetLineHeight() + 1.0f);
    auto d = MakePaintDrawing(80, lh * 4, true);
    d->SetFont(GSDrawingFont(font));
    DrawTextLinesAtStep(d.get(), {2, 0}, lh, GSColor::Black, GSString::FromUtf8("Ab\n\nCd"));
    EXPECT_GT(InkIn(d->picture, {0, 0, 80, lh}), 0);
    EXPECT_EQ(InkIn(d->picture, {0, lh, 80, lh}), 0);
    EXPECT_GT(InkIn(d->picture, {0, 2 * lh, 80, lh}), 0);
    EXPECT_EQ(InkIn(d->picture, {0, 3 * lh, 80, lh}), 0);
}

TEST(CellText, AShrunkLabelStaysWithinItsWidth)
{
    auto d = MakePaintDrawing(200, 30, true);
    DrawLabelShrunkToWidth(d.get(), {0, 0, 40, 30}, GSString::FromUtf8("A label much wider than forty"));
    EXPECT_GT(InkIn(d->picture, {0, 0, 42, 30}), 0);
    EXPECT_EQ(InkIn(d->picture, {44, 0, 156, 30}), 0);
}

} // namespace

namespace {

// Kept title widths answer for their own font request and text only: the same titles measured
// in turn with fonts that differ in size, weight, style or scale, and texts that differ in their
// bytes' encoding, each give what the font itself measures, on the first request and again; so
// do they after the installed fonts were marked as changed.
TEST(CellText, KeptTitleWidthsBelongToTheirFontAndText)
{
    GSFont base = InterfaceFont();
    const float size = base.GetMetrics().size;
    std::vector<GSFont> fonts = {
        base, GSFont("DejaVu Sans", size + 6.0f, 400, 1.0f, 0), GSFont("DejaVu Sans", size, 700, 1.0f, 0),
        GSFont("DejaVu Sans", size, 400, 1.0f, GSFont::kItalic), GSFont("DejaVu Sans", size, 400, 1.5f, 0)};
    GSString latin1("caf\xE9", 4, GSString::kWindows1252);
    std::vector<GSString> titles = {GSString::FromUtf8("OK"), GSString::FromUtf8("Cancel"),
                                    GSString::FromUtf8("Cell 880"), GSString::FromUtf8("caf\xC3\xA9"),
                                    latin1};
    for (int pass = 0; pass < 3; ++pass) {
        if (pass == 2)
            GSSystemFace::NoteFontsChanged();
        for (GSFont& font : fonts)
            for (const GSString& title : titles)
                EXPECT_EQ(MeasureCellText(font, title), font.MeasureText(title).x)
                    << pass << " " << font.GetMetrics().size << " " << title.ToUtf8();
    }
    GSFont font = base;
    EXPECT_EQ(MeasureCellText(font, GSString()), 0.0f);
}

} // namespace

namespace {

// Titles measured on several threads at once, each with its own copies of two fonts, all get the
// fonts' own widths while the shared table fills.
TEST(CellText, TitleWidthsMeasuredOnSeveralThreads)
{
    GSFont base = InterfaceFont();
    GSFont larger("DejaVu Sans", base.GetMetrics().size + 4.0f, 400, 1.0f, 0);
    std::vector<GSString> titles;
    std::vector<float> expected[2];
    for (int i = 0; i < 300; ++i) {
        titles.push_back(GSString::FromUtf8("Title " + std::to_string(i * 7919 % 1000)));
        expected[0].push_back(base.MeasureText(titles.back()).x);
        expected[1].push_back(larger.MeasureText(titles.back()).x);
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            GSFont fonts[2] = {base, larger};
            for (int round = 0; round < 3; ++round)
                for (std::size_t i = 0; i < titles.size(); ++i) {
                    const int f = static_cast<int>((i + t) % 2);
                    if (MeasureCellText(fonts[f], titles[i]) != expected[f][i])
                        ++wrong;
                }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
