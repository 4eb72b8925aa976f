// Tool-tip panels that follow the pointer over a target window and show live values.

#include "ui/control/GSToolTipPanel.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawing.h"
#include "fonts/system/GSScreenMetrics.h"
#include "fonts/value/GSFont.h"
#include "foundation/services/GSMathHelpers.h"
#include "ui/cell/GSCellText.h"
#include "ui/cell/GSCellUserWindow.h"
#include "ui/control/GSControl.h"
#include "ui/events/GSEvent.h"
#include "ui/window/GSEventDelegates.h"

#include <cmath>

using namespace platform;

namespace {

// Turns tool values into short texts and shows them in a small popup that trails the pointer. A
// value setter stores its row texts, repaints an existing window and then attaches to the target.
// Attaching registers the observers but opens no window unless a fixed position is set. Otherwise
// the next pointer event reaches ShowAt, which opens, places and paints the window, or hides it
// when the target is not topmost under the pointer. Hiding ends the observation too, so the panel
// returns only after another attach, usually from the next value update. m_shown therefore means
// "following a target", not "visible on screen".
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPi = 3.141592653589793;

// Dialog units of the panels' font to pixels before the interface scale (base units 6 by 13).
std::int32_t DialogUnitsX(std::int32_t v)
{
    return ScaleForUI((v * 6 + 2) / 4);
}
std::int32_t DialogUnitsY(std::int32_t v)
{
    // Adding half the divisor rounds to the nearest pixel for non-negative input: 20 units give
    // (260 + 4) / 8 = 33, where plain division would give 32.
    return ScaleForUI((v * 13 + 4) / 8);
}

GSString DistanceText(float v)
{
    GSString text;
    (void)text.AppendFloat(v, 2); // a short number; an allocation failure shows nothing
    return text;
}

GSString AngleText(double radians)
{
    // The input is in radians: pi / 2 becomes 90 followed by the degree sign, which is written as
    // its two UTF-8 bytes.
    GSString text;
    (void)text.AppendFloat(static_cast<float>(radians * 180.0 / kPi), 1);
    (void)text.Append(GSString("\xC2\xB0"));
    return text;
}

} // namespace

// ---- the panel ---------------------------------------------------------------------------------------

GSToolTipPanel::GSToolTipPanel(std::int32_t templateNumber)
    : m_pointerObserver(this, &GSToolTipPanel::PointerMoved),
      m_closeObserver(this, &GSToolTipPanel::TargetClosing),
      m_modalObserver(this, &GSToolTipPanel::ModalBegins), m_templateNumber(templateNumber),
      // A tool tip drops the floating panel flags 0x10000 and 0x20000 and takes 0x8000.
      m_panelFlags(kPanelFlag8000)
{
}

GSToolTipPanel::~GSToolTipPanel()
{
    // Virtual calls made from here reach this class's versions, because the derived part is
    // already gone.
    if (m_shown)
        Hide();
    // Needed again here because Hide is skipped, or returns early, for a panel that is not shown.
    StopObserving();
    if (GetSafeHwnd() != kNoWindow)
        (void)CWnd::DestroyWindow(); // the window goes with the panel
}

void GSToolTipPanel::SetTemplateSize(std::int32_t width, std::int32_t height)
{
    // Takes effect at the next OpenWindow; a window that already exists keeps its size.
    m_templateSize = {width, height};
}

std::int32_t GSToolTipPanel::RowBottom(std::int32_t row) const
{
    // Rows count from 0, start 2 units down and are 8 units high, so row 1 ends at unit 18. The
    // sum is converted as a whole, which avoids adding up a rounding error per row.
    return DialogUnitsY(2 + 8 * row + 8);
}

void GSToolTipPanel::Attach(GSWindow* target)
{
    // This must come before the new target is stored: hiding destroys the window, and its closing
    // hook clears m_target and m_targetDialog.
    if (m_shown && m_target != target)
        Hide();
    if (!m_shown) {
        m_target = target;
        // The close notification is awaited from the dialog that holds the target. The target
        // itself stands in when it has no native window or no dialog object is found.
        m_targetDialog = target;
        if (target && target->HasNativeWindow()) {
            if (GSWindow* dialog = FindGSWindow(CWnd::FromHandle(DialogOf(target->GetNativeHandle()))))
                m_targetDialog = dialog;
        }
        m_pointerObserver.Observe(GetEventNotificationCenter(), kEventNotification, nullptr);
        m_closeObserver.Observe(GetDefaultNotificationCenter(), "GSWindowWillClose", m_targetDialog);
        if (m_closeOnModal)
            m_modalObserver.Observe(GetDefaultNotificationCenter(), "GSDialogWindowModal", nullptr);
        // From here on, another Attach for the same target skips the registration, so the
        // observers are not added twice.
        m_shown = 1;
    }
    // One set coordinate is enough to count as fixed. This also runs for a panel already shown,
    // which moves it to the current fixed point.
    if (m_fixedPosition.x != kNone || m_fixedPosition.y != kNone)
        ShowAt(m_fixedPosition, nullptr);
}

