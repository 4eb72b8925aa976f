#pragma once
// A toolkit window on a framework window for the tests, recording the events it is handed.

#include "ui/tests/WindowTestSupport.h"
#include "ui/toolkit/GSWindow.h"

#include <vector>

class ToolkitTestWindow : public CWnd, public GSWindow
{
public:
    using GSWindow::Invalidate;
    ToolkitTestWindow(CWnd* parent, const platform::Rect& frame)
    {
        std::uint32_t style = platform::kStyleVisible;
        style |= parent ? platform::kStyleChild : platform::kStyleOverlappedWindow;
        created = Create("", u"", style, frame, parent, 0);
        InitWithNativeWindow(this);
        HandleNativeSize(false);
    }
    ~ToolkitTestWindow() override
    {
        SetNativeWindow(nullptr);
        if (GetSafeHwnd() != platform::kNoWindow)
            (void)CWnd::DestroyWindow(); // the window goes with the test object
    }
    std::int16_t PreHandleEventOf(GSEvent& event) override
    {
        events.push_back(event);
        if (deleteOnEvent) {
            deleteOnEvent = false;
            delete this;
            return 0;
        }
        return handles;
    }
    // Places the view directly (what zooming and scrolling do through their own operations).
    void SetView(float zoom, GSWindowIntPoint offset)
    {
        m_zoom = zoom;
        m_scrollOffset = offset;
    }
    void ResizeDevice()
    {
        m_deviceSize.width = std::int32_t(float(m_contentSize.width) * m_zoom + 0.49f);
        m_deviceSize.height = std::int32_t(float(m_contentSize.height) * m_zoom + 0.49f);
    }

    bool created = false;
    std::int16_t handles = 1;
    bool deleteOnEvent = false;
    std::vector<GSEvent> events;
};
