// Translating a panel's window and its child windows from the global string table: panel-specific
// entries before general ones, children of children with the same prefix, texts without an entry
// and empty texts left alone, and the panel's name taken from its title or its window.

#include "foundation/string/GSStringTable.h"
#include "ui/list/GSLocalizablePanel.h"
#include "ui/tests/WindowTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

class LocalizationTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        saved = GetGlobalStringTable();
        GSStringTable table;
        const std::pair<const char*, const char*> entries[] = {
            {"Levels", "Tonwertkorrektur"},
            {"Levels:OK", "Anwenden"},
            {":Cancel", "Abbrechen"},
            {":Help", "Hilfe"},
            {"Levels:Help", "Hilfe zu Tonwerten"},
            {"Curves:Apply", "Kurven anwenden"},
            {":Channel", "Kanal"},
            {":Preview", "Vorschau"},
            {":Sharpen", "Schärfen"},
            {":B:Size", "Größe"},
        };
        for (const auto& [key, value] : entries)
            ASSERT_EQ(table.SetEntry(GSString::FromUtf8(key), GSString::FromUtf8(value)), 0);
        SetGlobalStringTable(table);
    }
    void TearDown() override
    {
        children.clear();
        SetGlobalStringTable(saved);
        WindowTest::TearDown();
    }
    CWnd& Child(CWnd& parent, const char* text)
    {
        children.push_back(std::make_unique<CWnd>());
        const std::u16string u16 = GSString::FromUtf8(text).ToBSTR();
        EXPECT_TRUE(children.back()->Create("", u16, kStyleVisible | kStyleChild,
                                            Rect::FromSize(0, 0, 40, 20), &parent, 0));
        return *children.back();
    }
    static std::string Text(const CWnd& window)
    {
        return GSString::FromBSTR(GetWindowText(window.GetSafeHwnd())).ToUtf8();
    }
    static void SetText(CWnd& window, const char* text)
    {
        ASSERT_TRUE(SetWindowText(window.GetSafeHwnd(), GSString::FromUtf8(text).ToBSTR()));
    }

    GSStringTable saved;
    TestBaseWindow panel;
    std::vector<std::unique_ptr<CWnd>> children;
};

} // namespace

TEST_F(LocalizationTest, APanelAndItsChildrenAreTranslatedUnderThePanelsName)
{
    ASSERT_TRUE(panel.CreateAt(nullptr, Rect::FromSize(0, 0, 300, 200), kStylePopup));
    SetText(panel, "Levels");
    CWnd& ok = Child(panel, "OK");
    CWnd& cancel = Child(panel, "Cancel");
    CWnd& apply = Child(panel, "Apply"); // only another panel translates it
    CWnd& empty = Child(panel, "");
    CWnd& group = Child(panel, "Channel");
    CWnd& help = Child(group, "Help");       // a child of a child: the panel's own entry wins
    CWnd& sharpen = Child(empty, "Sharpen"); // under a child without text
    LocalizeWindowTexts(panel.GetSafeHwnd(), GSString::FromUtf8("Levels"));
    const std::pair<const CWnd*, const char*> expected[] = {
        {&panel, "Tonwertkorrektur"},
        {&ok, "Anwenden"},
        {&cancel, "Abbrechen"},
        {&apply, "Apply"},
        {&empty, ""},
        {&group, "Kanal"},
        {&help, "Hilfe zu Tonwerten"},
        {&sharpen, "Schärfen"},
    };
    for (const auto& [window, text] : expected)
        EXPECT_EQ(Text(*window), text);
}

TEST_F(LocalizationTest, TranslationKeysFallBackToTheirPartFromTheFirstColon)
{
    struct Case
    {
        const char* key;
        const char* translation; // null: none
    } cases[] = {
        {"Levels:OK", "Anwenden"},      {"Curves:Cancel", "Abbrechen"}, {"Curves:OK", nullptr},
        {"A:B:Size", "Größe"},          {"Print:Preview", "Vorschau"},  {"Preview", "Vorschau"},
        {"Levels", "Tonwertkorrektur"}, {"Unknown", nullptr},           {"", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<GSString> t = TranslateLocalizationKey(GSString::FromUtf8(c.key));
        if (c.translation) {
            ASSERT_TRUE(t.has_value()) << c.key;
            EXPECT_EQ(t->ToUtf8(), c.translation) << c.key;
        } else {
            EXPECT_FALSE(t.has_value()) << c.key;
        }
    }
    // A title with a colon is looked up from its colon on.
    ASSERT_TRUE(panel.CreateAt(nullptr, Rect::FromSize(0, 0, 300, 200), kStylePopup));
    LocalizeWindowText(panel.GetSafeHwnd(), GSString::FromUtf8("Print:Preview"));
    EXPECT_EQ(Text(panel), "Vorschau");
    // A panel name with a colon: its children fall back to the part after the first colon.
    CWnd& size = Child(panel, "Size");
    LocalizeChildTexts(panel.GetSafeHwnd(), GSString::FromUtf8("A:B:"));
    EXPECT_EQ(Text(size), "Größe");
}

TEST_F(LocalizationTest, APanelWithoutNameIsNamedByItsTitleOrItsWindow)
{
    ASSERT_TRUE(panel.CreateAt(nullptr, Rect::FromSize(0, 0, 300, 200), kStylePopup));
    SetText(panel, "Unsharp Mask");
    struct Case
    {
        const char* set;
        const char* title;
        bool window;
        const char* name;
    } cases[] = {
        {"Sharpen", "Title", true, "Sharpen"},
        {"", "Title", true, "Title"},
        {"", "", true, "Unsharp Mask"},
        {"", "", false, ""},
    };
    for (const Case& c : cases) {
        GSLocalizablePanel localizable;
        localizable.SetLocalizationName(GSString::FromUtf8(c.set));
        const WindowHandle window = c.window ? panel.GetSafeHwnd() : kNoWindow;
        EXPECT_EQ(localizable.GetLocalizationName(window, GSString::FromUtf8(c.title)).ToUtf8(), c.name);
        // The name found stays.
        EXPECT_EQ(localizable.GetLocalizationName(kNoWindow, GSString()).ToUtf8(), c.name);
    }
    // A panel named by its window's text translates its children under that name.
    SetText(panel, "Levels");
    CWnd& ok = Child(panel, "OK");
    GSLocalizablePanel unnamed;
    unnamed.LocalizeWindow(panel.GetSafeHwnd(), GSString());
    EXPECT_EQ(Text(ok), "Anwenden");
    EXPECT_EQ(Text(panel), "Tonwertkorrektur");
    EXPECT_EQ(unnamed.GetLocalizationName(kNoWindow, GSString()).ToUtf8(), "Levels");
}
