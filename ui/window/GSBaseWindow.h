#pragma once
// The toolkit's base of every window that sits on a native window: the frame, title, minimise,
// maximise and restore, alpha, activity, focus, visibility, redraw suspension, invalidation and
// content scrolling, the anchored layout that follows a parent's client area, and the window's own
// scroll bars. The class holds no window handle itself: a subclass answers GetNativeWindow, and
// every operation does nothing (queries answer false, null, 0 or the empty frame) while there is
// no native window.
//
// Frames are (x, y, width, height) in the parent's client coordinates, or in screen coordinates
// for pop-ups, parentless windows and where `screen` is asked for.

#include "foundation/containers/GSTPoint.h"
#include "foundation/string/GSString.h"
#include "platform/window/core/WindowSystem.h"

#include <cstdint>

class CWnd;
class GSObjectDictionary;
class GSScrollerControl;

using GSFrame = GSTRect<std::int32_t>;

// Insets of a window's content inside its client area.
struct GSContentInsets
{
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

// Scroll bar values exchanged between a window and its scroll bars.
struct ScrollBarInfo
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t page = 0;
    std::int32_t reserved = 0;
    std::int32_t position = 0;
    std::int32_t trackPosition = 0;
    std::int32_t actionCode = 0; // own bars: 0 line up, 1 line down, 5 thumb track
};

class GSBaseWindow
{
public:
    // State flag bits.
    enum : std::uint32_t {
        kDarkStateMask = 0x7,       // cached FollowsDarkInterface: 0 no, 1 yes, 2 unknown
        kScrollBarUpdate = 0x8,     // a SetScrollBar call is running
        kClosing = 0x10,            // Close or Destroy has started
        kShownBarsShift = 5,        // shown bars: bar kind << 5
        kScrollBarsEnabled = 0x200, // own scroll bars may be shown
        kConstructed = 0x400,       //
        kReturnsBarRoom = 0x800,    // a removed bar's room comes back even while disabled
        kPainting = 0x1000,         // the window is painting
        kPaintingCleared = 0x2000,  // cleared whenever the painting bit is written
        kOwnScrollBars = 0x4000,    // own scroll bar controls instead of native bars
        kInvalidatedInSuspension = 0x8000,
    };
    // Anchor flags of the anchored layout.
    enum : std::uint32_t {
        kAnchorLeft = 0x1,
        kAnchorRight = 0x2,
        kAnchorTop = 0x4,
        kAnchorBottom = 0x8,
        kAnchorHalfWidthRight = 0x10,
        kAnchorHalfWidthLeft = 0x20,
        kAnchorHalfHeightBottom = 0x40,
        kAnchorHalfHeightTop = 0x80,
        kAnchorProportionalX = 0x100,
        kAnchorProportionalY = 0x200,
        kAnchorProportionalWidth = 0x400,
        kAnchorProportionalHeight = 0x800,
    };
    // Bar kinds.
    enum : std::int32_t { kHorizontalBar = 1, kVerticalBar = 2 };

    GSBaseWindow();
    virtual ~GSBaseWindow();
    GSBaseWindow(const GSBaseWindow&) = delete;
    GSBaseWindow& operator=(const GSBaseWindow&) = delete;

    // ---- the virtual operations -------------------------------------------------------------------

    virtual void* QueryInterface(const char* name);
    virtual CWnd* GetNativeWindow() const = 0;
    virtual float GetBackingScale() const;
    virtual bool IsActive() const;
    virtual bool IsMinimized() const;
    virtual void Minimize();
    virtual bool IsMaximized() const;
    virtual void Maximize();
    virtual void Restore();
    // Alpha 1 (or not a number) makes the window opaque again; values are clamped to 0 .. 1.
    virtual void SetAlpha(float alpha);
    virtual GSFrame GetClientFrame(bool screen) const;
    virtual GSContentInsets GetContentInsets() const;
    virtual void ParentDidResize(std::int16_t flag);
    virtual void SetTitle(const GSString& text);
    virtual GSString GetTitle() const;
    virtual std::int32_t QueryPoint(platform::Point point);
    virtual bool HandleContextClick(platform::Point point);
    virtual bool PreHandleEvent(const void* event);
    virtual GSFrame GetUpdateFrame() const;
    virtual std::int32_t HandleScroll(std::int32_t bar, std::int32_t code, std::int32_t position);
    virtual bool MakeRoomForScrollBar(std::int32_t bar, const GSFrame& frame);
    virtual bool ReturnScrollBarRoom(std::int32_t bar, const GSFrame& frame);

