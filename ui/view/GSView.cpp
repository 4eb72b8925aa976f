// The document view base: native messages into toolkit input, the painting of update regions one
// rectangle at a time, activation clicks, input-method compositions and invalidation batches.

#include "ui/view/GSView.h"

#include "colour/theme/GSUITheme.h"
#include "foundation/containers/PointerArray.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "foundation/thread/GSMainLoop.h"
#include "ui/events/GSCursors.h"
#include "ui/events/GSEventQueue.h"
#include "ui/events/GSGestureHandler.h"
#include "ui/events/GSInputTranslation.h"
#include "ui/events/GSSystemFunctions.h"
#include "ui/framework/CWinApp.h"
#include "ui/window/GSNativeWindow.h"
#include "ui/window/GSScrollerControl.h"

#include <algorithm>
#include <cmath>
#include <string>

using namespace platform;

namespace {

// The zoom limits of document windows.
constexpr float kViewMinZoom = 0.00390625f;
// The two limits are reciprocals: 0.00390625 is 1/256, so a view can shrink by the same factor by
// which it can grow.
constexpr float kViewMaxZoom = 256.0f;
// Update regions of more pieces are painted as one rectangle.
constexpr std::size_t kMaxUpdatePieces = 32;
// Lists of up to this many rectangles are painted one by one.
constexpr std::int32_t kMaxSeparatePaints = 8;
// A right press this soon after a touch ended comes from the touch, not from a mouse.
constexpr std::uint64_t kTouchRightButtonGuard = 500;
// The display transform bits of a window's state flags: bit 0 set, bits 1 to 4 clear.
constexpr std::uint32_t kDisplayTransformBits = 0x1F;
// The largest usable backing scale.
constexpr float kMaxBackingScale = 4.0f;

// Character translation flags: queue only (1), dispatch the queued run (2), use the given
// modifiers (4).
constexpr std::uint32_t kQueueCharacter = 3;
constexpr std::uint32_t kDispatchCharacter = 2;
// The shifted-key sets are the two character sets with bit 4 added: 3 + 4 = 7 queues and 2 + 4 = 6
// dispatches, both with the modifiers passed in the call instead of the keyboard's state.
constexpr std::uint32_t kQueueShiftedKey = 7;
constexpr std::uint32_t kDispatchShiftedKey = 6;
constexpr std::uint32_t kShiftModifiers = 3;
// The code lies in Unicode's private use range (U+E000 to U+F8FF), so no standard character that a
// composition types can be taken for this key.
constexpr std::int32_t kLeftKeyCode = 0xE002;
// Composition bits.
constexpr std::int64_t kInsertCharacter = 0x2000;
// OnComposition wants this bit and kInsertCharacter together, along with the composition string
// bit, before it treats a composition as still in progress.
constexpr std::int64_t kNoCaretMove = 0x4000;

// Set when a view comes to the front, tested and cleared by the next mouse activation, and cleared
// by a paint as well. It is shared by all views, because the view losing activation and the one
// gaining it are different objects.
bool g_activationMark = false;
// Remembers that a right press was dropped, so that the release belonging to it is dropped too and
// no handler sees half a click.
bool g_rightReleaseMark = false;

// The registry behind GetViewCount and GetViewAt. Views add themselves in the constructor and take
// themselves out in the destructor, so the loops over all views reach live objects.
PointerArray& Views()
{
    // A function-local static is built at the first call, so the list is ready even if a view is
    // created during static initialisation.
    static PointerArray list(0, 16);
    return list;
}

// Smallest frame around both. For example {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}.
// The argument order matters: a is the running union and may be empty, while b is taken as it is.
GSFrame UniteFrames(const GSFrame& a, const GSFrame& b)
{
    // An empty running union must not count as a point at (0, 0), or the first rectangle added to
    // a batch would be stretched to the window's origin.
    if (a.width == 0 && a.height == 0)
        return b;
    const std::int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const std::int32_t right = std::max(a.x + a.width, b.x + b.width);
    const std::int32_t bottom = std::max(a.y + a.height, b.y + b.height);
    return GSFrame{left, top, right - left, bottom - top};
}

} // namespace

// ---- the list of views ------------------------------------------------------------------------------

std::int32_t GetViewCount()
{
    return std::int32_t(Views().GetCount());
}

GSView* GetViewAt(std::int32_t index)
{
    // An index out of range gives null. The loops in this code stay below GetViewCount and
    // therefore use the result without a test.
    if (index < 0 || index >= GetViewCount())
        return nullptr;
    return static_cast<GSView*>(Views().GetItem(index));
}

// ---- construction ---------------------------------------------------------------------------------------

namespace {

// Events that other windows forward to the active document view.
std::int16_t ForwardToActiveView(GSEvent& event)
{
    // The active view is looked up when the event arrives, not when the handler is installed, so a
    // switch of views needs no new registration. With no active GSView the event is reported as
    // not handled (0).
    GSView* view = GetActiveGSView();
    return view ? view->HandleEvent(event) : 0;
}

} // namespace

