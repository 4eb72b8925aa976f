#pragma once
// The window system: an in-process tree of windows with handles, window classes and procedures,
// sent and posted messages, painting through retained backing stores, input routing (hit testing,
// capture, activation, focus, keys, characters, double clicks, wheel, pen, touch, input method),
// timers and cursors. It runs on the thread of the message loop it is started with (the main
// thread); only PostWindowMessage, SendWindowMessage and IsWindow may be called from other threads.
//
// A back end (headless or SDL) shows the top-level windows and feeds input in through the
// Inject* functions; the window system tells it what to show through WindowBackend.
//
// Handles of destroyed windows are answered with failures (false, 0, empty) and never reach freed
// memory; a window may destroy itself or its parent from inside its own procedure: its record
// lives until the last call into its procedure has returned.

#include "platform/loop/MessageLoop.h"
#include "platform/window/core/PixelSurface.h"
#include "platform/window/core/Region.h"
#include "platform/window/core/WindowMessages.h"
#include "platform/window/core/WindowTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A window procedure: (window, message, wParam, lParam) → answer.
using WindowProcedure = std::intptr_t (*)(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                          std::int64_t lParam);

// ---- cursors ---------------------------------------------------------------------------------------

enum class SystemCursor : std::uint32_t {
    Arrow,
    IBeam,
    Wait,
    Cross,
    UpArrow,
    SizeNWSE,
    SizeNESW,
    SizeWE,
    SizeNS,
    SizeAll,
    No,
    Hand,
    AppStarting,
    Help,
};

// A cursor: a system shape, or straight RGBA pixels (width × height, unpremultiplied, row by row)
// with a hot spot.
struct CursorShape
{
    SystemCursor system = SystemCursor::Arrow;
    std::vector<std::uint32_t> rgba; // empty: the system shape
    std::int32_t width = 0;
    std::int32_t height = 0;
    Point hotSpot;
};
using CursorHandle = std::shared_ptr<const CursorShape>;
CursorHandle GetSystemCursor(SystemCursor shape);
// A colour cursor; null when the sizes do not fit the pixels.
CursorHandle CreateColorCursor(std::vector<std::uint32_t> rgba, std::int32_t width, std::int32_t height,
                               Point hotSpot);

// ---- classes and creation ----------------------------------------------------------------------------

struct WindowClass
{
    std::string name;
    std::uint32_t style = 0; // class styles (kClassDoubleClicks ...)
    WindowProcedure procedure = nullptr;
    CursorHandle cursor;                     // null: the arrow
    std::optional<std::uint32_t> background; // premultiplied BGRA the default erase fills with
};

// Registers a class; false when the name is taken or the procedure missing.
[[nodiscard]] bool RegisterWindowClass(const WindowClass& windowClass);
[[nodiscard]] bool UnregisterWindowClass(const std::string& name);
// The class record, or null.
const WindowClass* FindWindowClass(const std::string& name);

// Where a window is made. `parent` is the parent of a child window (kStyleChild) and the owner of
// any other window. A child's position is in its parent's client coordinates, any other window's
// in screen coordinates.
struct CreateParams
{
    std::string className;
    std::u16string text;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    Rect frame;
    WindowHandle parent = kNoWindow;
    std::uint64_t id = 0; // a child's id
    void* createData = nullptr;
};

// Creates a window: msg::NcCreate, msg::NcCalcSize and msg::Create are sent to it (an answer of 0
// to NcCreate or -1 to Create destroys it again); it is shown when its style has kStyleVisible.
// kNoWindow on failure (unknown class, dead parent, refused).
[[nodiscard]] WindowHandle CreateWindow(const CreateParams& params);
// Destroys a window, its owned windows and its children: msg::Destroy to the window, then to its
// children (parents first); then msg::NcDestroy to the children, then to the window (children
// first). False for a handle that is not a window.
[[nodiscard]] bool DestroyWindow(WindowHandle window);
// True while the handle names a live window (any thread).
bool IsWindow(WindowHandle window);

// ---- messages -------------------------------------------------------------------------------------

// Calls the window's procedure and answers its answer. From another thread the call is queued
// ahead of posted messages and the caller waits. `delivered` (when given) tells whether the
// window existed; a dead window answers 0.
std::intptr_t SendWindowMessage(WindowHandle window, std::uint32_t message, std::uint64_t wParam = 0,
                                std::int64_t lParam = 0, bool* delivered = nullptr);
