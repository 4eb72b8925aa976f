// A real window through the SDL2 back end (run under Xvfb by the test command): what reaches the
// X server's screen is what the headless back end's screenshot of the same window shows.

#include "platform/window/headless/HeadlessBackend.h"
#include "platform/window/sdl/SdlBackend.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// Four quadrants and a frame, painted on every paint.
std::intptr_t PatternProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                               std::int64_t lParam)
{
    if (message != msg::Paint)
        return DefaultWindowProcedure(window, message, wParam, lParam);
    PaintContext context;
    if (BeginPaint(window, context)) {
        Rect client = GetClientRect(window);
        std::int32_t w = client.Width(), h = client.Height();
        FillRect(context, Rect{0, 0, w / 2, h / 2}, 0xFFFF0000u);
        FillRect(context, Rect{w / 2, 0, w, h / 2}, 0xFF00FF00u);
        FillRect(context, Rect{0, h / 2, w / 2, h}, 0xFF0000FFu);
        FillRect(context, Rect{w / 2, h / 2, w, h}, 0xFFFFFF00u);
        // Painted over the upper quadrants, so it has to follow them.
        FillRect(context, Rect{20, 20, w - 20, 30}, 0xFF102030u);
        // Works on the pixels already there, so it must come after the fills. The 20 by 20 square
        // covers the point where the four quadrants meet.
        InvertRect(context, Rect{w / 2 - 10, h / 2 - 10, w / 2 + 10, h / 2 + 10});
        EndPaint(context);
    }
    return 0;
}

// Left, top, right, bottom: 200 wide and 150 high. The screen grab and the reference use the same
// offsets, so a window placed elsewhere shows up as mismatches.
const Rect kFrame{40, 30, 240, 180};

WindowHandle MakePatternWindow()
{
    // Runs once for each back end, so the class is registered only if the lookup finds none.
    if (!FindWindowClass("SmokePattern")) {
        WindowClass windowClass;
        windowClass.name = "SmokePattern";
        windowClass.procedure = &PatternProcedure;
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_TRUE(RegisterWindowClass(windowClass));
    }
    CreateParams params;
    params.className = "SmokePattern";
    params.style = kStylePopup | kStyleVisible;
    params.frame = kFrame;
    return CreateWindow(params);
}

