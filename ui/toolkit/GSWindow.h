#pragma once
// The toolkit's drawable window: a native client area turned into a zoomable, scrollable drawing
// surface with a content size in content units, a zoom, a scroll offset in device pixels, a
// content frame inside the client area (centred when the content is smaller), insets for side
// windows, a themed border, a cursor shape and a delegate; the conversions between content,
// window and screen coordinates; the chain of all windows and the look-up of a window by its
// native window.

#include "colour/value/GSColor.h"
#include "foundation/containers/GSChain.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "ui/events/GSEvent.h"
#include "ui/frame/GSControlFrames.h"
#include "ui/window/GSBaseWindow.h"

#include <cstdint>

class GSDrawing;
class GSSubWindow;
class GSTitleBar;
class GSTitleBarDelegate;
class GSWindow;
class PIC;

using GSWindowFloatPoint = GSTPoint<float>;
using GSWindowIntPoint = GSTPoint<std::int32_t>;
using GSWindowFloatRect = GSTRect<float>;

// The hook object of a window: it sees events first and may draw the content.
class GSWindowDelegate
{
public:
    virtual ~GSWindowDelegate();
    // May change the device rectangle before it is invalidated.
    virtual void WindowWillInvalidate(GSWindow* window, GSFrame& rect);
    virtual GSString GetDescription();
    virtual std::int16_t HandleEvent(GSWindow* window, GSEvent& event);
    // Painting hooks: non-zero when the delegate drew (the window's own drawing is then skipped;
    // a content drawing that answers 1 also suppresses the overlay and the pixel grid).
    virtual std::int16_t DrawContent(GSWindow* window, GSDrawing* drawing, const GSWindowFloatRect& rect);
    virtual std::int16_t DrawOverlay(GSWindow* window, GSDrawing* drawing, const GSWindowFloatRect& rect);

    // Becomes the window's delegate, remembering the one before; without chaining over an existing
    // one the whole window is invalidated.
    void Attach(GSWindow* window, bool chained);
    // Gives the window back its previous delegate.
    void Detach(GSWindow* window);
    GSWindowDelegate* GetPreviousDelegate() const { return m_previous; }
    // What the window would draw without this delegate: the previous delegate's drawing when
    // chained over one, else the window's own. Both answer what that drawing answered.
    std::int16_t DrawContentDefault(GSDrawing* drawing, const GSWindowFloatRect& rect);
    std::int16_t DrawOverlayDefault(GSDrawing* drawing, const GSWindowFloatRect& rect);
    GSWindow* GetWindow() const { return m_window; }

private:
    GSWindow* m_window = nullptr;
    GSWindowDelegate* m_previous = nullptr;
    std::int32_t m_chained = 0;
};

class GSWindow : public GSBaseWindow, public GSChain
{
public:
    // behaviourFlags bits.
    enum : std::uint32_t {
        kUserFlag = 1u << 0,
        kMayShowHorizontalBar = 1u << 1,
        kMayShowVerticalBar = 1u << 2,
        kForcedHorizontalBar = 1u << 4,
        kForcedVerticalBar = 1u << 5,
        kZoomGestures = 1u << 7,
        kHandDragScroll = 1u << 8,
        kHandDragModifierShift = 9,
        kMiddleButtonScroll = 1u << 17,
        kKeyboardScrolling = 1u << 18,
        kScrollBarUpdateShift = 19,
        kScrollBarUpdateMask = 0xFFu << 19,
        kNoScrollNotifications = 1u << 27,
        kPostsNotifications = 1u << 28,
        kFillsMargins = 1u << 29,
    };
    // stateFlags bits.
    enum : std::uint32_t {
        kDrawsToScreen = 1u << 5,
        kHandScrollTracking = 1u << 6,
        kContentFollowsArea = 1u << 7,
        kScrollByRepaint = 1u << 8,
        kNotLookedUp = 1u << 9,
        kLookupKey = 1u << 10,
        kFullRedrawPending = 1u << 28,
        kSwappedWheel = 1u << 29,
        kBorderHasSides = 1u << 30,
    };