    // ---- the native window ------------------------------------------------------------------------

    // The handle of the native window, or none.
    platform::WindowHandle GetNativeHandle() const;
    bool HasNativeWindow() const;
    bool IsNativeWindow(const CWnd* window) const;
    bool ContainsNativeWindow(const CWnd* window) const;
    CWnd* GetParentNativeWindow() const;
    CWnd* GetFirstChildWindow() const;
    // The nearest of the window and its ancestors with a caption.
    CWnd* GetTopLevelWindow() const;

    // Sends the close request, then destroys the window, unless the window's handling of the
    // request vetoed it (the window still stands). Once started it does nothing more; the object
    // may be gone when it returns (a window that deletes its object as it is destroyed).
    void Close();
    void Destroy();
    void Show(bool activate);
    void Hide();
    void SetFocus();
    void SetMouseTransparent(bool on);
    void CenterOverOwner();
    void SetParentWindow(const GSBaseWindow* parent);
    bool IsVisible() const;
    bool IsChildWindow() const;
    bool IsOnScreen() const;

    std::int16_t FollowsDarkInterface();
    void SetFollowsDarkInterface(std::int16_t value);
    void ForgetDarkInterfaceState();
    void SetPainting(bool on);
    bool IsPainting() const { return (m_stateFlags & kPainting) != 0; }

    GSFrame GetContentFrame(bool screen) const;
    GSFrame FrameSizeForContentSize(const GSTSize<std::int32_t>& size) const;
    platform::Point ToBackingPoint(platform::Point point) const;

    // Adds the frame (client coordinates; null: everything) to the update region; with updateNow
    // the window and its descendants are painted at once.
    void Invalidate(const GSFrame* frame, bool updateNow);
    void MarkInvalidated() { m_stateFlags |= kInvalidatedInSuspension; }
    void RaiseSuspensionCount() { ++m_suspensionCount; }
    void LowerSuspensionCount() { --m_suspensionCount; }
    void BeginRedrawSuspension();
    void BeginRedrawSuspensions(std::int32_t count);
    // Mode 0: the window is redrawn; 1: with its descendants; 2: with its descendants only when
    // something was invalidated during the suspension (decided when the count reaches 0).
    void EndRedrawSuspension(std::int32_t mode);
    std::int32_t EndAllRedrawSuspensions();
    std::int32_t GetRedrawSuspensionCount() const { return m_suspensionCount; }
    // Moves the pixels of the clip rectangle by (-dx, -dy) and invalidates what was uncovered.
    void ScrollContents(const GSFrame& clip, std::int32_t dx, std::int32_t dy);
    void SendPointerMoveBeside();
    void UpdateWindowAndChildren();

    std::uint32_t GetStateFlags() const { return m_stateFlags; }
    void SetStateFlags(std::uint32_t flags) { m_stateFlags = flags; }

    // ---- frames and the anchored layout -----------------------------------------------------------

    GSFrame GetWindowFrame(bool screen) const;
    // Moves and sizes the window (parent or screen coordinates), with its own scroll bars, and
    // captures the anchored layout again.
    void SetFrame(const GSFrame& frame, bool screen, GSObjectDictionary* context);
    void SetNativeFrameAndScrollBars(const GSFrame& frame, bool screen, GSObjectDictionary* context);
    void SetLayoutParent(CWnd* parent, const GSFrame* parentFrame);
    CWnd* GetLayoutParent() const { return m_layoutParent; }
    void CaptureLayout(const GSFrame* parentFrame);
    void ApplyLayout(CWnd* parent, const GSFrame* ignored, GSObjectDictionary* context);
    void CopyLayoutTo(GSBaseWindow& other) const;
    std::uint32_t GetAnchorFlags() const { return m_anchorFlags; }
    void SetAnchorFlags(std::uint32_t flags) { m_anchorFlags = flags; }
    const GSFrame& GetCapturedParentFrame() const { return m_capturedParentFrame; }
    const GSFrame& GetCapturedWindowFrame() const { return m_capturedWindowFrame; }
    void SetClientSize(const GSTSize<std::int32_t>& size, GSObjectDictionary* context);
    void SetContentSize(const GSTSize<std::int32_t>& size, platform::Point offset);
    void MoveChildrenBy(platform::Point offset);

