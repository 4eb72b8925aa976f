#pragma once
// A scroll bar control with a float range, page and value, on a native scroll bar window created
// inside a host window. A window's own scroll bars are made of it. The user's steps change the
// value and are told to the action handler with the kind of the step (3 line up or left, 4 line
// down or right, 1 any other move).

#include "ui/framework/CWnd.h"
#include "ui/window/GSBaseWindow.h"

#include <cstdint>
#include <functional>
#include <memory>

class GSScrollerControl
{
public:
    enum : std::int32_t { kActionMove = 1, kActionLineUp = 3, kActionLineDown = 4 };
    enum : std::int32_t { kStateNormal = 0, kStateDisabled = 1, kStateHidden = 2 };
    using ActionHandler = std::function<void(std::int32_t kind, GSScrollerControl* control)>;

    explicit GSScrollerControl(std::int32_t controlNumber);
    ~GSScrollerControl();
    GSScrollerControl(const GSScrollerControl&) = delete;
    GSScrollerControl& operator=(const GSScrollerControl&) = delete;

    void SetVertical(bool vertical) { m_vertical = vertical; }
    bool IsVertical() const { return m_vertical; }
    // Creates the bar's window as a child of the host at the frame (host client coordinates).
    [[nodiscard]] bool CreateInHost(CWnd* host, const GSFrame& frame, std::int32_t controlNumber);
    // Takes the bar's window off its host (destroys it).
    void RemoveFromHost();
    CWnd* GetNativeWindow();
    const CWnd* GetNativeWindow() const;

    void SetRange(float minimum, float maximum);
    void SetPageSize(float page, bool notify);
    void SetValue(float value);
    float GetValue() const { return m_value; }
    float GetPageSize() const { return m_page; }
    float GetMinimum() const { return m_minimum; }
    float GetMaximum() const { return m_maximum; }
    std::int32_t GetLastActionKind() const { return m_lastAction; }

    // 0 normal, 1 disabled, 2 hidden; a change shows, hides or enables the bar's window.
    void SetState(std::int32_t state);
    std::int32_t GetState() const { return m_state; }
    void SetActionHandler(ActionHandler handler) { m_handler = std::move(handler); }
    std::int32_t GetControlNumber() const { return m_controlNumber; }

    // A scroll code of the native bar (as in its notifications) applied to the value.
    void ApplyScrollCode(std::int32_t code, std::int32_t position);

private:
    class BarWindow;
    void UpdateNativeBar();

    std::int32_t m_controlNumber = 0;
    bool m_vertical = false;
    float m_minimum = 0, m_maximum = 0, m_page = 0, m_value = 0;
    std::int32_t m_lastAction = 0;
    std::int32_t m_state = kStateNormal;
    ActionHandler m_handler;
    std::unique_ptr<BarWindow> m_window;
};
