// Dialog templates: reading, the build's check, dialog units, items in tab order, placeholders,
// and dialogs made from templates.

#include "WindowTestSupport.h"

#include "ui/framework/CDialog.h"
#include "ui/native/Button.h"
#include "ui/native/GSDialogManager.h"
#include "ui/native/GSDialogResources.h"
#include "ui/native/StaticText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace platform;

namespace {

// Checks dialog templates from their text form to live windows. One sample text serves two ends:
// it is parsed directly and compared field by field, and the fixture registers it under a number
// so that CDialog can build real windows from it. Between these, the build tool is run as a
// separate process on files, templates compiled into the program are loaded by number, and the
// conversion from dialog units to pixels is checked by itself. The window tests reuse that
// conversion to work out the frames they expect, so an error in it shows first in the unit test.
const char* const kSample = R"(# a sample
caption "Sample \"one\""
font 9 "MS Shell Dlg"
size 200 100
style popup caption sysmenu modalframe
item Static 100 "&Name:" 7 9 40 8 visible
item Button 1 "OK" 140 80 50 14 visible tabstop group defpushbutton
item Widget 300 "later" 7 30 60 12 visible tabstop
item Button 2 "Cancel" 84 80 50 14 visible tabstop 0x4000
)";

} // namespace

TEST(DialogTemplate, ReadsCaptionFontSizeStylesAndItemsInOrder)
{
    GSDialogTemplate t;
    GSDialogTemplateError error;
    // The parse has to succeed before anything else is compared; on failure the message gives the
    // parser's own line and reason.
    ASSERT_TRUE(ParseDialogTemplate(kSample, t, error)) << error.line << ": " << error.message;
    EXPECT_EQ(t.caption, "Sample \"one\"");
    EXPECT_EQ(t.fontPoints, 9);
    EXPECT_EQ(t.fontFace, "MS Shell Dlg");
    EXPECT_EQ(t.width, 200);
    EXPECT_EQ(t.height, 100);
    EXPECT_EQ(t.style, kStylePopup | kStyleCaption | kStyleSysMenu);
    // The words of one style line are split between two fields: modalframe lands in the extended
    // style, the other three in the plain style.
    EXPECT_EQ(t.exStyle, kExStyleDialogModalFrame);
    // This stops the test on a wrong count, because the lines below index items 0 to 3 directly.
    ASSERT_EQ(t.items.size(), 4u);
    EXPECT_EQ(t.items[0].className, "Static");
    EXPECT_EQ(t.items[0].text, "&Name:");
    EXPECT_EQ(t.items[1].id, 1);
    EXPECT_EQ(t.items[1].style, kStyleVisible | kStyleTabStop | kStyleGroup | kButtonDefaultPush);
    EXPECT_EQ(t.items[1].line, 7);
    EXPECT_EQ(t.items[2].className, "Widget");
    // A bare number among the style words is combined into the style bits as it stands.
    EXPECT_EQ(t.items[3].style, kStyleVisible | kStyleTabStop | 0x4000u);
    EXPECT_EQ(t.items[3].x, 84);
    EXPECT_EQ(t.items[3].height, 14);
}

