// Text outputs: the buffering of laid-out bytes into runs and sub-runs of one spacing, and the
// output onto a drawing (whole runs, clusters, outlines, selection, lines, rectangles).

#include "colour/theme/GSUITheme.h"
#include "drawing/tests/TestDrawing.h"
#include "drawing/text/GSDrawingTextOutput.h"
#include "fonts/system/GSSystemFace.h"
#include "fonts/tests/FontTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace drawing_test;

namespace {

// ==== a kerned output that records its sub-runs ========================================================

struct SubRun
{
    // Place where the sub-run begins within what was added: 0 for the first sub-run, and 2 for
    // "cd" when "abcd" splits after "ab".
    std::int32_t start;
    GSTPoint<float> origin;
    float spacing;
    std::string text;
};

// Hooks in at two levels of the kerned output. Flush reaches OutputRun with a whole buffer, the
// base class splits that buffer by spacing, and each piece arrives in OutputKernedRun, where it is
// stored instead of drawn. The tests can then read the splitting from the stored pieces without a
// drawing.
class RunRecorder : public GSKernedTextOutput
{
public:
    // With 0 the spacing is measured from the glyph positions and advances; with 1 the spacing
    // handed over with each glyph is used.
    explicit RunRecorder(std::int16_t explicitSpacing) : GSKernedTextOutput(explicitSpacing) {}

    std::vector<SubRun> runs;
    // Counts whole buffers, not sub-runs, so a test can tell "never asked to output" from "asked,
    // but nothing came of it".
    std::int32_t outputRuns = 0;

protected:
    std::int32_t OutputRun() override
    {
        ++outputRuns;
        // The base implementation does the splitting and calls OutputKernedRun; without this call
        // runs would stay empty.
        return GSKernedTextOutput::OutputRun();
    }
    std::int32_t OutputKernedRun(std::int32_t start, GSTPoint<float> origin, float spacing,
                                 const GSString& text, const std::int32_t*, const float*) override
    {
        // The bytes are copied into a std::string because the record is read after the call has
        // returned. The two array arguments are not recorded.
        runs.push_back({start, origin, spacing, std::string(text.ByteView())});
        return 0;
    }
};

// Adds single-byte characters at the given x positions (y 0), each with the advance.
void AddLetters(GSTextOutput& output, const std::string& letters, const std::vector<float>& xs, float advance)
{
    // xs needs at least one position per letter. The glyph numbers from 36 upwards merely differ
    // from each other, as the recorder never looks at them, and the spacing passed is 0, so a
    // spacing found later was measured from xs.
    for (std::size_t i = 0; i < letters.size(); ++i)
        output.AddGlyph(static_cast<std::int64_t>(i), {xs[i], 0.0f}, 36 + static_cast<std::int32_t>(i),
                        static_cast<std::uint8_t>(letters[i]), advance, 0.0f);
}

} // namespace

