#pragma once
// The native edit control: a window class ("Edit") for single-line and multi-line text entry,
// drawn by the program's own drawing with the interface font and the theme's colours.
//
// Input: typing (replacing the selection), the mouse (click, Shift+click, drag, double click a
// word, triple click a line, the middle button pasting the primary selection), the arrows by
// user-perceived character (grapheme cluster), Ctrl+arrows by word, Up/Down and Page Up/Down by
// line, Home/End (Ctrl: the whole text), Shift with any of them extending the selection,
// Backspace/Delete by character (Ctrl: by word), Ctrl+A, cut/copy/paste (Ctrl+X/C/V,
// Shift+Delete, Ctrl+Insert, Shift+Insert), undo and redo (Ctrl+Z, Ctrl+Y, Ctrl+Shift+Z) of whole
// typing runs, and input-method compositions, shown underlined in the selection's place until
// committed (the result replaces the selection as one change).
//
// The caret shows at once after every move and change, then blinks every 500 ms while the edit
// has the focus and the program has the input; the back end is told where it is for the input
// method's window.
//
// Lines: a multi-line edit wraps its lines at blanks unless it has kEditAutoHScroll; it scrolls
// to keep the caret in view, and the wheel scrolls its lines. A single-line edit scrolls sideways.
//
// Text: UTF-16 in the window's text. What comes in (set, replaced, pasted, typed, committed) has
// NUL units and unpaired surrogates (and, from the clipboard, ill-formed UTF-8) replaced by
// U+FFFD; a single-line edit takes only the first line of a paste; a multi-line edit keeps its
// line breaks as CR LF. User input and EM_REPLACESEL stop at the text limit (EN_MAXTEXT tells when
// something was cut off); WM_SETTEXT does not.
//
// The parent hears msg::Command with the control id in the low word and kEditSetFocus,
// kEditKillFocus, kEditUpdate (changed, before it is shown), kEditChange (after) or kEditMaxText
// in the high word, and the edit as lParam, for every change, those of WM_SETTEXT included.
//
// Keys at msg::GetDlgCode (lParam: the loop message or 0): arrows, characters and "selects its
// text when tabbed into"; a multi-line edit wants all keys as well, except Escape, Tab and (without
// kEditWantReturn) Return, which go on to the dialog.

#include "platform/window/core/WindowSystem.h"
#include "ui/native/DialogCodes.h"

#include <cstdint>

constexpr const char* kEditClassName = "Edit";

// Styles.
constexpr std::uint32_t kEditMultiLine = 0x0004;
constexpr std::uint32_t kEditAutoHScroll = 0x0080;
constexpr std::uint32_t kEditNoHideSelection = 0x0100; // the selection shows without the focus
constexpr std::uint32_t kEditReadOnly = 0x0800;
constexpr std::uint32_t kEditWantReturn = 0x1000;
constexpr std::uint32_t kEditNumber = 0x2000; // typing takes digits only

// Notification codes of the edit's own beyond those of WindowMessages.h.
constexpr std::int32_t kEditMaxText = 0x0501;

// Messages. Positions are UTF-16 unit offsets; lines count from 0.
enum : std::uint32_t {
    kEditGetSelection = 0x00B0, // wParam, lParam: std::uint32_t* start, end (either null); answer:
                                // start | end << 16 (each 0xFFFF when above it)
    kEditSetSelection = 0x00B1, // wParam: anchor; lParam: caret (-1: the end); anchor -1: none
    kEditGetRect = 0x00B2,      // lParam: platform::Rect* (the text's rectangle, client coordinates)
    kEditScrollCaret = 0x00B7,
    kEditGetModify = 0x00B8,
    kEditSetModify = 0x00B9, // wParam: the flag
    kEditGetLineCount = 0x00BA,
    kEditLineIndex = 0x00BB,        // wParam: line (-1: the caret's); answer: its first position or -1
    kEditLineLength = 0x00C1,       // wParam: a position (-1: the caret's); answer: its line's length
    kEditReplaceSelection = 0x00C2, // wParam: can be undone; lParam: const char16_t* (NUL-terminated)
    kEditGetLine = 0x00C4,          // wParam: line; lParam: char16_t* whose first unit holds the room;
                                    // answer: units copied (no NUL added)
    kEditSetLimitText = 0x00C5,     // wParam: units (0: the largest)
    kEditCanUndo = 0x00C6,
    kEditUndo = 0x00C7,
    kEditLineFromChar = 0x00C9, // wParam: a position (-1: the caret's)
    kEditEmptyUndoBuffer = 0x00CD,
    kEditGetFirstVisibleLine = 0x00CE,
    kEditSetReadOnly = 0x00CF, // wParam: on
    kEditGetLimitText = 0x00D5,
    kEditPosFromChar = 0x00D6, // wParam: a position; answer: client point x | y << 16
    kEditCharFromPos = 0x00D7, // lParam: client point; answer: position | line << 16
    kEditCut = 0x0300,
    kEditCopy = 0x0301,
    kEditPaste = 0x0302,
    kEditClear = 0x0303,
    kEditUndoMessage = 0x0304,
    kEditRedo = 0x0454,
    kEditCanRedo = 0x0455,
};

// The limit a new edit starts with, and the largest one.
constexpr std::uint32_t kEditDefaultLimit = 30000;
constexpr std::uint32_t kEditLargestLimit = 0x7FFFFFFE;

// Registers the class (once; true when it is there).
bool RegisterEditClass();
