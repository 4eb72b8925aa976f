/*
 * Gives window tests a fresh window system, windows whose messages are logged, and queries on that
 * log. SetUp empties the shared log, behaviours and names, then starts the system; Make creates a
 * window and names it; Pump drains the loop, whose dispatched messages reach RecordingProcedure.
 * That procedure logs first and then answers as the window's Behaviour says, and Messages turns
 * the log into texts a test can compare.
 */
#include "platform/tests/WindowTestSupport.h"

namespace windowtest {

using namespace platform;

std::intptr_t RecordingProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                 std::int64_t lParam)
{
    Log().push_back(Received{window, message, wParam, lParam});
    // A copy, so a hook may change its own window's entry while it runs. A window without an entry
    // gets a default one here.
    Behaviour behaviour = Behaviours()[window];
    std::intptr_t answer = 0;
    if (behaviour.hook && behaviour.hook(window, message, wParam, lParam, answer))
        return answer;
    if (message == msg::MouseActivate && behaviour.mouseActivate != 0)
        return behaviour.mouseActivate;
    if (message == msg::Paint) {
        PaintContext context;
        if (BeginPaint(window, context)) {
            Rect client = GetClientRect(window);
            if (behaviour.fill != 0 && !behaviour.frameOnly) {
                FillRect(context, client, behaviour.fill);
            } else if (behaviour.fill != 0) {
                // The frame is four strips one pixel thick along the edges; the corners are
                // painted twice.
                FillRect(context, Rect{0, 0, client.right, 1}, behaviour.fill);
                FillRect(context, Rect{0, client.bottom - 1, client.right, client.bottom}, behaviour.fill);
                FillRect(context, Rect{0, 0, 1, client.bottom}, behaviour.fill);
                FillRect(context, Rect{client.right - 1, 0, client.right, client.bottom}, behaviour.fill);
            }
            EndPaint(context);
        }
        return 0;
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

void WindowSystemTest::SetUp()
{
    Log().clear();
    Behaviours().clear();
    Names().clear();
    ASSERT_TRUE(StartWindowSystem(loop, backend));
    for (const char* name : {"Recording", "RecordingDouble"}) {
        WindowClass windowClass;
        windowClass.name = name;
        windowClass.procedure = &RecordingProcedure;
        windowClass.style = std::string(name) == "RecordingDouble" ? std::uint32_t(kClassDoubleClicks) : 0u;
        // Registers only what is absent, so a class that outlived an earlier test is not
        // registered twice.
        if (!FindWindowClass(name)) {
            ASSERT_TRUE(RegisterWindowClass(windowClass));
        }
    }
}

void WindowSystemTest::TearDown()
{
    // The behaviours go after the stop, so messages sent during it still find them.
    StopWindowSystem();
    Behaviours().clear();
}

void WindowSystemTest::Pump()
{
    LoopMessage message;
    // The bound ends the loop even when handling a message keeps posting another.
    for (int guard = 0; guard < 10000 && loop.Peek(message, true); ++guard) {
        TranslateMessage(message);
        DispatchMessage(message);
    }
}

std::vector<std::string> WindowSystemTest::Messages(std::initializer_list<std::uint32_t> kinds) const
{
    std::vector<std::string> out;
    for (const Received& r : Log()) {
        for (std::uint32_t kind : kinds) {
            if (r.message == kind) {
                char text[16];
                // At least four hexadecimal digits: message 15 in a window named "a" becomes
                // "a:000F".
                std::snprintf(text, sizeof text, "%04X", r.message);
                out.push_back(Names()[r.window] + ":" + text);
            }
        }
    }
    return out;
}

WindowHandle WindowSystemTest::Make(const std::string& name, std::uint32_t style, const Rect& frame,
                                    WindowHandle parent, std::uint32_t exStyle, const char* className)
{
    CreateParams params;
    params.className = className;
    params.style = style;
    params.exStyle = exStyle;
    params.frame = frame;
    params.parent = parent;
    WindowHandle window = CreateWindow(params);
    // The name is stored once creation has returned. Messages logged during creation still get it,
    // because Messages() looks names up later.
    Names()[window] = name;
    return window;
}

} // namespace windowtest
