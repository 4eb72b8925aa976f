// The toolkit window's context-menu request.

#include "ui/toolkit/GSWindow.h"

std::int16_t GSWindow::ShowContextMenuAt(platform::Point screen)
{
    (void)screen; // a plain window has no context menu
    return 0;
}