TEST(TextOutput, RunsSplitWhereTheSpacingChanges)
{
    // Evenly spaced: one sub-run; one wider gap: two, the first ending before the gap.
    RunRecorder even(0);
    // Each step is 12 and each advance 10, which leaves the same spacing of 12 - 10 = 2 between
    // all neighbours.
    AddLetters(even, "abcd", {0, 12, 24, 36}, 10.0f);
    EXPECT_EQ(even.Flush(), 0);
    ASSERT_EQ(even.runs.size(), 1u);
    EXPECT_EQ(even.runs[0].text, "abcd");
    EXPECT_FLOAT_EQ(even.runs[0].spacing, 2.0f);

    RunRecorder gap(0);
    // The spacings are 10 - 0 - 10 = 0, then 27 - 10 - 10 = 7, then 37 - 27 - 10 = 0. The gap of 7
    // belongs to neither sub-run: it shows up as the second origin at 27, while both spacings stay
    // 0.
    AddLetters(gap, "abcd", {0, 10, 27, 37}, 10.0f);
    gap.Flush();
    ASSERT_EQ(gap.runs.size(), 2u);
    EXPECT_EQ(gap.runs[0].text, "ab");
    EXPECT_FLOAT_EQ(gap.runs[0].spacing, 0.0f);
    EXPECT_EQ(gap.runs[1].text, "cd");
    EXPECT_EQ(gap.runs[1].start, 2);
    EXPECT_FLOAT_EQ(gap.runs[1].origin.x, 27.0f);
    EXPECT_FLOAT_EQ(gap.runs[1].spacing, 0.0f);

    // One character: spacing 0 measured, the given spacing in explicit mode.
    for (std::int16_t mode : {0, 1}) {
        RunRecorder one(mode);
        // A lone glyph has no neighbour to measure against, so the 3 passed here can show up in
        // explicit mode alone.
        one.AddGlyph(0, {5, 0}, 40, 'x', 8.0f, 3.0f);
        one.Flush();
        ASSERT_EQ(one.runs.size(), 1u);
        EXPECT_FLOAT_EQ(one.runs[0].spacing, mode ? 3.0f : 0.0f);
    }
    // Differences below 1e-4 are no differences.
    RunRecorder nearly(0);
    // The measured spacings are about +0.00005 and -0.00005, so noise of either sign must leave
    // the three letters in one sub-run.
    AddLetters(nearly, "abc", {0, 10.00005f, 20.0f}, 10.0f);
    nearly.Flush();
    EXPECT_EQ(nearly.runs.size(), 1u);
    // An empty buffer hands nothing over.
    RunRecorder empty(0);
    EXPECT_EQ(empty.Flush(), 0);
    EXPECT_EQ(empty.outputRuns, 0);
}

TEST(TextOutput, RunsEndAtBaselinesAndFullBuffersWithoutSplittingCharacters)
{
    // Every letter starts exactly where the previous one ends, so the measured spacing is 0
    // throughout and cannot cause the split expected below.
    RunRecorder output(0);
    // 127 single bytes, then a three-byte character: the buffer fills in its middle.
    for (std::int32_t i = 0; i < 127; ++i)
        output.AddGlyph(i, {static_cast<float>(i), 0}, 40, 'a', 1.0f, 0.0f);
    // The lead byte carries the glyph and the full advance; the two bytes after it are marked as
    // continuations with advance 0 and the same position.
    output.AddGlyph(127, {127, 0}, 41, 0xE4, 1.0f, 0.0f);
    output.AddGlyph(128, {127, 0}, GSTextOutput::kContinuation, 0xB8, 0.0f, 0.0f);
    output.AddGlyph(129, {127, 0}, GSTextOutput::kContinuation, 0xAD, 0.0f, 0.0f);
    output.Flush();
    ASSERT_EQ(output.runs.size(), 2u);
    // The run is cut back to the last complete character: 127 letters go out first, and all three
    // bytes of the next character open the following run.
    EXPECT_EQ(output.runs[0].text.size(), 127u);
    EXPECT_EQ(output.runs[1].text, "\xE4\xB8\xAD");

    // A new baseline ends the run although nothing else changed.
    RunRecorder lines(0);
    lines.AddGlyph(0, {0, 0}, 40, 'a', 5.0f, 0.0f);
    lines.AddGlyph(1, {5, 0}, 40, 'b', 5.0f, 0.0f);
    lines.AddGlyph(2, {0, 14}, 40, 'c', 5.0f, 0.0f);
    lines.Flush();
    ASSERT_EQ(lines.runs.size(), 2u);
    EXPECT_EQ(lines.runs[1].text, "c");
    EXPECT_FLOAT_EQ(lines.runs[1].origin.y, 14.0f);

    // The origin is added to every position.
    RunRecorder moved(0);
    // Set before the glyph is added; the glyph at (1, 2) then comes out at (101, 52).
    moved.SetOrigin({100, 50});
    moved.AddGlyph(0, {1, 2}, 40, 'a', 5.0f, 0.0f);
    moved.Flush();
    EXPECT_FLOAT_EQ(moved.runs[0].origin.x, 101.0f);
    EXPECT_FLOAT_EQ(moved.runs[0].origin.y, 52.0f);
}