GSView::GSView()
{
    // Each new view installs the same function, so it makes no difference which view was
    // constructed last.
    SetActiveViewEventHandler(&ForwardToActiveView);
    m_autoDelete = true;
    // A negative zoom means that nothing is saved; RestoreViewState tests for it.
    m_savedState.zoom = -1;
    // A view created while the setting is off starts without bars. Later changes of the setting
    // reach it through SetViewScrollBars, which walks the list of views.
    if (GetViewScrollBars() == 0)
        SetScrollBars(0);
    InitWithNativeWindow(this);
    // The view's own bar controls sit beside it in the child frame.
    SetScrollBarsEnabled(true);
    SetZoomLimits(kViewMinZoom, kViewMaxZoom);
    SetKeyboardScrolling(false);
    m_behaviourFlags |= kPostsNotifications;
    // The bits above the low five are kept. For example 0x36 loses 0x16, leaving 0x20, and becomes
    // 0x21.
    m_windowStateFlags = (m_windowStateFlags & ~kDisplayTransformBits) | 1u;
    (void)Views().Add(this); // without room the view only misses the changes made to all views
}

GSView::~GSView()
{
    (void)Views().Remove(this);
    // Repeats the detaching done in PostNcDestroy, for a view that is deleted without having gone
    // through the destruction of a native window.
    SetNativeWindow(nullptr);
}

void GSView::PostNcDestroy()
{
    // Has to come before the base call: once that returns the object is gone, and no member may be
    // touched.
    SetNativeWindow(nullptr);
    CView::PostNcDestroy(); // deletes the view
}

// ---- answers of the toolkit window
// -------------------------------------------------------------------------

void* GSView::QueryInterface(const char* name)
{
    // The answer travels as a void pointer to the GSView itself. The caller must cast it back to
    // GSView and not straight to a base, since the class has several bases and their addresses can
    // differ. A null or unknown name gives null.
    if (name && std::string_view(name) == "GSViewInterface")
        return static_cast<GSView*>(this);
    return nullptr;
}

float GSView::GetBackingScale() const
{
    // Zero stands for an unset preference, and the scale of the window itself is used then.
    const float scale = GetBackingScaleSetting();
    return scale > 0 ? scale : GSWindow::GetBackingScale();
}

bool GSView::IsMinimized() const
{
    // The view is a child window and is not minimised itself; the state is that of the frame
    // around it. Without a frame the answer is false.
    CWnd* frame = GetParent();
    return frame ? IsNativeMinimized(frame->GetSafeHwnd()) : false;
}

bool GSView::IsMaximized() const
{
    CWnd* frame = GetParent();
    return frame ? IsNativeMaximized(frame->GetSafeHwnd()) : false;
}

void GSView::SendToFrame(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    // SendMessage returns after the frame has handled the message, so callers such as
    // RefreshContentSize can rely on the new frame size straight away. Without a frame the command
    // is dropped.
    if (CWnd* frame = GetParent())
        frame->SendMessage(message, wParam, lParam);
}

void GSView::Maximize()
{
    SendToFrame(msg::SysCommand, kSysCommandMaximize, -1);
}

void GSView::Restore()
{
    SendToFrame(msg::SysCommand, kSysCommandRestore, -1);
}

void GSView::SetZoom(float zoom)
{
    // The new zoom must be in place before the idle pass below, since the displays read it there.
    // That pass runs inside this call, so a caller must expect idle handlers to have run when
    // SetZoom returns.
    GSWindow::SetZoom(zoom);
    // Zoom displays (status bar, navigator) follow at once.
    if (CWinApp* app = CWinApp::GetApp())
        app->RunIdleOnce();
}

void GSView::GetFitRect(GSFrame& rect, bool flag, GSTSize<std::int32_t>* size)
{
    (void)flag;
    // The rectangle to fit is the whole content, placed at the origin. The size is an extra
    // answer, and null may be passed for it.
    rect = GSFrame{0, 0, m_contentSize.width, m_contentSize.height};
    if (size)
        *size = m_contentSize;
}

// ---- invalidation
// ------------------------------------------------------------------------------------------

void GSView::SetNeedsDisplayInRect(const GSWindowFloatRect* rect, bool updateNow)
{
    // Outside a batch the request goes straight to the toolkit window. Inside one it is only
    // recorded, and updateNow has no effect: the area is invalidated once, without an immediate
    // update, when the batch ends.
    if (!m_batchCollecting) {
        GSWindow::SetNeedsDisplayInRect(rect, updateNow);
        return;
    }
    // Null asks for the whole window. This outweighs any rectangle collected before or after it in
    // the same batch.
    if (!rect) {
        m_batchWholeWindow = 1;
        return;
    }
    // Edges are rounded outwards so that partly covered pixels are repainted too. For example x =
    // 10.4 with width 5.2 ends at 15.6 and becomes 10 to 16, a width of 6.
    const std::int32_t left = std::int32_t(std::floor(rect->x));
    const std::int32_t top = std::int32_t(std::floor(rect->y));
    const std::int32_t right = std::int32_t(std::ceil(rect->x + rect->width));
    const std::int32_t bottom = std::int32_t(std::ceil(rect->y + rect->height));
    // A request is dropped when it has no extent in either direction. One that is flat in a single
    // direction still joins the union and can widen it.
    if (right <= left && bottom <= top)
        return;
    m_batchRect = UniteFrames(m_batchRect, GSFrame{left, top, right - left, bottom - top});
}

void GSView::BeginInvalidationBatch()
{
    // Batches do not nest: a second Begin before the End starts over and forgets what was
    // collected so far.
    m_batchCollecting = 1;
    m_batchWholeWindow = 0;
    m_batchRect = GSFrame{};
}

