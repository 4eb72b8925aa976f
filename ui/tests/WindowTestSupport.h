#pragma once
// Shared fixtures of the toolkit window tests: the headless window system with a framework
// application, and a framework window that is also a native window base.

#include "foundation/thread/GSMainLoop.h"
#include "platform/window/headless/HeadlessBackend.h"
#include "ui/framework/CWinApp.h"
#include "ui/framework/CWnd.h"
#include "ui/window/GSBaseWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A framework window with the native window base; it counts the messages the tests look at.
class TestBaseWindow : public CWnd, public GSBaseWindow
{
public:
    using CWnd::Invalidate;
    using GSBaseWindow::Invalidate;
    CWnd* GetNativeWindow() const override { return const_cast<TestBaseWindow*>(this); }

    // Creates a visible child of the parent (or a top-level window without one).
    bool CreateAt(CWnd* parent, const platform::Rect& frame, std::uint32_t extraStyle = 0)
    {
        std::uint32_t style = platform::kStyleVisible | extraStyle;
        if (parent)
            style |= platform::kStyleChild;
        else if (!(extraStyle & platform::kStylePopup))
            style |= platform::kStyleOverlappedWindow;
        return Create("", u"", style, frame, parent, 0);
    }
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        if (message == platform::msg::Close)
            ++closeRequests;
        if (message == platform::msg::Move || message == platform::msg::Size)
            ++positionChanges;
        if (message == platform::msg::Close && vetoClose)
            return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::int32_t HandleScroll(std::int32_t bar, std::int32_t code, std::int32_t position) override
    {
        scrolls.push_back({bar, code, position});
        return 0;
    }

    bool ReturnScrollBarRoom(std::int32_t, const GSFrame&) override { return !keepsBarRoom; }

    struct Scroll
    {
        std::int32_t bar, code, position;
    };
    std::vector<Scroll> scrolls;
    int closeRequests = 0;
    int positionChanges = 0;
    bool vetoClose = false;
    bool keepsBarRoom = false;
};

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(app.StartWindows(backend)); }
    void TearDown() override { app.StopWindows(); }
    void Pump()
    {
        for (int guard = 0; guard < 10000 && PumpOneMessage(false); ++guard) {
        }
    }
    void Click(platform::WindowHandle window, platform::Point client)
    {
        platform::Point screen = platform::ClientToScreen(window, client);
        platform::InjectMouseButton(platform::MouseButton::Left, true, screen);
        platform::InjectMouseButton(platform::MouseButton::Left, false, screen);
        Pump();
    }

    platform::HeadlessBackend backend{1024, 768};
    CWinApp app;
};
