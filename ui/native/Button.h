#pragma once
// The native button: a window class ("Button") for push buttons, check boxes, radio buttons and
// group boxes, drawn by the program's own drawing through the window drawing seam. A click (the
// left button pressed and released over it, or the space key pressed and released while it has
// the focus) toggles the automatic kinds and is told to the parent as msg::Command with
// kButtonClicked in the high word of wParam, the control id in its low word and the button as
// lParam. An automatic radio button that gets the focus other than by a press checks itself and
// tells it as a click. Group boxes take no input.

#include "platform/window/core/WindowSystem.h"

#include <cstdint>
#include <vector>

class PIC;

constexpr const char* kButtonClassName = "Button";

// The kinds (low four bits of the style) and style bits.
constexpr std::uint32_t kButtonPush = 0;
constexpr std::uint32_t kButtonDefaultPush = 1;
constexpr std::uint32_t kButtonCheckBox = 2;
constexpr std::uint32_t kButtonAutoCheckBox = 3;
constexpr std::uint32_t kButtonRadio = 4;
constexpr std::uint32_t kButtonThreeState = 5;
constexpr std::uint32_t kButtonAutoThreeState = 6;
constexpr std::uint32_t kButtonGroupBox = 7;
constexpr std::uint32_t kButtonAutoRadio = 9;
constexpr std::uint32_t kButtonTypeMask = 0x000F;
constexpr std::uint32_t kButtonPushLike = 0x1000;

// Check and state values.
constexpr std::uint32_t kButtonUnchecked = 0;
constexpr std::uint32_t kButtonChecked = 1;
constexpr std::uint32_t kButtonIndeterminate = 2;
constexpr std::uint32_t kButtonStatePushed = 0x0004;
constexpr std::uint32_t kButtonStateFocus = 0x0008;
constexpr std::uint32_t kButtonStateHot = 0x0200;

// The button's messages.
constexpr std::uint32_t kButtonGetCheck = 0x00F0;
constexpr std::uint32_t kButtonSetCheck = 0x00F1; // wParam: check
constexpr std::uint32_t kButtonGetState = 0x00F2; // answer: check | pushed | focus | hot
constexpr std::uint32_t kButtonSetState = 0x00F3; // wParam: pushed
constexpr std::uint32_t kButtonSetStyle =
    0x00F4; // wParam: style (low 16 bits replace the button's); lParam: redraw
constexpr std::uint32_t kButtonClick = 0x00F5;
constexpr std::uint32_t kButtonGetImage = 0x00F6;
constexpr std::uint32_t kButtonSetImage =
    0x00F7; // lParam: const PIC* (not owned; null: none); answer: the old one

// Registers the class (once; true when it is there).
bool RegisterButtonClass();
// The kind of a button window (low four bits of its style).
std::uint32_t GetButtonType(platform::WindowHandle button);
bool IsCheckableButtonType(std::uint32_t type);
bool IsRadioButtonType(std::uint32_t type);
// The radio buttons of the button's group (itself included), in tab order.
std::vector<platform::WindowHandle> GetRadioGroup(platform::WindowHandle button);