void GSView::EndInvalidationBatch()
{
    // An End without a Begin does nothing, so it cannot cause a stray repaint.
    if (!m_batchCollecting)
        return;
    m_batchCollecting = 0;
    if (m_batchWholeWindow) {
        // The base method is called directly, not the override, because collecting is over and the
        // request has to reach the window.
        GSWindow::SetNeedsDisplayInRect(nullptr, false);
    } else if (m_batchRect.width != 0 || m_batchRect.height != 0) {
        const GSWindowFloatRect r{float(m_batchRect.x), float(m_batchRect.y), float(m_batchRect.width),
                                  float(m_batchRect.height)};
        GSWindow::SetNeedsDisplayInRect(&r, false);
    }
    m_batchRect = GSFrame{};
}

void GSView::OnUpdate(const GSWindowFloatRect* hint, bool hasObject)
{
    // The second argument serves as the update-now flag: an update that carries an object repaints
    // at once, one without it waits for the next paint. Both are recorded alike while a batch is
    // open.
    SetNeedsDisplayInRect(hint, hasObject);
}

// ---- frames
// ----------------------------------------------------------------------------------------------------

std::int16_t GSView::IsFrameVisible() const
{
    CWnd* frame = GetParent();
    return frame && frame->IsWindowVisible() ? 1 : 0;
}

GSFrame GSView::GetRectWithoutScrollBars(const GSFrame& rect) const
{
    // A vertical bar costs width and a horizontal one costs height. With both showing at a
    // thickness of 17, 800 × 600 becomes 783 × 583; the origin stays where it was.
    GSFrame r = rect;
    if (GetScrollBarState(kVerticalBar, nullptr, nullptr, nullptr))
        r.width -= GetScrollBarThickness(this, kVerticalBar);
    if (GetScrollBarState(kHorizontalBar, nullptr, nullptr, nullptr))
        r.height -= GetScrollBarThickness(this, kHorizontalBar);
    return r;
}

void GSView::ZoomToActualSize(bool keepCentre)
{
    // Must be read before the zoom changes, since the visible centre afterwards is a different
    // content point.
    const GSWindowFloatPoint centre = GetVisibleCenter();
    const Point resolution = GetScreenResolution();
    // Ratio of the logical to the measured screen resolution: 96 over 120 gives a zoom of 0.8. An
    // unknown resolution (zero or less) falls back to 1, which also avoids the division by zero.
    const float zoom = resolution.x > 0 ? float(GetLogicalDpi()) / float(resolution.x) : 1.0f;
    SetZoom(zoom);
    if (keepCentre)
        (void)ScrollToCenter(centre, false);
}

void GSView::RefreshContentSize(bool maximize)
{
    // Maximising comes first so that ZoomToFit measures the enlarged frame. The scroll bars follow
    // the zoom because their ranges depend on it, and the repaint comes last.
    if (maximize)
        Maximize();
    ZoomToFit();
    UpdateHorizontalScrollBar();
    UpdateVerticalScrollBar();
    SetNeedsDisplayInRect(nullptr, false);
}

void GSView::SaveViewState()
{
    m_savedState.CaptureWithZoom(this);
}

void GSView::RestoreViewState(bool forget)
{
    // Both the constructor and a restore with forget leave the zoom at -1, so a second restore
    // after forgetting changes nothing. Without forget the same state can be applied repeatedly.
    if (m_savedState.zoom < 0)
        return; // nothing saved
    m_savedState.Apply(this);
    if (forget) {
        m_savedState = GSWindowViewState{};
        m_savedState.zoom = -1;
    }
}

SavedViewState::SavedViewState(GSView* v) : view(v)
{
    // Marks the state as empty first, so that an object built for a null view holds no half-filled
    // state.
    state.zoom = -1;
    if (view)
        state.Capture(view);
}

void SavedViewState::Restore()
{
    if (view)
        state.Apply(view);
}

GSFrame GSView::GetClientRectInFrame(bool screen) const
{
    CWnd* frame = GetParent();
    if (!frame)
        return GSFrame{};
    // A client rectangle starts at (0, 0). For screen coordinates just its origin is moved, while
    // width and height stay the same.
    Rect r = frame->GetClientRect();
    if (screen) {
        const Point origin = ClientToScreen(frame->GetSafeHwnd(), Point{0, 0});
        r = Rect::FromSize(origin.x, origin.y, r.Width(), r.Height());
    }
    return GSFrame{r.left, r.top, r.Width(), r.Height()};
}

GSFrame GSView::GetFrameRect(bool screen) const
{
    CWnd* frame = GetParent();
    if (!frame)
        return GSFrame{};
    // The window rectangle arrives in screen coordinates. Otherwise it is converted to the client
    // coordinates of the frame's parent, and a frame without a parent keeps its screen position,
    // the two being the same for it.
    Rect r = frame->GetWindowRect();
    if (!screen) {
        const WindowHandle parent = platform::GetParentWindow(frame->GetSafeHwnd());
        if (parent != kNoWindow) {
            const Point topLeft = ScreenToClient(parent, Point{r.left, r.top});
            r = Rect::FromSize(topLeft.x, topLeft.y, r.Width(), r.Height());
        }
    }
    return GSFrame{r.left, r.top, r.Width(), r.Height()};
}

void GSView::ShowFrame()
{
    if (CWnd* frame = GetParent())
        frame->ShowWindow(ShowCommand::Show);
}

void GSView::HideFrame()
{
    if (CWnd* frame = GetParent())
        frame->ShowWindow(ShowCommand::Hide);
}

void GSView::CloseFrame()
{
    SendToFrame(msg::Close, 0, 0);
}

void GSView::NextFrame()
{
    SendToFrame(msg::SysCommand, kSysCommandNextWindow, -1);
}