    GSWindow();
    // A look-up key: a temporary window that only searches the look-up array.
    explicit GSWindow(CWnd* nativeWindow);
    ~GSWindow() override;

    // Every concrete window calls one of these once from its constructor.
    void InitWithNativeWindow(CWnd* nativeWindow);
    void InitAsControl(CWnd* nativeWindow);
    void SetNativeWindow(CWnd* nativeWindow);

    // A title bar along the owner's top edge (orientation 1 or 2) or left edge (0): the owner
    // grows by the bar's thickness and its children move out of the way. Null on failure.
    static GSTitleBar* CreateTitleBar(GSWindow* owner, GSTitleBarDelegate* delegate, std::uint32_t kindFlags,
                                      std::int32_t orientation);

    // ---- virtual operations ------------------------------------------------------------------
    CWnd* GetNativeWindow() const override { return m_nativeWindow; }
    // The native client rectangle, or the cached screen client rectangle without a native window.
    GSFrame GetClientFrame(bool screen) const override;
    virtual std::int16_t PreHandleEventOf(GSEvent& event);
    virtual platform::Point GetScreenResolution() const;
    virtual GSWindowFloatPoint GetContentOrigin() const;
    GSWindowFloatPoint RelativeToContentOrigin(GSWindowFloatPoint p) const;
    virtual GSString GetToolTipText();
    // The title of the tool tip at a point (status help); empty by default.
    virtual GSString GetToolTipTitleAt(platform::Point point)
    {
        (void)point;
        return GSString();
    }
    // Whether the window takes Tab, Return, Escape and Backspace as its own keys instead of
    // leaving them to the dialog; 0 by default.
    virtual std::int16_t WantsAllKeys() { return 0; }
    // Whether the window takes typed text (an input method may then be opened for it); 0 by default.
    virtual std::int16_t WantsTextInput() { return 0; }
    virtual GSString GetHelpTextAt(platform::Point point);
    // 1 inside the content frame (grown by the margin), 2 inside the window frame, else 0.
    virtual std::int32_t HitTest(platform::Point screen, std::int32_t margin);
    virtual void UpdateLayout();
    virtual GSWindow* GetParentWindow() const;
    virtual void ContentAreaChanged(const GSFrame& inner, std::int32_t barWidth, std::int32_t barHeight);
    virtual void WindowDidResize();

    // The event entry: the delegate, then PreHandleEventOf, then the default handling, then (for
    // the kinds of the forwarding mask) the active document view. Non-zero when handled.
    virtual std::int16_t HandleEvent(GSEvent& event);
    std::int16_t AskDelegateToHandle(GSEvent& event);
    // Keyboard scrolling, hand scrolling, pinch and Ctrl+wheel zoom, wheel scrolling.
    std::int16_t DefaultHandleEvent(GSEvent& event);
    // True when the key and modifiers are a scroll key (whether or not anything moved).
    std::int16_t HandleScrollKey(const GSEvent& event, std::int16_t* result);
    // Wheel scrolling, or a grab-and-drag loop for a press.
    virtual std::int16_t TrackHandScroll(GSEvent& event);
    std::int16_t HandDragScroll(GSEvent& event);
    std::int16_t HandleHandScrollKey(GSEvent& event, std::int32_t key);
    virtual std::int32_t GetHandScrollCursor(const GSEvent& event, std::int32_t key, std::int16_t* cursor);
    virtual std::int16_t StartHandScroll(GSEvent& event);
    virtual void EndHandScroll();
    // The pinch loop: zoom steps until the gesture ends, Escape, a press, a new gesture or the
    // window losing the focus; then one snapping step when anything zoomed.
    void HandlePinchZoom(GSEvent& event);
    void ZoomByWheelEvent(const GSEvent& event);
    std::int16_t IsTopmostAtPoint(platform::Point p);
    void SetEventForwardMask(std::uint32_t mask) { m_eventForwardMask = mask; }
    // Shows the window's context menu at a screen point; non-zero when one was shown (none by
    // default). Right releases and press-and-tap gestures ask it first.
    virtual std::int16_t ShowContextMenuAt(platform::Point screen);
    // Whether a context menu would be shown for the event; none by default.
    virtual std::int16_t HasContextMenuAt(const GSEvent& event);
    // The side window under the point (else this window) answers ShowContextMenuAt or
    // HasContextMenuAt.
    std::int16_t ShowContextMenuRouted(platform::Point screen);
    std::int16_t HasContextMenuRouted(const GSEvent& event);

