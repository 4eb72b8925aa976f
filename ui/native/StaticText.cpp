// The native static text window class.

#include "ui/native/StaticText.h"

#include "colour/theme/GSUITheme.h"
#include "ui/cell/GSCellText.h"
#include "ui/cell/GSCellUserWindow.h"
#include "ui/native/WindowFrame.h"

using namespace platform;

namespace {

// Unless the no-prefix style is set, an "&" with a character after it is dropped and that
// character is kept whatever it is, so "&Save" shows as "Save" and "A&&B" as "A&B".
GSString ShownText(WindowHandle label)
{
    const std::u16string text = GetWindowText(label);
    if (GetWindowStyle(label) & kStaticNoPrefix)
        return GSString::FromBSTR(text);
    std::u16string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The index steps onto the character after the "&", which is then added without a test of
        // its own; that is how a doubled "&" leaves one. An "&" at the very end has nothing to
        // mark and is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        shown.push_back(text[i]);
    }
    return GSString::FromBSTR(shown);
}

void Paint(WindowHandle label)
{
    PaintWithScreenDrawing(label, [label](GSDrawing* drawing) {
        const Rect client = GetClientRect(label);
        GSFont font = GSFont::GetStandardFont();
        const std::uint32_t align = GetWindowStyle(label) & kStaticAlignMask;
        // The mask also lets the value 3 through, which has no style of its own and falls to the
        // left alignment.
        const std::int32_t alignment = align == kStaticCentre  ? kCellTextCentre
                                       : align == kStaticRight ? kCellTextRight
                                                               : kCellTextLeft;
        drawing->SetTextColor(GetUITextColor(nullptr));
        (void)DrawWrappedText(drawing, GSIntRect{0, 0, client.Width(), client.Height()}, font,
                              ShownText(label), alignment, 0, 0,
                              IsWindowEnabled(label) ? kUIStateEnabled | kUIStateActive : 0, 0, nullptr);
    });
}

std::intptr_t StaticProcedure(WindowHandle label, std::uint32_t message, std::uint64_t wParam,
                              std::int64_t lParam)
{
    switch (message) {
    case msg::Paint:
        Paint(label);
        return 0;
    case msg::EraseBackground:
        // The dialog's background colour.
        if (wParam)
            EraseWithThemeColour(label, *reinterpret_cast<PaintContext*>(wParam), false);
        return 1;
    case msg::NcHitTest:
        return kHitTransparent;
    case msg::SetText: {
        // The default handling runs before the repaint is asked for, so that Paint, which reads
        // the window text again through ShownText, finds the new text.
        const std::intptr_t answer = DefaultWindowProcedure(label, message, wParam, lParam);
        (void)InvalidateRect(label, nullptr, true);
        return answer;
    }
    default:
        return DefaultWindowProcedure(label, message, wParam, lParam);
    }
}

} // namespace

bool RegisterStaticClass()
{
    // An earlier registration counts as success, so callers may call this more than once.
    if (FindWindowClass(kStaticClassName))
        return true;
    WindowClass windowClass;
    windowClass.name = kStaticClassName;
    windowClass.procedure = StaticProcedure;
    return RegisterWindowClass(windowClass);
}