TEST(TextOutput, AttributeChangesFlushOnlyWhenTheyChangeSomething)
{
    // The package fonts must be in use before a font is named further down.
    fonttest::UsePackageFonts();
    RunRecorder output(0);
    // Reads how much is still buffered: 1 means the last setter left the glyph waiting, 0 means it
    // flushed it.
    auto pending = [&]() { return output.GetCount(); };
    output.AddGlyph(0, {0, 0}, 40, 'a', 5.0f, 0.0f);
    output.SetTextColor(output.GetTextColor());
    output.SetFont(output.GetFont());
    output.SetOutlineStyle(GSLineStyle::ConstructWithWidth(2.0f, GSLineStyle::kSolidMask));
    EXPECT_EQ(pending(), 1) << "the same colour and font, an outline style while no outline shows";
    // Giving the outline a visible colour changes how the buffered letter would look, so the
    // letter has to go out under the old attributes first.
    output.SetOutlineColor(GSColor::RGBBlack);
    EXPECT_EQ(pending(), 0);
    output.AddGlyph(1, {5, 0}, 40, 'b', 5.0f, 0.0f);
    output.SetOutlineStyle(GSLineStyle::ConstructWithWidth(3.0f, GSLineStyle::kSolidMask));
    EXPECT_EQ(pending(), 0) << "a new outline style while the outline shows";
    output.AddGlyph(2, {10, 0}, 40, 'c', 5.0f, 0.0f);
    output.SetFont(GSFont("DejaVu Serif", 20.0f, 400, 1.0f, 0));
    EXPECT_EQ(pending(), 0);
    // Flush is never called here, so the three sub-runs, one for each letter, were all pushed out
    // by attribute changes.
    EXPECT_EQ(output.runs.size(), 3u);
}

// ==== the output onto a drawing ========================================================================

namespace {

// A drawing that records what the output asks of it instead of painting.
class TextRecorder : public TestDrawing
{
public:
    TextRecorder() : TestDrawing(200, 60) {}

    struct Event
    {
        std::string kind; // "text", "glyph", "fill", "stroke", "line", "rect"
        // Depends on the kind: the point passed in for text and glyphs, the corner for rectangles,
        // and for fills and strokes a point taken from the matrix, since a path arrives without a
        // position of its own.
        GSFloatPoint at;
        std::string text;
        // The glyph number for "glyph" events, -1 for "text", and 0 for paths and rectangles,
        // where it has no meaning.
        std::int32_t glyph;
        // The colour that paints this kind of event: text colour, fill colour or line colour, as
        // it stood at the time of the call.
        GSColor color;
    };
    std::vector<Event> events;

    void DoDrawText(GSFloatPoint p, const GSString& text, std::int64_t, std::int32_t) override
    {
        events.push_back({"text", p, std::string(text.ByteView()), -1, m_textColorAsSet});
    }
    void DoDrawGlyph(GSFloatPoint p, const GSString& text, std::int32_t glyph, std::int32_t) override
    {
        events.push_back({"glyph", p, std::string(text.ByteView()), glyph, m_textColorAsSet});
    }
    void DoFillPath(std::int16_t clear) override
    {
        // Glyph outlines are placed by moving the matrix, so its translation tells where the glyph
        // stands.
        events.push_back({"fill", GetMatrix().GetTranslation(), {}, 0, m_fillColorAsSet});
        // The path is kept unless clearing is asked for, so that a stroke can follow the fill on
        // the same outline.
        if (clear)
            DoClearPath();
    }
    void DoStrokePath(std::int16_t) override
    {
        GSFloatPoint at = GetMatrix().GetTranslation();
        // A path of two elements is a single line. Its points hold the position, so its start is
        // taken through the matrix; longer paths, such as letter outlines, keep the translation.
        if (GetCurrentPath().Count() == 2)
            at = TransformPointByMatrix(GetCurrentPath().PointAt(0), GetMatrix());
        events.push_back({"stroke", at, {}, 0, m_lineColorAsSet});
        DoClearPath();
    }
    void DoFillRect(const GSFloatRect& rect) override
    {
        events.push_back({"rect", {rect.x, rect.y}, {}, 0, m_fillColorAsSet});
    }
    std::int64_t CountOf(const std::string& kind) const
    {
        return std::count_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == kind; });
    }
    // Keeps the order of the calls, so comparing the result with a list checks the drawing order
    // as well as the positions.
    std::vector<float> XsOf(const std::string& kind) const
    {
        std::vector<float> xs;
        for (const Event& e : events)
            if (e.kind == kind)
                xs.push_back(e.at.x);
        return xs;
    }
};

