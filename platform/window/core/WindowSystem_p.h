#pragma once
// The window system's private state, shared by its source files.

#include "platform/window/core/WindowSystem.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::windowing {

struct WindowRecord
{
    WindowHandle handle = kNoWindow;
    const WindowClass* windowClass = nullptr;
    WindowProcedure procedure = nullptr;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::uint64_t id = 0;
    void* userData = nullptr;
    std::u16string text;
    WindowHandle parent = kNoWindow;    // children only
    WindowHandle owner = kNoWindow;     // top-level windows only
    std::vector<WindowHandle> children; // z-order, topmost first
    Rect frame;                         // window rectangle: parent client coordinates (children) or screen
    Insets insets;                      // non-client insets
    Rect restoreFrame;
    bool minimized = false;
    bool maximized = false;
    float opacity = 1.0f;

    Region update; // client coordinates
    bool erase = false;
    bool nonClientDirty = true;
    bool noRedraw = false;

    // Top-level windows: the backing store and its part not yet shown.
    std::unique_ptr<PixelSurface> store;
    Region dirty;
    bool surfaceCreated = false;

    // Lifetime: calls into the procedure that have not returned, and the destruction state.
    std::int32_t callDepth = 0;
    bool destroying = false;
    bool destroyed = false;

    std::u16string composition;
    std::u16string compositionResult;
    std::int32_t compositionCursor = 0;
    bool composing = false;

    bool IsChild() const { return (style & kStyleChild) != 0; }
    bool IsTransparent() const { return (exStyle & kExStyleTransparent) != 0; }
};

// A synchronous call from another thread, waiting for the window thread.
struct CrossThreadCall
{
    WindowHandle window = kNoWindow;
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::intptr_t answer = 0;
    bool delivered = false;
    bool done = false;
};

// The message kind that carries a CrossThreadCall through the loop's sent queue.
constexpr std::uint32_t kCrossThreadCallMessage = 0x7FFF0001;

struct DoubleClickState
{
    MouseButton button = MouseButton::Left;
    WindowHandle window = kNoWindow;
    std::uint64_t time = 0;
    Point position;
    bool armed = false;
};

class LoopHook;

struct State
{
    MessageLoop* loop = nullptr;
    WindowBackend* backend = nullptr;
    std::thread::id thread;
    std::unique_ptr<LoopHook> hook;

    struct Slot
    {
        std::uint32_t generation = 1;
        std::unique_ptr<WindowRecord> record;
    };
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::vector<std::unique_ptr<WindowRecord>> zombies; // destroyed, still in a procedure call
    mutable std::mutex slotMutex;                       // the slot table's generations, for other threads

    std::vector<WindowHandle> topLevels; // z-order, topmost first

    WindowHandle focus = kNoWindow;
    WindowHandle active = kNoWindow;
    WindowHandle capture = kNoWindow;
    WindowHandle hover = kNoWindow;
    bool applicationActive = true;

    Point cursor;
    std::uint8_t keys[256] = {}; // bit 7 down, bit 0 toggled
    CursorHandle currentCursor;
    DoubleClickState lastClick;
    std::map<std::uint32_t, PointerInfo> pointers;

    std::uint64_t messageTime = 0;

    std::mutex callMutex;
    std::condition_variable callDone;
};

State& GetState();
bool IsWindowThread();
WindowRecord* Find(WindowHandle window);
WindowRecord* FindTopLevel(WindowHandle window);

// Calls a window's procedure (or another one on its behalf) with the record kept alive for the
// call; 0 for a null record.
std::intptr_t CallProcedure(WindowRecord* record, std::uint32_t message, std::uint64_t wParam,
                            std::int64_t lParam);
std::intptr_t CallProcedureAs(WindowRecord* record, WindowProcedure procedure, std::uint32_t message,
                              std::uint64_t wParam, std::int64_t lParam);

// Geometry in the top-level window's backing store.
Point WindowOriginInStore(const WindowRecord* record);
Point ClientOriginInStore(const WindowRecord* record);
Rect ClientRectInStore(const WindowRecord* record);
Rect WindowRectInStore(const WindowRecord* record);
bool IsVisibleChain(const WindowRecord* record);
bool IsPaintSuspended(const WindowRecord* record);
// The part of the window that shows (store coordinates): clipped by the ancestors, less the
// non-transparent siblings above it at every level; less its children with clipChildren.
Region VisibleRegion(const WindowRecord* record, bool clientOnly, bool clipChildren);

// Painting.
void PaintWindow(WindowRecord* record);
bool FindWindowToPaint(WindowHandle& out);
void PresentDirty();
void InvalidateTree(WindowRecord* record, const Region& clientRegion, bool erase, bool children);
void MarkDirty(WindowRecord* record, const Region& storeRegion);
void ResizeStore(WindowRecord* record);
// The non-client part through the registered painter, else the plain frame.
void DrawDefaultNonClient(WindowRecord* record);
// The registered painter's hit code of a screen point on a part of the window's frame, else 0.
std::int32_t HitTestNonClientParts(WindowHandle window, Point screen);

// Input.
void ResetInputState();
void WindowGoing(WindowHandle window);

} // namespace platform::windowing
