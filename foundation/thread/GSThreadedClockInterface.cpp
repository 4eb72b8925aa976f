// The progress interface of work code.

#include "foundation/thread/GSThreadedClockInterface.h"

#include "foundation/thread/GSProgressClock.h"
#include "foundation/thread/GSThreadActionObject.h"
#include "foundation/thread/GSThreadSupport.h"

// Routes progress calls by m_mode. At mode 0, Begin stores the total and Step adds to a count
// inside the object, and GetMaximum and GetPosition return the two; with a mode above 0, Step
// passes its amount to the global progress clock unless a stop is pending. Enable has to come
// before Begin, as Begin, Step and End branch on the mode it sets.
GSThreadedClockInterface::~GSThreadedClockInterface() = default;

void GSThreadedClockInterface::Enable(std::int32_t value)
{
    m_mode = 0;
    if (value > 0 && IsOutsideWorkerThread())
        m_mode = value;
}

void GSThreadedClockInterface::Begin(std::int64_t total)
{
    if (!(m_mode & kOpensLevel)) {
        m_count = 0;
        m_total = total;
        return;
    }
    if (m_mode & kReportsInto)
        return;
    BeginProgressClock(total, m_noPanel);
}

std::uint16_t GSThreadedClockInterface::Step(std::int64_t amount)
{
    // Both stop checks come before the mode test, so a stop answers 0 in every mode; the amount
    // then goes to m_count and the clock does not move.
    if (m_outerInterface && m_outerInterface->IsCancelled()) {
        m_count += amount;
        return 0;
    }
    if (IsCancelled()) {
        m_count += amount;
        return 0;
    }
    if (m_mode == 0) {
        m_count += amount;
        return 1;
    }
    return StepProgressClock(amount);
}

void GSThreadedClockInterface::End()
{
    if (m_mode & kReportsInto)
        return;
    if (m_mode & kOpensLevel)
        EndProgressClock();
    m_mode = 0;
}

void GSThreadedClockInterface::SetText(const GSString& text)
{
    if (m_mode & kSetsClockText)
        SetProgressClockText(text);
}

std::int64_t GSThreadedClockInterface::GetMaximum() const
{
    // The frame clock's maximum and position come with the clock's displays.
    return m_mode == 0 ? m_total : 0;
}

std::int64_t GSThreadedClockInterface::GetPosition() const
{
    return m_mode == 0 ? m_count : 0;
}

bool GSThreadedClockInterface::IsCancelled() const
{
    return m_threadAction && m_threadAction->IsCancelled();
}
