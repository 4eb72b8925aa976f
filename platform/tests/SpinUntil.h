#pragma once
// Waiting in tests for something another thread does.

#include <chrono>
#include <thread>

// Waits (without sleeping) until the condition holds; false after ten seconds, so that a fault
// fails the test instead of hanging it.
template <class Condition> bool SpinUntil(Condition condition)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}