void GSView::PreviousFrame()
{
    SendToFrame(msg::SysCommand, kSysCommandPreviousWindow, -1);
}

void GSView::LayoutSidePanel()
{
    // The view takes the frame's client area less its own bar controls, which sit beside it.
    CWnd* frame = GetParent();
    // There is nothing to lay out before the view has both a frame around it and a native window.
    if (!frame || !IsBound())
        return;
    const Rect client = frame->GetClientRect();
    GSFrame target{0, 0, client.Width(), client.Height()};
    // Room is kept for a bar when its control exists. The size is held at zero or more, because a
    // frame can be narrower than the bar: a width of 10 less a bar of 17 would otherwise be -7.
    if (GetOwnScrollBar(kVerticalBar))
        target.width = std::max(0, target.width - GetScrollBarThickness(this, kVerticalBar));
    if (GetOwnScrollBar(kHorizontalBar))
        target.height = std::max(0, target.height - GetScrollBarThickness(this, kHorizontalBar));
    const GSFrame current = GetWindowFrame(false);
    // Setting the frame can bring another Size message, which calls this method again. Stopping
    // when nothing has changed ends that cycle and avoids needless resizing.
    if (current.x == target.x && current.y == target.y && current.width == target.width &&
        current.height == target.height)
        return;
    SetNativeFrameAndScrollBars(target, false, nullptr);
}

void GSView::DrawScrollBarCorner(PaintContext& context)
{
    GSScrollerControl* horizontal = GetOwnScrollBar(kHorizontalBar);
    GSScrollerControl* vertical = GetOwnScrollBar(kVerticalBar);
    // The corner exists only where two bars meet, and both need native windows because their
    // positions are measured from them.
    if (!horizontal || !vertical || !horizontal->GetNativeWindow() || !vertical->GetNativeWindow())
        return;
    const WindowHandle h = horizontal->GetNativeWindow()->GetSafeHwnd();
    const WindowHandle v = vertical->GetNativeWindow()->GetSafeHwnd();
    const WindowHandle parent = platform::GetParentWindow(h);
    // Brings a bar's screen rectangle into the client coordinates of the bars' parent, the
    // coordinates used for the fill. The horizontal bar's parent serves for both, as the bars are
    // siblings.
    const auto inParent = [&](WindowHandle bar) {
        const Rect r = platform::GetWindowRect(bar);
        const Point topLeft = ScreenToClient(parent, Point{r.left, r.top});
        return Rect::FromSize(topLeft.x, topLeft.y, r.Width(), r.Height());
    };
    // The corner starts at the horizontal bar's right edge and the vertical bar's bottom edge.
    // With bars 17 thick in an 800 × 600 frame that is (783, 583), and the sizes passed are 16 ×
    // 16 so that 17 × 17 pixels are filled.
    const Rect hr = inParent(h), vr = inParent(v);
    // FillSolidRect fills one pixel more in each direction.
    FillSolidRect(context, hr.right, vr.bottom, vr.Width() - 1, hr.Height() - 1, GetUIBackgroundColor(this));
}

// ---- activation
// -----------------------------------------------------------------------------------------------

bool GSView::GetActivationMark()
{
    return g_activationMark;
}
void GSView::SetActivationMark(bool on)
{
    g_activationMark = on;
}

void GSView::OnActivateView(bool activate, CView* activated, CView* deactivated)
{
    // On leaving, observers are told between WillDeactivate and DidDeactivate, while the change is
    // still under way. On arrival the order is turned round: DidActivate runs first and observers
    // hear of it when it is complete.
    if (!activate) {
        WillDeactivate(false);
        if (m_behaviourFlags & kPostsNotifications)
            GetDefaultNotificationCenter()->Post("GSWindowWillUntop", static_cast<GSWindow*>(this), nullptr);
        DidDeactivate();
        return;
    }
    // A view that comes to the front: the click that brought it is not for the tools.
    if (activated == this && deactivated != this)
        g_activationMark = true;
    DidActivate();
    if (m_behaviourFlags & kPostsNotifications)
        GetDefaultNotificationCenter()->Post("GSWindowDidTop", static_cast<GSWindow*>(this), nullptr);
}

void GSView::OnInitialUpdate()
{
    // Pointer messages carry the mouse too where the platform offers it.
    (void)EnableMouseInPointer(1); // without it the mouse messages stay
    // Brings the views already in the list into line with the setting. It returns early when that
    // value has been applied before.
    ApplyDrawWithTouch(GetDrawWithTouch());
    // Needed in addition to the call above, whose early return would leave a newly opened view
    // unregistered when the setting has not changed since the last view.
    SetTouchRegistration(this, GetDrawWithTouch() != 0);
    // The view's own opening work runs before observers are told, so they find it finished. This
    // notification is sent whatever the view's notification flag says.
    ViewDidOpen();
    GetDefaultNotificationCenter()->Post("GSWindowDidOpen", static_cast<GSWindow*>(this), nullptr);
}

std::intptr_t GSView::OnMouseActivate(std::uint64_t wParam, std::int64_t lParam)
{
    // Has to be worked out before the base call, which can itself activate this view and so make
    // it look as if it had been active all along. A pending mark means the view has just come to
    // the front and does not count as active yet.
    const bool alreadyActive = GetActiveGSView() == this && !g_activationMark;
    g_activationMark = false;
    const std::intptr_t answer = CView::WindowProc(msg::MouseActivate, wParam, lParam);
    // Other answers, such as a refusal to activate, are the base class's decision and pass through
    // unchanged.
    if (answer != kMouseActivate && answer != kMouseActivateAndEat)
        return answer;
    if (alreadyActive)
        return kMouseActivate;
    // A click on the frame around the content (a scroll bar) is delivered; one into the content
    // only activates.
    return HitTest(GetCursorPosition(), 0) == 2 ? kMouseActivate : kMouseActivateAndEat;
}