TEST(DialogTemplate, DamagedTemplatesNameTheLineAndTheFault)
{
    const struct
    {
        const char* text;
        int line;
        const char* reason;
    } cases[] = {
        {"size 10 10\nitem Button 1 \"OK\" 1 2 3\n", 2, "a frame (x, y, width, height) is expected"},
        {"size 10 10\nitem Button 1 \"OK 1 2 3 4\n", 2, "the quoted text is not closed"},
        {"size 10 10\ncolour red\n", 2, "unknown keyword \"colour\""},
        {"size 10 10\nitem Button 1 \"OK\" 1 2 3 4 visible shiny\n", 2, "unknown style \"shiny\""},
        {"size 10 10\nitem Static 1 \"OK\" 1 2 3 4 defpushbutton\n", 2, "unknown style \"defpushbutton\""},
        {"caption \"x\"\n", 1, "the template has no size line"},
        {"size 0 10\n", 1, "the size must be positive"},
        {"size 10 10\nitem Button 1 \"OK\" 1 2 0 4\n", 2, "the item's width and height must be positive"},
        {"size 10 10\ncaption \"a\\q\"\n", 2, "unknown escape \\q"},
        {"size 10 10 12\n", 1, "unexpected text after \"size\""},
    };
    for (const auto& c : cases) {
        GSDialogTemplate t;
        GSDialogTemplateError error;
        EXPECT_FALSE(ParseDialogTemplate(c.text, t, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_EQ(error.message, c.reason) << c.text;
    }
}

TEST(DialogTemplate, TheBuildStepRefusesADamagedTemplateNamingFileAndLine)
{
    const std::filesystem::path folder =
        std::filesystem::path(std::getenv("QM_TEST_TMP") ? std::getenv("QM_TEST_TMP") : ".") /
        "dialog-templates";
    std::filesystem::create_directories(folder);
    {
        // The inner block closes both streams at its end, so the texts are on disk before the tool
        // opens them.
        std::ofstream good(folder / "500.txt");
        good << "size 10 10\n";
        std::ofstream bad(folder / "501.txt");
        bad << "size 10 10\n# fine\nitem Button 1 \"OK\" 1 2 3\n";
    }
    const std::string output = (folder / "out.cpp").string();
    const std::string errors = (folder / "errors.txt").string();
    // The tool takes the output path first and then the templates. Its error stream goes to a file
    // because std::system hands back only a status.
    const std::string command = std::string(QM_DIALOG_TOOL) + " " + output + " " +
                                (folder / "500.txt").string() + " " + (folder / "501.txt").string() + " 2>" +
                                errors;
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("501.txt:3: a frame (x, y, width, height) is expected"), std::string::npos)
        << text.str();

    // Without the damaged one the step writes the table.
    const std::string good = std::string(QM_DIALOG_TOOL) + " " + output + " " + (folder / "500.txt").string();
    EXPECT_EQ(std::system(good.c_str()), 0);
    std::ifstream written(output);
    std::stringstream table;
    table << written.rdbuf();
    // The table entry carries the number 500, which the template's text does not contain; it
    // appears only in the file name.
    EXPECT_NE(table.str().find("{500, \"500.txt\""), std::string::npos) << table.str();
}

TEST(DialogTemplate, CompiledInTemplatesLoadAndUnknownNumbersAreAClearError)
{
    GSDialogTemplate t;
    std::string error;
    // Template 157 must stay among the compiled-in ones and keep at least one item for this test
    // to pass.
    ASSERT_TRUE(LoadDialogTemplate(157, t, error)) << error;
    EXPECT_EQ(t.number, 157);
    EXPECT_FALSE(t.items.empty());
    EXPECT_FALSE(LoadDialogTemplate(99999, t, error));
    EXPECT_EQ(error, "no dialog template 99999");
}

TEST(DialogUnits, AreQuartersOfTheAverageLetterWidthAndEighthsOfTheLineHeight)
{
    // With a base of 6 by 13, x scales by 6/4 and y by 13/8. Position and size are rounded
    // separately and then added: for {2, 4, 2, 4} the top is 6.5, so 7, and the height is also 7,
    // giving a bottom of 14. Converting the bottom edge directly would give 8 * 13 / 8 = 13.
    const GSDialogBaseUnits units{6, 13};
    const struct
    {
        std::int32_t x, y, w, h;
        Rect pixels;
    } cases[] = {
        {0, 0, 4, 8, Rect{0, 0, 6, 13}},
        {4, 8, 40, 16, Rect{6, 13, 66, 39}},
        {2, 4, 2, 4, Rect{3, 7, 6, 14}}, // halves round away from zero
        {1, 1, 1, 1, Rect{2, 2, 4, 4}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogUnitsToPixels(units, c.x, c.y, c.w, c.h), c.pixels) << c.x << "," << c.y;

    // These units come from a font, so only relations between them are checked, not exact pixels.
    const GSDialogBaseUnits eight = GetDialogBaseUnits("MS Shell Dlg", 8);
    const GSDialogBaseUnits twelve = GetDialogBaseUnits("MS Shell Dlg", 12);
    EXPECT_GT(eight.x, 2);
    EXPECT_GT(eight.y, eight.x);
    EXPECT_GT(twelve.x, eight.x);
    EXPECT_GT(twelve.y, eight.y);
}

class DialogFromTemplateTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        GSDialogTemplateError error;
        ASSERT_TRUE(AddDialogTemplate(9001, kSample, error)) << error.message;
    }
    void TearDown() override
    {
        // Undoes the registration made in SetUp, so number 9001 is free again for the next test.
        RemoveDialogTemplate(9001);
        WindowTest::TearDown();
    }
};

