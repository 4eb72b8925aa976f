// Controls made of one cell.

#include "ui/cell/GSCellUserWindow.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "ui/window/GSWindowFrames.h"

using namespace platform;

// Hosts one cell in a child window. Window messages are turned into a GSEvent in WindowProc and go
// through PreHandleEvent to the cell's HandleMouse; a nonzero answer ends the message there.
// Painting runs the cell's Draw, and the cell's actions come back through CellAction to the action
// handler. Drawing, input and drag and drop take their rectangle from GetInnerFrame, so what is
// drawn and what is hit agree. Until SetCell has given it a cell, Draw and PreHandleEvent return
// at once.
GSCellUserWindow::GSCellUserWindow(std::uint64_t controlId) : m_controlId(controlId) {}

// The cell is not owned: the subclass that embeds it destroys it (possibly first).
GSCellUserWindow::~GSCellUserWindow() = default;

bool GSCellUserWindow::CreateInParent(CWnd* parent, const Rect& frame)
{
    return Create("", u"", kStyleChild | kStyleVisible | kStyleTabStop, frame, parent, m_controlId);
}

void GSCellUserWindow::RefreshCellStyle(std::int16_t popupStyle)
{
    if (!m_cell)
        return;
    m_cell->SetFlag16(popupStyle);
    const bool own = m_cell->DrawsOwnFrame(popupStyle) != 0;
    // The two values go together: 17 and 0 for a cell that draws its own frame, 1 and 32
    // otherwise. They are stored, not worked out on demand, so a later change in the cell needs
    // another call, and a later SetFrameKind replaces the border kind.
    m_drawOption = own ? 17 : 1;
    m_borderKind = own ? 0 : 32;
}

void GSCellUserWindow::SetCell(GSCell* cell, std::int16_t popupStyle)
{
    // Stored first because RefreshCellStyle and SetState below work on m_cell.
    m_cell = cell;
    if (!cell)
        return;
    cell->SetHost(this, this);
    RefreshCellStyle(popupStyle);
    // Bit 0 is a copy of the cell's keyboard flag taken now; the cell changing its flags later
    // does not reach it.
    m_userFlags = (m_userFlags & ~1u) | ((cell->GetFlags() & GSCell::kFlagKeyboardOperable) ? 1u : 0u);
    if (popupStyle)
        m_userFlags &= ~0xEu;
    SetState(0);
}

void GSCellUserWindow::SetOwnFrameStyle(std::int16_t on)
{
    if (on) {
        // The popup style is read from the cell's bezel flag here, where RefreshCellStyle is told
        // it by the caller. Without a cell the result is 1 and 32.
        const std::int16_t popup = (m_cell && (m_cell->GetFlags() & GSCell::kFlagPopupBezel)) ? 1 : 0;
        const bool own = m_cell && m_cell->DrawsOwnFrame(popup) != 0;
        m_drawOption = own ? 17 : 1;
        m_borderKind = own ? 0 : 32;
    } else {
        m_drawOption = 0;
    }
}

std::int16_t GSCellUserWindow::HandleDragOver(std::int32_t phase, Point screen, void* data,
                                              std::int32_t* effect)
{
    // Converting the screen point needs the window handle, so an unbound control answers 0 and
    // leaves effect as it was.
    if (!m_cell || !IsBound())
        return 0;
    return m_cell->HandleDragEvent(GetInnerFrame(), phase, ScreenToClient(m_hWnd, screen), data, effect);
}

std::int16_t GSCellUserWindow::HandleDrop(Point screen, void* data, std::int32_t* effect)
{
    if (!m_cell || !IsBound())
        return 0;
    return m_cell->PerformDrop(GetInnerFrame(), ScreenToClient(m_hWnd, screen), data, effect);
}

std::int16_t GSCellUserWindow::BeginEditingAt(Point point)
{
    return m_cell ? m_cell->BeginEditingAt(GetInnerFrame(), point) : 0;
}

