#pragma once
// The framework's run loop on the one main loop (foundation/thread/GSMainLoop): it starts the
// window system on the main loop, offers each message to its window and that window's parents
// before dispatching it (PreTranslateMessage), translates key strokes into characters, and does
// the idle pass when the queue runs empty (OnIdle). What the idle pass needs of the application
// goes through GetApplicationServices(); without an application the pass does its own part only.

#include "foundation/thread/GSMainLoop.h"
#include "platform/window/core/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <vector>

class CWnd;
class CFrameWnd;

class CWinApp : public GSLoopDriver
{
public:
    CWinApp();
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The one framework application, or null.
    static CWinApp* GetApp();

    // Starts the window system on the main loop with a back end, registers the framework's
    // window classes and starts the shared screen drawing; false when that fails.
    [[nodiscard]] bool StartWindows(platform::WindowBackend& backend);
    // Destroys every window and detaches the window system.
    void StopWindows();

    // Runs the main loop (with this object as its driver) until the quit message; its exit code.
    virtual int Run();

    // ---- GSLoopDriver ---------------------------------------------------------------------------

    // Outside the busy state: the message's window and its parents, innermost first, then the main
    // window. In the busy state (a long operation watching for Escape): key-downs go to the busy
    // key handler, characters and mouse messages are swallowed (unless a window holds the
    // capture), and so are clicks on the close box or the menu of a frame.
    bool PreTranslateMessage(const platform::LoopMessage& message) override;
    // The idle turn: when the application is no longer running, posts the quit message and
    // answers false; else the idle hooks, the idle pass (DoIdleWork), then the framework's own
    // idle work. True when another turn is wanted.
    bool OnIdle(std::int32_t count) override;
    // True for every message except timers, paints and pointer moves that did not move.
    bool IsIdleMessage(const platform::LoopMessage& message) override;

    // The idle pass: the input hooks' idle work; when the program is busy, nothing more;
    // else the application's idle actions (after its autorelease pool was drained), its deferred
    // actions and the end of the pass ("AppIsIdle" and the program's own idle refresh).
    virtual void DoIdleWork();
    // OnIdle with count 0, once.
    void RunIdleOnce();

    // Work that other parts of the toolkit hook into the idle turn: the menus' pending title
    // changes (before the pass) and the input-event module's idle work (the pass's first step).
    enum class IdleStage { BeforePass, Input };
    void AddIdleHook(IdleStage stage, std::function<void()> hook);
    // The handler of key-downs in the busy state; true consumes the key.
    void SetBusyKeyHandler(std::function<bool(const platform::LoopMessage&)> handler);

    // ---- main window and modal state ---------------------------------------------------------------

    CWnd* m_pMainWnd = nullptr;
    // Set when the main window is shown (the start-up's ready point).
    bool m_ready = false;
    // True when the main window (a frame) is in its modal state.
    bool IsModalStateActive() const;
    // The active window while the modal state lasts, else none.
    platform::WindowHandle GetModalWindow() const;
    void FocusMainWindow();

private:
    std::vector<std::function<void()>> m_beforePassHooks;
    std::vector<std::function<void()>> m_inputHooks;
    std::function<bool(const platform::LoopMessage&)> m_busyKeyHandler;
    platform::Point m_lastMovePoint{-32768, -32768};
    std::uint64_t m_lastMoveTarget = 0;
    bool m_windowsStarted = false;
};

// The framework's dispatch of loop messages meant for windows (installed with SetMessageDispatcher):
// characters are made from key strokes, the message goes to its window, then the application may
// arm its deferred-action timer.
void DispatchFrameworkMessage(const platform::LoopMessage& message);