    // ---- geometry -------------------------------------------------------------------------------
    void SetSize(GSTSize<std::int32_t> size);
    GSTSize<std::int32_t> GetContentSize() const { return m_contentSize; }
    GSFrame GetBounds();
    GSWindowFloatRect GetBoundsF();
    GSTSize<std::int32_t> GetDeviceSize() const { return m_deviceSize; }
    GSFrame GetContentFrameRect() const { return m_contentFrame; }
    GSFrameInsets GetBorderInsets() const;
    GSFrame GetInnerRect(bool screen) const;
    GSFrame GetBorderedFrame() const;
    void SetClientRect(const GSFrame& screenRect);
    void RefreshClientRect();
    const GSFrame& GetScreenClientRect() const { return m_screenClientRect; }
    // True when the content frame or the scroll offset changed.
    std::int16_t Relayout();
    std::int16_t ContentFits() const;
    void SetBorderKind(std::uint16_t kind);
    std::uint16_t GetBorderKind() const { return m_borderKind; }
    void SetInsets(const GSContentInsets& insets) { m_insets = insets; }
    const GSContentInsets& GetInsets() const { return m_insets; }
    // On a native resize.
    void HandleNativeSize(bool updateScrollBars);
    // HandleNativeSize with drawing suspended around it (nothing invalidated meanwhile is redrawn
    // by it).
    void HandleNativeSizeLocked(bool updateScrollBars);
    // After the native window changed size: the bars follow, then WindowDidResize, then (with
    // notifications on) "GSWindowDidResize".
    void HandleNativeResize();
    // Border insets plus the side windows' insets (left, top, right, bottom).
    GSFrameInsets GetTotalInsets() const;
    // The inner rectangle with the room of the shown scroll bars added back.
    GSFrame GetContentAreaRect(bool withoutInsets, bool screen) const;
    // Content → native client pixels: scale by the zoom, then translate by the frame origin (with
    // the flag) less the scroll offset.
    GSDrawingMatrix GetDeviceMatrix(bool withFrame) const;
    // The content frame's size in backing pixels: scaled by the backing scale when that is a whole
    // number, else as it is.
    GSTSize<std::int32_t> GetFrameSizeInBackingPixels() const;
    // The scroll offset and the device size (x, y, width, height), the layout ClampScrollDelta
    // reports; the setter stores them as they are.
    void GetScrollState(std::int32_t state[4]) const;
    void SetScrollState(const std::int32_t state[4]);

    float GetZoom() const { return m_zoom; }
    GSWindowIntPoint GetScrollOffset() const { return m_scrollOffset; }
    void SetZoomLimits(float minimum, float maximum);
    float GetMinZoom() const { return m_minZoom; }
    float GetMaxZoom() const { return m_maxZoom; }
    std::int32_t GetLineStepX() const { return m_lineStepX; }
    std::int32_t GetLineStepY() const { return m_lineStepY; }

    std::uint32_t GetBehaviourFlags() const { return m_behaviourFlags; }
    void SetBehaviourFlags(std::uint32_t flags) { m_behaviourFlags = flags; }
    std::uint32_t GetWindowStateFlags() const { return m_windowStateFlags; }
    void SetWindowStateFlags(std::uint32_t flags) { m_windowStateFlags = flags; }
    void SetScrollBars(std::uint32_t mask);
    void SetForcedScrollBars(std::uint32_t mask);
    void SetKeyboardScrolling(bool on);
    void SetMiddleButtonScroll(bool on);
    void SetHandDragScroll(bool on, std::uint32_t modifiers);
    void SetUserFlag(bool on);
    bool GetUserFlag() const { return (m_behaviourFlags & kUserFlag) != 0; }