TEST_F(DialogFromTemplateTest, ItemsTakeTheirFramesInDialogUnitsInTabOrderAndUnknownClassesBecomePlaceholders)
{
    CDialog dialog(9001, nullptr);
    ASSERT_TRUE(dialog.CreateModeless()) << dialog.GetCreateError();
    const WindowHandle window = dialog.GetSafeHwnd();
    // The face and size must match the sample's font line, or the expected pixels would not fit
    // the dialog's.
    const GSDialogBaseUnits units = GetDialogBaseUnits("MS Shell Dlg", 9);
    const Rect client = GetClientRect(window);
    EXPECT_EQ(client.Width(), DialogUnitsToPixels(units, 0, 0, 200, 100).Width());
    EXPECT_EQ(client.Height(), DialogUnitsToPixels(units, 0, 0, 200, 100).Height());
    EXPECT_EQ(GetWindowText(window), u"Sample \"one\"");

    const std::vector<WindowHandle> items = GetChildWindows(window);
    ASSERT_EQ(items.size(), 4u);
    // Order follows the template's lines, not the layout: OK comes before Cancel although it lies
    // further right, at x 140 against 84.
    const std::uint64_t ids[] = {100, 1, 300, 2};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(GetWindowId(items[i]), ids[i]) << i;
    EXPECT_EQ(GetWindowClassName(items[0]), kStaticClassName);
    EXPECT_EQ(GetButtonType(items[1]), kButtonDefaultPush);
    const Rect ok = GetWindowRect(items[1]);
    // GetWindowRect gives screen coordinates, while the template's frame is relative to the client
    // area, so the corner is converted before comparing.
    const Point okAt = ScreenToClient(window, Point{ok.left, ok.top});
    EXPECT_EQ(Rect::FromSize(okAt.x, okAt.y, ok.Width(), ok.Height()),
              DialogUnitsToPixels(units, 140, 80, 50, 14));

    // The unknown class keeps its number, text and frame, hidden, so binding code still finds it.
    const WindowHandle placeholder = GetChildWithId(window, 300);
    ASSERT_NE(placeholder, kNoWindow);
    EXPECT_EQ(GetWindowClassName(placeholder), kPlaceholderClassName);
    EXPECT_EQ(GetWindowText(placeholder), u"later");
    // Hidden even though the template line says visible.
    EXPECT_FALSE(IsWindowVisible(placeholder));
    EXPECT_EQ(GetWindowRect(placeholder).Width(), DialogUnitsToPixels(units, 0, 0, 60, 12).Width());
    dialog.EndDialog(kDialogCancel);
}

TEST_F(DialogFromTemplateTest, AnUnknownTemplateNumberMakesNoWindowAndSaysWhy)
{
    // The count of top-level windows is taken first, so a window left behind by either failed
    // attempt would show in the last check.
    const std::size_t before = GetTopLevelWindows().size();
    CDialog dialog(424242, nullptr);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.GetCreateError(), "no dialog template 424242");
    EXPECT_FALSE(dialog.CreateModeless());
    EXPECT_EQ(GetTopLevelWindows().size(), before);
}
