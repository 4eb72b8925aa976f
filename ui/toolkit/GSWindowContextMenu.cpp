// The toolkit window's context-menu request.

#include "ui/toolkit/GSWindow.h"

std::int16_t GSWindow::ShowContextMenuAt(platform::Point screen)
{
    (void)screen; // a plain window has no context menu
    return 0;
}

std::int16_t GSWindow::HasContextMenuAt(const GSEvent& event)
{
    (void)event; // a plain window has no context menu
    return 0;
}

std::int16_t GSWindow::ShowContextMenuRouted(platform::Point screen)
{
    GSWindow* target = SubWindowAtPoint(screen);
    return (target ? target : this)->ShowContextMenuAt(screen);
}

std::int16_t GSWindow::HasContextMenuRouted(const GSEvent& event)
{
    GSWindow* target = SubWindowAtPoint(event.screen);
    return (target ? target : this)->HasContextMenuAt(event);
}