// Runs for a set time instead of stopping at an empty queue, since events from the X server can
// arrive later. Peek does not wait, so the short sleep keeps the outer loop from spinning.
void PumpFor(MessageLoop& loop, std::chrono::milliseconds time)
{
    auto end = std::chrono::steady_clock::now() + time;
    LoopMessage message;
    while (std::chrono::steady_clock::now() < end) {
        while (loop.Peek(message, true)) {
            TranslateMessage(message);
            DispatchMessage(message);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

TEST(SdlWindow, ARealWindowShowsWhatTheHeadlessScreenshotShows)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) {
        // An empty DISPLAY counts as none. Setting QM_REQUIRE_DISPLAY to any value turns the skip
        // into a failure, so a run that ought to have a display cannot pass by skipping.
        if (std::getenv("QM_REQUIRE_DISPLAY"))
            FAIL() << "no X display to show the window on";
        GTEST_SKIP() << "no X display (the test command runs this test under Xvfb)";
    }

    // The headless reference.
    PixelSurface reference;
    {
        // MakePatternWindow names no back end and works on the system that was started, so this
        // one is stopped before the SDL one starts. The screenshot is kept outside the block.
        HeadlessBackend headless(640, 480);
        MessageLoop loop;
        ASSERT_TRUE(StartWindowSystem(loop, headless));
        ASSERT_NE(MakePatternWindow(), kNoWindow);
        LoopMessage message;
        // The window paints while its messages are dispatched, so the screenshot has to wait until
        // the queue is empty.
        while (loop.Peek(message, true))
            DispatchMessage(message);
        reference = headless.Screenshot(0xFF000000u);
        StopWindowSystem();
    }

    std::string error;
    std::unique_ptr<SdlBackend> backend = SdlBackend::Create(&error);
    ASSERT_TRUE(backend) << error;
    MessageLoop loop;
    ASSERT_TRUE(StartWindowSystem(loop, *backend));
    WindowHandle window = MakePatternWindow();
    ASSERT_NE(window, kNoWindow);
    EXPECT_NE(backend->NativeWindow(window), nullptr);

    ::Display* x = XOpenDisplay(nullptr);
    // The test's own connection, apart from SDL's, so the pixels compared come from the server and
    // not from the back end's memory.
    ASSERT_NE(x, nullptr);
    // The X server maps the window when it gets to it: look until the pixels are there.
    std::int32_t mismatches = -1;
    std::uint32_t topLeft = 0;
    // The starting value -1 lets the first round run. Forty rounds of 50 ms give the window about
    // two seconds to appear, and the first exact match ends the loop.
    for (int attempt = 0; attempt < 40 && mismatches != 0; ++attempt) {
        PumpFor(loop, std::chrono::milliseconds(50));
        XImage* image =
            XGetImage(x, DefaultRootWindow(x), kFrame.left, kFrame.top, std::uint32_t(kFrame.Width()),
                      std::uint32_t(kFrame.Height()), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        mismatches = 0;
        for (std::int32_t y = 0; y < kFrame.Height(); ++y)
            for (std::int32_t xx = 0; xx < kFrame.Width(); ++xx) {
                // The mask drops the top byte, where the surface holds alpha and the X pixel has
                // none to compare. The comparison needs a screen whose pixels are laid out as
                // 0xRRGGBB.
                std::uint32_t shown = std::uint32_t(XGetPixel(image, xx, y)) & 0xFFFFFFu;
                std::uint32_t expected = reference.Pixel(kFrame.left + xx, kFrame.top + y) & 0xFFFFFFu;
                mismatches += shown != expected;
            }
        // Column 10 is left of the dark bar, which starts at column 20, and row 40 is below it, so
        // this is plain red.
        topLeft = std::uint32_t(XGetPixel(image, 10, 40)) & 0xFFFFFFu;
        // XGetImage allocates a new image each round, and the pixel above must be read before it
        // is freed.
        XDestroyImage(image);
    }
    XCloseDisplay(x);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(topLeft, 0xFF0000u); // the red quadrant, as the X server shows it
    StopWindowSystem();
}

namespace {

// The text-input messages that reach a window, in order, as short notes.
std::vector<std::string> g_textNotes;

// Encodes one UTF-16 unit at a time, which suits characters that need no surrogate pair. For
// example 0x4F60 takes the three-byte branch: 0xE0 | 4, 0x80 | 0x3D and 0x80 | 0x20 give E4 BD A0,
// the character used in the cases below.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            out += char(unit);
        } else if (unit < 0x800) {
            out += char(0xC0 | (unit >> 6));
            out += char(0x80 | (unit & 0x3F));
        } else {
            out += char(0xE0 | (unit >> 12));
            out += char(0x80 | ((unit >> 6) & 0x3F));
            out += char(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

std::intptr_t TextNoteProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                std::int64_t lParam)
{
    switch (message) {
    case msg::ImeStartComposition:
        g_textNotes.push_back("start");
        break;
    case msg::ImeEndComposition:
        g_textNotes.push_back("end");
        break;
    case msg::ImeComposition:
        // Tests a bit instead of comparing, so other flags in lParam do not matter; a message with
        // the result flag is noted as a result only.
        if (lParam & kCompositionResult)
            g_textNotes.push_back("result " + Utf8(GetCompositionString(window, kCompositionResult)));
        else
            g_textNotes.push_back("composing " + Utf8(GetCompositionString(window, kCompositionString)));
        break;
    case msg::Char:
        g_textNotes.push_back("char " + Utf8(std::u16string(1, char16_t(wParam))));
        break;
    default:
        break;
    }
    // The notes only observe: each message, noted or not, still goes to the default procedure.
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

void PushTextEvent(std::uint32_t type, const char* text)
{
    // Zeroing leaves the window id at 0, an id SDL gives to no window.
    SDL_Event event{};
    event.type = type;
    if (type == SDL_TEXTINPUT) {
        std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
    } else {
        std::snprintf(event.edit.text, sizeof event.edit.text, "%s", text);
        // Puts the cursor at the end of the text. strlen counts bytes, which equal characters for
        // the ASCII compositions used here.
        event.edit.start = std::int32_t(std::strlen(text));
    }
    // SDL_PushEvent returns 1 only if the event was queued; 0 means a filter dropped it. A failure
    // here leaves this helper, not the calling test.
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

} // namespace

TEST(SdlWindow, InputMethodTextEndsItsCompositionAsTheResult)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) {
        if (std::getenv("QM_REQUIRE_DISPLAY"))
            FAIL() << "no X display to show the window on";
        GTEST_SKIP() << "no X display (the test command runs this test under Xvfb)";
    }
    std::string error;
    std::unique_ptr<SdlBackend> backend = SdlBackend::Create(&error);
    ASSERT_TRUE(backend) << error;
    MessageLoop loop;
    ASSERT_TRUE(StartWindowSystem(loop, *backend));
    WindowClass windowClass;
    windowClass.name = "TextNotes";
    windowClass.procedure = &TextNoteProcedure;
    ASSERT_TRUE(RegisterWindowClass(windowClass));
    CreateParams params;
    params.className = "TextNotes";
    params.style = kStylePopup | kStyleVisible;
    params.frame = kFrame;
    WindowHandle window = CreateWindow(params);
    ASSERT_NE(window, kNoWindow);
    PumpFor(loop, std::chrono::milliseconds(50));
    (void)SetFocus(window);

    struct Case
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, const char*>> events;
        std::vector<std::string> notes;
    };
    // Typed text gives only a char. Text that commits a composition gives the result, the end and
    // then the char. Emptying a composition adds no note at once: a commit that follows still
    // supplies the result, and only without one does the composition end with an empty result.
    const Case cases[] = {
        {"typed text", {{SDL_TEXTINPUT, "a"}}, {"char a"}},
        {"a committed composition",
         {{SDL_TEXTEDITING, "n"}, {SDL_TEXTEDITING, "ni"}, {SDL_TEXTINPUT, "\xE4\xBD\xA0"}},
         {"start", "composing n", "composing ni", "result \xE4\xBD\xA0", "end", "char \xE4\xBD\xA0"}},
        {"emptied, then committed",
         {{SDL_TEXTEDITING, "ni"}, {SDL_TEXTEDITING, ""}, {SDL_TEXTINPUT, "\xE4\xBD\xA0"}},
         {"start", "composing ni", "result \xE4\xBD\xA0", "end", "char \xE4\xBD\xA0"}},
        {"cancelled",
         {{SDL_TEXTEDITING, "ni"}, {SDL_TEXTEDITING, ""}},
         {"start", "composing ni", "result ", "end"}},
        {"typed after a composition",
         {{SDL_TEXTEDITING, "a"}, {SDL_TEXTINPUT, "A"}, {SDL_TEXTINPUT, "b"}},
         {"start", "composing a", "result A", "end", "char A", "char b"}},
    };
    for (const Case& c : cases) {
        // The cases share one window, so each must leave no composition open for the next. The
        // first clear also drops notes from the start-up.
        g_textNotes.clear();
        // The whole case is queued before pumping, so the commit is already waiting when the
        // emptying is read; pumped apart, the pair could pass for a cancelled composition followed
        // by typing.
        for (const auto& [type, text] : c.events)
            PushTextEvent(type, text);
        PumpFor(loop, std::chrono::milliseconds(30));
        EXPECT_EQ(g_textNotes, c.notes) << c.what;
    }
    // Stops while the loop and back end it was started with still exist; both are locals of this
    // test.
    StopWindowSystem();
}