// Queues a message for the window (any thread); false for a handle that is not a window or a full
// memory.
[[nodiscard]] bool PostWindowMessage(WindowHandle window, std::uint32_t message, std::uint64_t wParam = 0,
                                     std::int64_t lParam = 0);
// Queues the quit message.
void PostQuitMessage(int exitCode);
// Makes the characters of a key-down message (msg::Char / msg::SysChar, posted): 8, 9, 13 and 27
// for Backspace, Tab, Return and Escape, 1-26 for Ctrl with a letter, and the character the key
// types (the back end attaches it). True when it posted one.
bool TranslateMessage(const LoopMessage& message);
// Hands a loop message to its window's procedure (paint messages paint; timers of windows become
// msg::Timer). Messages for dead windows are dropped; false then.
bool DispatchMessage(const LoopMessage& message, std::intptr_t* answer = nullptr);
// The default handling of every message.
std::intptr_t DefaultWindowProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                     std::int64_t lParam);
// Subclassing: installs a procedure and answers the one before it (null for a dead window).
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);
WindowProcedure GetWindowProcedure(WindowHandle window);
std::intptr_t CallWindowProcedure(WindowProcedure procedure, WindowHandle window, std::uint32_t message,
                                  std::uint64_t wParam, std::int64_t lParam);
// The message being handled: its time and the pointer's position then.
std::uint64_t GetMessageTime();

// ---- window records -------------------------------------------------------------------------------

std::string GetWindowClassName(WindowHandle window);
std::uint32_t GetWindowStyle(WindowHandle window);
std::uint32_t GetWindowExStyle(WindowHandle window);
// Sets the style words (msg::StyleChanged follows); false for a dead window.
[[nodiscard]] bool SetWindowStyle(WindowHandle window, std::uint32_t style);
[[nodiscard]] bool SetWindowExStyle(WindowHandle window, std::uint32_t exStyle);
std::uint64_t GetWindowId(WindowHandle window);
[[nodiscard]] bool SetWindowId(WindowHandle window, std::uint64_t id);
// The program's own word per window (the framework keeps its window object there).
void* GetWindowUserData(WindowHandle window);
[[nodiscard]] bool SetWindowUserData(WindowHandle window, void* data);
std::u16string GetWindowText(WindowHandle window);
[[nodiscard]] bool SetWindowText(WindowHandle window, const std::u16string& text);

WindowHandle GetParentWindow(WindowHandle window);   // the parent of a child, else none
WindowHandle GetOwnerWindow(WindowHandle window);    // the owner of a top-level window
WindowHandle GetTopLevelWindow(WindowHandle window); // the window itself for a top-level one
// Moves a child under another parent (none: it becomes a top-level window).
[[nodiscard]] bool SetParentWindow(WindowHandle window, WindowHandle parent);
// Children in z-order, topmost first.
std::vector<WindowHandle> GetChildWindows(WindowHandle window);
// The top-level windows in z-order, topmost first.
std::vector<WindowHandle> GetTopLevelWindows();
WindowHandle GetChildWithId(WindowHandle parent, std::uint64_t id);
bool IsDescendant(WindowHandle window, WindowHandle ancestor);

// Window rectangle in screen coordinates; client rectangle in client coordinates (origin 0, 0).
Rect GetWindowRect(WindowHandle window);
Rect GetClientRect(WindowHandle window);
Insets GetNonClientInsets(WindowHandle window);
Point ClientToScreen(WindowHandle window, Point point);
Point ScreenToClient(WindowHandle window, Point point);

// Positioning flags.
enum : std::uint32_t {
    kPosNoSize = 0x0001,
    kPosNoMove = 0x0002,
    kPosNoZOrder = 0x0004,
    kPosNoRedraw = 0x0008,
    kPosNoActivate = 0x0010,
    kPosFrameChanged = 0x0020,
    kPosShow = 0x0040,
    kPosHide = 0x0080,
};
// Where SetWindowPosition puts the window in the z-order.
constexpr WindowHandle kInsertTop = 0;
constexpr WindowHandle kInsertBottom = 1;
// Moves, sizes, restacks, shows or hides a window (frame in the coordinates of CreateParams::frame).
// Uncovered parts of the parent and the window are invalidated.
[[nodiscard]] bool SetWindowPosition(WindowHandle window, WindowHandle insertAfter, const Rect& frame,
                                     std::uint32_t flags);
[[nodiscard]] bool MoveWindow(WindowHandle window, const Rect& frame);