void GSToolTipPanel::AttachUnlessShown(GSWindow* window)
{
    // While the panel is shown, a different window passed here is ignored; the first target stays
    // until the panel hides.
    if (!m_shown)
        Attach(window);
}

bool GSToolTipPanel::OpenWindow()
{
    if (GetSafeHwnd() != kNoWindow)
        return true;
    const Rect frame{0, 0, DialogUnitsX(m_templateSize.width), DialogUnitsY(m_templateSize.height)};
    if (!Create("", u"", kStylePopup, frame, nullptr, 0, kExStyleToolWindow | kExStyleTopmost))
        return false;
    // Runs once per created window and after creation, so an override can measure and resize the
    // real window.
    AttachToWindow();
    return GetSafeHwnd() != kNoWindow;
}

void GSToolTipPanel::ShowAt(GSWindowFloatPoint point, GSWindow* window)
{
    // The window has to exist before placement, since its width and height are read back from it
    // below.
    if (!OpenWindow())
        return;
    (void)SetWindowOpacity(GetSafeHwnd(), m_translucent ? 0.75f : 1.0f); // a bare window stays opaque
    // A target that went while the panel followed it is forgotten, never touched.
    if (m_target && !IsLiveWindow(m_target)) {
        m_target = nullptr;
        m_targetDialog = nullptr;
        if (m_shown)
            Hide();
        return;
    }
    // The window argument counts only without an attached target. Pointer events pass null, so for
    // them the attached target alone decides.
    GSWindow* target = m_target ? m_target : window;
    const bool fixed = m_fixedPosition.x != kNone || m_fixedPosition.y != kNone;
    // The hit test rounds to the nearest pixel with halves going down: 10.5 tests pixel 10 and
    // 10.6 tests pixel 11. The placement below uses the plain floor instead, so 10.6 is placed
    // from 10.
    const Point whole{static_cast<std::int32_t>(std::floor(point.x + 0.49f)),
                      static_cast<std::int32_t>(std::floor(point.y + 0.49f))};
    // A fixed position skips the hit test, so the panel shows even where another window covers the
    // target.
    if (target && (fixed || target->IsTopmostAtPoint(whole))) {
        // Reading the current size keeps any height that AttachToWindow changed.
        const Rect current = GetWindowRect();
        const std::int32_t offset = ScaleForUI(16);
        const std::int32_t x = static_cast<std::int32_t>(std::floor(point.x)) + offset;
        const std::int32_t y = static_cast<std::int32_t>(std::floor(point.y)) + offset;
        const std::int32_t height = current.Height();
        (void)SetWindowPosition(GetSafeHwnd(), kNoWindow, Rect{x, y, x + current.Width(), y + height},
                                kPosNoZOrder | kPosNoActivate |
                                    kPosShow); // a dead window has nothing to move
        CWnd::Invalidate(false);
        (void)UpdateWindow(); // painted again on the next pass when this fails
        if (IsLiveWindow(target))
            target->UpdateWindowAndChildren();
        return;
    }
    // The pointer is off the target, or there is none. Hiding also removes the pointer observer,
    // so moving back over the target does not bring the panel back by itself.
    if (m_shown)
        Hide();
}

void GSToolTipPanel::SetFixedPosition(GSWindowFloatPoint point)
{
    m_fixedPosition = point;
    // Clearing the position leaves an open window where it is until the next pointer event.
    // Without a window the point is just stored for Attach to use.
    if ((point.x == kNone && point.y == kNone) || GetSafeHwnd() == kNoWindow)
        return;
    const Rect current = GetWindowRect();
    const std::int32_t offset = ScaleForUI(16);
    const std::int32_t x = static_cast<std::int32_t>(std::floor(point.x)) + offset;
    const std::int32_t y = static_cast<std::int32_t>(std::floor(point.y)) + offset;
    (void)MoveWindow(
        Rect{x, y, x + current.Width(), y + current.Height()}); // nothing to move on a dead window
}

