#pragma once
// The native scroll bar: a window class ("ScrollBar") with two arrow buttons, a track and a thumb
// whose size shows the page. Presses on the arrows and the track repeat while held; dragging the
// thumb tracks. Each step is told to the parent as msg::HScroll or msg::VScroll with the scroll
// code in the low word of wParam, the position in its high word, and the bar as lParam; releasing
// the button ends with kScrollEnd.

#include "platform/window/core/WindowSystem.h"

#include <cstdint>

constexpr const char* kScrollBarClassName = "ScrollBar";
// Style bit of a vertical bar (horizontal without it).
constexpr std::uint32_t kScrollBarVertical = 0x0001;

// The bar's values; `mask` says which fields a call sets or reads.
struct ScrollInfo
{
    std::uint32_t mask = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::uint32_t page = 0;
    std::int32_t position = 0;
    std::int32_t trackPosition = 0; // read only: the thumb's position during a drag
};
enum : std::uint32_t {
    kScrollInfoRange = 0x01,
    kScrollInfoPage = 0x02,
    kScrollInfoPosition = 0x04,
    kScrollInfoDisableNoScroll = 0x08,
    kScrollInfoTrackPosition = 0x10,
    kScrollInfoAll = 0x17,
};

// The bar's own messages.
enum : std::uint32_t {
    kScrollBarSetPosition = 0x00E0, // wParam: position; lParam: redraw; answer: the old position
    kScrollBarGetPosition = 0x00E1,
    kScrollBarSetInfo = 0x00E9, // wParam: redraw; lParam: const ScrollInfo*; answer: the position
    kScrollBarGetInfo = 0x00EA, // lParam: ScrollInfo*; answer: 1 when filled
};

// Registers the class (once; true when it is there).
bool RegisterScrollBarClass();
// Sets the bar's values (the position is kept within minimum .. maximum - page + 1) and answers
// the position.
std::int32_t SetScrollBarInfo(platform::WindowHandle bar, const ScrollInfo& info, bool redraw);
[[nodiscard]] bool GetScrollBarInfo(platform::WindowHandle bar, ScrollInfo& info);