// ---- painting
// ---------------------------------------------------------------------------------------------------

void GSView::OnPaint()
{
    // Once a view paints, the switch to the front counts as over, and a later click is treated as
    // one into an active view.
    g_activationMark = false;
    PaintContext context;
    // If painting cannot begin there is no context to end, so this return leaves out EndPaint on
    // purpose.
    if (!BeginPaint(GetSafeHwnd(), context))
        return;
    // Layout is settled before the pieces are read and painted, so that the content is drawn in
    // its final places.
    BringLayoutUpToDate();
    // The update region's pieces (the paint's clip, in surface coordinates), in client coordinates.
    GSUpdateRectList list;
    const auto& pieces = context.clip.Rects();
    // The size test also protects the fixed array below, which has exactly this many places. With
    // no pieces or too many, the list stays empty and the whole paint rectangle is used.
    if (!pieces.empty() && pieces.size() <= kMaxUpdatePieces) {
        GSFrame frames[kMaxUpdatePieces];
        std::int32_t count = 0;
        for (const Rect& piece : pieces)
            frames[count++] = GSFrame{piece.left - context.origin.x, piece.top - context.origin.y,
                                      piece.Width(), piece.Height()};
        // Observers get the pieces as the platform reported them, before merging, and before
        // anything is painted. The other branch passes -1 and null when there is no list to give.
        PostWillRedraw(count, frames);
        for (std::int32_t i = 0; i < count; ++i)
            (void)list.Append(frames[i]); // the list holds 32 in place: no failure here
        MergeUpdateRects(this, list);
    } else {
        PostWillRedraw(-1, nullptr);
    }
    // The limit applies after merging: 20 pieces merged into 6 rectangles are painted one by one,
    // while 12 remaining ones are covered by a single paint of the bounding rectangle. An empty
    // list takes that path too.
    const std::int32_t count = std::int32_t(list.Count());
    if (count >= 1 && count <= kMaxSeparatePaints) {
        for (const GSFrame& r : list)
            PaintWithDisplayCheck(Rect::FromSize(r.x, r.y, r.width, r.height), &context);
    } else {
        PaintWithDisplayCheck(context.paintRect, &context);
    }
    EndPaint(context);
}

// ---- compositions
// -------------------------------------------------------------------------------------------------

bool GSView::OnComposition(std::int64_t p)
{
    // All three bits must be present. A message with neither this combination nor a finished
    // result returns false and goes on to the base window procedure.
    const bool inProgress = (p & kCompositionString) && (p & kInsertCharacter) && (p & kNoCaretMove);
    if (!inProgress && !(p & kCompositionResult))
        return false;
    // A finished result wins over the running composition: when a message carries both, the result
    // text is read and typed without being left selected.
    const std::uint32_t which =
        ((p & kCompositionString) && !(p & kCompositionResult)) ? kCompositionString : kCompositionResult;
    const std::u16string text = GetCompositionString(GetSafeHwnd(), which);
    // An empty string (the user removed the whole composition) types nothing: typing the shifted
    // left keys of an empty run would select and then replace the user's own text.
    if (text.empty())
        return true;
    // Raised for the whole typed run and lowered after it. An early return added between the two
    // calls would leave the counter up.
    ChangeComposedInputCounter(1);
    // The last character is handled apart from the rest because it is what sends off the queued
    // run. The subtraction is sound since empty text has already returned.
    const std::int32_t last = std::int32_t(text.size()) - 1;
    for (std::int32_t i = 0; i < last; ++i)
        (void)TranslateCharacterMessage(this, text[std::size_t(i)], 0, kQueueCharacter); // only queued
    // For "abc", the three characters are queued, then two shifted left keys, and the third left
    // key dispatches all six together. Three steps left select exactly the three characters typed.
    // A finished "abc" queues a and b, and c dispatches them.
    if (inProgress && (p & kCompositionString) && !(p & kCompositionResult)) {
        // The composition is inserted and left selected, so that the next one replaces it.
        (void)TranslateCharacterMessage(this, text[std::size_t(last)], 0, kQueueCharacter);
        for (std::int32_t i = 0; i < last; ++i)
            (void)TranslateCharacterMessage(this, kLeftKeyCode, kShiftModifiers, kQueueShiftedKey);
        (void)TranslateCharacterMessage(this, kLeftKeyCode, kShiftModifiers, kDispatchShiftedKey);
    } else {
        (void)TranslateCharacterMessage(this, text[std::size_t(last)], 0, kDispatchCharacter);
    }
    ChangeComposedInputCounter(-1);
    return true;
}

// ---- the right button after a touch
// ----------------------------------------------------------------------------