// GoogleTest builds a new fixture for each test, but blocks and loops inside one test share the
// recorder and have to clear its events between them.
class DrawingOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fonttest::UsePackageFonts();
        font = GSFont("DejaVu Sans", 20.0f, 400, 1.0f, 0);
        face = font.GetSystemFace();
        // A fatal failure in SetUp keeps the test body from running, so Feed can use the face
        // without checking it.
        ASSERT_TRUE(face);
        ASSERT_EQ(recorder.DoBegin(), 0);
    }

    // Lays out single-byte letters at x positions 0, advance + spacing, ... with their glyphs.
    void Feed(GSDrawingTextOutput& output, const std::string& letters, float advance, float spacing,
              std::int64_t firstIndex = 0)
    {
        float x = 0.0f;
        for (std::size_t i = 0; i < letters.size(); ++i) {
            // The spacing is both built into x and passed along. Indices count from firstIndex,
            // which lets a test place the text anywhere in a longer one.
            output.AddGlyph(firstIndex + static_cast<std::int64_t>(i), {x, 30.0f},
                            static_cast<std::int32_t>(face->GetGlyph(static_cast<unsigned char>(letters[i]))),
                            static_cast<std::uint8_t>(letters[i]), advance, spacing);
            x += advance + spacing;
        }
    }

    GSFont font;
    std::shared_ptr<GSSystemFace> face;
    TextRecorder recorder;
};

} // namespace

TEST_F(DrawingOutput, WholeRunsAndClusters)
{
    {
        GSDrawingTextOutput output(&recorder);
        output.SetFont(font);
        Feed(output, "abc", 10.0f, 0.0f);
        output.Flush();
        // With no extra spacing and no cluster mode the three letters go out in a single call.
        ASSERT_EQ(recorder.events.size(), 1u);
        EXPECT_EQ(recorder.events[0].kind, "text");
        EXPECT_EQ(recorder.events[0].text, "abc");
        EXPECT_FLOAT_EQ(recorder.events[0].at.y, 30.0f);
    }
    recorder.events.clear();
    {
        // Cluster by cluster: one glyph each, at the advanced positions.
        GSDrawingTextOutput output(&recorder);
        // The input is the same as in the block above, so this switch alone accounts for the three
        // separate glyphs.
        output.SetClusterByCluster(1);
        output.SetFont(font);
        Feed(output, "abc", 10.0f, 0.0f);
        output.Flush();
        EXPECT_EQ(recorder.CountOf("glyph"), 3);
        EXPECT_EQ(recorder.XsOf("glyph"), (std::vector<float>{0, 10, 20}));
        EXPECT_EQ(recorder.events[1].glyph, static_cast<std::int32_t>(face->GetGlyph('b')));
    }
    recorder.events.clear();
    {
        // Extra spacing 2: clusters at 0, 12 and 24.
        GSDrawingTextOutput output(&recorder);
        output.SetFont(font);
        Feed(output, "abc", 10.0f, 2.0f);
        output.Flush();
        // The spacing is even, yet the run is not drawn whole: any extra spacing has to be put
        // between the clusters by placing each one.
        EXPECT_EQ(recorder.CountOf("text"), 0);
        EXPECT_EQ(recorder.XsOf("glyph"), (std::vector<float>{0, 12, 24}));
    }
    recorder.events.clear();
    {
        // A two-byte character is one cluster of both bytes, advancing by both advances.
        GSDrawingTextOutput output(&recorder);
        output.SetClusterByCluster(1);
        output.SetFont(font);
        const std::int32_t eacute = static_cast<std::int32_t>(face->GetGlyph(0xE9));
        output.AddGlyph(0, {0, 30}, eacute, 0xC3, 9.0f, 0.0f);
        // The continuation has an advance of its own here: 9 + 1 = 10 is where 'x' must land,
        // while counting the lead byte alone would give 9.
        output.AddGlyph(1, {9, 30}, GSTextOutput::kContinuation, 0xA9, 1.0f, 0.0f);
        output.AddGlyph(2, {10, 30}, static_cast<std::int32_t>(face->GetGlyph('x')), 'x', 10.0f, 0.0f);
        output.Flush();
        ASSERT_EQ(recorder.CountOf("glyph"), 2);
        EXPECT_EQ(recorder.events[0].text, "\xC3\xA9");
        EXPECT_EQ(recorder.events[0].glyph, eacute);
        EXPECT_EQ(recorder.XsOf("glyph"), (std::vector<float>{0, 10}));
    }
}

