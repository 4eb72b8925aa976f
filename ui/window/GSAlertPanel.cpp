// The answer rules of the alert panel.

#include "ui/window/GSAlertPanel.h"

#include "foundation/settings/GSSettingsStore.h"
#include "platform/window/core/WindowSystem.h"

#include <vector>

namespace {

// Settles what a message box answers, with the showing left to a registered runner kept in a
// function-local static. RunAlertPanel first looks for a stored answer and returns it without a
// panel; otherwise it gives the button texts mnemonics, calls the runner, and moves the result
// back to a button that has text. RunAlertPanelThen wraps the same path and hands the answer to a
// callback.
GSAlertRunner& Runner()
{
    static GSAlertRunner runner;
    return runner;
}

} // namespace

void SetAlertRunner(GSAlertRunner runner)
{
    Runner() = std::move(runner);
}

char16_t GetMnemonicCharacter(const GSString& text)
{
    const std::u16string units = text.ToBSTR();
    const std::size_t amp = units.find(u'&');
    if (amp == std::u16string::npos || amp + 1 >= units.size())
        return 0;
    return units[amp + 1];
}

// Two passes keep a new mnemonic clear of one that a later button brings along: "Yes", "Yes to
// all" and "&No" first register N, then become "&Yes" and "Y&es to all", as Y is taken by then.
void AssignAlertMnemonics(GSString texts[3])
{
    std::vector<char16_t> taken;
    for (int i = 0; i < 3; ++i)
        if (char16_t c = GetMnemonicCharacter(texts[i]))
            taken.push_back(ToUpperCharacter(c));
    auto isTaken = [&](char16_t c) {
        for (char16_t t : taken)
            if (t == c)
                return true;
        return false;
    };
    for (int i = 0; i < 3; ++i) {
        if (!texts[i].HasText() || GetMnemonicCharacter(texts[i]))
            continue;
        std::u16string units = texts[i].ToBSTR();
        for (std::size_t k = 0; k < units.size(); ++k) {
            const char16_t upper = ToUpperCharacter(units[k]);
            if (units[k] == u'&' || units[k] == u' ' || isTaken(upper))
                continue;
            taken.push_back(upper);
            units.insert(k, 1, u'&');
            texts[i] = GSString::FromBSTR(units);
            break;
        }
    }
}

std::int16_t LookupRememberedAnswer(const GSString& rememberKey)
{
    if (!rememberKey.HasText())
        return -1;
    const std::string_view text = rememberKey.ByteView();
    // Only the first slash divides: "a/b/c" reads the key "b/c" of the section "a".
    const std::size_t slash = text.find('/');
    const std::string sectionText =
        slash == std::string_view::npos ? std::string() : std::string(text.substr(0, slash));
    const std::string keyText(slash == std::string_view::npos ? text : text.substr(slash + 1));
    const GSString section(sectionText.c_str());
    const GSString key(keyText.c_str());
    const std::int32_t stored = GetSettingInt(section, key, -1);
    return stored >= 0 ? std::int16_t(stored) : std::int16_t(-1);
}

std::int16_t AdjustAlertAnswer(std::int16_t answer, const GSString texts[3])
{
    if (answer > 2)
        answer = 2;
    // Stops at 0 without looking at the first text: the answer 2 with only the first text filled
    // goes 2, 1, 0.
    while (answer > 0 && !texts[answer].HasText())
        --answer;
    return answer < 0 ? 0 : answer;
}

std::int16_t RunAlertPanel(const GSString& heading, const GSString& message, const GSString& button1,
                           const GSString& button2, const GSString& button3, const GSString& rememberKey)
{
    const std::int16_t stored = LookupRememberedAnswer(rememberKey);
    if (stored >= 0)
        return stored;
    GSString texts[3] = {button1, button2, button3};
    AssignAlertMnemonics(texts);
    // The focus is noted before the panel runs and given back only if that window still exists,
    // since it may have been destroyed while the panel was up.
    const platform::WindowHandle focus = platform::GetFocus();
    // Without a panel to show (no dialog layer), the first button is the answer.
    const std::int16_t index = Runner() ? Runner()(heading, message, texts) : 0;
    const std::int16_t answer = AdjustAlertAnswer(index, texts);
    if (platform::IsWindow(focus))
        (void)platform::SetFocus(focus);
    return answer;
}

std::int16_t RunAlertPanelThen(const GSString& heading, const GSString& message, const GSString& button1,
                               const GSString& button2, const GSString& button3, const GSString& rememberKey,
                               void (*callback)(std::int16_t answer, void* context), void* context)
{
    // The callback runs before this function returns and is the only way to the answer; the return
    // value is 0 whatever was chosen.
    const std::int16_t answer = RunAlertPanel(heading, message, button1, button2, button3, rememberKey);
    if (callback)
        callback(answer, context);
    return 0;
}
