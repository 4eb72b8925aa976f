/*
 * Feeds the mouse, wheel, key, character and pointer messages of a test window to the input
 * translation, and gives the tests a fixture for the state shared between them. A test makes its
 * window with MakeWindow, which leaves an empty event list, and then sends it input. Events handed
 * to the window are recorded by its base class in the events member, where OfKind picks out the
 * kinds a test looks at. The input queue, the translation and the gesture handler outlive a single
 * window, so the fixture resets them before and after each test.
 */
#pragma once
// A toolkit window whose native window hands its input messages to the input translation, as the
// program's native window classes do, and the fixture of the input tests.

#include "foundation/settings/GSDeclaredSettings.h"
#include "ui/events/GSEventQueue.h"
#include "ui/events/GSGestureHandler.h"
#include "ui/events/GSInputTranslation.h"
#include "ui/tests/ToolkitTestSupport.h"

#include <memory>

class TranslatingWindow : public ToolkitTestWindow
{
public:
    TranslatingWindow(CWnd* parent, const platform::Rect& frame) : ToolkitTestWindow(parent, frame) {}

    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        using namespace platform;
        // Both values are unpacked before the message is known; the key, character and pointer
        // cases leave them alone and read wParam and lParam themselves.
        const Point client = UnpackPoint(lParam);
        const std::uint32_t keys = LowWord(wParam);
        switch (message) {
        case msg::LButtonDown:
            // Button 0 is the left one and 1 the right one; the number after it is the click
            // count, so a double-click message is a press with count 2.
            return TranslateMouseDown(this, nullptr, client, 0, 1, keys);
        case msg::LButtonDblClk:
            return TranslateMouseDown(this, nullptr, client, 0, 2, keys);
        case msg::RButtonDown:
            return TranslateMouseDown(this, nullptr, client, 1, 1, keys);
        case msg::RButtonDblClk:
            return TranslateMouseDown(this, nullptr, client, 1, 2, keys);
        case msg::LButtonUp:
            return TranslateMouseUp(this, nullptr, client, 0, keys);
        case msg::RButtonUp:
            return TranslateMouseUp(this, nullptr, client, 1, keys);
        case msg::MouseMove:
            return TranslateMouseMove(this, nullptr, client, keys);
        case msg::MouseWheel:
        case msg::MouseHWheel:
            // The cast keeps the sign of the wheel distance: a high word of 0xFF88 becomes -120,
            // not 65416.
            return TranslateWheelMessage(client, std::int16_t(HighWord(wParam)), keys,
                                         message == msg::MouseHWheel);
        case msg::KeyDown:
        case msg::KeyUp:
        case msg::SysKeyDown:
        case msg::SysKeyUp:
            // The translation is not told which of the four messages came, so it has only the key
            // code and the high word of lParam to go by.
            return TranslateKeyMessage(this, std::uint32_t(wParam), HighWord(lParam), 0, 0);
        case msg::Char:
            return TranslateCharacterMessage(this, std::int32_t(wParam), 0, 0);
        case msg::PointerDown:
        case msg::PointerUp:
        case msg::PointerUpdate:
        case msg::PointerEnter:
        case msg::PointerLeave:
            // A pointer message that is not taken goes on to the base class, as an unknown message
            // does.
            if (HandlePointerMessage(this, message, wParam, lParam))
                return 0;
            break;
        default:
            break;
        }
        return ToolkitTestWindow::WindowProc(message, wParam, lParam);
    }
    std::int16_t ShowContextMenuAt(platform::Point screen) override
    {
        // The test reads the asked points afterwards and sets showsMenu beforehand to choose the
        // answer.
        menuPoints.push_back(screen);
        return showsMenu;
    }

    std::vector<platform::Point> menuPoints;
    std::int16_t showsMenu = 0;
};

class InputTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetInputEvents();
        ResetInputTranslation();
        GetGestureHandler()->Reset();
    }
    void TearDown() override
    {
        // The input state is emptied while the window system still runs; the base class stops it
        // last.
        FlushInputEvents();
        ResetInputEvents();
        ResetInputTranslation();
        GetGestureHandler()->Reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<TranslatingWindow> MakeWindow(platform::Rect frame, CWnd* parent = nullptr)
    {
        auto w = std::make_unique<TranslatingWindow>(parent, frame);
        Pump();
        // Creating and pumping may already have recorded events; only those of the test's own
        // input should remain.
        w->events.clear();
        return w;
    }
    // The events of the kinds, in order.
    static std::vector<GSEvent> OfKind(const std::vector<GSEvent>& events, std::uint32_t kinds)
    {
        std::vector<GSEvent> out;
        // The kinds are a bit mask, so one call can ask for several of them together.
        for (const GSEvent& e : events)
            if (e.kind & kinds)
                out.push_back(e);
        return out;
    }
    void Advance(std::uint64_t ms) { backend.Virtual().Advance(ms); }
};