enum class ShowCommand { Hide, Show, ShowNoActivate, Minimize, Maximize, Restore };
// Answers whether the window was visible before.
bool ShowWindow(WindowHandle window, ShowCommand command);
bool IsWindowVisible(WindowHandle window); // the window and every ancestor visible
bool IsMinimized(WindowHandle window);
bool IsMaximized(WindowHandle window);
// Answers whether the window was disabled before.
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);
// A modal top-level window: the back end keeps it above its owner (the owner is disabled by the
// code that runs the modal loop).
[[nodiscard]] bool SetModalFor(WindowHandle window, WindowHandle owner);
// Layered windows: the opacity a top-level window is shown with (1 opaque).
[[nodiscard]] bool SetWindowOpacity(WindowHandle window, float opacity);
float GetWindowOpacity(WindowHandle window);

// ---- focus, activation, capture --------------------------------------------------------------------

WindowHandle SetFocus(WindowHandle window); // answers the window that had it
WindowHandle GetFocus();
WindowHandle SetActiveWindow(WindowHandle window);
WindowHandle GetActiveWindow();
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();
bool IsApplicationActive();

// ---- painting ---------------------------------------------------------------------------------------

// A drawing target on a window: the top-level window's backing store, the window's client origin
// in it, and the clip in backing-store coordinates. Paint contexts clip to the update region;
// plain contexts to the visible part of the window.
struct PaintContext
{
    WindowHandle window = kNoWindow;
    PixelSurface* surface = nullptr;
    Point origin;       // the client area's top left in the surface
    Region clip;        // surface coordinates
    Rect paintRect;     // the update region's bounds, client coordinates
    bool erase = false; // the background needs erasing
    bool paint = false; // made by BeginPaint
};

// Adds a rectangle (client coordinates; null: the whole client area) to the update region;
// windows without kStyleClipChildren pass it on to their children.
[[nodiscard]] bool InvalidateRect(WindowHandle window, const Rect* rect, bool erase);
[[nodiscard]] bool InvalidateRegion(WindowHandle window, const Region& region, bool erase);
[[nodiscard]] bool ValidateRect(WindowHandle window, const Rect* rect);
// The update region (client coordinates).
Region GetUpdateRegion(WindowHandle window);
// Paints the window now when it has something to paint, then its children (parents before
// children, transparent windows after their siblings).
[[nodiscard]] bool UpdateWindow(WindowHandle window);
enum : std::uint32_t {
    kRedrawInvalidate = 0x0001,
    kRedrawInternalPaint = 0x0002,
    kRedrawErase = 0x0004,
    kRedrawValidate = 0x0008,
    kRedrawNoErase = 0x0020,
    kRedrawNoChildren = 0x0040,
    kRedrawAllChildren = 0x0080,
    kRedrawUpdateNow = 0x0100,
    kRedrawEraseNow = 0x0200,
    kRedrawFrame = 0x0400,
};
[[nodiscard]] bool RedrawWindow(WindowHandle window, const Rect* rect, std::uint32_t flags);
// Suspends painting of a window and its descendants (invalidations go on collecting) or resumes
// it; the same as msg::SetRedraw. Not the visible bit: the window stays visible and hit-testable.
[[nodiscard]] bool SetRedrawSuspended(WindowHandle window, bool suspended);
bool IsRedrawSuspended(WindowHandle window); // the window's own flag

// Begins painting: the context clips to the update region (and erases the background through
// msg::EraseBackground when asked); the update region is cleared. EndPaint shows the result.
[[nodiscard]] bool BeginPaint(WindowHandle window, PaintContext& context);
void EndPaint(PaintContext& context);
// A context outside painting: clipped to the visible client area (with client false, the whole
// window including its non-client part). ReleaseContext shows what was drawn.
[[nodiscard]] bool GetDrawingContext(WindowHandle window, PaintContext& context, bool client = true);
void ReleaseContext(PaintContext& context);

// Pixel primitives on a context (rectangles in client coordinates).
void FillRect(PaintContext& context, const Rect& rect, std::uint32_t color);
void InvertRect(PaintContext& context, const Rect& rect);
void BlitPixels(PaintContext& context, const Rect& target, const ConstPixelBuffer& source,
                const Rect& sourceRect, BlitMode mode = BlitMode::Copy);
// Reads the window's pixels (client coordinates) as they stand in its backing store.
[[nodiscard]] bool ReadWindowPixels(WindowHandle window, const Rect& rect, const PixelBuffer& out);