void GSCellUserWindow::SetFrameKind(std::int32_t kind)
{
    if (m_cell)
        m_cell->SetFrameKind(kind);
    // The cell gets the whole kind, the window keeps the low four bits: 0x12 leaves 2 here.
    m_borderKind = kind & 0xF;
}

GSIntRect GSCellUserWindow::GetInnerFrame() const
{
    const Rect bounds = IsBound() ? GetClientRect() : Rect{};
    // The inset comes off both sides: a client area 100 wide with an inset of 3 gives x 3 and
    // width 94. Nothing is clamped, so an area narrower than twice the inset has a negative width.
    return GSIntRect{bounds.left + m_inset, bounds.top + m_inset, bounds.Width() - 2 * m_inset,
                     bounds.Height() - 2 * m_inset};
}

std::int32_t GSCellUserWindow::CellAction(std::int32_t kind, GSCell*)
{
    // Comes before the handler is called, because the handler may delete this control.
    GSBaseWindow::Invalidate(nullptr, false);
    // Kind 105 answers 5 without the handler hearing of it; kinds outside 100 to 200 go to the
    // handler, and its answer goes back to the cell.
    if (kind >= 100 && kind <= 200)
        return kind - 100; // the cell's own requests to its host
    return NotifyAction(kind);
}

GSIntRect GSCellUserWindow::GetCellFrame(GSCell*)
{
    return GetInnerFrame();
}

std::int32_t GSCellUserWindow::NotifyAction(std::int32_t kind)
{
    return m_handler ? m_handler(kind, this) : 0;
}

void GSCellUserWindow::SetState(std::int32_t state)
{
    // The cell holds the current state, so setting the same one again causes neither a show or
    // hide nor a repaint.
    if (m_cell && m_cell->GetDisabledState() == state)
        return;
    if (m_cell)
        m_cell->SetDisabledState(state, 0);
    // A disabled control keeps its window enabled: the cell shows it and refuses the input.
    m_controlState = state == 1 ? 0 : state;
    // Showing without activation keeps a state change from pulling the user out of the window they
    // are working in.
    if (HasNativeWindow()) {
        (void)ShowWindow(state == 2 ? ShowCommand::Hide : ShowCommand::ShowNoActivate);
        GSBaseWindow::Invalidate(nullptr, false);
    }
}

std::int32_t GSCellUserWindow::GetState() const
{
    return m_cell ? m_cell->GetDisabledState() : m_controlState;
}

void GSCellUserWindow::SetAllowsMixed(std::int16_t on)
{
    if (m_cell)
        m_cell->SetOptionBit(GSCell::kOptionMayBeMixed, on != 0);
    m_allowsMixed = on != 0;
}

std::int32_t GSCellUserWindow::GetIntValue() const
{
    if (!m_cell)
        return 0;
    // Tested before the highlight, which could only answer 0 or 1 for a mixed cell.
    if (m_allowsMixed && m_cell->IsMixed())
        return kMixedValue;
    if (m_cell->GetFlags() & GSCell::kFlagToggle)
        return m_cell->IsHighlighted() ? 1 : 0;
    return 0;
}

void GSCellUserWindow::SetIntValue(std::int32_t value)
{
    if (!m_cell)
        return;
    if (m_allowsMixed && value == kMixedValue) {
        m_cell->SetMixed(1, 1);
        return;
    }
    if (m_cell->GetFlags() & GSCell::kFlagToggle) {
        // The mixed mark goes first; left set, it would make GetIntValue keep answering
        // kMixedValue where mixed is allowed.
        m_cell->SetMixed(0, 1);
        m_value = value;
        m_cell->SetHighlighted(value != 0 ? 1 : 0, 1);
    }
}

bool GSCellUserWindow::PreHandleEvent(const void* data)
{
    if (!m_cell || !data)
        return false;
    const GSEvent& event = *static_cast<const GSEvent*>(data);
    const GSIntRect inner = GetInnerFrame();
    if ((m_cell->GetFlags() & GSCell::kFlagHoverTracking) && event.kind == kEventMove && GetState() != 1) {
        const Point p = ScreenToClient(m_hWnd, event.screen);
        // Hover counts over the whole client area, margin included, while HandleMouse below gets
        // the inner frame.
        m_cell->SetHover(GetClientRect().Contains(p) ? 1 : 0, 1);
    }
    return m_cell->HandleMouse(inner, event) != 0;
}

