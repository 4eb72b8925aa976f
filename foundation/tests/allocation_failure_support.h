#pragma once
// Runs a step of code with each of its large allocations failing in turn, for the tests of what
// happens when memory runs out (the hook is platform::FailNthLargeAllocation).

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/services/GSMessageLog.h"
#include "platform/memory/LargeBlock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>

namespace allocation_test {

// Counts the out-of-memory messages posted while it observes.
class OutOfMemoryCounter : public GSNotificationDelegate
{
public:
    OutOfMemoryCounter() { Observe(GetDefaultNotificationCenter(), GetMessageNotificationName(), nullptr); }
    ~OutOfMemoryCounter() override { StopObservingAll(GetDefaultNotificationCenter()); }
    void HandleNotification(const GSString&, void*, void*) override { ++count; }
    int count = 0;
};

// Runs the step with its 1st, 2nd, ... allocation of `counted` bytes or more failing until one run
// needs no failure. `step` answers whether it succeeded; a run that met a failure and did not
// succeed must have reported it (a failure may be got round: another way, a smaller block), and
// one that met none must have succeeded. After each successful run, with memory back, `check`
// tests the result. Answers the number of allocations the step makes.
inline std::int64_t FailEachAllocationInTurn(std::size_t counted, const std::function<bool()>& step,
                                             const std::function<void()>& check)
{
    for (std::int64_t n = 1; n < 1000; ++n) {
        SCOPED_TRACE(n);
        OutOfMemoryCounter messages;
        platform::FailNthLargeAllocation(n, counted);
        const bool succeeded = step();
        const bool failed = platform::LargeAllocationWasFailed();
        const std::int64_t allocations = platform::CountedLargeAllocations();
        platform::FailNthLargeAllocation(0);
        if (failed && !succeeded) {
            EXPECT_GT(messages.count, 0) << "a failed allocation went unreported";
        }
        if (succeeded)
            check();
        if (!failed) {
            EXPECT_TRUE(succeeded);
            return allocations;
        }
    }
    ADD_FAILURE() << "the step never ran without a failure";
    return 0;
}

} // namespace allocation_test