    // ---- coordinates ------------------------------------------------------------------------------
    // From the source window's content (or the screen without one) into this window's content.
    GSWindowFloatPoint ConvertPointFromWindow(GSWindowFloatPoint p, GSWindow* source);
    GSWindowIntPoint ConvertIntPointFromWindow(GSWindowIntPoint p, GSWindow* source);
    // From this window's content into the target's content (or the screen without one).
    GSWindowFloatPoint ConvertPointToWindow(GSWindowFloatPoint p, GSWindow* target);
    GSWindowIntPoint ConvertIntPointToWindow(GSWindowIntPoint p, GSWindow* target);
    void ConvertPointFromWindowInPlace(GSWindowFloatPoint& p, GSWindow* source)
    {
        p = ConvertPointFromWindow(p, source);
    }
    void ConvertIntPointFromWindowInPlace(GSWindowIntPoint& p, GSWindow* source)
    {
        p = ConvertIntPointFromWindow(p, source);
    }
    void ConvertPointToWindowInPlace(GSWindowFloatPoint& p, GSWindow* target)
    {
        p = ConvertPointToWindow(p, target);
    }
    void ConvertIntPointToWindowInPlace(GSWindowIntPoint& p, GSWindow* target)
    {
        p = ConvertIntPointToWindow(p, target);
    }
    // Native client pixels ↔ content.
    GSWindowFloatPoint ConvertWindowPointToContent(GSWindowFloatPoint p) const;
    GSWindowIntPoint ConvertWindowPointToContent(GSWindowIntPoint p) const;
    GSWindowIntPoint ConvertContentPointToWindow(GSWindowIntPoint p) const;
    float ScaleToDevice(float v, const GSWindow* other = nullptr) const;
    std::int32_t ScaleToDevice(std::int32_t v, const GSWindow* other = nullptr) const;
    float ScaleFromDevice(float v, const GSWindow* other = nullptr) const;
    std::int32_t ScaleFromDevice(std::int32_t v, const GSWindow* other = nullptr) const;
    GSWindowIntPoint NormalizedToContent(GSWindowFloatPoint u);
    GSWindowFloatPoint ContentToNormalized(GSWindowIntPoint p);

    // ---- cursor -----------------------------------------------------------------------------------
    void SetCursorShape(std::int16_t shape, bool onlyIfChanged);
    std::int16_t GetCursorShape() const { return m_cursorShape; }
    void UpdateScrollCursor();
    void ApplyCursor();

    // ---- scrolling -----------------------------------------------------------------------------------
    // Scrolls by device pixels, clamped to the content; moves the shown pixels (or repaints when
    // the window scrolls by repainting) and repaints only what was uncovered.
    virtual void ScrollBy(std::int32_t dx, std::int32_t dy);
    std::int16_t ScrollByClamped(std::int32_t dx, std::int32_t dy);
    // The clamps, the new offset and the pixel move only: no notification, rulers or bars.
    void ScrollQuietly(std::int32_t dx, std::int32_t dy);
    // Applies the clamps to the deltas; out: the offset and device size after such a scroll.
    void ClampScrollDelta(std::int32_t& dx, std::int32_t& dy, std::int32_t* state) const;
    // Bar 1 horizontal, any other vertical; actions 0/1 line, 2/3 page, 5 thumb track, 6/7 ends.
    virtual std::int16_t ScrollAction(std::int32_t bar, std::int32_t action, std::int32_t position);
    // The window's own scroll-bar controls: scrolls the content like the native bars.
    std::int32_t HandleScroll(std::int32_t bar, std::int32_t code, std::int32_t position) override;
    std::int16_t ScrollHorizontally(std::int32_t action, std::int32_t position);
    std::int16_t ScrollVertically(std::int32_t action, std::int32_t position);
    std::int16_t ScrollToCenter(GSWindowFloatPoint p, bool animated);
    virtual std::int16_t ScrollRectToCenter(const GSWindowFloatRect& r, bool flag);
    std::int16_t ScrollToMakeVisible(const GSWindowFloatRect& r, bool inDocument);
    // Integer forms: the centre of the rectangle (half sizes in integers) without animation, and
    // ScrollToMakeVisible of the rectangle as floats.
    std::int16_t ScrollRectToCenterInt(const GSFrame& r);
    std::int16_t ScrollToMakeVisibleInt(const GSFrame& r, bool inDocument);
    // Centres on a document point (through the document-to-content matrix), animated.
    void ScrollDocumentPointToCenter(GSWindowFloatPoint documentPoint);
    // The track position the bar reports (the scroll offset when the bar is not shown).
    std::int32_t GetHorizontalTrackPosition() const;
    std::int32_t GetVerticalTrackPosition() const;
    void UpdateScrollBars(bool updateState);
    void UpdateHorizontalScrollBar();
    void UpdateVerticalScrollBar();
    // True when the bar is allowed, needed or forced, and shown.
    std::int16_t GetScrollBarState(std::int32_t bar, std::int32_t* position, std::int32_t* page,
                                   std::int32_t* maximum) const;
    void GetAutoScrollDistance(platform::Point screen, bool band, std::int32_t& dx, std::int32_t& dy);
    std::int16_t WouldAutoScroll(platform::Point screen, bool band);
    std::int32_t AutoScrollStep(std::int32_t distance, std::int32_t axis) const;
    std::int16_t AutoScrollTo(platform::Point screen);
    std::uint64_t GetLastScrollTime() const { return m_lastScrollTime; }