bool GSView::DropsRightButton(std::uint32_t message)
{
    // Decides about the press and remembers the decision for its release, so it must be called
    // once for each message, in the order of arrival.
    if (message == msg::RButtonDown) {
        GSGestureHandler* gestures = GetGestureHandler();
        const std::uint64_t now = GetMainMessageLoop().Now();
        const std::uint64_t ended = gestures ? std::uint64_t(gestures->GetLastEndTime()) : 0;
        // Zero means that no touch has ended yet, and now >= ended keeps the unsigned subtraction
        // from wrapping. For a touch that ended at 10000, a press at 10400 is dropped and one at
        // 10500 is delivered. While a finger is still down the press is delivered as well.
        if (gestures && gestures->GetFingerCount() == 0 && ended != 0 && now >= ended &&
            now - ended < kTouchRightButtonGuard) {
            g_rightReleaseMark = true;
            return true;
        }
        // A genuine press clears a mark left by a dropped press whose release was never seen, so
        // that its own release gets through.
        g_rightReleaseMark = false;
        return false;
    }
    if (message == msg::RButtonUp) {
        // The mark is used up by one release; the next one is judged by its own press.
        const bool marked = g_rightReleaseMark;
        g_rightReleaseMark = false;
        return marked;
    }
    return false;
}

// ---- touch
// ------------------------------------------------------------------------------------------------------

bool GSView::OnTouch(std::uint64_t wParam, std::int64_t lParam)
{
    GSGestureHandler* gestures = GetGestureHandler();
    if (!gestures)
        return false;
    // Taps and pans of one finger act as the mouse; pans of two fingers scroll.
    gestures->SetTapAction(1, 1, 0);
    gestures->SetPanAction(1, 1, 0);
    gestures->SetPanAction(2, 2, 0);
    // The low word of wParam is the number of contacts and lParam is the handle to their data.
    const std::uint32_t count = std::uint32_t(wParam & 0xFFFF);
    const std::uint64_t handle = std::uint64_t(lParam);
    if (count == 0)
        return false;
    std::vector<TouchPointRecord> points(count);
    // On failure the handle is left open and false is returned, so the message with its handle
    // goes on to the base window procedure.
    if (!GetTouchInputInfo(handle, count, points.data(), std::int32_t(sizeof(TouchPointRecord))))
        return false;
    gestures->SetWindow(this);
    for (std::uint32_t i = 0; i < count; ++i) {
        const TouchPointRecord& p = points[i];
        // Translates the platform's flags to the recogniser's codes: 0 for down, 2 for move, 1 for
        // up. The first match wins, and a record with none of the flags counts as down.
        const std::uint32_t kind = (p.flags & kTouchPointDown)   ? 0
                                   : (p.flags & kTouchPointMove) ? 2
                                   : (p.flags & kTouchPointUp)   ? 1
                                                                 : 0;
        // Touch positions come in hundredths of a pixel: 12345 becomes 123.45. The last argument
        // is 1 for the final contact of the message, which marks the end of the group.
        gestures->AddTouch(kind, std::int32_t(p.id), GSTPoint<float>{float(p.x) * 0.01f, float(p.y) * 0.01f},
                           p.time, i + 1 == count ? 1 : 0);
    }
    (void)CloseTouchInputHandle(handle); // the handle is gone either way
    // The recogniser's events are queued for the gesture window: delivered now unless a modal
    // loop takes them from the queue itself.
    if (!IsWaitingForInputEvent())
        FlushGestureWindow();
    return true;
}

// ---- messages
// ----------------------------------------------------------------------------------------------------------

void GSView::RedrawFocusRect()
{
    // An empty focus rectangle means there is nothing to redraw.
    GSWindowFloatRect r;
    GetFocusRect(r);
    if (r.width > 0 && r.height > 0)
        SetNeedsDisplayInRect(&r, false);
}