    // ---- own and native scroll bars -------------------------------------------------------------------

    // Shows (mode 1), hides (mode 0) or keeps (mode 2) a bar and sets its values when info is given.
    void SetScrollBar(std::int32_t bar, std::int32_t mode, const ScrollBarInfo* info);
    void SetOwnScrollBar(std::int32_t bar, std::int32_t mode, const ScrollBarInfo* info);
    // Fills out (may be null); answers whether the bar is shown.
    bool GetScrollBarInfo(std::int32_t bar, ScrollBarInfo* out) const;
    bool GetOwnScrollBarInfo(std::int32_t bar, ScrollBarInfo* out) const;
    [[nodiscard]] std::int16_t ShowOwnScrollBar(std::int32_t bar);
    [[nodiscard]] std::int16_t CreateOwnScrollBar(std::int32_t bar, const GSFrame& frame);
    std::int16_t HideOwnScrollBar(std::int32_t bar);
    void DeleteOwnScrollBar(std::int32_t bar);
    void HideOwnScrollBars();
    void PositionScrollBar(std::int32_t bar);
    void PositionScrollBars();
    // The frame PositionScrollBar gives the bar for a window frame; inside: within the frame.
    GSFrame ComputeScrollBarFrame(std::int32_t bar, const GSFrame& frame, bool inside) const;
    GSFrame GetScrollBarFrame(std::int32_t bar) const;
    CWnd* GetScrollBarWindow(std::int32_t bar) const;
    GSScrollerControl* GetOwnScrollBar(std::int32_t bar) const;
    bool HasHorizontalScrollBar() const { return m_horizontalBar != nullptr; }
    bool HasVerticalScrollBar() const { return m_verticalBar != nullptr; }
    bool HasScrollBar(std::int32_t bar) const;
    void SetScrollBarFrame(std::int32_t bar, const GSFrame& frame);
    void ConnectScrollBar(std::int32_t bar);
    void ShowScrollBarControl(std::int32_t bar, bool show);
    void SetScrollBarsEnabled(bool on);
    void SetReturnsScrollBarRoom(bool on);
    void SetScrollBarInsets(std::int32_t horizontalLeft, std::int32_t verticalTop);
    // The own bars' action: the bar the control belongs to (else extraBar) scrolls the window.
    void HandleScrollBarAction(std::int32_t kind, const GSScrollerControl* control, std::int32_t extraBar);
    bool IsBarShown(std::int32_t bar) const;

private:
    void SetBarShown(std::int32_t bar, bool shown);
    void SetNativeScrollBarShown(std::int32_t bar, bool shown);

    CWnd* m_layoutParent = nullptr;
    GSFrame m_capturedParentFrame{};
    GSFrame m_capturedWindowFrame{};
    std::uint32_t m_anchorFlags = kAnchorLeft | kAnchorTop;
    std::uint32_t m_stateFlags = 2 | kConstructed | kOwnScrollBars;
    std::int32_t m_suspensionCount = 0;
    std::int32_t m_horizontalBarInset = 0;
    std::int32_t m_verticalBarInset = 0;
    GSScrollerControl* m_horizontalBar = nullptr;
    GSScrollerControl* m_verticalBar = nullptr;
    // The values of the window's native bars (horizontal, vertical) while own bars are off.
    ScrollBarInfo m_nativeBars[2]{};
};

// Answers whether a bare native window follows the dark interface (uncached).
std::int16_t NativeWindowFollowsDarkInterface(const CWnd* window);
// The hook by which the window layer answers the dark-interface question for a native window
// that is not in a dialog: 1 when it is a view, 0 otherwise; 2 when it is in a dialog whose
// panel has no answer. Without a hook every window answers 0.
using DarkInterfaceQuery = std::int16_t (*)(const CWnd* window);
void SetDarkInterfaceQuery(DarkInterfaceQuery query);