void GSToolTipPanel::StopObserving()
{
    // Centre, name and object must match those given in Attach, or the registration would not be
    // found. The modal observer is withdrawn even when Attach did not register it.
    m_pointerObserver.StopObserving(GetEventNotificationCenter(), kEventNotification, nullptr);
    m_closeObserver.StopObserving(GetDefaultNotificationCenter(), "GSWindowWillClose", m_targetDialog);
    m_modalObserver.StopObserving(GetDefaultNotificationCenter(), "GSDialogWindowModal", nullptr);
}

void GSToolTipPanel::Hide()
{
    if (!m_shown)
        return;
    StopObserving();
    m_shown = 0;
    // Ending the panel closes its window; the closing hook finds the panel no longer shown.
    if (GetSafeHwnd() != kNoWindow)
        (void)CWnd::DestroyWindow();
}

void GSToolTipPanel::Detach()
{
    // Must precede the clearing below, because the close observer is withdrawn by the
    // m_targetDialog it was registered for.
    StopObserving();
    m_target = nullptr;
    m_targetDialog = nullptr;
}

void GSToolTipPanel::WindowClosing()
{
    // Reached from the destroy message, so the state is also reset when something other than Hide
    // destroys the window.
    Detach();
    m_shown = 0;
}

void GSToolTipPanel::AttachToWindow() {}

void GSToolTipPanel::PointerMoved(const GSString&, void* object, void*)
{
    // The event record is the sending object (the window it went to is the user information).
    if (m_fixedPosition.x != kNone || m_fixedPosition.y != kNone || !object)
        return;
    const GSEvent* event = static_cast<const GSEvent*>(object);
    ShowAt({event->fx, event->fy}, nullptr);
}

void GSToolTipPanel::TargetClosing(const GSString&, void*, void*)
{
    Hide();
}

void GSToolTipPanel::ModalBegins(const GSString&, void*, void*)
{
    // Checked again because the setting can be switched off after Attach has registered the
    // observer. Switching it on after Attach has no effect until the next one.
    if (m_closeOnModal)
        Hide();
}

std::intptr_t GSToolTipPanel::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    // The message still goes on to the base class below.
    if (message == msg::Destroy)
        WindowClosing();
    if (message == msg::EraseBackground)
        return 1; // the paint covers every pixel
    if (message == msg::MouseActivate)
        return kMouseNoActivate; // never takes the activation
    return CWnd::WindowProc(message, wParam, lParam);
}

void GSToolTipPanel::OnPaint()
{
    PaintWithScreenDrawing(GetSafeHwnd(), [this](GSDrawing* drawing) { DrawPanel(drawing); });
}

void GSToolTipPanel::DrawPanel(GSDrawing* drawing)
{
    const Rect client = GetClientRect();
    drawing->SetFillColor(GetUIPanelColor(nullptr));
    drawing->FillRect(GSFloatRect{0, 0, float(client.Width()), float(client.Height())});
    GSFont font = GSFont::GetStandardFont();
    // This template has two value columns; the others draw just the first text of a row.
    const bool two = m_templateNumber == 31122;
    for (std::int32_t r = 0; r < m_rowCount; ++r) {
        const Row& row = m_rows[r];
        if (row.hidden)
            continue;
        // The position follows the row index, so a hidden row leaves its gap and later rows do not
        // move up.
        const std::int32_t top = DialogUnitsY(2 + 8 * r);
        const std::int32_t height = DialogUnitsY(8);
        const std::int32_t width = DialogUnitsX(28);
        // Columns are 28 units wide. Two columns span 12 to 40 and 40 to 68 of 70 units, a single
        // one 16 to 44 of 48, and the one-coordinate panel fills its full 28.
        const std::int32_t firstX = DialogUnitsX(m_templateNumber == 31253 ? 0 : two ? 12 : 16);
        (void)DrawCellText(drawing, GSIntRect{firstX, top, width, height}, GSColor::Clear,
                           GetUITextColor(nullptr), font, kCellTextRight, row.first, nullptr, 1, 0, nullptr);
        if (two)
            (void)DrawCellText(drawing, GSIntRect{DialogUnitsX(40), top, width, height}, GSColor::Clear,
                               GetUITextColor(nullptr), font, kCellTextRight, row.second, nullptr, 1, 0,
                               nullptr);
    }
}

// ---- the panels -----------------------------------------------------------------------------------------

ToolTipCoordinatePanel::ToolTipCoordinatePanel() : GSToolTipPanel(31121)
{
    SetTemplateSize(48, 20);
    SetRowCount(2);
}

void ToolTipCoordinatePanel::SetPoint(float x, float y, GSWindow* window)
{
    // Texts are stored before attaching because a fixed position makes Attach paint at once.
    m_rows[0].first = DistanceText(x);
    m_rows[1].first = DistanceText(y);
    if (GetSafeHwnd() != kNoWindow)
        CWnd::Invalidate(false);
    AttachUnlessShown(window);
}

