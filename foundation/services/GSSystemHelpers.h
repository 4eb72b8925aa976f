#pragma once
// Process-wide helpers that many subsystems call: the beep, tick counts, the cached tests of the
// operating system, the busy flag with the Escape check that lets long operations on the main
// thread be interrupted, a short sleep that keeps idle work going, and look-ups in small
// sentinel-terminated tables.
//
// The processor count and the worker-thread test are in foundation/thread/GSThreadSupport.h.

#include "foundation/string/GSString.h"

#include <cstdint>

// ---- sound and time ------------------------------------------------------------------------------

// The program's audible refusal signal.
void PlayDefaultBeep();
// Milliseconds of the system's monotonic 64-bit tick count.
std::uint64_t GetTickCount();
// Now minus tick.
std::int64_t TicksSince(std::uint64_t tick);
// b minus a.
std::int64_t TickDifference(std::uint64_t a, std::uint64_t b);
std::uint32_t GetProcessId();
// Sleeps, then runs the application's pending main-thread work once (main thread).
void SleepAndRunIdle(std::uint32_t milliseconds);

// ---- operating system (each cached on first use) ------------------------------------------------

// The version tests of the design's Windows versions: the platform layer provides what those
// systems provide as far as the program uses it, so each answers true.
bool IsWindowsVistaOrLater();
bool IsWindows7OrLater();
bool IsWindows8OrLater();
bool IsWindows81OrLater();
// Never true here: the program runs natively.
bool IsRunningOnWine();

// ---- busy flag and Escape (main thread) -----------------------------------------------------------

// True while a long operation pumps messages (CheckEscape with pumping); while it is set, menu
// commands are swallowed, idle work is skipped and timers do not fire.
bool IsBusy();
// Without pump: takes one waiting key-down message out of the main loop's queue and answers true
// when its key was Escape (another key is taken all the same); false when none waits. With pump:
// sets the busy flag and dispatches waiting messages one by one until Escape is found (true) or
// none waits (false), then clears the flag again. The flag nests: an inner pumping check leaves
// it set for the outer one.
bool CheckEscape(bool pump);

// ---- look-ups ---------------------------------------------------------------------------------------

// The end mark of integer tables.
constexpr std::int32_t kNoValue = static_cast<std::int32_t>(0x80000000u);

// The position of a text in a null-terminated list of texts (exact byte comparison), or
// defaultIndex.
std::int32_t IndexInList(const char* text, const char* const* list, std::int32_t defaultIndex);
std::int32_t IndexInList(const GSString& text, const char* const* list, std::int32_t defaultIndex);
// The position of a value in a kNoValue-terminated table, or defaultIndex.
std::int32_t IndexOfValue(std::int32_t value, const std::int32_t* table, std::int32_t defaultIndex);
// The number of entries before kNoValue.
std::int32_t CountValues(const std::int32_t* table);
// The entry at index, or defaultValue when the index is negative or not below the count.
std::int32_t ValueAt(std::int32_t index, const std::int32_t* table, std::int32_t defaultValue);
// True when low <= v <= high for every value (a NaN fails).
bool AllInRange(const float* values, float low, float high, std::int64_t count);
