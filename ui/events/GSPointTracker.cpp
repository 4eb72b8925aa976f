// Freehand drags through a point accumulator.

#include "ui/events/GSPointTracker.h"

#include "ui/events/GSEventQueue.h"

#include <cmath>

namespace {

// Turns the input of one button's drag into a stream of drag events, passing the points through an
// accumulator when one is set. The first NextEvent call hands out the press itself as a drag and
// starts the accumulator; later calls first give out a point the accumulator has ready and only
// then wait for input. An event that yields no point still returns true but without its drag bit,
// so callers must test the kind. The release ends the drag, and a forced flush then delivers what
// was held back.
GSTabletRecord TabletOf(const GSEvent& e)
{
    return GSTabletRecord{{e.pressure, 0.0f, 0.0f, e.tiltX, e.tiltY}};
}

void SetTablet(GSEvent& e, const GSTabletRecord& t)
{
    e.pressure = t.values[0];
    e.tiltX = t.values[3];
    e.tiltY = t.values[4];
}

bool IsUnset(GSTPoint<float> p)
{
    // An exact float comparison is enough, because "no point" is one fixed value and not a
    // computed one.
    return p.x == kNoAccumulatedPoint.x && p.y == kNoAccumulatedPoint.y;
}

} // namespace

GSPointTracker::GSPointTracker(const GSEvent& press) : m_last(press), m_lastPosition{press.x, press.y}
{
    if (press.kind & LeftMouseDown) {
        m_releaseMask = LeftMouseUp;
        m_dragMask = LeftMouseDragged;
    } else if (press.kind & OtherMouseDown) {
        m_releaseMask = OtherMouseUp;
        m_dragMask = OtherMouseDragged;
    } else {
        m_releaseMask = RightMouseUp;
        m_dragMask = RightMouseDragged;
    }
}

void GSPointTracker::MakeEventAt(GSTPoint<float> point, GSEvent& out)
{
    // Starting from m_last keeps the remaining fields of the latest event; only the kind and
    // position are replaced here, and the callers overwrite the tablet values afterwards.
    out = m_last;
    out.kind = m_dragMask;
    SetEventPositionF(out, point.x, point.y);
    m_lastPosition = {out.x, out.y};
}

bool GSPointTracker::NextEvent(GSEvent& out)
{
    GSTPoint<float> point{};
    GSTabletRecord tablet;
    if (m_finished) {
        if (!m_accumulator || IsUnset(m_accumulator->Flush(&point, true, &tablet)))
            return false;
        MakeEventAt(point, out);
        SetTablet(out, tablet);
        return true;
    }
    if (m_startPending) {
        out = m_last;
        out.kind = m_dragMask;
        if (m_accumulator) {
            m_accumulator->Reset();
            m_accumulator->Start(GSTPoint<float>{m_last.fx, m_last.fy}, TabletOf(m_last));
        }
        m_startPending = 0;
        return true;
    }
    if (m_accumulator && !IsUnset(m_accumulator->Flush(&point, false, &tablet))) {
        MakeEventAt(point, out);
        SetTablet(out, tablet);
        return true;
    }
    GSEvent e;
    if (GetNextInputEvent(e, true) && !InputEventMatches(e, m_releaseMask)) {
        if (e.kind & m_dragMask) {
            // Positions are compared in whole pixels, so a move within one pixel counts as
            // repeated and does not reach the accumulator.
            if (e.x == m_lastPosition.x && e.y == m_lastPosition.y) {
                e.kind &= ~m_dragMask; // a repeated position
            } else {
                m_lastPosition = {e.x, e.y};
                if (m_accumulator && m_accumulator->IsActive()) {
                    if (m_accumulator->Add(GSTPoint<float>{e.fx, e.fy}, TabletOf(e), &point, &tablet)) {
                        SetEventPositionF(e, point.x, point.y);
                        SetTablet(e, tablet);
                    } else {
                        e.kind &= ~m_dragMask;
                    }
                }
            }
        }
        m_last = e;
        out = e;
        return true;
    }
    // The release (or the end of input): the drag is over, also for later calls, which must not
    // wait for input that belongs to whatever comes next.
    m_finished = 1;
    if (!m_accumulator || IsUnset(m_accumulator->Flush(&point, true, &tablet)))
        return false;
    MakeEventAt(point, out);
    SetTablet(out, tablet);
    return true;
}