std::intptr_t GSView::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    // The upper half of a key message's lParam holds the scan code and key flags: 0x001C0001 gives
    // 0x001C.
    const auto keyFlags = [&] { return std::uint32_t(std::uint64_t(lParam) >> 16) & 0xFFFFu; };
    const auto mouseKeys = [&] { return std::uint32_t(wParam & 0xFFFFu); };
    // A case that returns has dealt with the message. One that breaks hands it on to
    // CView::WindowProc at the end, so the choice decides whether the platform's default action
    // still happens.
    switch (message) {
    case msg::Char:
        (void)TranslateCharacterMessage(this, std::int32_t(wParam), 0, 0);
        return 0;
    case msg::SysChar:
        // An unused system character goes on to the base class, which lets the menu's access keys
        // work.
        if (TranslateCharacterMessage(this, std::int32_t(wParam), 0, 0))
            return 0;
        break;
    case msg::KeyDown:
    case msg::KeyUp:
        (void)TranslateKeyMessage(this, std::uint32_t(wParam), keyFlags(), 0, 0);
        return 0;
    case msg::SysKeyDown:
    case msg::SysKeyUp:
        (void)TranslateKeyMessage(this, std::uint32_t(wParam), keyFlags(), 0, 0);
        // System keys are normally passed on even after translation, so that Alt combinations keep
        // their platform meaning. While a loop waits for input they stop here, or a key meant for
        // the loop could also open a menu.
        if (IsWaitingForInputEvent())
            return 0;
        break;
    // The low word is the scroll command and the high word the thumb position, read as a signed
    // 16-bit number.
    case msg::HScroll:
        (void)ScrollHorizontally(std::int32_t(wParam & 0xFFFF), std::int16_t(wParam >> 16));
        return 0;
    case msg::VScroll:
        (void)ScrollVertically(std::int32_t(wParam & 0xFFFF), std::int16_t(wParam >> 16));
        return 0;
    // The button numbers passed on are 0 left, 1 right and 2 middle, and the double-click message
    // gives a click count of 2. A left click ends here even if unused, whereas unused middle and
    // right clicks go on to the base class.
    case msg::LButtonDown:
    case msg::LButtonDblClk:
        (void)TranslateMouseDown(this, nullptr, UnpackPoint(lParam), 0, message == msg::LButtonDblClk ? 2 : 1,
                                 mouseKeys());
        return 0;
    case msg::LButtonUp:
        (void)TranslateMouseUp(this, nullptr, UnpackPoint(lParam), 0, mouseKeys());
        return 0;
    case msg::MButtonDown:
    case msg::MButtonDblClk:
        if (TranslateMouseDown(this, nullptr, UnpackPoint(lParam), 2, message == msg::MButtonDblClk ? 2 : 1,
                               mouseKeys()))
            return 0;
        break;
    case msg::MButtonUp:
        if (TranslateMouseUp(this, nullptr, UnpackPoint(lParam), 2, mouseKeys()))
            return 0;
        break;
    case msg::RButtonDown:
    case msg::RButtonDblClk:
        if (message == msg::RButtonDown && DropsRightButton(message))
            return 0;
        if (TranslateMouseDown(this, nullptr, UnpackPoint(lParam), 1, message == msg::RButtonDblClk ? 2 : 1,
                               mouseKeys()))
            return 0;
        break;
    case msg::RButtonUp:
        // Stopping the release here also keeps it from the default procedure, which would turn it
        // into a context menu request.
        if (DropsRightButton(message))
            return 0;
        if (TranslateMouseUp(this, nullptr, UnpackPoint(lParam), 1, mouseKeys()))
            return 0;
        break;
    case msg::MouseMove:
        // Moves over a view in the background are swallowed, so just the active view's tools
        // follow the pointer.
        if (GetActiveGSView() == this)
            (void)TranslateMouseMove(this, nullptr, UnpackPoint(lParam), mouseKeys());
        return 0;
    // Wheel messages carry screen coordinates, unlike the button messages. The turn is the signed
    // high word of wParam: 0xFF88 is -120, one notch backwards.
    case msg::MouseWheel:
    case msg::MouseHWheel:
        (void)TranslateWheelMessage(UnpackPoint(lParam), std::int16_t(wParam >> 16), mouseKeys(),
                                    message == msg::MouseHWheel);
        return 0;
    // Side buttons act on release. The press is merely claimed, and both answer 1, the platform's
    // sign that the message was processed.
    case msg::XButtonDown:
        return 1;
    case msg::XButtonUp:
        (void)TranslateNavigateButton(this, std::uint32_t(wParam));
        return 1;
    case msg::Move: {
        const std::intptr_t answer = CView::WindowProc(message, wParam, lParam);
        UpdateScrollBars(false);
        return answer;
    }
    case msg::Size:
        // The view is first fitted beside its bars, so that the resize handling below works with
        // the final size.
        LayoutSidePanel();
        HandleNativeResize();
        return 0;
    case msg::EraseBackground:
        // Claims the background as erased, since painting covers it; letting the platform clear it
        // first would cause flicker.
        return 1;
    case msg::SetCursor:
        // The low word is the hit-test code. Outside the client area the default procedure chooses
        // the cursor, for instance over borders.
        if ((std::uint64_t(lParam) & 0xFFFF) == kHitClient) {
            if (GetActiveGSView() == this)
                ApplyCursor();
            else
                SetTopCursor(0);
            return 1;
        }
        break;
    case msg::MouseActivate:
        return OnMouseActivate(wParam, lParam);
    case msg::ContextMenu: {
        const Point screen = UnpackPoint(lParam);
        (void)ShowContextMenuRouted(screen); // whether a menu was shown changes nothing here
        return 0;
    }
    case msg::Destroy:
        // Posted before the base class takes the window down, so that observers can still use the
        // view.
        GetDefaultNotificationCenter()->Post("GSWindowWillClose", static_cast<GSWindow*>(this), nullptr);
        break;
    case msg::SetFocus: {
        // The base class runs first because observers are told that the view has the focus. On
        // losing it the notification comes before the base call, and in both cases the focus
        // rectangle is redrawn after the change.
        const std::intptr_t answer = CView::WindowProc(message, wParam, lParam);
        if (m_behaviourFlags & kPostsNotifications)
            GetDefaultNotificationCenter()->Post("GSWindowDidGetFocus", static_cast<GSWindow*>(this),
                                                 nullptr);
        RedrawFocusRect();
        return answer;
    }
    case msg::KillFocus: {
        if (m_behaviourFlags & kPostsNotifications)
            GetDefaultNotificationCenter()->Post("GSWindowWillLooseFocus", static_cast<GSWindow*>(this),
                                                 nullptr);
        const std::intptr_t answer = CView::WindowProc(message, wParam, lParam);
        RedrawFocusRect();
        return answer;
    }
    case msg::SysCommand: {
        // The platform uses the low four bits of the command for itself, so they must be masked
        // before comparing; otherwise maximising by a double click on the title bar would be
        // missed. The handlers get the unmasked value.
        const std::uint64_t command = wParam & 0xFFF0u;
        if (command == kSysCommandRestore)
            WillRestoreFrame(wParam);
        else if (command == kSysCommandMaximize)
            WillMaximizeFrame(wParam);
        break;
    }
    case msg::ImeSetContext:
        return 0; // the platform shows no composition window of its own
    case msg::ImeComposition:
        if (OnComposition(lParam))
            return 0;
        break;
    case msg::Touch:
        if (OnTouch(wParam, lParam))
            return 0;
        break;
    case msg::Gesture:
        (void)TranslateGestureMessage(this, wParam, std::uint64_t(lParam), nullptr);
        return 0;
    case msg::PointerUpdate:
    case msg::PointerDown:
    case msg::PointerUp:
    case msg::PointerEnter:
    case msg::PointerLeave:
        // With WinTab chosen as the pen source the pointer messages go to the default procedure,
        // which turns them into mouse messages, so pen input is not handled twice.
        if (!IsWinTabInputSelected() && HandlePointerMessage(this, message, wParam, lParam))
            return 0;
        break;
    default:
        break;
    }
    return CView::WindowProc(message, wParam, lParam);
}

