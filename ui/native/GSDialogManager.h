#pragma once
// The dialog manager: builds a dialog's child windows from its template (frames in dialog units
// of the template's font) and runs the keyboard interface of dialogs. Before a key reaches a
// dialog's control the manager asks the control which keys it wants (msg::GetDlgCode, lParam the
// loop message); keys it leaves to the dialog navigate:
//   - Tab and Shift+Tab move to the next and previous tab stop (wrapping; Control+Tab is left);
//   - the arrow keys move within the focused control's group (from an item with the group style
//     up to the next one), wrapping, past hidden and disabled items;
//   - Alt+key (or the key alone when the focused control takes no characters) finds the item
//     whose text marks that character with "&": a label gives the focus to the next tab stop
//     after it, a button is clicked;
//   - Return clicks the focused push button, else the default push button, else sends the OK
//     command; Escape sends the Cancel command (with the Cancel button when it is there).
// Window classes are compared by their whole names, without case.

#include "platform/loop/MessageLoop.h"
#include "platform/window/core/WindowSystem.h"
#include "ui/native/DialogCodes.h"
#include "ui/native/GSDialogTemplate.h"

#include <cstdint>
#include <string>
#include <string_view>

// The standard command numbers of the OK and Cancel buttons.
constexpr std::uint64_t kDialogIdOk = 1;
constexpr std::uint64_t kDialogIdCancel = 2;

// The class of template items whose class the program does not know: a hidden window that keeps
// its number and frame, so that code binding to the item still finds it.
constexpr const char* kPlaceholderClassName = "GSPlaceholder";

// The pixels of one dialog unit, ×4 horizontally and ×8 vertically: the average width of the
// letters and the line height of the font. "MS Shell Dlg" is the interface face.
struct GSDialogBaseUnits
{
    std::int32_t x = 0;
    std::int32_t y = 0;
};
GSDialogBaseUnits GetDialogBaseUnits(std::string_view face, std::int32_t points);
// A frame in dialog units in pixels (each edge rounded).
platform::Rect DialogUnitsToPixels(const GSDialogBaseUnits& units, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height);

// Registers the classes templates use (buttons, static texts, placeholders).
bool RegisterDialogClasses();
// Creates the template's items as children of the dialog, in tab order. An unknown class becomes a
// placeholder. False when a window could not be made (the ones made stay).
[[nodiscard]] bool CreateDialogItems(platform::WindowHandle dialog, const GSDialogTemplate& dialogTemplate);
// The dialog's client size for the template, in pixels.
platform::Rect GetTemplateClientRect(const GSDialogTemplate& dialogTemplate);

// The whole class name equals the name, whatever the case.
bool IsWindowOfClass(platform::WindowHandle window, std::string_view className);
// What the window answers to msg::GetDlgCode for the message, with the kinds of buttons and
// labels the manager knows of itself.
std::intptr_t GetDialogCode(platform::WindowHandle window, const platform::LoopMessage* message);
// The character marked with "&" in a text (upper case), or 0.
char16_t GetMnemonic(const std::u16string& text);
// The default push button of the dialog (the one with the default style, else none).
platform::WindowHandle GetDefaultButton(platform::WindowHandle dialog);

// The dialog's keyboard interface for one message meant for the dialog or a window in it; true
// when the manager used it.
bool HandleDialogMessage(platform::WindowHandle dialog, const platform::LoopMessage& message);
// The next (or previous) item of the focused item's group that can take the focus.
platform::WindowHandle GetNextGroupItem(platform::WindowHandle dialog, platform::WindowHandle item,
                                        bool forward);
