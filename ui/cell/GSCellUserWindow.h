#pragma once
// A control made of one cell: a child window that hosts a cell, acts as its delegate, draws it
// into its bounds (inset by a margin), feeds it the window's input and maps the control's state
// and value onto the cell. The control's actions go to its action handler.
//
// Painting: the window asks the screen drawing for a drawing of its paint area (client
// coordinates, identity matrix at the client origin) and lets the cell draw into it.

#include "ui/cell/GSCell.h"
#include "ui/framework/CWnd.h"
#include "ui/window/GSBaseWindow.h"

#include <cstdint>
#include <functional>

class GSCellUserWindow : public CWnd, public GSBaseWindow, public GSCellDelegate
{
public:
    // Control values.
    static constexpr std::int32_t kMixedValue = std::int32_t(0x80000000u);
    using ActionHandler = std::function<std::int32_t(std::int32_t kind, GSCellUserWindow* control)>;

    explicit GSCellUserWindow(std::uint64_t controlId);
    ~GSCellUserWindow() override;

    using CWnd::Invalidate;
    using GSBaseWindow::Invalidate;
    CWnd* GetNativeWindow() const override { return const_cast<GSCellUserWindow*>(this); }

    // Creates the control's window as a visible child of the parent at the frame.
    [[nodiscard]] bool CreateInParent(CWnd* parent, const platform::Rect& frame);

    void SetCell(GSCell* cell, std::int16_t popupStyle);
    GSCell* GetCell() const { return m_cell; }
    void RefreshCellStyle(std::int16_t popupStyle);
    void SetFrameKind(std::int32_t kind);
    void SetInset(std::int32_t inset) { m_inset = inset; }
    // On: the draw option and border kind follow whether the cell draws its own frame; off: the
    // window draws no frame of its own.
    void SetOwnFrameStyle(std::int16_t on);
    // Whether the focused window draws a focus ring around the cell (on by default).
    void SetDrawsFocusRing(std::int32_t on) { m_drawsFocusRing = on; }
    // The cell's reported bit (flags bit 23), for the host's query.
    bool IsCellReported() const { return m_cell && (m_cell->GetFlags() & GSCell::kFlagReported); }
    // Drag and drop at a screen point, handed to the cell in window coordinates: phase 0 over,
    // 1 leave; the drop answers whether the cell took it.
    std::int16_t HandleDragOver(std::int32_t phase, platform::Point screen, void* data, std::int32_t* effect);
    std::int16_t HandleDrop(platform::Point screen, void* data, std::int32_t* effect);
    // A request to begin editing at a point of the window.
    std::int16_t BeginEditingAt(platform::Point point);
    GSIntRect GetInnerFrame() const;

    // The cell delegate.
    std::int32_t CellAction(std::int32_t kind, GSCell* cell) override;
    GSIntRect GetCellFrame(GSCell* cell) override;

    // The control.
    void SetActionHandler(ActionHandler handler) { m_handler = std::move(handler); }
    std::int32_t NotifyAction(std::int32_t kind);
    // 0 enabled, 1 disabled (the window stays enabled; the cell shows disabled), 2 hidden.
    void SetState(std::int32_t state);
    std::int32_t GetState() const;
    std::int32_t GetControlBaseState() const { return m_controlState; }
    void SetAllowsMixed(std::int16_t on);
    virtual std::int32_t GetIntValue() const;
    virtual void SetIntValue(std::int32_t value);

    // The toolkit window's entries.
    bool PreHandleEvent(const void* event) override;
    virtual void Draw(GSDrawing* drawing, void* context);
    std::int32_t GetDrawOption() const { return m_drawOption; }
    std::int32_t GetBorderKind() const { return m_borderKind; }

protected:
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
    void OnPaint() override;

    GSCell* m_cell = nullptr;
    std::int32_t m_inset = 0;
    std::int32_t m_drawsFocusRing = 1;
    std::int32_t m_value = 0;
    std::int32_t m_controlState = 0;
    bool m_allowsMixed = false;
    std::uint32_t m_userFlags = 0; // bit 0 keyboard operable
    std::int32_t m_drawOption = 0;
    std::int32_t m_borderKind = 0;
    std::uint64_t m_controlId = 0;
    ActionHandler m_handler;
};

// Paints a window's update area: begins the paint, asks the screen drawing for a drawing of the
// paint area (client coordinates, identity matrix at the client origin), lets draw fill it, ends
// the drawing pass and the paint. Draws nothing when the window has nothing to paint or no
// drawing can be had.
void PaintWithScreenDrawing(platform::WindowHandle window, const std::function<void(GSDrawing*)>& draw);
