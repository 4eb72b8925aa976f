// The SDL2 back end.

#include "platform/window/sdl/SdlBackend.h"

#include "platform/system/SystemInfo.h"

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <map>

namespace platform {

namespace {

// Waits in SDL's event queue; posts from other threads push a user event to end the wait.
class SdlClock final : public LoopClock
{
public:
    std::uint64_t Now() override { return MonotonicMilliseconds(); }
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
              std::optional<std::uint64_t> deadline) override
    {
        (void)wake;
        // The cap also limits waits with a deadline: one 250 ms away takes waits of about 100, 100
        // and 50 ms, so the caller must compare the time again after each return. A deadline
        // already reached gives 0 and skips the SDL call.
        int timeout = 100; // wake now and then even without a deadline: a lost wake-up costs little
        if (deadline) {
            std::uint64_t now = Now();
            timeout = *deadline <= now ? 0 : int(std::min<std::uint64_t>(*deadline - now, 100));
        }
        // The lock is released while SDL waits, so that other threads can take it to post their
        // work, and it is held again on return, as the caller expects.
        lock.unlock();
        // With a null event SDL leaves what arrived in its queue, where PumpNativeEvents finds it.
        if (timeout > 0)
            SDL_WaitEventTimeout(nullptr, timeout);
        lock.lock();
    }
    void Interrupt() override
    {
        // The event carries no data. It only ends the wait in SDL, and PumpNativeEvents drops it
        // through its default case.
        SDL_Event event{};
        event.type = m_wakeEvent;
        SDL_PushEvent(&event);
    }
    // SdlBackend::Create replaces this with a registered event type if SDL still has one to give.
    std::uint32_t m_wakeEvent = SDL_USEREVENT;
};

// Joins surrogate pairs before encoding, so a character outside the 16-bit range becomes one
// four-byte sequence: D83D DE00 gives 0x1F600 and then F0 9F 98 80.
std::string ToUtf8(const std::u16string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // The bound on i is checked before the next unit is read, so a high surrogate at the very
        // end is not paired.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // Two bytes hold 11 bits: 0xE9 becomes C3 A9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Three bytes hold 16 bits: 0x20AC becomes E2 82 AC.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Decodes a zero-terminated string; null gives an empty result. The lead byte tells how many bytes
// follow, and its marker bits are masked off before the rest is shifted in.
std::u16string ToUtf16(const char* text)
{
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (p && *p) {
        std::uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        // Stops at the first byte that is not a continuation byte. The terminating zero is not one
        // either, so a sequence cut short does not read past the end. E2 82 AC goes from 0x2
        // through 0x82 to 0x20AC.
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i)
            c = (c << 6) | (*p++ & 0x3F);
        // Beyond 16 bits the character is split into a surrogate pair: 0x1F600 less 0x10000 is
        // 0xF600, which gives D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

// SDL key codes to the window system's virtual keys.
std::uint32_t VirtualKey(const SDL_Keysym& key)
{
    SDL_Keycode code = key.sym;
    // SDL numbers letters, digits, F1 to F12 and keypad 1 to 9 without gaps, so an offset within
    // each range is enough: SDLK_c gives kKeyA + 2.
    if (code >= SDLK_a && code <= SDLK_z)
        return kKeyA + std::uint32_t(code - SDLK_a);
    if (code >= SDLK_0 && code <= SDLK_9)
        return 0x30 + std::uint32_t(code - SDLK_0);
    if (code >= SDLK_F1 && code <= SDLK_F12)
        return kKeyF1 + std::uint32_t(code - SDLK_F1);
    // SDL places keypad 0 after keypad 9, so it is not part of this range and has its own case
    // below.
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return kKeyNumpad0 + 1 + std::uint32_t(code - SDLK_KP_1);
    switch (code) {
    case SDLK_BACKSPACE:
        return kKeyBack;
    case SDLK_TAB:
        return kKeyTab;
    case SDLK_RETURN:
    // The keypad's enter key shares the code of the main one; only the scancode passed along by
    // PumpNativeEvents tells them apart.
    case SDLK_KP_ENTER:
        return kKeyReturn;
    case SDLK_ESCAPE:
        return kKeyEscape;
    case SDLK_SPACE:
        return kKeySpace;
    case SDLK_PAGEUP:
        return kKeyPrior;
    case SDLK_PAGEDOWN:
        return kKeyNext;
    case SDLK_END:
        return kKeyEnd;
    case SDLK_HOME:
        return kKeyHome;
    case SDLK_LEFT:
        return kKeyLeft;
    case SDLK_UP:
        return kKeyUp;
    case SDLK_RIGHT:
        return kKeyRight;
    case SDLK_DOWN:
        return kKeyDown;
    case SDLK_INSERT:
        return kKeyInsert;
    case SDLK_DELETE:
        return kKeyDelete;
    // Left and right modifiers share one virtual key. For control and alt, PumpNativeEvents marks
    // the right one in a separate argument.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return kKeyShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
        return kKeyControl;
    case SDLK_LALT:
    case SDLK_RALT:
        return kKeyMenu;
    case SDLK_CAPSLOCK:
        return kKeyCapital;
    case SDLK_PAUSE:
        return kKeyPause;
    case SDLK_KP_0:
        return kKeyNumpad0;
    case SDLK_KP_MULTIPLY:
        return kKeyMultiply;
    case SDLK_KP_PLUS:
        return kKeyAdd;
    case SDLK_KP_MINUS:
        return kKeySubtract;
    case SDLK_KP_PERIOD:
        return kKeyDecimal;
    case SDLK_KP_DIVIDE:
        return kKeyDivide;
    case SDLK_MINUS:
        return 0xBD;
    case SDLK_EQUALS:
        return 0xBB;
    case SDLK_COMMA:
        return 0xBC;
    case SDLK_PERIOD:
        return 0xBE;
    default:
        // Zero means the key has no counterpart here, and PumpNativeEvents then injects nothing
        // for it.
        return 0;
    }
}

SDL_SystemCursor SdlCursorShape(SystemCursor shape)
{
    switch (shape) {
    case SystemCursor::Arrow:
        return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::IBeam:
        return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::Wait:
        return SDL_SYSTEM_CURSOR_WAIT;
    case SystemCursor::Cross:
        return SDL_SYSTEM_CURSOR_CROSSHAIR;
    // SDL2 has no up-arrow or help cursor, so both shapes use the plain arrow.
    case SystemCursor::UpArrow:
        return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::SizeNWSE:
        return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeNESW:
        return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeWE:
        return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::SizeNS:
        return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::SizeAll:
        return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::No:
        return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::Hand:
        return SDL_SYSTEM_CURSOR_HAND;
    case SystemCursor::AppStarting:
        return SDL_SYSTEM_CURSOR_WAITARROW;
    case SystemCursor::Help:
        return SDL_SYSTEM_CURSOR_ARROW;
    }
    // Reached only for a value outside the listed shapes.
    return SDL_SYSTEM_CURSOR_ARROW;
}

} // namespace

// The SDL side of the back end. The two maps mirror each other: windows leads from a handle to the
// SDL window for calls going out, byId from SDL's window id to the handle for events coming in.
// SurfaceCreated fills both and SurfaceDestroyed empties both, and they have to stay in step. The
// struct owns the windows and cursors, but has no destructor of its own: SdlBackend's destructor
// frees them.
struct SdlBackend::Impl
{
    SdlClock clock;
    std::map<WindowHandle, SDL_Window*> windows;
    std::map<std::uint32_t, WindowHandle> byId;
    // Filled on first use by ShowCursor and kept until the back end goes, so each shape is
    // normally created once.
    std::map<SystemCursor, SDL_Cursor*> systemCursors;
    SDL_Cursor* colorCursor = nullptr;
    // The shape colorCursor was made from. ShowCursor compares against it to avoid building the
    // same cursor again, so the two change together.
    CursorHandle colorCursorShape;
    // The input method is composing: the text it commits ends the composition as its result.
    bool composing = false;

    WindowHandle HandleOf(std::uint32_t windowId) const
    {
        // An id can be unknown when an event was still queued as its window was destroyed.
        auto it = byId.find(windowId);
        return it == byId.end() ? kNoWindow : it->second;
    }
    SDL_Window* WindowOf(WindowHandle window) const
    {
        auto it = windows.find(window);
        return it == windows.end() ? nullptr : it->second;
    }
    // SDL reports mouse positions relative to the window, while the window system is given screen
    // positions. With the window at 300,200 an event at 10,5 becomes 310,205. For an unknown
    // window the position passes through unchanged.
    Point ToScreen(std::uint32_t windowId, std::int32_t x, std::int32_t y) const
    {
        WindowHandle handle = HandleOf(windowId);
        if (SDL_Window* window = WindowOf(handle)) {
            int wx = 0, wy = 0;
            SDL_GetWindowPosition(window, &wx, &wy);
            return Point{wx + x, wy + y};
        }
        return Point{x, y};
    }
};

SdlBackend::SdlBackend() : m_impl(std::make_unique<Impl>()) {}

std::unique_ptr<SdlBackend> SdlBackend::Create(std::string* error)
{
    // The hints come before the video start because SDL reads some of them only then. They keep
    // SDL from installing its own signal handlers, keep the X11 compositor running, and let the
    // click that focuses a window also arrive as a click.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error)
            *error = SDL_GetError();
        return nullptr;
    }
    // Built only after the video subsystem has started, since the destructor shuts that subsystem
    // down again.
    std::unique_ptr<SdlBackend> backend(new SdlBackend());
    std::uint32_t wake = SDL_RegisterEvents(1);
    // SDL returns the largest value when it has no event types left; the clock then keeps
    // SDL_USEREVENT.
    if (wake != std::uint32_t(-1))
        backend->m_impl->clock.m_wakeEvent = wake;
    SDL_StartTextInput();
    return backend;
}

SdlBackend::~SdlBackend()
{
    // Windows and cursors have to go before the video subsystem that they belong to.
    for (auto& [handle, window] : m_impl->windows)
        SDL_DestroyWindow(window);
    for (auto& [shape, cursor] : m_impl->systemCursors)
        SDL_FreeCursor(cursor);
    if (m_impl->colorCursor)
        SDL_FreeCursor(m_impl->colorCursor);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

LoopClock& SdlBackend::Clock()
{
    return m_impl->clock;
}

void* SdlBackend::NativeWindow(WindowHandle window) const
{
    return m_impl->WindowOf(window);
}

// Asks SDL anew on each call, so changes to the displays show up without any cache to refresh. The
// list is never empty.
std::vector<MonitorInfo> SdlBackend::Monitors()
{
    std::vector<MonitorInfo> monitors;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{}, usable{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            continue;
        // Without a usable area the whole display counts as usable.
        if (SDL_GetDisplayUsableBounds(i, &usable) != 0)
            usable = bounds;
        float dpi = 0;
        float scale = 1.0f;
        // Takes 96 dpi as scale 1, rounds to quarters and never goes below 1: 110 dpi is 1.146,
        // rounded to 1.25; 144 dpi gives 1.5; 72 dpi gives 1. A display without a dpi value keeps
        // 1.
        if (SDL_GetDisplayDPI(i, &dpi, nullptr, nullptr) == 0 && dpi > 0)
            scale = std::max(1.0f, std::round(dpi / 96.0f * 4.0f) / 4.0f);
        monitors.push_back(MonitorInfo{Rect::FromSize(bounds.x, bounds.y, bounds.w, bounds.h),
                                       Rect::FromSize(usable.x, usable.y, usable.w, usable.h), scale,
                                       i == 0});
    }
    // Stands in for a display when SDL reports none, so callers can use the first entry.
    if (monitors.empty())
        monitors.push_back(MonitorInfo{Rect{0, 0, 1024, 768}, Rect{0, 0, 1024, 768}, 1.0f, true});
    return monitors;
}

float SdlBackend::DesktopScale()
{
    std::vector<MonitorInfo> monitors = Monitors();
    return monitors.empty() ? 1.0f : monitors.front().scale;
}

void SdlBackend::SurfaceCreated(WindowHandle window, const SurfaceInfo& info)
{
    // Created hidden; SurfaceShown makes it visible and fills it from the backing store.
    std::uint32_t flags = SDL_WINDOW_HIDDEN;
    if (info.kind == SurfaceKind::Popup)
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    else if (info.kind == SurfaceKind::ToolTip)
        flags |= SDL_WINDOW_TOOLTIP | SDL_WINDOW_SKIP_TASKBAR;
    if (!info.decorated)
        flags |= SDL_WINDOW_BORDERLESS;
    if (info.resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (info.topmost)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // An empty frame still gets a window of one by one pixel.
    SDL_Window* native =
        SDL_CreateWindow("", info.frame.left, info.frame.top, std::max(1, info.frame.Width()),
                         std::max(1, info.frame.Height()), flags);
    // After a failure neither map has an entry, so later calls for this handle find no window and
    // do nothing.
    if (!native)
        return;
    m_impl->windows[window] = native;
    m_impl->byId[SDL_GetWindowID(native)] = window;
}

void SdlBackend::SurfaceDestroyed(WindowHandle window)
{
    SDL_Window* native = m_impl->WindowOf(window);
    if (!native)
        return;
    // The id has to be read while the SDL window still exists, so both map entries go before it is
    // destroyed. Window events still queued for that id are then ignored by PumpNativeEvents.
    m_impl->byId.erase(SDL_GetWindowID(native));
    m_impl->windows.erase(window);
    SDL_DestroyWindow(native);
}

void SdlBackend::SurfaceShown(WindowHandle window, bool shown, bool activate)
{
    SDL_Window* native = m_impl->WindowOf(window);
    if (!native)
        return;
    if (shown) {
        SDL_ShowWindow(native);
        if (activate)
            SDL_RaiseWindow(native);
        // The whole store is copied once the window is visible, because presents are partial
        // otherwise and the window's own contents may be stale or blank.
        if (const PixelSurface* store = GetBackingStore(window))
            Present(window, *store, Region(store->Bounds()));
    } else {
        SDL_HideWindow(native);
    }
}

void SdlBackend::SurfaceMoved(WindowHandle window, const Rect& frame)
{
    SDL_Window* native = m_impl->WindowOf(window);
    if (!native)
        return;
    // Position and size are compared first, so a frame that the native window already has, such as
    // one just reported by PumpNativeEvents, causes no further SDL call and no new round of
    // events.
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(native, &x, &y);
    SDL_GetWindowSize(native, &w, &h);
    if (x != frame.left || y != frame.top)
        SDL_SetWindowPosition(native, frame.left, frame.top);
    if (w != frame.Width() || h != frame.Height())
        SDL_SetWindowSize(native, std::max(1, frame.Width()), std::max(1, frame.Height()));
}

void SdlBackend::SurfaceRaised(WindowHandle window)
{
    // A hidden window is left alone: it is raised by SurfaceShown when it is shown with
    // activation.
    if (SDL_Window* native = m_impl->WindowOf(window);
        native && (SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN))
        SDL_RaiseWindow(native);
}

void SdlBackend::SurfaceTitle(WindowHandle window, const std::u16string& title)
{
    if (SDL_Window* native = m_impl->WindowOf(window))
        SDL_SetWindowTitle(native, ToUtf8(title).c_str());
}

void SdlBackend::SurfaceOpacity(WindowHandle window, float opacity)
{
    if (SDL_Window* native = m_impl->WindowOf(window))
        SDL_SetWindowOpacity(native, opacity);
}

void SdlBackend::SurfaceModal(WindowHandle window, WindowHandle modalFor)
{
    SDL_Window* native = m_impl->WindowOf(window);
    // Both windows need an SDL window; otherwise the relation is left unset.
    SDL_Window* parent = m_impl->WindowOf(modalFor);
    if (native && parent)
        SDL_SetWindowModalFor(native, parent);
}

// Copies the dirty parts of the backing store into SDL's window surface and has SDL show just
// those parts. Called by the window system, and also from SurfaceShown and on expose events with
// the full bounds.
void SdlBackend::Present(WindowHandle window, const PixelSurface& surface, const Region& dirty)
{
    SDL_Window* native = m_impl->WindowOf(window);
    if (!native)
        return;
    // Fetched on every call, because resizing the window invalidates the surface SDL handed out
    // before.
    SDL_Surface* target = SDL_GetWindowSurface(native);
    if (!target)
        return;
    if (SDL_MUSTLOCK(target))
        SDL_LockSurface(target);
    std::vector<SDL_Rect> rects;
    // Both formats store 32-bit pixels with the colours in the same places as the source, and the
    // second ignores the top byte, so rows can be copied as they are.
    const bool sameFormat = target->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                            target->format->format == SDL_PIXELFORMAT_RGB888;
    for (const Rect& r : dirty.Rects()) {
        // Store and window can differ in size around a resize, so each rectangle is cut to both.
        // With a store 800 wide and a window 640 wide, a part from 600 to 700 is cut to 600 to
        // 640.
        Rect part = r.Intersect(
            Rect{0, 0, std::min(surface.Width(), target->w), std::min(surface.Height(), target->h)});
        if (part.IsEmpty())
            continue;
        auto* base = static_cast<std::uint8_t*>(target->pixels) + std::ptrdiff_t(part.top) * target->pitch;
        if (sameFormat) {
            // Row by row, because the target's pitch may be larger than its visible width.
            for (std::int32_t y = part.top; y < part.bottom; ++y, base += target->pitch)
                std::memcpy(base + std::ptrdiff_t(part.left) * 4, surface.Row(y) + part.left,
                            std::size_t(part.Width()) * 4);
        } else {
            // Other formats go through SDL's conversion. The source pitch of Width() * 4 relies on
            // the store's rows lying directly one after another.
            SDL_ConvertPixels(part.Width(), part.Height(), SDL_PIXELFORMAT_ARGB8888,
                              surface.Row(part.top) + part.left, surface.Width() * 4, target->format->format,
                              base + std::ptrdiff_t(part.left) * target->format->BytesPerPixel,
                              target->pitch);
        }
        rects.push_back(SDL_Rect{part.left, part.top, part.Width(), part.Height()});
    }
    // Unlocked before the update below, which passes the pixels on to the screen.
    if (SDL_MUSTLOCK(target))
        SDL_UnlockSurface(target);
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(native, rects.data(), int(rects.size()));
}

void SdlBackend::ShowCursor(const CursorHandle& cursor)
{
    // No cursor given: the current one stays.
    if (!cursor)
        return;
    if (cursor->rgba.empty()) {
        // The reference points at the map's entry, so a created cursor is stored at once. If
        // creation fails the entry stays null and the next call tries again.
        SDL_Cursor*& native = m_impl->systemCursors[cursor->system];
        if (!native)
            native = SDL_CreateSystemCursor(SdlCursorShape(cursor->system));
        if (native)
            SDL_SetCursor(native);
        return;
    }
    // Only the last colour cursor is kept; switching between two of them builds a new one each
    // time.
    if (m_impl->colorCursorShape == cursor && m_impl->colorCursor) {
        SDL_SetCursor(m_impl->colorCursor);
        return;
    }
    // SDL takes a pointer to writable pixels and does not copy them, so this copy must outlive
    // image.
    std::vector<std::uint32_t> pixels = cursor->rgba;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), cursor->width, cursor->height, 32,
                                                            cursor->width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!image)
        return;
    SDL_Cursor* native = SDL_CreateColorCursor(image, cursor->hotSpot.x, cursor->hotSpot.y);
    // The cursor holds its own copy of the picture, so the surface can go now.
    SDL_FreeSurface(image);
    if (!native)
        return;
    // The new cursor is set before the old one is freed, since SDL falls back to its default
    // cursor when the active one is freed.
    SDL_SetCursor(native);
    if (m_impl->colorCursor)
        SDL_FreeCursor(m_impl->colorCursor);
    m_impl->colorCursor = native;
    m_impl->colorCursorShape = cursor;
}

void SdlBackend::CaptureChanged(bool captured)
{
    SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::TextInput(bool on, const Rect& caretScreen)
{
    if (on) {
        SDL_Rect rect{caretScreen.left, caretScreen.top, caretScreen.Width(), caretScreen.Height()};
        SDL_SetTextInputRect(&rect);
        SDL_StartTextInput();
    } else {
        // While text input is off SDL sends no text events, so typing reaches the window system as
        // keys alone.
        SDL_StopTextInput();
    }
}

void SdlBackend::WarpPointer(Point screen)
{
    SDL_WarpMouseGlobal(screen.x, screen.y);
}

// Empties SDL's queue and turns each event into a call of the window system's Inject methods.
// Focus changes are only noted on the way and reported once at the end, because leaving one window
// and entering another arrive as separate events.
void SdlBackend::PumpNativeEvents()
{
    SDL_Event event;
    bool focusGained = false, focusLost = false;
    WindowHandle focused = kNoWindow;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_MOUSEMOTION:
            // SDL also makes mouse events out of touches. They are skipped here and for buttons,
            // since the finger cases below report the same touch.
            if (event.motion.which == SDL_TOUCH_MOUSEID)
                break;
            InjectMouseMove(m_impl->ToScreen(event.motion.windowID, event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID)
                break;
            MouseButton button = MouseButton::Left;
            switch (event.button.button) {
            case SDL_BUTTON_RIGHT:
                button = MouseButton::Right;
                break;
            case SDL_BUTTON_MIDDLE:
                button = MouseButton::Middle;
                break;
            case SDL_BUTTON_X1:
                button = MouseButton::Extra1;
                break;
            case SDL_BUTTON_X2:
                button = MouseButton::Extra2;
                break;
            default:
                break;
            }
            InjectMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN,
                              m_impl->ToScreen(event.button.windowID, event.button.x, event.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            int gx = 0, gy = 0;
            // The wheel is reported at the pointer's screen position, so no window lookup is
            // needed.
            SDL_GetGlobalMouseState(&gx, &gy);
            float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // Fractions of a notch are kept: 0.5 gives half of kWheelDelta. A flipped direction is
            // turned back first. One event can carry both axes and then injects twice.
            if (event.wheel.preciseY != 0)
                InjectMouseWheel(std::int32_t(std::lround(event.wheel.preciseY * sign * kWheelDelta)), false,
                                 Point{gx, gy});
            if (event.wheel.preciseX != 0)
                InjectMouseWheel(std::int32_t(std::lround(event.wheel.preciseX * sign * kWheelDelta)), true,
                                 Point{gx, gy});
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            std::uint32_t key = VirtualKey(event.key.keysym);
            // The last argument is true for right control, right alt, the keys from kKeyPrior to
            // kKeyDown, insert and delete. Characters do not come from here but from
            // SDL_TEXTINPUT.
            if (key != 0)
                InjectKey(key, event.type == SDL_KEYDOWN, std::uint32_t(event.key.keysym.scancode),
                          event.key.keysym.sym == SDLK_RCTRL || event.key.keysym.sym == SDLK_RALT ||
                              (key >= kKeyPrior && key <= kKeyDown) || key == kKeyInsert ||
                              key == kKeyDelete);
            break;
        }
        case SDL_TEXTINPUT: {
            // Text committed by the input method is the result of its composition, which it ends;
            // other text is typed.
            std::u16string text = ToUtf16(event.text.text);
            if (m_impl->composing) {
                m_impl->composing = false;
                InjectComposition(text, std::int32_t(text.size()), true);
            } else {
                InjectText(text);
            }
            break;
        }
        case SDL_TEXTEDITING: {
            std::u16string text = ToUtf16(event.edit.text);
            if (!text.empty()) {
                m_impl->composing = true;
                InjectComposition(text, event.edit.start, false);
                break;
            }
            // An emptied composition is either about to be committed (the text follows in the
            // queue) or cancelled: a cancelled one ends with an empty result.
            SDL_Event next;
            if (m_impl->composing &&
                SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) <= 0) {
                m_impl->composing = false;
                InjectComposition(std::u16string(), 0, true);
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            PointerInfo info;
            // The low 16 bits plus one, so the id is never 0: finger 0 becomes 1.
            info.id = std::uint32_t(event.tfinger.fingerId & 0xFFFF) + 1;
            info.kind = PointerKind::Touch;
            SDL_Window* window = SDL_GetMouseFocus();
            int wx = 0, wy = 0, ww = 1, wh = 1;
            if (window) {
                SDL_GetWindowPosition(window, &wx, &wy);
                SDL_GetWindowSize(window, &ww, &wh);
            }
            // SDL gives touch positions as fractions of the window: 0.25 in a window at x 100 and
            // 800 wide is 300.
            info.x = float(wx) + event.tfinger.x * float(ww);
            info.y = float(wy) + event.tfinger.y * float(wh);
            // Pressure from 0 to 1 is spread over 0 to 1024, so 0.5 becomes 512.
            info.pressure = std::uint32_t(std::clamp(event.tfinger.pressure, 0.0f, 1.0f) * 1024.0f);
            info.pressureValid = true;
            info.inContact = event.type != SDL_FINGERUP;
            InjectPointer(info, event.type == SDL_FINGERUP);
            break;
        }
        case SDL_WINDOWEVENT: {
            WindowHandle handle = m_impl->HandleOf(event.window.windowID);
            SDL_Window* native = m_impl->WindowOf(handle);
            if (!native)
                break;
            switch (event.window.event) {
            case SDL_WINDOWEVENT_CLOSE:
                // Only a request: the SDL window stays until SurfaceDestroyed is called for it.
                InjectCloseRequest(handle);
                break;
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_SIZE_CHANGED: {
                // The frame is read from the window and not from the event, so even an older
                // queued event reports the current position and size.
                int x = 0, y = 0, w = 0, h = 0;
                SDL_GetWindowPosition(native, &x, &y);
                SDL_GetWindowSize(native, &w, &h);
                InjectSurfaceFrame(handle, Rect::FromSize(x, y, w, h));
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    InjectExpose(handle);
                break;
            }
            case SDL_WINDOWEVENT_EXPOSED:
                // The contents come straight from the backing store, without asking the window to
                // paint again.
                if (const PixelSurface* store = GetBackingStore(handle))
                    Present(handle, *store, Region(store->Bounds()));
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                focusGained = true;
                focused = handle;
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                focusLost = true;
                break;
            default:
                break;
            }
            break;
        }
        default:
            break;
        }
    }
    // Focus moving between two of our windows keeps the application active.
    if (focusGained)
        InjectApplicationActive(true, focused);
    else if (focusLost)
        InjectApplicationActive(false);
}

} // namespace platform