TEST_F(DrawingOutput, OutlinedText)
{
    GSLineStyle outlineStyle = GSLineStyle::ConstructWithWidth(1.5f, GSLineStyle::kSolidMask);
    struct Case
    {
        const char* what;
        std::int16_t clusters;
        GSColor text;
        GSColor outline;
        float width;
        // Expected calls for the three letters: a whole run counts as one text, while fills and
        // strokes come once per glyph.
        std::int64_t texts, fills, strokes;
    } cases[] = {
        {"whole run, outlines stroked", 0, GSColor::RGBBlack, GSColor::RGBWhite, 1.5f, 1, 0, 3},
        {"cluster by cluster, filled and stroked", 1, GSColor::RGBBlack, GSColor::RGBWhite, 1.5f, 0, 3, 3},
        {"invisible text, stroked only", 0, GSColor::Clear, GSColor::RGBWhite, 1.5f, 0, 0, 3},
        {"invisible outline", 0, GSColor::RGBBlack, GSColor::Clear, 1.5f, 1, 0, 0},
        {"no line", 0, GSColor::RGBBlack, GSColor::RGBWhite, -1.0f, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.events.clear();
        GSDrawingTextOutput output(&recorder);
        output.SetClusterByCluster(c.clusters);
        output.SetFont(font);
        output.SetTextColor(c.text);
        output.SetOutlineColor(c.outline);
        // Works on a copy so that one case's width does not carry over into the next.
        GSLineStyle style = outlineStyle;
        (void)style.SetWidth(c.width);
        output.SetOutlineStyle(style);
        Feed(output, "abc", 10.0f, 0.0f);
        output.Flush();
        EXPECT_EQ(recorder.CountOf("text"), c.texts);
        EXPECT_EQ(recorder.CountOf("fill"), c.fills);
        EXPECT_EQ(recorder.CountOf("stroke"), c.strokes);
        if (c.strokes > 0) {
            // The positions are those of the letters, so outlines land on their own glyphs even
            // where the text itself is drawn as one run.
            EXPECT_EQ(recorder.XsOf("stroke"), (std::vector<float>{0, 10, 20}));
        }
        // The matrix is back where it was.
        EXPECT_TRUE(recorder.GetMatrix().IsEqual(GSDrawingMatrix()));
    }
}

TEST_F(DrawingOutput, SelectionTakesTheThemeColour)
{
    for (std::int16_t alternate : {0, 1}) {
        SCOPED_TRACE(alternate);
        recorder.events.clear();
        GSDrawingTextOutput output(&recorder);
        output.SetFont(font);
        output.SetTextColor(GSColor::RGBBlack);
        // Covers indices 11 and 12. The text is fed from index 10, so 'b' and 'c' are selected,
        // which shows that the range is matched against text indices and not against places in the
        // buffer.
        output.SetSelection(GSRange(11, 2));
        output.SetSelectionColorSwitch(alternate);
        Feed(output, "abcd", 10.0f, 0.0f, 10);
        output.Flush();
        // Looked up in the theme instead of written out, so the test holds whatever colours the
        // theme has.
        const GSColor& selected = GetUITextColorFor(alternate ? 13 : 9, nullptr);
        // The whole run first, then from the change on, each cluster in its own state's colour.
        ASSERT_EQ(recorder.CountOf("text"), 1);
        // 'a' lies before the first change and is not drawn again. 'b' and 'c' follow in the
        // selection colour, and 'd' is repeated in black because the whole run has already been
        // drawn beneath it.
        ASSERT_EQ(recorder.CountOf("glyph"), 3);
        EXPECT_EQ(recorder.XsOf("glyph"), (std::vector<float>{10, 20, 30}));
        EXPECT_TRUE(recorder.events[1].color.IsEqual(selected, true));
        EXPECT_TRUE(recorder.events[2].color.IsEqual(selected, true));
        EXPECT_TRUE(recorder.events[3].color.IsEqual(GSColor::RGBBlack, true));
    }
    // A text colour override replaces the output's colour.
    recorder.events.clear();
    GSDrawingTextOutput output(&recorder);
    output.SetFont(font);
    GSColor red(1, 255, 0, 0, 255, 0);
    output.SetTextColorOverride(&red);
    Feed(output, "ab", 10.0f, 0.0f);
    output.Flush();
    // No selection is set on this output, so the override alone does not break the run into
    // clusters.
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_TRUE(recorder.events[0].color.IsEqual(red, true));
}

TEST_F(DrawingOutput, LinesRectanglesAndAttachmentsTakeTheOrigin)
{
    struct Attachment : GSTextOutputAttachment
    {
        GSTPoint<float> at{};
        std::int32_t DrawAttachment(GSDrawing&, GSTPoint<float> position) override
        {
            at = position;
            // An unusual value, so the test can see that the attachment's own result is passed
            // back to the caller.
            return 7;
        }
    } attachment;
    GSDrawingTextOutput output(&recorder);
    output.SetFont(font);
    output.SetOrigin({100, 20});
    // The start (1, 2) plus the origin (100, 20) gives the (101, 22) checked below; the line
    // reaches the recorder as a "stroke".
    output.DrawLine({1, 2}, {11, 2}, GSColor::RGBBlack,
                    GSLineStyle::ConstructWithWidth(1.0f, GSLineStyle::kSolidMask));
    output.FillRect({3, 4, 5, 6}, GSColor::RGBBlack);
    // The letter stays in the buffer, as nothing flushes it before the attachment is drawn.
    Feed(output, "a", 10.0f, 0.0f);
    EXPECT_EQ(output.DrawAttachment({20, 5}, &attachment), 7);
    // A null attachment is accepted: the result is 0 and no event is added, which the count of
    // three below confirms.
    EXPECT_EQ(output.DrawAttachment({20, 5}, nullptr), 0);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0].kind, "stroke");
    EXPECT_FLOAT_EQ(recorder.events[0].at.x, 101.0f);
    EXPECT_FLOAT_EQ(recorder.events[0].at.y, 22.0f);
    EXPECT_EQ(recorder.events[1].kind, "rect");
    EXPECT_FLOAT_EQ(recorder.events[1].at.x, 103.0f);
    EXPECT_FLOAT_EQ(recorder.events[1].at.y, 24.0f);
    EXPECT_EQ(recorder.events[2].kind, "text") << "pending text is drawn before the attachment";
    EXPECT_FLOAT_EQ(attachment.at.x, 120.0f);
    EXPECT_FLOAT_EQ(attachment.at.y, 25.0f);
}
