// The touch gesture recogniser.

#include "ui/events/GSGestureHandler.h"

#include "foundation/services/GSMathHelpers.h"
#include "foundation/thread/GSMainLoop.h"
#include "geometry/points/GSRectHelpers.h"
#include "ui/events/GSInputTranslation.h"
#include "ui/toolkit/GSWindow.h"

#include <algorithm>
#include <cmath>

using namespace platform;

using Point2 = GSTPoint<float>;
using State = GSGestureHandler::State;

namespace {

constexpr float kPi = 3.14159265358979f;

std::uint64_t Tick()
{
    return GetMainMessageLoop().Now();
}

// A new state, held once by the caller.
template <class S, class... A> State* Make(GSGestureHandler* handler, A... args)
{
    State* s = new S(handler, args...);
    // This hold passes to m_state, and Advance gives it up when the state is left.
    s->Retain();
    return s;
}

// The state itself, held once more by the caller.
State* Stay(State* s)
{
    // Advance releases the old state after every Update, so a state that answers itself must add a
    // hold first. Without it m_state would point at a state nobody holds.
    s->Retain();
    return s;
}

// Runs a new state's Update at once; answers what it answers (held once by the caller).
State* RunNow(State* fresh)
{
    // The fresh state may answer itself through Stay and then has two holds. Dropping the creation
    // hold leaves exactly the one that the caller takes over.
    State* next = fresh->Update();
    fresh->Release();
    return next;
}

float Length(Point2 a, Point2 b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

Point2 First(const GSGestureHandler::Finger& f)
{
    return f.points[0];
}

Point2 Last(const GSGestureHandler::Finger& f)
{
    return f.points[f.points.Count() - 1];
}

} // namespace

// ---- states --------------------------------------------------------------------------------------

class GSGestureHandler::WaitForAllUpState : public State
{
public:
    using State::State;
    State* Update() override
    {
        // Among the states, only this one takes fingers out of the list, so finger indices and
        // counts stay stable while any other state runs.
        m_handler->RemoveLiftedFingers();
        if (m_handler->FingerCount() > 0)
            return Stay(this);
        m_handler->Append(TouchEnded, 0, Point2{}, 0, 0);
        return Make<IdleState>(m_handler);
    }
};

namespace {

State* EnterWaitForAllUp(GSGestureHandler* handler)
{
    // The lift that leads here may be the last event of the touch, so the new state must look at
    // the fingers now and not at the next event. A one-finger tap thus queues Tap and TouchEnded
    // in the same Advance.
    return RunNow(Make<GSGestureHandler::WaitForAllUpState>(handler));
}

} // namespace

class GSGestureHandler::IdleState : public State
{
public:
    using State::State;
    State* Update() override
    {
        if (m_handler->FingerCount() == 0)
            return Stay(this);
        // The window learns of the touch as soon as the first finger is down, before it is known
        // which gesture follows.
        m_handler->Append(TouchBegan, 0, First(m_handler->FingerAt(0)), 0, 0);
        return Make<OneFingerState>(m_handler);
    }
};

// Only the first finger drives a pan. Other fingers may lift or come down without ending it, and
// the count reported stays the one the pan began with.
class GSGestureHandler::PanState : public State
{
public:
    PanState(GSGestureHandler* handler, std::int32_t fingers) : State(handler), m_fingerCount(fingers) {}
    State* Update() override
    {
        if (m_handler->FingerCount() == 0)
            return EnterWaitForAllUp(m_handler);
        Finger& f0 = m_handler->FingerAt(0);
        if (f0.isUp) {
            // Rebase keeps the last point of each path, so the end is still reported where the
            // finger was last seen.
            m_handler->Rebase();
            m_handler->Append(Pan, PanEnded, Last(f0), m_fingerCount, 0);
            return EnterWaitForAllUp(m_handler);
        }
        // A change is reported once the finger has moved about 1% of the screen measure, or once
        // more than 100 time units have passed since the last rebase. Slow small moves therefore
        // still arrive, only less often.
        if (!m_handler->FingerHasMoved(0) && f0.lastEventTime - f0.referenceTime <= 100)
            return Stay(this);
        m_handler->Append(Pan, PanChanged, Last(f0), m_fingerCount, 0);
        // The next change is measured from the position just reported, and the 100-unit wait
        // starts again.
        m_handler->Rebase();
        return Stay(this);
    }

private:
    std::int32_t m_fingerCount;
};

// What the multi-finger states share: the decision between a pan and a pinch.
namespace {

State* BeginPan(GSGestureHandler* handler, std::int32_t n)
{
    State* pan = Make<GSGestureHandler::PanState>(handler, n);
    // Cutting to the first point makes the pan begin where the finger went down. The next point is
    // compared with that start, so the distance covered before the decision is not lost to the
    // pan.
    handler->CutPathsToFirst();
    handler->Append(GSGestureHandler::Pan, GSGestureHandler::PanBegan, First(handler->FingerAt(0)), n, 0);
    // The first Update may report a change at once, at the starting point, when the finger has
    // already been down for more than 100 units.
    return RunNow(pan);
}

State* StartZoomOrRotate(GSGestureHandler* handler, const GSGestureHandler::Groups& groups);

State* DecidePanOrPinch(GSGestureHandler* handler, State* self)
{
    // Nothing is decided until one finger has moved 3% of the screen measure. This is stricter
    // than the 1% that starts a one-finger pan, so that a tap with several slightly moving fingers
    // survives.
    if (handler->CountFingersMovedFar() == 0)
        return Stay(self);
    GSGestureHandler::Groups groups;
    handler->GroupFingers(groups);
    // One group means that all fingers go the same way. Two groups are a pinch or a turn. With
    // none, or three and more, the touch is given up and only its end is awaited.
    if (groups.Count() == 1)
        return BeginPan(handler, handler->FingerCount());
    if (groups.Count() == 2)
        return StartZoomOrRotate(handler, groups);
    return EnterWaitForAllUp(handler);
}

} // namespace

// Fingers that came down nearly together: a tap if one lifts before any moves far.
class GSGestureHandler::XFingerMaybeTapState : public State
{
public:
    XFingerMaybeTapState(GSGestureHandler* handler, std::int32_t fingers)
        : State(handler), m_fingerCount(fingers)
    {
    }
    State* Update() override
    {
        // No finger is removed while this state runs, so a different count means a new contact.
        // Each contact going down runs Advance, which is why raising the count by one keeps up.
        if (m_handler->FingerCount() != m_fingerCount) {
            if (!m_handler->FingersWentDownTogether(false))
                return EnterWaitForAllUp(m_handler);
            ++m_fingerCount;
            return Stay(this);
        }
        // The first lift decides the tap. The remaining fingers are only waited for, so their
        // lifts do not add further taps.
        if (m_handler->SomeFingerIsUp()) {
            m_handler->Append(Tap, 0, First(m_handler->FingerAt(0)), m_fingerCount, 0);
            return EnterWaitForAllUp(m_handler);
        }
        return DecidePanOrPinch(m_handler, this);
    }

private:
    std::int32_t m_fingerCount;
};

// Reached when the fingers came down too far apart in time for a tap. A lift here ends the touch
// without reporting a gesture.
class GSGestureHandler::PanZoomRotateState : public State
{
public:
    PanZoomRotateState(GSGestureHandler* handler, std::int32_t fingers)
        : State(handler), m_fingerCount(fingers)
    {
    }
    State* Update() override
    {
        if (m_handler->FingerCount() != m_fingerCount) {
            ++m_fingerCount;
            return Stay(this);
        }
        if (m_handler->SomeFingerIsUp())
            return EnterWaitForAllUp(m_handler);
        return DecidePanOrPinch(m_handler, this);
    }

private:
    std::int32_t m_fingerCount;
};

// One finger rests while others come down later: lifting any of them gives a PressAndTap at the
// resting finger's position.
class GSGestureHandler::XFingerMaybePointTapState : public State
{
public:
    XFingerMaybePointTapState(GSGestureHandler* handler, std::int32_t fingers)
        : State(handler), m_fingerCount(fingers)
    {
    }
    State* Update() override
    {
        if (m_handler->FingerCount() != m_fingerCount) {
            // The first finger is left out of the comparison because it was down long before the
            // others. With downs at 0, 300 and 330 the tap goes on with three fingers; a third at
            // 400 turns it into PanZoomRotateState.
            if (!m_handler->FingersWentDownTogether(true))
                return Make<PanZoomRotateState>(m_handler, m_handler->FingerCount());
            ++m_fingerCount;
            return Stay(this);
        }
        if (m_handler->SomeFingerIsUp()) {
            // The resting finger is not counted among those that tapped.
            m_handler->Append(PressAndTap, 0, First(m_handler->FingerAt(0)), m_fingerCount - 1, 0);
            return EnterWaitForAllUp(m_handler);
        }
        return DecidePanOrPinch(m_handler, this);
    }

private:
    std::int32_t m_fingerCount;
};

class GSGestureHandler::OneFingerState : public State
{
public:
    using State::State;
    State* Update() override
    {
        const std::int32_t n = m_handler->FingerCount();
        if (n == 1) {
            // A lift must be tested before movement: AddTouch has cut the lifted finger's path to
            // one point, so it would count as unmoved and the state would stay here.
            if (m_handler->FingerAt(0).isUp) {
                m_handler->Append(Tap, 0, First(m_handler->FingerAt(0)), 1, 0);
                return EnterWaitForAllUp(m_handler);
            }
            if (m_handler->FingerHasMoved(0))
                return BeginPan(m_handler, 1);
            return Stay(this);
        }
        if (n > 1) {
            // The time between the first two contacts picks the state. Downs at 0 and 30 may
            // become a tap, 0 and 120 only a pan or pinch, 0 and 300 a press and tap.
            if (m_handler->FingerAt(1).referenceTime - m_handler->FingerAt(0).referenceTime > 250)
                return Make<XFingerMaybePointTapState>(m_handler, n);
            std::int64_t running = m_handler->FingerAt(0).referenceTime;
            for (std::int32_t i = 1; i < n; ++i) {
                const std::int64_t t = m_handler->FingerAt(i).referenceTime;
                if (std::llabs(t - running) > 50)
                    return Make<PanZoomRotateState>(m_handler, n);
                running = std::max(running, t);
            }
            return Make<XFingerMaybeTapState>(m_handler, n);
        }
        return Stay(this);
    }
};

// The two pinch states: two groups of fingers, measured by the first finger of each that is down.
namespace {

class PinchState : public State
{
public:
    PinchState(GSGestureHandler* handler, std::int32_t fingers, Point2 pivot,
               const GSGestureHandler::Groups& groups)
        : State(handler), m_fingerCount(fingers), m_pivot(pivot), m_groups(groups)
    {
    }
    State* Update() override
    {
        // The groups store finger indices. If the leading finger of a group lifts, the next one
        // still down in that group takes over; the pinch ends when either group has none left.
        // Fingers that come down later belong to no group and are ignored.
        const std::int32_t a = m_handler->FirstDownFinger(m_groups[0]);
        const std::int32_t b = m_handler->FirstDownFinger(m_groups[1]);
        if (a < 0 || b < 0)
            return EnterWaitForAllUp(m_handler);
        GSGestureHandler::Finger& fa = m_handler->FingerAt(a);
        GSGestureHandler::Finger& fb = m_handler->FingerAt(b);
        if (fa.points.Count() <= 1 && fb.points.Count() <= 1)
            Settle();
        else if (m_handler->FingerHasMoved(a) || m_handler->FingerHasMoved(b))
            Step(fa, fb);
        else
            Wait();
        return Stay(this);
    }

protected:
    // Neither leading finger has a path yet.
    virtual void Settle() = 0;
    // One of them moved: report the step (and rebase).
    virtual void Step(const GSGestureHandler::Finger& a, const GSGestureHandler::Finger& b) = 0;
    // They did not move enough yet.
    virtual void Wait() = 0;