// Moves the pixels of the window's client area (or of `scroll`) by (dx, dy) within `clip` (null:
// everything) and answers the region that was uncovered or could not be moved (client
// coordinates); the update region moves along. With invalidate, that region is added to the
// update region. Children move along when scrollChildren is set.
enum : std::uint32_t { kScrollInvalidate = 0x0002, kScrollErase = 0x0004, kScrollChildren = 0x0001 };
Region ScrollWindowPixels(WindowHandle window, std::int32_t dx, std::int32_t dy, const Rect* scroll,
                          const Rect* clip, std::uint32_t flags);

// The painter of the non-client part (border and caption) of child windows that have one. A higher
// layer registers its painter at start-up, so that every such window, made through that layer or
// straight on the window system, gets the same frame: its caption with the title and buttons.
// Without a painter the default handling draws a plain frame and caption band without either.
struct NonClientPainter
{
    // Paints the window's non-client part, the caption active or not; false when it left the
    // window to the plain frame.
    bool (*paint)(WindowHandle window, bool active) = nullptr;
    // The hit code of a screen point on a part of the frame (a caption button), else 0.
    std::int32_t (*hitTest)(WindowHandle window, Point screen) = nullptr;
};
// Installs the painter (one with no functions takes it away).
void SetNonClientPainter(const NonClientPainter& painter);
NonClientPainter GetNonClientPainter();

// ---- hit testing and input -----------------------------------------------------------------------

// The deepest visible, enabled, non-transparent window at a screen point (kHitTransparent answers
// pass the point on to the windows below).
WindowHandle WindowFromPoint(Point screen);
// The child at a client point (skipping invisible, disabled or transparent ones as asked).
enum : std::uint32_t { kSkipInvisible = 1, kSkipDisabled = 2, kSkipTransparent = 4 };
WindowHandle ChildWindowFromPoint(WindowHandle parent, Point client, std::uint32_t skip);

// The pointer's screen position and the keyboard state (as the last input left them).
Point GetCursorPosition();
void SetCursorPosition(Point screen);
// Bit 15: down; bit 0: toggled (Caps Lock).
std::uint16_t GetKeyState(std::uint32_t virtualKey);
CursorHandle SetCursor(CursorHandle cursor); // answers the previous one
CursorHandle GetCursor();

// Timers of a window on the loop's clock: msg::Timer with the id, every period.
[[nodiscard]] bool SetWindowTimer(WindowHandle window, std::uint64_t id, std::uint32_t period);
[[nodiscard]] bool KillWindowTimer(WindowHandle window, std::uint64_t id);

// Pointer (pen and touch) information of the pointer a pointer message names.
struct PointerInfo
{
    std::uint32_t id = 0;
    PointerKind kind = PointerKind::Mouse;
    Point screen;
    float x = 0, y = 0;         // sub-pixel screen position
    std::uint32_t pressure = 0; // 0-1024
    float tiltX = 0, tiltY = 0; // degrees, -90..90
    std::uint32_t buttons = 0;  // bit 0 first button (tip), bit 1 second (barrel)
    bool inverted = false;
    bool eraser = false;
    bool inContact = false;
    bool pressureValid = false;
    bool tiltValid = false;
    // The button that changed with this sample (set by the window system): 0 none; button k
    // (0 the tip or first button .. 4) going down 2k + 1, going up 2k + 2.
    std::uint32_t buttonChange = 0;
};
[[nodiscard]] bool GetPointerInfo(std::uint32_t pointerId, PointerInfo& out);

// The input method's composition (msg::ImeComposition): the text being composed or the result.
std::u16string GetCompositionString(WindowHandle window, std::uint32_t which);
// Tells the back end whether the focus window takes text, and where its caret is (client rect).
void SetTextInput(WindowHandle window, bool on, const Rect& caret);

// ---- display ------------------------------------------------------------------------------------------

struct MonitorInfo
{
    Rect bounds; // screen coordinates
    Rect work;
    float scale = 1.0f;
    bool primary = false;
};
std::vector<MonitorInfo> GetMonitors();
// The monitor that holds most of the rectangle (the nearest one when none does).
MonitorInfo GetMonitorForRect(const Rect& rect);
std::int32_t GetScreenBitsPerPixel(); // always 32
// 96 times the desktop's scale.
std::int32_t GetLogicalDpi();
std::uint32_t GetDoubleClickTime(); // 500 ms
Point GetDoubleClickSize();         // 4 × 4 pixels
// Whether a press belongs to the click series of an earlier one: it comes less than the
// double-click time after it and within the double-click rectangle centred on it (at most half
// the rectangle's width and height away). The one rule for double-click messages and every
// count of clicks.
bool IsInClickSeries(std::uint64_t firstTime, Point first, std::uint64_t time, Point at);
std::uint32_t GetWheelScrollLines();  // 3
std::int32_t GetScrollBarThickness(); // 17 × desktop scale, rounded

