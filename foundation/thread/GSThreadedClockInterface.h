#pragma once
// The progress interface that work code receives. On the main thread, enabled with a mode, it
// drives the global progress clock; on a worker thread of the pool, and always with mode 0, it
// only counts. Bound to the thread action that runs the work, its steps answer 0 (stop) once that
// action's stop flag is set.

#include "foundation/string/GSString.h"

#include <cstdint>

class GSThreadActionObject;

class GSThreadedClockInterface
{
public:
    // Mode bits.
    enum : std::int32_t {
        kOpensLevel = 1,    // Begin opens and End closes a level of the global clock
        kReportsInto = 2,   // the caller has opened the level already: End does nothing
        kSetsClockText = 4, // SetText sets the global clock's title
    };

    GSThreadedClockInterface() = default;
    virtual ~GSThreadedClockInterface();
    GSThreadedClockInterface(const GSThreadedClockInterface&) = default;
    GSThreadedClockInterface& operator=(const GSThreadedClockInterface&) = default;

    // The mode becomes 0, then the value when that is above 0 and the calling thread is not a
    // worker thread of the pool.
    void Enable(std::int32_t value);
    // The action whose stop flag stops the work (not retained).
    void SetThreadAction(GSThreadActionObject* action) { m_threadAction = action; }
    GSThreadActionObject* GetThreadAction() const { return m_threadAction; }
    // Another interface whose action's stop flag stops this one too (not retained).
    void SetOuterInterface(GSThreadedClockInterface* outer) { m_outerInterface = outer; }
    void SetNoPanel(std::uint16_t noPanel) { m_noPanel = noPanel; }
    void SetOptionWord(std::uint16_t word) { m_optionWord = word; }

    void Begin(std::int64_t total);
    // 1 to go on, 0 to stop.
    [[nodiscard]] std::uint16_t Step(std::int64_t amount);
    void End();
    void SetText(const GSString& text);
    std::int64_t GetMaximum() const;
    std::int64_t GetPosition() const;
    // True when the bound action's stop flag is set.
    bool IsCancelled() const;
    std::int32_t GetMode() const { return m_mode; }

private:
    std::int32_t m_mode = 0;
    std::uint16_t m_optionWord = 0;
    std::uint16_t m_noPanel = 0;
    std::int64_t m_count = 0;
    std::int64_t m_total = 0;
    GSThreadActionObject* m_threadAction = nullptr;
    GSThreadedClockInterface* m_outerInterface = nullptr;
};
