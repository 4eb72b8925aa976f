#pragma once
// The application framework's window object: a C++ object bound to one window of the window
// system (platform/window/). Messages reach its virtual WindowProc, which hands control
// notifications back to the control that sent them first (message reflection, OnChildNotify),
// calls the handler of the message, and leaves the rest to DefWindowProc: the procedure the
// window had before it was subclassed, or the window system's default handling.
//
// A window object is bound while its window lives: from the window's first message (when the
// object created it) or from SubclassWindow/Attach, until msg::NcDestroy, after which
// PostNcDestroy runs (frames and views delete themselves there).

#include "platform/window/core/WindowSystem.h"

#include <cstdint>
#include <string>

class CWnd
{
public:
    CWnd() = default;
    // Destroys a window that is still bound.
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The class every framework window is made of unless it names its own.
    static constexpr const char* kWindowClassName = "GSFrameworkWindow";

    // The window object bound to a window, or null.
    static CWnd* FromHandle(platform::WindowHandle window);

    // Creates the window (with a parent: a child when the style says so, else an owned window).
    [[nodiscard]] virtual bool Create(const std::string& className, const std::u16string& text,
                                      std::uint32_t style, const platform::Rect& frame, CWnd* parent,
                                      std::uint64_t id, std::uint32_t exStyle = 0);
    // Binds the object to an existing window without changing its procedure; false when either is
    // bound already.
    [[nodiscard]] bool Attach(platform::WindowHandle window);
    platform::WindowHandle Detach();
    // Binds the object to an existing window and routes its messages through the object; the
    // window's procedure becomes the one DefWindowProc calls.
    [[nodiscard]] bool SubclassWindow(platform::WindowHandle window);
    // Puts the earlier procedure back and unbinds.
    platform::WindowHandle UnsubclassWindow();

    platform::WindowHandle GetSafeHwnd() const { return m_hWnd; }
    bool IsBound() const { return m_hWnd != platform::kNoWindow; }

    // ---- messages -------------------------------------------------------------------------------

    virtual std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
    virtual std::intptr_t DefWindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);
    // The run loop offers every message to the window it is for and to that window's parents,
    // innermost first, before it is dispatched; true consumes it.
    virtual bool PreTranslateMessage(const platform::LoopMessage& message);
    // A control's own handling of the notification it sent its parent (msg::Command,
    // msg::Notify, msg::HScroll, msg::VScroll); true when handled (with the answer in `result`).
    virtual bool OnChildNotify(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                               std::intptr_t* result);

    std::intptr_t SendMessage(std::uint32_t message, std::uint64_t wParam = 0, std::int64_t lParam = 0) const;
    [[nodiscard]] bool PostMessage(std::uint32_t message, std::uint64_t wParam = 0,
                                   std::int64_t lParam = 0) const;

    // ---- window operations ----------------------------------------------------------------------

    [[nodiscard]] bool DestroyWindow();
    bool ShowWindow(platform::ShowCommand command);
    CWnd* GetParent() const;
    CWnd* GetDlgItem(std::uint64_t id) const;
    std::uint64_t GetDlgCtrlID() const { return platform::GetWindowId(m_hWnd); }
    platform::Rect GetClientRect() const { return platform::GetClientRect(m_hWnd); }
    platform::Rect GetWindowRect() const { return platform::GetWindowRect(m_hWnd); }
    [[nodiscard]] bool MoveWindow(const platform::Rect& frame) { return platform::MoveWindow(m_hWnd, frame); }
    void Invalidate(bool erase = true) { (void)platform::InvalidateRect(m_hWnd, nullptr, erase); }
    [[nodiscard]] bool UpdateWindow() { return platform::UpdateWindow(m_hWnd); }
    platform::WindowHandle SetFocus() { return platform::SetFocus(m_hWnd); }
    bool EnableWindow(bool enable) { return platform::EnableWindow(m_hWnd, enable); }
    bool IsWindowEnabled() const { return platform::IsWindowEnabled(m_hWnd); }
    bool IsWindowVisible() const { return platform::IsWindowVisible(m_hWnd); }
    [[nodiscard]] bool SetWindowText(const std::u16string& text)
    {
        return platform::SetWindowText(m_hWnd, text);
    }
    std::u16string GetWindowText() const { return platform::GetWindowText(m_hWnd); }

protected:
    // Handlers of single messages; each answers as the message wants. The defaults of OnPaint,
    // OnClose and OnTimer leave the message to DefWindowProc (a subclassed control's own handling).
    virtual std::int32_t OnCreate(const platform::CreateParams& params);
    virtual void OnDestroy() {}
    virtual void OnPaint();
    virtual void OnSize(std::uint32_t kind, std::int32_t width, std::int32_t height);
    virtual void OnClose();
    virtual void OnTimer(std::uint64_t id);
    // Whether the window's own caption (a captioned child's) shows as active: by default while its
    // top-level window is the active window.
    virtual bool IsCaptionActive() const;
    // msg::Command: id, notification code, control; true when handled.
    virtual bool OnCommand(std::uint64_t wParam, std::int64_t lParam);
    virtual bool OnNotify(std::uint64_t wParam, std::int64_t lParam, std::intptr_t* result);
    // Called after the window's last message; the object may delete itself here.
    virtual void PostNcDestroy() {}

    platform::WindowHandle m_hWnd = platform::kNoWindow;

private:
    friend std::intptr_t FrameworkWindowProcedure(platform::WindowHandle, std::uint32_t, std::uint64_t,
                                                  std::int64_t);
    void Bind(platform::WindowHandle window);
    void Unbind();

    platform::WindowProcedure m_superProcedure = nullptr;
};

// The procedure of framework windows: finds the bound object and calls its WindowProc.
std::intptr_t FrameworkWindowProcedure(platform::WindowHandle window, std::uint32_t message,
                                       std::uint64_t wParam, std::int64_t lParam);
// Registers the framework's window classes (once; true when they are there).
bool RegisterFrameworkClasses();