    // The size of the larger group, not the number of fingers: a thumb against two fingers gives
    // 2.
    std::int32_t m_fingerCount;
    Point2 m_pivot;
    GSGestureHandler::Groups m_groups;
};

} // namespace

class GSGestureHandler::ZoomState : public PinchState
{
public:
    using PinchState::PinchState;

protected:
    // Moves the reference time on and shortens the paths of the other fingers; the two leading
    // fingers have nothing to cut.
    void Settle() override { m_handler->Rebase(); }
    void Step(const Finger& a, const Finger& b) override
    {
        // Fingers that started on one spot give no scale to measure: the step only moves the
        // reference on.
        const float start = Length(First(a), First(b));
        // The value is the scale since the last step, not since the pinch began, because every
        // step rebases. Fingers 200 apart that move to 220 give 1.1, and going on to 242 gives 1.1
        // again.
        if (start > 1e-3f)
            m_handler->Append(Zoom, 0, m_pivot, m_fingerCount, Length(Last(a), Last(b)) / start);
        m_handler->Rebase();
    }
    // The starting points are kept, so several small moves add up until they pass the threshold.
    void Wait() override { m_handler->CutPathsToFirst(); }
};

class GSGestureHandler::RotateState : public PinchState
{
public:
    RotateState(GSGestureHandler* handler, std::int32_t fingers, Point2 pivot, const Groups& groups)
        : PinchState(handler, fingers, pivot, groups)
    {
        // Measured after the rebase in StartZoomOrRotate, which keeps the latest positions. The
        // turn that led to the decision is therefore not reported.
        m_lastAngle = handler->FingerAngle(m_groups);
    }

protected:
    void Settle() override { m_handler->CutPathsToFirstAndLast(); }
    void Step(const Finger&, const Finger&) override
    {
        const float angle = m_handler->FingerAngle(m_groups);
        // The difference can jump by a full turn where the angle passes from pi to -pi;
        // DispatchPending folds it back.
        m_handler->Append(Rotate, 0, m_pivot, m_fingerCount, angle - m_lastAngle);
        m_lastAngle = angle;
        m_handler->Rebase();
    }
    // Unlike a zoom, a turn reads the last points through FingerAngle, so the newest position must
    // stay beside the starting point.
    void Wait() override { m_handler->CutPathsToFirstAndLast(); }

private:
    float m_lastAngle = 0;
};

namespace {

// Pinching or turning: the movement of the two leading fingers along the line that joins them
// (radial) against across it (tangential), each weighed by how far the finger moved.
State* StartZoomOrRotate(GSGestureHandler* handler, const GSGestureHandler::Groups& groups)
{
    const std::int32_t a = handler->FirstDownFinger(groups[0]);
    const std::int32_t b = handler->FirstDownFinger(groups[1]);
    if (a < 0 || b < 0)
        return EnterWaitForAllUp(handler);
    float length[2] = {0, 0}, radial[2] = {0, 0}, tangential[2] = {0, 0};
    const std::int32_t finger[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        const GSGestureHandler::Finger& self = handler->FingerAt(finger[k]);
        const GSGestureHandler::Finger& other = handler->FingerAt(finger[1 - k]);
        float angle = 0;
        // A finger that has not moved 1% of the screen measure keeps length 0 and so has no weight
        // in the sums below.
        if (handler->FingerHasMoved(finger[k])) {
            length[k] = Length(First(self), Last(self));
            const Point2 movement{Last(self).x - First(self).x, Last(self).y - First(self).y};
            const Point2 toOther{First(other).x - First(self).x, First(other).y - First(self).y};
            angle = NormalizeAngle(SweepAngle(movement, Point2{}, toOther) - kPi);
            if (std::fabs(angle - 2 * kPi) < 1e-5f)
                angle = 0;
        }
        // Both figures are deviations, so smaller means a better fit. A finger moving straight at
        // the other has sweep 0 and angle pi: radial is 0 and tangential pi/2.
        radial[k] = std::min({kPi, std::fabs(angle), std::fabs(angle - kPi), std::fabs(angle - 2 * kPi)});
        tangential[k] = std::min({kPi, std::fabs(angle - kPi / 2), std::fabs(angle - 3 * kPi / 2)});
    }
    const float r = length[1] * radial[1] + length[0] * radial[0];
    const float t = length[1] * tangential[1] + length[0] * tangential[0];
    const std::int32_t fingers = std::int32_t(std::max(groups[0].Count(), groups[1].Count()));
    const Point2 fa = First(handler->FingerAt(a)), fb = First(handler->FingerAt(b));
    Point2 pivot;
    const float sum = length[0] + length[1];
    // The weights are crossed so that the pivot lies nearer the finger that moved less. If one
    // rests and the other moves 100, the pivot is the resting finger itself.
    if (sum > 0)
        pivot =
            Point2{(length[1] * fa.x + length[0] * fb.x) / sum, (length[1] * fa.y + length[0] * fb.y) / sum};
    else // neither leading finger moved (another finger of a group did): halfway between them
        pivot = Point2{(fa.x + fb.x) / 2, (fa.y + fb.y) / 2};
    // This must follow the pivot and the lengths, which need the starting points that it discards.
    // The new state then measures from the present positions.
    handler->Rebase();
    // The larger deviation loses. A single finger that moves 100 with radial 0.2 and tangential
    // 1.37 gives 20 against 137, a zoom. When neither leading finger moved both sums are 0 and the
    // tie goes to rotation.
    if (r >= t)
        return Make<GSGestureHandler::RotateState>(handler, fingers, pivot, groups);
    return Make<GSGestureHandler::ZoomState>(handler, fingers, pivot, groups);
}

} // namespace

// ---- the handler ---------------------------------------------------------------------------------

GSGestureHandler::GSGestureHandler() : m_lastTapTime(std::int64_t(Tick()))
{
    m_state = Make<IdleState>(this);
}

GSGestureHandler::~GSGestureHandler()
{
    m_state->Release();
}

GSGestureHandler* GetGestureHandler()
{
    static GSGestureHandler handler;
    return &handler;
}

void GSGestureHandler::Reset()
{
    // The tap and pan settings go too, so they have to be set again after a reset.
    m_tapActionKinds.Truncate(0);
    m_tapActionButtons.Truncate(0);
    m_panActionKinds.Truncate(0);
    m_panActionButtons.Truncate(0);
    m_fingers.Truncate(0);
    m_pending.Truncate(0);
    m_state->Release();
    m_state = Make<IdleState>(this);
    m_lastTapFingers = 0;
    m_tapCount = 0;
    m_lastTapTime = std::int64_t(Tick());
    m_lastScrollPoint = Point2{};
    m_lastEndTime = 0;
    m_window = nullptr;
}

const char* GSGestureHandler::GetStateName() const
{
    // None of the named states derives from another, so the order of the tests does not matter.
    // The one left over is named without a test.
    if (dynamic_cast<IdleState*>(m_state))
        return "IdleState";
    if (dynamic_cast<OneFingerState*>(m_state))
        return "OneFingerState";
    if (dynamic_cast<PanState*>(m_state))
        return "PanState";
    if (dynamic_cast<XFingerMaybeTapState*>(m_state))
        return "XFingerMaybeTapState";
    if (dynamic_cast<XFingerMaybePointTapState*>(m_state))
        return "XFingerMaybePointTapState";
    if (dynamic_cast<PanZoomRotateState*>(m_state))
        return "PanZoomRotateState";
    if (dynamic_cast<ZoomState*>(m_state))
        return "ZoomState";
    if (dynamic_cast<RotateState*>(m_state))
        return "RotateState";
    return "WaitForAllUpState";
}

void GSGestureHandler::SetFingerCountAction(std::int32_t fingers, std::int32_t kind, std::int32_t button,
                                            GSFixArray<int, 5>& kinds, GSFixArray<int, 5>& buttons)
{
    // The two lists run in parallel, indexed by finger count less one, and must keep equal
    // lengths.
    if (fingers < 1 || kinds.Count() != buttons.Count())
        return;
    // Counts below the one being set get NoAction. Setting three fingers on empty lists leaves
    // entries for one and two that do nothing.
    while (kinds.Count() < fingers) {
        if (kinds.Append(NoAction) != 0)
            return;
        if (buttons.Append(0) != 0) {
            // Takes back the entry just added to the first list, so that the lengths match again.
            // The requested setting is then not stored.
            kinds.Truncate(buttons.Count());
            return;
        }
    }
    kinds[fingers - 1] = kind;
    buttons[fingers - 1] = button;
}

void GSGestureHandler::SetTapAction(std::int32_t fingers, std::int32_t kind, std::int32_t button)
{
    SetFingerCountAction(fingers, kind, button, m_tapActionKinds, m_tapActionButtons);
}

void GSGestureHandler::SetPanAction(std::int32_t fingers, std::int32_t kind, std::int32_t button)
{
    SetFingerCountAction(fingers, kind, button, m_panActionKinds, m_panActionButtons);
}

void GSGestureHandler::AddTouch(std::uint32_t kind, std::int32_t id, Point2 point, std::uint64_t time,
                                std::int16_t isLast)
{
    const std::int64_t t = std::int64_t(time);
    std::int32_t found = -1;
    for (std::int32_t i = FingerCount() - 1; i >= 0; --i) {
        if (m_fingers[i].id == id) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        Finger& f = m_fingers[found];
        f.lastEventTime = t;
        if (kind == 1) {
            // A lifted finger stays in the list, marked, so that the current state can see the
            // lift. Its path shrinks to the last known point; the position that came with the lift
            // is not used.
            f.isUp = 1;
            f.referenceTime = t;
            const Point2 last = Last(f);
            f.points.Truncate(0);
            (void)f.points.Append(last); // fits: the path had room for it
        } else if (kind == 0) {
            // A contact whose id is still listed starts afresh in its old slot, which keeps each
            // id in the list once.
            f.isUp = 0;
            f.referenceTime = t;
            f.points.Truncate(0);
            (void)f.points.Append(point); // likewise
        } else {
            (void)f.points.Append(point); // a point that finds no memory is left out of the path
        }
    } else if (kind == 0) {
        // Only a press adds a finger. Moves and lifts of an unknown id change nothing, which also
        // covers contacts dropped after a press and tap while still on the screen.
        Finger f;
        f.id = id;
        f.referenceTime = f.lastEventTime = t;
        if (f.points.Append(point) != 0 || m_fingers.Append(f) != 0)
            return; // no memory: the contact is not tracked
    }
    // Moves are collected until the last one of a batch, so the states see all fingers at matching
    // positions. A press or lift always advances, so that none is passed over.
    if (isLast != 0 || kind != 2)
        Advance();
    // The states only queue records. Windows are called after Update has returned, so a window's
    // reaction never runs inside a state.
    DispatchPending();
    if (FingerCount() == 0)
        m_window = nullptr;
}

void GSGestureHandler::Advance()
{
    // The old state is released only after its Update has returned, since that release may be its
    // last.
    State* next = m_state->Update();
    m_state->Release();
    m_state = next;
}

float GSGestureHandler::ScreenMeasure() const
{
    Rect bounds;
    for (const MonitorInfo& monitor : GetMonitors())
        bounds = bounds.Union(monitor.bounds);
    // The larger side of the area that covers all monitors, and at least 1 so that the thresholds
    // never become 0. Two 1920 by 1080 screens side by side give 3840.
    return float(std::max({bounds.Width(), bounds.Height(), 1}));
}

bool GSGestureHandler::FingerHasMoved(std::int32_t i)
{
    const Finger& f = m_fingers[i];
    if (f.points.Count() < 2)
        return false;
    const float m = ScreenMeasure();
    const float dx = Last(f).x - First(f).x, dy = Last(f).y - First(f).y;
    // Compares squares: 1e-4 is 1% squared, so on a measure of 1920 the finger must be more than
    // 19.2 from its start. Only the ends of the path count; a finger that came back has not moved.
    return dx * dx + dy * dy > m * m * 1e-4f;
}

std::int32_t GSGestureHandler::CountFingersMovedFar()
{
    const float m = ScreenMeasure();
    std::int32_t count = 0;
    for (const Finger& f : m_fingers) {
        if (f.points.Count() < 2)
            continue;
        const float dx = Last(f).x - First(f).x, dy = Last(f).y - First(f).y;
        // 9e-4 is 3% squared, or 57.6 on a measure of 1920. GroupFingers uses the same limit to
        // choose its first seeds, so the two must agree.
        if (dx * dx + dy * dy > m * m * 9e-4f)
            ++count;
    }
    return count;
}

bool GSGestureHandler::FingersWentDownTogether(bool skipFirst)
{
    const std::int32_t s = skipFirst ? 1 : 0;
    if (FingerCount() < s + 1)
        return false;
    // Each finger is compared with the latest time so far, not with the first. Downs at 0, 40 and
    // 80 pass although the ends are 80 apart. The times are those of the press only as long as no
    // Rebase has run and no finger has lifted.
    std::int64_t running = m_fingers[s].referenceTime;
    for (std::int32_t i = s + 1; i < FingerCount(); ++i) {
        const std::int64_t t = m_fingers[i].referenceTime;
        if (std::llabs(t - running) > 50)
            return false;
        running = std::max(running, t);
    }
    return true;
}

bool GSGestureHandler::SomeFingerIsUp()
{
    for (const Finger& f : m_fingers)
        if (f.isUp)
            return true;
    return false;
}

void GSGestureHandler::Rebase()
{
    for (Finger& f : m_fingers) {
        if (f.points.Count() > 1) {
            const Point2 last = Last(f);
            f.points.Truncate(0);
            (void)f.points.Append(last); // fits: the path had room for it
        }
        // From here on the time no longer says when the finger went down, but when it was last
        // rebased.
        f.referenceTime = f.lastEventTime;
    }
}

void GSGestureHandler::CutPathsToFirst()
{
    for (Finger& f : m_fingers)
        if (f.points.Count() > 1)
            f.points.Truncate(1);
}

void GSGestureHandler::CutPathsToFirstAndLast()
{
    for (Finger& f : m_fingers) {
        if (f.points.Count() > 2) {
            const Point2 last = Last(f);
            f.points.Truncate(1);
            (void)f.points.Append(last); // fits: the path had room for it
        }
    }
}

void GSGestureHandler::Append(std::int32_t kind, std::int32_t phase, Point2 point, std::int32_t count,
                              float value)
{
    GestureData d;
    d.kind = kind;
    d.phase = phase;
    d.point = point;
    d.count = count;
    d.value = value;
    (void)m_pending.Append(d); // a record that finds no memory is lost; the touch goes on
}

void GSGestureHandler::RemoveLiftedFingers()
{
    // Runs backwards because removing an entry shifts those behind it.
    for (std::int32_t i = FingerCount() - 1; i >= 0; --i)
        if (m_fingers[i].isUp)
            m_fingers.RemoveAt(i);
}

bool GSGestureHandler::MovesWith(std::int32_t a, std::int32_t b)
{
    const bool movedA = FingerHasMoved(a), movedB = FingerHasMoved(b);
    // Two resting fingers belong together; a resting and a moving one do not. That is how a still
    // thumb and a moving finger become two groups.
    if (!movedA && !movedB)
        return true;
    if (!movedA || !movedB)
        return false;
    const Finger& fa = m_fingers[a];
    const Finger& fb = m_fingers[b];
    const Point2 va{Last(fa).x - First(fa).x, Last(fa).y - First(fa).y};
    const Point2 vb{Last(fb).x - First(fb).x, Last(fb).y - First(fb).y};
    const float sweep = NormalizeAngle(SweepAngle(va, Point2{}, vb));
    // Directions within 60 degrees of each other match. The second test catches the wrap, for
    // example a sweep of 350 degrees.
    return sweep < kPi / 3 || sweep > 5 * kPi / 3;
}

void GSGestureHandler::GroupFingers(Groups& groups)
{
    groups.Truncate(0);
    GSFixArray<long long, 5> list;
    for (std::int32_t i = 0; i < FingerCount(); ++i)
        if (list.Append(i) != 0)
            return;
    const float m = ScreenMeasure();
    // The first pass starts groups only from fingers that moved far, and the second from whatever
    // is left. With a still thumb and two fingers swiping right, the fingers form the first group
    // and the thumb the second.
    for (int pass = 1; pass <= 2; ++pass) {
        std::int64_t i = 0;
        while (i < list.Count()) {
            const std::int32_t seed = std::int32_t(list[i]);
            if (pass == 1) {
                const Finger& f = m_fingers[seed];
                const bool far =
                    f.points.Count() >= 2 && (Last(f).x - First(f).x) * (Last(f).x - First(f).x) +
                                                     (Last(f).y - First(f).y) * (Last(f).y - First(f).y) >
                                                 m * m * 9e-4f;
                if (!far) {
                    ++i;
                    continue;
                }
            }
            Group group;
            if (group.Append(seed) != 0)
                return;
            list.RemoveAt(i);
            // Starts from the front because fingers passed over as seeds in the first pass may
            // still join this group.
            std::int64_t j = 0;
            while (j < list.Count()) {
                const std::int32_t candidate = std::int32_t(list[j]);
                bool joins = false;
                // Matching one member is enough. Directions of 0, 50 and 100 degrees, taken in
                // that order, form one group though the ends differ by 100.
                for (std::int64_t k = group.Count() - 1; k >= 0 && !joins; --k)
                    joins = MovesWith(candidate, std::int32_t(group[k]));
                if (!joins) {
                    ++j;
                    continue;
                }
                if (group.Append(candidate) != 0)
                    return;
                list.RemoveAt(j);
                // Removing an entry before the seed position shifts the rest down, so the position
                // has to follow or a finger would be skipped.
                if (j < i)
                    --i;
            }
            // Ascending indices let FirstDownFinger pick the earliest listed finger of the group.
            std::sort(group.begin(), group.end());
            if (groups.Append(group) != 0)
                return;
        }
    }
}

std::int32_t GSGestureHandler::FirstDownFinger(const Group& group)
{
    for (long long index : group)
        if (index < FingerCount() && !m_fingers[index].isUp)
            return std::int32_t(index);
    return -1;
}

float GSGestureHandler::FingerAngle(const Groups& groups)
{
    const std::int32_t a = FirstDownFinger(groups[0]);
    const std::int32_t b = FirstDownFinger(groups[1]);
    if (a < 0 || b < 0)
        return 0;
    const Point2 pa = Last(m_fingers[a]), pb = Last(m_fingers[b]);
    // The result lies between -pi and pi, so two successive angles can differ by nearly a full
    // turn after a tiny movement.
    return std::atan2(pa.y - pb.y, pa.x - pb.x);
}

// ---- dispatch ------------------------------------------------------------------------------------

void GSGestureHandler::DispatchPending()
{
    // The window may have been destroyed since the touch began, so the stored pointer is checked
    // before anything uses it.
    GSWindow* window = m_window && IsLiveWindow(m_window) ? m_window : nullptr;
    const std::uint32_t option = kPostToGestureWindow;
    for (std::int64_t r = 0; r < m_pending.Count(); ++r) {
        const GestureData d = m_pending[r];
        switch (d.kind) {
        case TouchBegan:
            (void)PostGestureEvent(window, option, kGestureBegin, d.point, 1, 0, 0, 0);
            break;
        case TouchEnded:
            (void)PostGestureEvent(window, option, kGestureEnd, d.point, 1, 0, 0, 0);
            m_lastEndTime = std::int64_t(Tick());
            break;
        case Tap: {
            const std::int64_t now = std::int64_t(Tick());
            // Taps count up while the number of fingers stays the same and each follows the
            // previous one within the double-click interval. With an interval of 500, one-finger
            // taps at 0, 400 and 800 count 1, 2 and 3; a two-finger tap then starts at 1.
            if (d.count == m_lastTapFingers && now - m_lastTapTime < std::int64_t(GetDoubleClickInterval())) {
                ++m_tapCount;
            } else {
                m_tapCount = 1;
                m_lastTapFingers = d.count;
            }
            m_lastTapTime = now;
            const std::int64_t index = d.count - 1;
            const bool mapped = index >= 0 && index < m_tapActionKinds.Count();
            if (mapped && m_tapActionKinds[index] == MouseButtonAction) {
                const std::int32_t k = m_tapActionButtons[index];
                (void)SetPressureFromCurve(1.0f);
                // The clamp keeps the shift within the five button bits whatever number was set.
                // Button 1 gives the mask 2.
                const std::uint16_t buttons = std::uint16_t(1u << std::clamp(k, 0, 4));
                (void)PostPointerEvent(window, option, GetButtonDownKind(k), buttons, d.point,
                                       std::int16_t(m_tapCount), 0, 0);
                (void)PostPointerEvent(window, option, GetButtonUpKind(k), buttons, d.point,
                                       std::int16_t(m_tapCount), 0, 0);
            } else {
                (void)PostGestureEvent(window, option, kGestureTap, d.point, std::uint16_t(d.count), 0, 0,
                                       std::int16_t(m_tapCount));
            }
            break;
        }
        case Pan: {
            const std::int64_t index = d.count - 1;
            const std::int32_t action = index >= 0 && index < m_panActionKinds.Count()
                                            ? m_panActionKinds[index]
                                            : std::int32_t(NoAction);
            if (action == MouseButtonAction) {
                const std::int32_t k = m_panActionButtons[index];
                (void)SetPressureFromCurve(1.0f);
                // A pan mapped to a button looks like a mouse drag to the window: press at the
                // start, drags in between, release at the end.
                const std::uint32_t kind = d.phase == PanBegan   ? GetButtonDownKind(k)
                                           : d.phase == PanEnded ? GetButtonUpKind(k)
                                                                 : GetButtonDraggedKind(k);
                (void)PostPointerEvent(window, option, kind, std::uint16_t(1u << std::clamp(k, 0, 4)),
                                       d.point, 1, 0, 0);
            } else if (action == ScrollAction) {
                if (d.phase == PanBegan) {
                    // The start only sets the reference point; scrolling begins with the next
                    // record.
                    m_lastScrollPoint = d.point;
                    break;
                }
                // A window without line steps scrolls by pixels.
                const float stepX =
                    window && window->GetLineStepX() > 0 ? float(window->GetLineStepX()) : 1.0f;
                const float stepY =
                    window && window->GetLineStepY() > 0 ? float(window->GetLineStepY()) : 1.0f;
                // Turns the distance into lines: 30 pixels with a line step of 15 scroll by 2.
                float dx = (d.point.x - m_lastScrollPoint.x) / stepX;
                float dy = (d.point.y - m_lastScrollPoint.y) / stepY;
                if (std::fabs(dx) < 1e-5f && std::fabs(dy) < 1e-5f)
                    break; // small moves add up
                // A nearly straight scroll is held to its main axis: 1 across and 20 down becomes
                // 0 and 20. The small part is dropped and not carried over, since the reference
                // point moves on in both directions.
                if (std::fabs(dx) < 0.1f * std::fabs(dy))
                    dx = 0;
                else if (std::fabs(dy) < 0.1f * std::fabs(dx))
                    dy = 0;
                (void)PostPointerEvent(window, option, ScrollWheel, 0, d.point, 0, dx, dy);
                m_lastScrollPoint = d.point;
            } else {
                (void)PostGestureEvent(window, option, kGestureRecognised, d.point, std::uint16_t(d.count), 0,
                                       0, 0);
            }
            break;
        }
        case Zoom:
            (void)PostGestureEvent(window, option, kGestureZoom, d.point, std::uint16_t(d.count), d.value - 1,
                                   0, 0);
            break;
        case Rotate: {
            // Converts radians to degrees with the sign reversed, then folds the jump at pi. From
            // 3.1 to -3.1 the value is -6.2, which gives about 355 degrees and is sent as about
            // -5.
            float degrees = d.value * -57.2957763671875f;
            if (degrees >= 180)
                degrees -= 360;
            else if (degrees <= -180)
                degrees += 360;
            (void)PostGestureEvent(window, option, kGestureRotate, d.point, std::uint16_t(d.count), degrees,
                                   0, 0);
            break;
        }
        case PressAndTap: {
            if (window)
                (void)window->ShowContextMenuAt(
                    Point{std::int32_t(std::floor(d.point.x)), std::int32_t(std::floor(d.point.y))});
            // The menu ends the touch here, even with fingers still down. Their entries are
            // dropped, so later moves and lifts from them find no finger in AddTouch and start
            // nothing.
            m_pending.Truncate(0);
            if (FingerCount() > 0)
                Append(TouchEnded, 0, Point2{}, 0, 0);
            m_fingers.Truncate(0);
            m_state->Release();
            m_state = Make<IdleState>(this);
            // Sends the TouchEnded queued above. It needs m_window, which is therefore cleared
            // only afterwards. The inner call empties the queue, so this loop must not go on.
            DispatchPending();
            m_window = nullptr;
            return;
        }
        default:
            break;
        }
    }
    m_pending.Truncate(0);
}
