#pragma once
// The touch gesture recogniser: every finger on the screen with its recent path, a small state
// machine run after each touch point, and a queue of gesture records (touch began, tap, pan, zoom,
// rotate, press-and-tap, touch ended) that is turned into input events for one target window:
// Gesture events, or, where the program maps a gesture to the mouse, button presses, drags and
// releases, or scroll-wheel events.
//
// Distances are judged against M, the larger side of the bounding rectangle of all monitors: a
// finger has moved beyond 1 % of M, and moved far beyond 3 %.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"

#include <cstdint>

class GSWindow;

// What a tap or pan of n fingers does.
enum GestureActionKind : std::int32_t {
    NoAction = 0,          // a Gesture event
    MouseButtonAction = 1, // the mouse button stored beside it
    ScrollAction = 2,      // pans only: scroll the window
};

class GSGestureHandler
{
public:
    struct Finger
    {
        std::int32_t id = 0;
        std::int64_t referenceTime = 0;
        GSFixArray<GSTPoint<float>, 8> points;
        std::int16_t isUp = 0;
        std::int64_t lastEventTime = 0;
    };

    enum GestureKind : std::int32_t {
        TouchBegan = 0,
        TouchEnded = 1,
        Tap = 2,
        Pan = 3,
        Zoom = 4,
        Rotate = 5,
        PressAndTap = 6
    };
    enum PanPhase : std::int32_t { PanChanged = 0, PanBegan = 1, PanEnded = 2 };

    struct GestureData
    {
        std::int32_t kind = 0;
        std::int32_t phase = 0;
        GSTPoint<float> point{};
        std::int32_t count = 0;
        float value = 0;
    };

    class State : public GSObject
    {
    public:
        explicit State(GSGestureHandler* handler) : m_handler(handler) {}
        // Looks at the fingers, may append records, and answers the next state (itself when nothing
        // changes); the answer is a new reference or this.
        virtual State* Update() = 0;

    protected:
        GSGestureHandler* m_handler;
    };
    class IdleState;
    class OneFingerState;
    class PanState;
    class XFingerMaybeTapState;
    class XFingerMaybePointTapState;
    class PanZoomRotateState;
    class ZoomState;
    class RotateState;
    class WaitForAllUpState;

    GSGestureHandler();
    ~GSGestureHandler();
    GSGestureHandler(const GSGestureHandler&) = delete;
    GSGestureHandler& operator=(const GSGestureHandler&) = delete;

    // kind 0 press, 1 release, 2 move; point in screen pixels; time in milliseconds; isLast: the last
    // touch point of the platform's message (only the last move of a message runs the machine).
    void AddTouch(std::uint32_t kind, std::int32_t id, GSTPoint<float> point, std::uint64_t time,
                  std::int16_t isLast);
    void SetWindow(GSWindow* window) { m_window = window; }
    GSWindow* GetWindow() const { return m_window; }
    void SetTapAction(std::int32_t fingers, std::int32_t kind, std::int32_t button);
    void SetPanAction(std::int32_t fingers, std::int32_t kind, std::int32_t button);
    // Tracked fingers, lifted ones included until the machine removes them.
    std::int32_t GetFingerCount() const { return std::int32_t(m_fingers.Count()); }
    std::int64_t GetLastEndTime() const { return m_lastEndTime; }
    // The name of the current state's class (tests and diagnostics).
    const char* GetStateName() const;
    // Forgets every finger, record, tap series and action, and starts idle (the process start; tests).
    void Reset();

    // ---- what the states use -------------------------------------------------------------------------
    std::int32_t FingerCount() const { return GetFingerCount(); }
    Finger& FingerAt(std::int32_t i) { return m_fingers[i]; }
    bool FingerHasMoved(std::int32_t i);
    std::int32_t CountFingersMovedFar();
    bool FingersWentDownTogether(bool skipFirst);
    bool SomeFingerIsUp();
    void Rebase();
    // Cuts every path to its first point, or to its first and last point.
    void CutPathsToFirst();
    void CutPathsToFirstAndLast();
    void Append(std::int32_t kind, std::int32_t phase, GSTPoint<float> point, std::int32_t count,
                float value);
    void RemoveLiftedFingers();
    // The finger groups that move together.
    using Group = GSFixArray<long long, 4>;
    using Groups = GSFixArray<Group, 4>;
    void GroupFingers(Groups& groups);
    // The first finger of the group that is down, or -1.
    std::int32_t FirstDownFinger(const Group& group);
    float FingerAngle(const Groups& groups);
    // The larger side of the monitors' bounding rectangle.
    float ScreenMeasure() const;

private:
    friend GSGestureHandler* GetGestureHandler();
    void SetFingerCountAction(std::int32_t fingers, std::int32_t kind, std::int32_t button,
                              GSFixArray<int, 5>& kinds, GSFixArray<int, 5>& buttons);
    void Advance();
    void DispatchPending();
    bool MovesWith(std::int32_t a, std::int32_t b);

    GSFixArray<int, 5> m_tapActionKinds;
    GSFixArray<int, 5> m_tapActionButtons;
    GSFixArray<int, 5> m_panActionKinds;
    GSFixArray<int, 5> m_panActionButtons;
    GSFixArray<Finger, 5> m_fingers;
    State* m_state = nullptr;
    GSFixArray<GestureData, 4> m_pending;
    std::int32_t m_lastTapFingers = 0;
    std::int32_t m_tapCount = 0;
    std::int64_t m_lastTapTime = 0;
    GSTPoint<float> m_lastScrollPoint{};
    std::int64_t m_lastEndTime = 0;
    GSWindow* m_window = nullptr;
};

// The process-wide recogniser, made on first use.
GSGestureHandler* GetGestureHandler();
