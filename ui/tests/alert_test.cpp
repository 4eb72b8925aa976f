// The alert panel's answer rules: mnemonics, remembered answers, hidden buttons and Escape.

#include "foundation/settings/GSSettingsStore.h"
#include "ui/window/GSAlertPanel.h"

#include <gtest/gtest.h>

namespace {

TEST(AlertPanel, MnemonicsAreUniqueAndKeepTheMarkedOnes)
{
    struct Case
    {
        const char* in[3];
        const char* out[3];
    };
    // Marked letters are reserved first and case does not count. In the first row &Open holds the
    // o, so OK falls to its K. In the second, Save takes the s, Save All moves on to its a, and
    // Cancel still finds its c free. An empty text gets no mark.
    const Case cases[] = {
        {{"OK", "&Open", "Cancel"}, {"O&K", "&Open", "&Cancel"}},
        {{"Save", "Save All", "Cancel"}, {"&Save", "S&ave All", "&Cancel"}},
        {{"Yes", "", "No"}, {"&Yes", "", "&No"}},
        {{"A", "a", "A"}, {"&A", "a", "A"}}, // every character taken: unchanged
    };
    for (const Case& c : cases) {
        GSString texts[3] = {GSString(c.in[0]), GSString(c.in[1]), GSString(c.in[2])};
        AssignAlertMnemonics(texts);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(texts[i].ByteView(), c.out[i]) << c.in[0] << "/" << c.in[1] << "/" << c.in[2];
    }
}

TEST(AlertPanel, RememberedAnswersShowNothing)
{
    // The stored number is the answer itself. A remember key is split at the slash into section
    // and name, and a key without a slash, such as Plain, lies in the empty section.
    WriteSettingInt(GSString("Dialogs"), GSString("Overwrite"), 1);
    WriteSettingInt(GSString(""), GSString("Plain"), 2);
    int shown = 0;
    // The runner takes the place of the panel, so the counter tells whether one would have been
    // shown.
    SetAlertRunner([&](const GSString&, const GSString&, const GSString*) {
        ++shown;
        return std::int16_t(0);
    });
    EXPECT_EQ(RunAlertPanel(GSString(""), GSString("Replace?"), GSString("OK"), GSString("No"),
                            GSString("Maybe"), GSString("Dialogs/Overwrite")),
              1);
    EXPECT_EQ(RunAlertPanel(GSString(""), GSString("?"), GSString("OK"), GSString("No"), GSString("Maybe"),
                            GSString("Plain")),
              2);
    EXPECT_EQ(shown, 0);
    // Nothing is stored under this key, so the runner is asked once and its 0 comes back.
    EXPECT_EQ(RunAlertPanel(GSString(""), GSString("?"), GSString("OK"), GSString("No"), GSString(""),
                            GSString("Dialogs/Unknown")),
              0);
    EXPECT_EQ(shown, 1);
    // Settings and runner outlast the test and would change the answers of later ones.
    EXPECT_TRUE(DeleteSetting(GSString("Dialogs"), GSString("Overwrite")));
    EXPECT_TRUE(DeleteSetting(GSString(""), GSString("Plain")));
    SetAlertRunner(nullptr);
}

TEST(AlertPanel, EscapeOnAnAlertWithoutASecondButtonAnswersTheFirst)
{
    SetAlertRunner(
        [](const GSString&, const GSString&, const GSString*) { return std::int16_t(1); }); // Escape
    // Answer 1 means the second button; it is empty here, so the answer becomes 0. With Cancel in
    // place below, 1 stands.
    EXPECT_EQ(RunAlertPanel(GSString(""), GSString("Done."), GSString("OK"), GSString(""), GSString(""),
                            GSString("")),
              0);
    EXPECT_EQ(RunAlertPanel(GSString(""), GSString("?"), GSString("OK"), GSString("Cancel"), GSString(""),
                            GSString("")),
              1);
    SetAlertRunner([](const GSString&, const GSString&, const GSString*) { return std::int16_t(2); });
    const GSString texts[3] = {GSString("OK"), GSString(""), GSString("")};
    // The third and second texts are both empty, so answer 2 falls back to the first button.
    EXPECT_EQ(AdjustAlertAnswer(2, texts), 0);
    SetAlertRunner(nullptr);
}

} // namespace