void GSCellUserWindow::Draw(GSDrawing* drawing, void* context)
{
    if (!m_cell)
        return;
    const GSIntRect inner = GetInnerFrame();
    m_cell->Draw(drawing, inner, context);
    // Drawn after the cell so that the ring lies on top of it, and left out when the frame is too
    // small to hold it.
    if (m_drawsFocusRing && m_cell->GetDisabledState() == 0 && IsBound() && platform::GetFocus() == m_hWnd &&
        inner.width > 2 && inner.height > 2) {
        // The focus ring: a hairline in the active selection colour just inside the cell's frame.
        drawing->SetDrawMode(1);
        drawing->SetLineColor(GetUIColor(
            kUIStateHighlighted | kUIStateActive | kUIStateEnabled | kUIStateEnabledActive, nullptr));
        drawing->SetSolidLineWidth(1.0f);
        // The half pixel centres the hairline on whole pixels: a frame at x 0 and 100 wide gets
        // lines at 0.5 and 99.5, filling columns 0 and 99.
        drawing->FrameRect(
            GSFloatRect{inner.x + 0.5f, inner.y + 0.5f, float(inner.width - 1), float(inner.height - 1)});
    }
}

void PaintWithScreenDrawing(WindowHandle window, const std::function<void(GSDrawing*)>& draw)
{
    PaintContext context;
    if (!BeginPaint(window, context))
        return;
    const Rect client = platform::GetClientRect(window);
    GSScreenWindow target;
    target.handle = window;
    target.paintContext = &context;
    target.contentFrame = {0, 0, client.Width(), client.Height()};
    target.paintBounds = {context.paintRect.left, context.paintRect.top, context.paintRect.Width(),
                          context.paintRect.Height()};
    if (GSDrawing* drawing = BeginScreenWindowDrawing(target)) {
        draw(drawing);
        EndWindowDrawing(drawing);
    }
    // Reached even when no drawing was had: a begun paint has to be ended.
    EndPaint(context);
}

void GSCellUserWindow::OnPaint()
{
    PaintWithScreenDrawing(m_hWnd, [this](GSDrawing* drawing) {
        SetPainting(true);
        Draw(drawing, nullptr);
        SetPainting(false);
    });
}

std::intptr_t GSCellUserWindow::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    GSEvent event;
    bool input = false;
    switch (message) {
    case msg::LButtonDown:
    case msg::LButtonDblClk:
        event.kind = kEventLeftPress;
        // Windows sends the double-click message in place of the second button-down, so it is
        // passed on as a press with a count of 2.
        event.clickCount = message == msg::LButtonDblClk ? 2 : 1;
        input = true;
        break;
    case msg::LButtonUp:
        event.kind = kEventLeftRelease;
        input = true;
        break;
    case msg::MouseMove:
        event.kind = (LowWord(wParam) & kMouseKeyLeft) ? kEventLeftDrag : kEventMove;
        input = true;
        break;
    case msg::KeyDown:
        event.kind = kEventKeyDown;
        event.keyCode = std::uint32_t(wParam);
        input = true;
        break;
    case msg::SetFocus:
    case msg::KillFocus:
        if (m_drawsFocusRing)
            GSBaseWindow::Invalidate(nullptr, false);
        break;
    default:
        break;
    }
    if (input) {
        // In a key message lParam holds repeat and key data, not a point, so the screen position
        // is left alone.
        if (event.kind != kEventKeyDown)
            event.screen = ClientToScreen(m_hWnd, UnpackPoint(lParam));
        event.time = GetMessageTime();
        event.window = m_hWnd;
        // The focus moves before the cell sees the press, so its action already runs with this
        // control focused.
        if (event.kind == kEventLeftPress)
            (void)platform::SetFocus(m_hWnd);
        // The cell may delete this control through its action: nothing of it is touched after.
        if (PreHandleEvent(&event))
            return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