ToolTipSingleCoordinatePanel::ToolTipSingleCoordinatePanel(std::int32_t component)
    : GSToolTipPanel(31253), m_component(component)
{
    SetTemplateSize(28, 12);
    SetRowCount(1);
}

void ToolTipSingleCoordinatePanel::SetPoint(GSWindowFloatPoint point, GSWindow* window)
{
    // Any component other than 1 shows x.
    m_rows[0].first = DistanceText(m_component == 1 ? point.y : point.x);
    if (GetSafeHwnd() != kNoWindow)
        CWnd::Invalidate(false);
    AttachUnlessShown(window);
}

ToolTipAnglePanel::ToolTipAnglePanel() : GSToolTipPanel(31121)
{
    SetTemplateSize(48, 20);
    SetRowCount(2);
}

void ToolTipAnglePanel::SetAngles(double angle, double change, GSWindow* window)
{
    m_angle = NormalizeAngle(angle, false);
    m_change = NormalizeAngle(change, false);
    // Turns a change of more than half a turn into a negative one: 350 degrees becomes -10, while
    // exactly 180 stays positive.
    if (m_change > kPi)
        m_change -= kTwoPi;
    m_rows[0].first = AngleText(m_angle);
    m_rows[1].first = AngleText(m_change);
    if (GetSafeHwnd() != kNoWindow)
        CWnd::Invalidate(false);
    AttachUnlessShown(window);
}

void ToolTipAnglePanel::SetAngles(float angle, float change, GSWindow* window)
{
    SetAngles(static_cast<double>(angle), static_cast<double>(change), window);
}

ToolTipSizePanel::ToolTipSizePanel() : GSToolTipPanel(31122)
{
    SetTemplateSize(70, 28);
    SetRowCount(3);
}

void ToolTipSizePanel::SetRect(std::int32_t anchor, float x, float y, float width, float height,
                               GSWindow* window)
{
    // An anchor index outside 0 to 8 yields no bits, which selects the rectangle's own x and y.
    const GSWindowFloatPoint p = AnchorPointOf(GetSizePanelAnchor(anchor), x, y, width, height);
    m_rows[0].first = DistanceText(p.x);
    m_rows[0].second = DistanceText(p.y);
    m_rows[1].first = DistanceText(width);
    m_rows[1].second = DistanceText(height);
    // Differences are current minus reference: width 30 against 25 shows 5, and a shrinking
    // rectangle shows negative values.
    if (m_referenceSize.x != kNone || m_referenceSize.y != kNone) {
        m_rows[2].first = DistanceText(width - m_referenceSize.x);
        m_rows[2].second = DistanceText(height - m_referenceSize.y);
    }
    if (GetSafeHwnd() != kNoWindow)
        CWnd::Invalidate(false);
    AttachUnlessShown(window);
}

void ToolTipSizePanel::AttachToWindow()
{
    const bool hasReference = m_referenceSize.x != kNone || m_referenceSize.y != kNone;
    // Decided once per opened window, so a reference size set while the window is open does not
    // reveal the row until it is opened again.
    m_rows[2].hidden = !hasReference;
    if (!hasReference) {
        // The panel ends 4 pixels below its second row.
        const Rect frame = GetWindowRect();
        // Row 1 ends at unit 18, which is 29 pixels before scaling. The extra 4 pixels are not
        // scaled.
        const std::int32_t height = RowBottom(1) + 4;
        (void)MoveWindow(Rect{frame.left, frame.top, frame.right, frame.top + height}); // a new window moves
    }
}

std::int32_t GetSizePanelAnchor(std::int32_t index)
{
    // Indexes 0 to 3 are the corners clockwise from top left, 4 to 7 the edge middles clockwise
    // from the top, and 8 the centre. For example, 34 is 32 + 2, the middle of the right edge.
    static const std::int32_t table[9] = {5, 6, 10, 9, 20, 34, 24, 33, 48};
    return index >= 0 && index < 9 ? table[index] : 0;
}

GSWindowFloatPoint AnchorPointOf(std::int32_t bits, float x, float y, float width, float height)
{
    // Starts at the left top, so bits 1 and 4 need no test. Bits 34 on x 10, y 20, width 100,
    // height 50 give (110, 45).
    GSWindowFloatPoint p{x, y};
    if (bits & 2)
        p.x = x + width;
    else if (bits & 16)
        p.x = x + width / 2;
    if (bits & 8)
        p.y = y + height;
    else if (bits & 32)
        p.y = y + height / 2;
    return p;
}