    // ---- zoom ----------------------------------------------------------------------------------------
    virtual void SetZoom(float zoom);
    virtual void ZoomBy(float factor, bool snap, GSWindowFloatPoint point, bool onScreen);
    std::int16_t ZoomAboutPoint(GSWindowFloatPoint point, bool onScreen, float zoom,
                                void (*callback)(GSWindow*, void*), void* data);
    float GetFitZoom();
    void ZoomToFit();
    virtual float GetPixelScale() const { return GetBackingScale(); }
    void SetEffectiveZoom(float zoom) { SetZoom(zoom / GetPixelScale()); }
    float GetEffectiveZoom() const { return GetPixelScale() * m_zoom; }
    float GetDisplayScale();
    virtual GSWindowFloatRect GetVisibleRect();
    GSWindowFloatRect GetVisibleRectNoVirtual() const;
    GSFrame GetVisibleContentRect();
    GSWindowFloatPoint GetVisibleCenter();
    virtual GSDrawingMatrix GetDocumentToContentMatrix() const { return GSDrawingMatrix(); }
    virtual GSDrawingMatrix GetContentToDocumentMatrix() const { return GSDrawingMatrix(); }

    // ---- drawing ------------------------------------------------------------------------------------
    // The content within the rectangle (content units); draws nothing by default.
    virtual void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect);
    virtual void DrawOverlay(GSDrawing* drawing, const GSWindowFloatRect& rect);
    virtual GSColor GetBackgroundColor();
    // Options of RenderToPicture.
    enum : std::uint32_t { kRenderOverlay = 1, kRenderDocumentBounds = 2 };
    // Renders the whole content into a picture of the type at the requested size (0 × 0: the
    // content size), keeping its proportions; a mask picture, when given, receives the coverage
    // instead of a background fill. 0, or 1 when a picture could not be made.
    [[nodiscard]] std::int16_t RenderToPicture(std::int32_t type, PIC* colour, PIC* mask,
                                               GSTSize<std::int32_t> requested, std::uint32_t options);

    // A window (not owned) whose content a buffered paint draws under this window's content,
    // moved by the difference of the two content frames; null by default.
    void SetBackgroundWindow(GSWindow* window) { m_backgroundWindow = window; }
    GSWindow* GetBackgroundWindow() const { return m_backgroundWindow; }
    GSWindowDelegate* GetDelegate() const { return m_delegate; }
    void SetDelegate(GSWindowDelegate* delegate) { m_delegate = delegate; }
    // Invalidates content (null: everything) through the native window.
    virtual void SetNeedsDisplayInRect(const GSWindowFloatRect* rect, bool updateNow);

    // ---- painting (GSWindowPainting.cpp) -------------------------------------------------------------
    // paintOptions bits.
    enum : std::uint32_t {
        kPaintBuffered = 1u << 0,
        kPaintCheckerboard = 1u << 1,
        kPaintPixelExact = 1u << 2,
        kPaintAlphaOverWhite = 1u << 5,
        kPaintSeparations = 1u << 6,
        kPaintPixelGrid = 1u << 7,
    };
    // A native paint request of the window's native window: brings the layout up to date and
    // paints the update region. With check set it paints only in the dark interface (0: the
    // platform paints); keepBorder keeps the paint options and border kind. 1 when painted.
    std::int16_t OnNativePaint(CWnd* native, bool check, bool keepBorder);
    // With notifications on, posts "GSWindowWillRedraw" once when a rectangle (count < 0: the
    // native update region) with area meets the content frame.
    void PostWillRedraw(std::int32_t count, const GSFrame* rects);
    // Paints the native client rectangle (left, top, right, bottom) with the context, then the
    // side windows.
    void PaintNative(const platform::Rect& nativeRect, platform::PaintContext* context);
    // Stores the native paint rectangle (x, y, width, height) and turns it into the content
    // update rectangle in place.
    void SetPaintRect(GSWindowFloatRect& rect);
    // The paint itself: margins, border, background, content, overlay and pixel grid of the
    // content update rectangle (content units) within the stored native update rectangle.
    void Paint(const GSWindowFloatRect& update);
    void PaintWithSideWindows(const GSWindowFloatRect& update);
    void EraseMargins(std::uint32_t options);
    // The themed border straight on the screen (framed kinds left out when asked).
    void DrawBorder(bool dropFramedKinds);
    // The background of the rectangle (content units of the drawing): the transparency
    // checkerboard, the background colour, or (border kinds from 32) the themed frame.
    void DrawBackground(GSDrawing* drawing, bool checkerboard, GSWindowFloatPoint origin,
                        const GSWindowFloatRect& rect, float scale);
    virtual std::uint32_t GetPaintOptions() { return m_paintOptions; }
    void SetPaintOptions(std::uint32_t options) { m_paintOptions = options; }
    // The colour of the margins around the content; an invalid colour: the interface background.
    virtual GSColor GetMarginColor();
    // Drawing of its own instead of (answer 1) or on top of (answer 2) the content; asked first
    // with a null drawing. 0 by default.
    virtual std::int16_t DrawCustom(GSDrawing* drawing, const GSWindowFloatRect& rect);
    // A drawing on the window's screen area: scaled by the zoom, moved by the frame origin less the
    // scroll offset, clipped to the update rectangle (the content frame outside a paint). Null
    // without a native window. EndDrawing ends it.
    GSDrawing* BeginDrawing();
    static void EndDrawing(GSDrawing* drawing);
    const GSFrame& GetUpdateRect() const { return m_updateRect; }
    const GSFrame& GetPaintRect() const { return m_paintRect; }
    void SetDrawingMargin(std::int32_t margin) { m_drawingMargin = margin; }
    // The duration of the last paint in milliseconds.
    std::uint64_t GetLastPaintTime() const { return m_lastPaintTime; }
    // The whole native window: without updateNow the full-redraw bit is set and the paint comes
    // later; with it the window is painted at once. Nothing while drawing is suspended.
    void InvalidateAll(bool updateNow);
    // 1 when the window shows on a single display (fewer than two monitors), else 0; a stored
    // answer of 0 or 1 is returned as it is, 2 asks again.
    std::int16_t IsSingleDisplay();
    // Stores the display answer (3 bits): 0 or 1 is taken as it is, 2 asks again.
    void SetDisplayCheck(std::int16_t state) { m_displayCheck = std::int16_t(state & 7); }
    // Before a native paint: the client rectangle, the content size or layout and the bars
    // brought up to date.
    void BringLayoutUpToDate();
    // PaintNative with the display question asked afresh before and after.
    void PaintWithDisplayCheck(const platform::Rect& nativeRect, platform::PaintContext* context);
    // The native rectangle (left, top, right, bottom) as the content update rectangle.
    void SetPaintRectFromNative(GSWindowFloatRect& out, const platform::Rect& nativeRect);
    // Paints a side window within this window's paint (its part of the paint rectangle).
    void PaintSideWindow(GSSubWindow* side);

    // ---- side windows (GSSideWindows.cpp) ----------------------------------------------------------
    // Shows or removes the top ruler, the left ruler and the corner window.
    void SetRulersVisible(bool horizontal, bool vertical, bool corner);
    // Replaces the rulers (the replaced ones are deleted); the window owns them.
    void SetRulers(GSSubWindow* horizontal, GSSubWindow* vertical, bool updateScrollBars);
    void SetCornerWindow(GSSubWindow* corner);
    void CreateCornerControl();
    GSSubWindow* GetHorizontalRuler() const { return m_horizontalRuler; }
    GSSubWindow* GetVerticalRuler() const { return m_verticalRuler; }
    GSSubWindow* GetCornerWindow() const { return m_cornerWindow; }
    void AddSideInsets(GSSubWindow* ruler);
    void RemoveSideInsets(GSSubWindow* ruler);
    // The side window whose bordered frame holds the screen point, else this window.
    GSWindow* SubWindowAtPoint(platform::Point screen);
    // This window when its content frame meets the rectangle (client coordinates), else the first
    // side window whose content frame does, else null.
    GSWindow* WindowPartMeeting(const GSFrame& rect);
    std::int16_t ContentFrameMeets(const GSFrame& rect) const;
    void PlaceCornerWindow();

