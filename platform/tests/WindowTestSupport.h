#pragma once
// A headless window system on a loop of its own for the window tests, and a window class whose
// procedure records what it receives and paints its client area in a colour of its own.

#include "platform/window/core/WindowSystem.h"
#include "platform/window/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace windowtest {

struct Received
{
    platform::WindowHandle window;
    std::uint32_t message;
    std::uint64_t wParam;
    std::int64_t lParam;
};

// What every recording window does; the tests change it per window.
struct Behaviour
{
    std::uint32_t fill = 0;          // colour of the client area when painted (0: do not fill)
    bool frameOnly = false;          // paint only a one-pixel frame (a group box)
    std::intptr_t mouseActivate = 0; // answer to msg::MouseActivate (0: the default)
    std::function<bool(platform::WindowHandle, std::uint32_t, std::uint64_t, std::int64_t, std::intptr_t&)>
        hook;
};

inline std::vector<Received>& Log()
{
    static std::vector<Received> log;
    return log;
}
inline std::map<platform::WindowHandle, Behaviour>& Behaviours()
{
    static std::map<platform::WindowHandle, Behaviour> behaviours;
    return behaviours;
}
inline std::map<platform::WindowHandle, std::string>& Names()
{
    static std::map<platform::WindowHandle, std::string> names;
    return names;
}

std::intptr_t RecordingProcedure(platform::WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                 std::int64_t lParam);

class WindowSystemTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Handles every waiting message (keys translated into characters first).
    void Pump();
    // The messages of the given kinds from the log, as "name:message" texts.
    std::vector<std::string> Messages(std::initializer_list<std::uint32_t> kinds) const;
    platform::WindowHandle Make(const std::string& name, std::uint32_t style, const platform::Rect& frame,
                                platform::WindowHandle parent = platform::kNoWindow,
                                std::uint32_t exStyle = 0, const char* className = "Recording");

    platform::HeadlessBackend backend{800, 600};
    platform::MessageLoop loop;
};

} // namespace windowtest
