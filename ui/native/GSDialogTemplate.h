#pragma once
// Dialog templates: the layout of a numbered dialog as text (resources/dialogs/<number>.txt),
// checked and embedded at build time. A template gives the dialog's size in dialog units of its
// font, its caption and styles, and its items in tab order: window class, control number, text in
// the source language, frame in dialog units and styles.
//
//     # a comment
//     caption "Alert"
//     font 8 "MS Shell Dlg"
//     size 260 72
//     style popup caption sysmenu modalframe
//     item Static 100 "Message" 10 8 240 36 visible
//     item Button 1 "OK" 198 52 54 14 visible tabstop group defpushbutton
//
// Styles are names (the window styles; the kinds of buttons and the alignments of static texts
// for those classes) or numbers (decimal or 0x hexadecimal), or-ed together. A text is quoted,
// with \" \\ and \n as escapes. This file uses the standard library alone: the build's checking
// tool compiles it too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct GSDialogTemplateItem
{
    std::string className;
    std::int32_t id = -1;
    std::string text; // UTF-8
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int32_t line = 0; // the line of the template it came from
};

struct GSDialogTemplate
{
    std::int32_t number = 0;
    std::string caption;
    std::string fontFace = "MS Shell Dlg";
    std::int32_t fontPoints = 8;
    std::int32_t width = 0, height = 0; // dialog units
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::vector<GSDialogTemplateItem> items; // in tab order
};

struct GSDialogTemplateError
{
    std::int32_t line = 0;
    std::string message;
};

// The face name that stands for the interface font.
inline constexpr std::string_view kDialogInterfaceFace = "MS Shell Dlg";

// Parses a template; false with the line and the reason of the first fault. A template must have
// a size; every item a class, a number, a text and a frame of positive size.
[[nodiscard]] bool ParseDialogTemplate(std::string_view text, GSDialogTemplate& out,
                                       GSDialogTemplateError& error);