protected:
    friend class GSWindowDelegate;

    void InvalidateAll();
    void UpdateScrollBarsIfFree();
    // The steps of a paint (GSWindowPainting.cpp).
    void PaintContent(GSDrawing* drawing, const GSWindowFloatRect& update, std::uint32_t options);
    std::int16_t PaintThroughBuffer(GSDrawing* drawing, const GSWindowFloatRect& update,
                                    std::uint32_t options, std::int16_t custom);
    void PaintPixelGrid(GSDrawing* drawing, std::uint32_t options);
    // The custom drawing, or the delegate's and the window's content with the custom drawing on
    // top; what the delegate's content drawing answered.
    std::int16_t DrawContentLayers(GSDrawing* drawing, const GSWindowFloatRect& update, std::int16_t custom);
    // The background window's content under the update rectangle, moved into this window's place.
    void DrawBackgroundWindow(GSDrawing* drawing, const GSWindowFloatRect& update);

    std::int16_t m_cursorShape = 0;
    std::int32_t m_lineStepX = 16;
    std::int32_t m_lineStepY = 16;
    GSWindowIntPoint m_scrollOffset{};
    GSTSize<std::int32_t> m_deviceSize{1, 1};
    GSFrame m_contentFrame{};
    GSFrame m_screenClientRect{};
    float m_zoom = 1;
    float m_displayScale = 1;
    float m_minZoom = 0.001f;
    float m_maxZoom = 1000.0f;
    GSTSize<std::int32_t> m_contentSize{1, 1};
    std::uint32_t m_paintOptions = 0;
    GSContentInsets m_insets{};
    std::uint32_t m_behaviourFlags = kMayShowHorizontalBar | kMayShowVerticalBar | kFillsMargins;
    std::uint32_t m_windowStateFlags = kDrawsToScreen;
    std::uint16_t m_borderKind = 0;
    CWnd* m_nativeWindow = nullptr;
    GSWindowDelegate* m_delegate = nullptr;
    GSWindow* m_backgroundWindow = nullptr;
    std::uint32_t m_eventForwardMask = 0;
    std::uint64_t m_lastScrollTime = 0;
    // Painting state: the native update and paint rectangles and context of the running paint.
    GSFrame m_updateRect{};
    GSFrame m_paintRect{};
    platform::PaintContext* m_paintDC = nullptr;
    std::int32_t m_drawingMargin = 0;
    std::uint64_t m_lastPaintTime = 0;
    std::int16_t m_displayCheck = 2;
    // Side windows (owned).
    GSSubWindow* m_horizontalRuler = nullptr;
    GSSubWindow* m_verticalRuler = nullptr;
    GSSubWindow* m_cornerWindow = nullptr;
    // Lays out the side windows after the content frame (part of Relayout), moves their pixels
    // with a scroll, and deletes them with the window.
    void LayoutSideWindows();
    void ScrollSideWindows(std::int32_t dx, std::int32_t dy);
    void DeleteSideWindows();
    // After a change of side windows: a new layout (and bars) and a full redraw.
    void RelayoutAndRedraw(bool updateScrollBars);
    friend class GSSubWindow;
};