// ---- the active view and settings
// ---------------------------------------------------------------------------------

CFrameWnd* GetActiveFrame()
{
    CWinApp* app = CWinApp::GetApp();
    if (!app || !app->m_pMainWnd)
        return nullptr;
    // Must be tried before the plain frame test, because an MDI main window is a frame window as
    // well and would be returned in place of its active child.
    if (auto* mdi = dynamic_cast<CMDIFrameWnd*>(app->m_pMainWnd))
        return mdi->MDIGetActive();
    return dynamic_cast<CFrameWnd*>(app->m_pMainWnd);
}

CView* GetActiveView()
{
    CFrameWnd* frame = GetActiveFrame();
    return frame ? frame->GetActiveView() : nullptr;
}

bool IsGSView(const CWnd* object)
{
    // A null pointer gives false, since the cast of null is null.
    return dynamic_cast<const GSView*>(object) != nullptr;
}

GSView* GetActiveGSView()
{
    // Gives null when there is no active frame, no active view, or an active view of another
    // class.
    return dynamic_cast<GSView*>(GetActiveView());
}

std::int16_t GetViewScrollBars()
{
    return gsViewScrollBars.Get();
}

void SetViewScrollBars(std::int16_t value)
{
    // An unchanged value returns before any view's bars are touched.
    if (value == gsViewScrollBars.Get())
        return;
    gsViewScrollBars.Set(value);
    // Any value other than zero becomes the mask 3, and zero becomes 0 as in the constructor.
    const std::uint32_t bars = value ? 3u : 0u;
    for (std::int32_t i = 0; i < GetViewCount(); ++i)
        GetViewAt(i)->SetScrollBars(bars);
}

float GetBackingScaleSetting()
{
    const float value = gsBackingScale.Get();
    // Below one device pixel per window pixel (and not a number) the setting means "unset"; very
    // large values would make every paint buffer enormous.
    if (!(value >= 1.0f))
        return 0;
    return std::min(value, kMaxBackingScale);
}

std::int16_t GetDrawWithTouch()
{
    static bool applied = false;
    const std::int16_t value = gsDrawWithTouch.Get();
    // The first read also applies the stored value to the open views; later reads just return it.
    // The flag is set before the call, so a read made from within it would not start over.
    if (!applied) {
        applied = true;
        ApplyDrawWithTouch(value);
    }
    return value;
}

void SetDrawWithTouch(std::int16_t value)
{
    gsDrawWithTouch.Set(value);
    ApplyDrawWithTouch(value);
}

void ApplyDrawWithTouch(std::int16_t value)
{
    static std::int16_t appliedState = 0;
    // Both the setter and each opening view come here, so repeated values must not register all
    // the windows again.
    if (value == appliedState)
        return;
    if (appliedState == 1)
        SetTouchRegistrationForAllViews(false);
    appliedState = value;
    if (value != 0)
        SetTouchRegistrationForAllViews(true);
}

void SetTouchRegistrationForAllViews(bool on)
{
    for (std::int32_t i = 0; i < GetViewCount(); ++i)
        SetTouchRegistration(GetViewAt(i), on);
}

void SetTouchRegistration(CWnd* native, bool on)
{
    // A view without a native window is passed over; it registers itself in OnInitialUpdate once
    // it has one.
    if (!native || !native->IsBound())
        return;
    // Where the platform has no touch messages the calls find no function and do nothing.
    if (on)
        (void)RegisterTouchWindow(native->GetSafeHwnd(), 0);
    else
        (void)UnregisterTouchWindow(native->GetSafeHwnd());
}

void RepaintAllViewFrames()
{
    for (std::int32_t i = 0; i < GetViewCount(); ++i) {
        GSView* view = GetViewAt(i);
        // The child frame is redrawn together with its children, which includes the view and its
        // bars. The update-now flag makes the painting happen before the call returns.
        if (view->GetChildFrame() && view->GetChildFrame()->IsBound())
            (void)RedrawWindow(view->GetChildFrame()->GetSafeHwnd(), nullptr,
                               kRedrawInvalidate | kRedrawAllChildren | kRedrawUpdateNow | kRedrawFrame);
    }
    CWinApp* app = CWinApp::GetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->IsBound())
        (void)RedrawWindow(app->m_pMainWnd->GetSafeHwnd(), nullptr,
                           kRedrawInvalidate | kRedrawAllChildren | kRedrawUpdateNow | kRedrawFrame);
}

void SetBackingScale(float value)
{
    // The value is stored as given; the limits are applied on reading, in GetBackingScaleSetting.
    // When Set answers 0 no view is repainted.
    if (gsBackingScale.Set(value) == 0)
        return;
    for (std::int32_t i = 0; i < GetViewCount(); ++i)
        GetViewAt(i)->SetNeedsDisplayInRect(nullptr, false);
}