// ---- back ends -----------------------------------------------------------------------------------

// What kind of native window a top-level window needs.
enum class SurfaceKind { Normal, Popup, ToolTip };

struct SurfaceInfo
{
    SurfaceKind kind = SurfaceKind::Normal;
    Rect frame; // screen coordinates
    WindowHandle owner = kNoWindow;
    WindowHandle modalFor = kNoWindow; // the owner it keeps disabled while it is shown
    bool topmost = false;
    bool resizable = false;
    bool decorated = false;
};

class WindowBackend
{
public:
    virtual ~WindowBackend();
    // The loop's clock while this back end runs, and its native event pump.
    virtual LoopClock& Clock() = 0;
    virtual void PumpNativeEvents() {}
    virtual std::vector<MonitorInfo> Monitors() = 0;
    virtual float DesktopScale() = 0;

    virtual void SurfaceCreated(WindowHandle window, const SurfaceInfo& info) = 0;
    virtual void SurfaceDestroyed(WindowHandle window) = 0;
    virtual void SurfaceShown(WindowHandle window, bool shown, bool activate) = 0;
    virtual void SurfaceMoved(WindowHandle window, const Rect& frame) = 0;
    virtual void SurfaceRaised(WindowHandle window) { (void)window; }
    virtual void SurfaceTitle(WindowHandle window, const std::u16string& title) { (void)window, (void)title; }
    virtual void SurfaceOpacity(WindowHandle window, float opacity) { (void)window, (void)opacity; }
    virtual void SurfaceModal(WindowHandle window, WindowHandle modalFor) { (void)window, (void)modalFor; }
    // The window's backing store changed within `dirty` (surface coordinates).
    virtual void Present(WindowHandle window, const PixelSurface& surface, const Region& dirty) = 0;
    virtual void ShowCursor(const CursorHandle& cursor) { (void)cursor; }
    virtual void CaptureChanged(bool captured) { (void)captured; }
    virtual void TextInput(bool on, const Rect& caretScreen) { (void)on, (void)caretScreen; }
    virtual void WarpPointer(Point screen) { (void)screen; }
};

// Starts the window system on a loop (its thread becomes the window thread) with a back end; the
// back end's clock becomes the loop's. False when one runs already.
[[nodiscard]] bool StartWindowSystem(MessageLoop& loop, WindowBackend& backend);
// Destroys every window and detaches from the loop and the back end.
void StopWindowSystem();
bool IsWindowSystemRunning();
WindowBackend* GetWindowBackend();
// A top-level window's backing store (null for another window).
const PixelSurface* GetBackingStore(WindowHandle topLevel);

// ---- input from the back end (window thread) -----------------------------------------------------

enum class MouseButton { Left, Right, Middle, Extra1, Extra2 };
void InjectMouseMove(Point screen);
void InjectMouseButton(MouseButton button, bool down, Point screen);
// Wheel units (120 per notch, positive away from the user / to the right).
void InjectMouseWheel(std::int32_t delta, bool horizontal, Point screen);
// A key going down (repeat: it was down already) or up; `character` is what the key types under
// the current layout (0: nothing or handled by TranslateMessage's own rules).
void InjectKey(std::uint32_t virtualKey, bool down, std::uint32_t scanCode = 0, bool extended = false,
               char16_t character = 0);
// Typed text that comes without key strokes (a back end's text events): msg::Char per code unit.
void InjectText(const std::u16string& text);
// The input method's composition: the text so far (commit false) or the result (commit true).
void InjectComposition(const std::u16string& text, std::int32_t cursor, bool commit);
// A pen or touch sample (pointer messages; the primary pointer also moves the mouse).
void InjectPointer(const PointerInfo& sample, bool leaving = false);
// The application as a whole gained or lost the input (its top-level window under the back end).
void InjectApplicationActive(bool active, WindowHandle window = kNoWindow);
// The user asked to close a top-level window (msg::SysCommand close).
void InjectCloseRequest(WindowHandle window);
// The back end moved or resized a top-level window itself.
void InjectSurfaceFrame(WindowHandle window, const Rect& frame);
// Everything of a top-level window needs painting again (a lost native surface).
void InjectExpose(WindowHandle window);

} // namespace platform
