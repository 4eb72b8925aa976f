#pragma once
// Window operations that must not run inside the window's own message handling (closing a panel
// from its own button, restoring or minimising a frame, re-showing, refreshing the scroll bars,
// repainting), recorded as bits for one window and performed later: on the application's next idle
// pass, or from its timed list. The same object fades a window out in steps of its opacity. The
// window is not retained: when it announces its end ("GSWindowWillClose", "GSWindowWillDestroy")
// before the action runs, the action forgets it and does nothing.

#include "foundation/object/GSActionObject.h"
#include "foundation/object/GSNotificationCenter.h"

#include <cstdint>

class GSWindow;

class GSWindowActionObject : public GSActionObject
{
    GS_DECLARE_RUNTIME_CLASS(GSWindowActionObject)

public:
    // Action bits, performed in the order minimise, show, restore, hide, close, focus, focus
    // again, scroll bars, repaint.
    enum : std::int32_t {
        kShow = 0x1,
        kMinimize = 0x2,
        kRestore = 0x4,
        kHide = 0x8,
        kClose = 0x10,
        kFocus = 0x20,
        kFocusAgain = 0x40,
        kUpdateScrollBars = 0x80,
        kKeepVisibleArea = 0x100, // with kUpdateScrollBars: scroll back to the area seen before
        kRepaint = 0x400,
        kFadeOut = 0x800, // timed performing only
    };

    // Observes the window's end notifications when a window is given.
    explicit GSWindowActionObject(GSWindow* window = nullptr, std::int32_t bits = 0);
    ~GSWindowActionObject() override;

    // The window announced its end: stop observing and forget it.
    void WindowWillGo(const GSString& name, void* object, void* userInfo);
    // Performs the set bits (not the fade) in the fixed order; nothing without a window.
    void PerformActions();
    // Idle performing: the actions, then off the idle list (which releases the action).
    void Perform() override;
    // Timed performing (the timed list calls it at each firing): 1 when the action is finished.
    std::int16_t PerformQueued() override;
    bool PerformTimed();
    // Same class and same window.
    bool IsEqualAction(const GSActionObject* other) const override;

    // Puts a new action on the idle list (which keeps it until performed).
    static void Schedule(GSWindow* window, std::int32_t bits);
    // Fades the window out in ten steps of 0.1 opacity, 0.1 / speed seconds apart, after a first
    // wait of delay seconds (one step interval when the delay is not positive); with close the
    // window is closed when fully transparent. A pending fade of the same window is replaced.
    static void FadeOutWindow(GSWindow* window, float delay, float speed, bool close);
    static void FadeOutWindow(GSWindow* window, float speed, bool close)
    {
        FadeOutWindow(window, 0, speed, close);
    }

    GSWindow* GetWindow() const { return m_window; }
    std::int32_t GetActionBits() const { return m_bits; }
    float GetOpacity() const { return m_opacity; }
    float GetStepInterval() const { return m_stepInterval; }
    bool IsObserving() const { return m_observing != 0; }

private:
    void StopObservingWindow();

    GSWindow* m_window;
    std::int32_t m_bits;
    float m_opacity = 1.0f;
    float m_stepInterval = 0.0f;
    std::int16_t m_observing = 0;
    GSNotificationDelegateTemp<GSWindowActionObject> m_observer{this, &GSWindowActionObject::WindowWillGo};
};

// Milliseconds of a wait in seconds: floor(seconds × 1000 + 0.49).
std::uint32_t WindowActionMilliseconds(float seconds);