// The invalid areas of a paint, collected and merged before they are painted one by one.
using GSUpdateRectList = GSFixArray<GSFrame, 32>;
// Merges every listed rectangle that overlaps r into r (removing it from the list) until none
// does, then appends r. 1 when r equalled a listed rectangle (nothing appended), else 0; 2 when
// the list could not grow.
std::int16_t AddUpdateRect(GSFrame r, GSUpdateRectList& list);
// Joins pairs of rectangles that meet the same part of the window (content or a side window) when
// their union is at most twice as large as the two together.
void MergeUpdateRects(GSWindow* window, GSUpdateRectList& list);

// For callers that hold a native rectangle and a paint context: PaintNative of the window. 1.
std::int16_t PaintCallback(platform::PaintContext* context, const platform::Rect& nativeRect,
                           GSWindow* window);
// Fills a rectangle of width + 1 by height + 1 pixels (client coordinates) with an opaque colour.
void FillSolidRect(platform::PaintContext& context, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, const GSColor& colour);

// The paint nesting counter (raised around each paint).
void SetPaintNesting(std::int32_t value);
std::int32_t GetPaintNesting();

// Zoom steps.
float NextRatioZoom(float zoom, bool up, bool tolerance);
float NextPowerOfTwoZoom(float zoom, bool zoomIn);
float SnapZoomToPowerOfTwo(float zoom, bool flag);
std::int32_t GetAutoScrollSlowZone();
std::int32_t GetAutoScrollBand();
// The state of one bar: minimum 0, maximum raised to at least 0, the page, and the position as
// both position and track position.
ScrollBarInfo MakeScrollBarState(std::int32_t maximum, std::int32_t page, std::int32_t position);

