#pragma once
// The modal drag loop of a freehand tool: hands out the drag events of one button with their
// positions replaced by a point accumulator's output, and delivers the last held-back point when
// the button is released.

#include "foundation/containers/GSTPoint.h"
#include "geometry/editor/GSPointAccumulator.h"
#include "ui/events/GSEvent.h"

#include <cstdint>

class GSPointTracker
{
public:
    // From the button-down event: its button chooses the release and drag kinds.
    explicit GSPointTracker(const GSEvent& press);

    void SetAccumulator(GSPointAccumulator* accumulator) { m_accumulator = accumulator; }
    // The next event of the drag; false once the drag is over.
    bool NextEvent(GSEvent& out);
    // The last event as a drag at the point (integer position rounded down).
    void MakeEventAt(GSTPoint<float> point, GSEvent& out);

    std::uint32_t GetReleaseMask() const { return m_releaseMask; }
    std::uint32_t GetDragMask() const { return m_dragMask; }

private:
    std::int16_t m_startPending = 1;
    std::int16_t m_finished = 0;
    std::uint32_t m_releaseMask = 0;
    std::uint32_t m_dragMask = 0;
    GSEvent m_last;
    GSTPoint<std::int32_t> m_lastPosition{};
    GSPointAccumulator* m_accumulator = nullptr;
};
