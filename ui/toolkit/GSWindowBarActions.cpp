// What the window's own scroll-bar controls do: the same scrolling as the native bars.

#include "ui/toolkit/GSWindow.h"

std::int32_t GSWindow::HandleScroll(std::int32_t bar, std::int32_t code, std::int32_t position)
{
    return ScrollAction(bar, code, position);
}