// What a window shows, relative to its bounds, and the zoom (0: not recorded).
struct GSWindowViewState
{
    float x = 0, y = 0, width = 0, height = 0, zoom = 0;
    void Capture(GSWindow* window);
    void CaptureWithZoom(GSWindow* window);
    void Apply(GSWindow* window);
};

// The window of a native window, or null (a binary search of the look-up array).
GSWindow* FindGSWindow(const CWnd* nativeWindow);
// True when the pointer is a window in the chain of live windows.
bool IsLiveWindow(const GSWindow* window);
// The number of windows in the look-up array.
std::int32_t GetLookedUpWindowCount();
// The toolkit window under a screen point (passing over one window; with fall-back the topmost
// window whose frame holds the point when no window's content does).
GSWindow* FindWindowAtPoint(platform::Point screen, GSWindow* passOver = nullptr, bool fallBack = false);
// The deepest chained window with a visible native window whose frame holds the point.
GSWindow* TopmostWindowAt(platform::Point screen, GSWindow* exclude);
// The hand-scroll mode of the program (0 off, 1 on).
std::int16_t IsHandScrollMode();
std::int32_t GetHandScrollMode();
void SetHandScrollMode(std::int32_t mode);
// The document view that receives forwarded events (registered by the view layer); null: none.
using ActiveViewEventHandler = std::int16_t (*)(GSEvent& event);
void SetActiveViewEventHandler(ActiveViewEventHandler handler);

// Walks a window and its ancestors that have toolkit windows.
class GSWindowAncestorIterator
{
public:
    explicit GSWindowAncestorIterator(GSWindow* window) : m_current(window) {}
    GSWindow* Next();

private:
    GSWindow* m_current;
};
