#pragma once
// Tool-tip panels: tiny floating windows that follow the pointer while it is over a given window
// and show live values: a point, one coordinate, an angle with its change, or a rectangle's anchor
// point and size (with the size change against a reference). A tool creates one, attaches it to
// the view it works in and feeds it values as the user drags.
//
// The panel shows itself 16 scaled pixels right of and below the pointer (or a fixed screen
// point) while the pointer is over its target, and hides when the pointer leaves the target,
// when the target's dialog closes, when a modal dialog begins (when so set) or when its window
// closes. The pointer's position comes from the "GSEvent" notifications of the input-event
// centre, whose sending object is the event record (GSEvent).

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/string/GSString.h"
#include "ui/framework/CWnd.h"
#include "ui/toolkit/GSWindow.h"

#include <cstdint>

class GSDrawing;

class GSToolTipPanel : public CWnd, public GSBaseWindow
{
public:
    // The none marker of positions and sizes.
    static constexpr float kNone = -3.4028235e38f;
    // Panel flags of the floating panel the tool tip is.
    enum : std::uint32_t { kPanelFlag8000 = 0x8000, kPanelFlag10000 = 0x10000, kPanelFlag20000 = 0x20000 };

    explicit GSToolTipPanel(std::int32_t templateNumber);
    // Hides the panel when it is shown.
    ~GSToolTipPanel() override;

    using CWnd::Invalidate;
    using GSBaseWindow::Invalidate;
    CWnd* GetNativeWindow() const override { return const_cast<GSToolTipPanel*>(this); }

    // Starts following the pointer over the window (hiding first when shown for another one);
    // with a fixed position the panel shows there at once.
    void Attach(GSWindow* target);
    // Screen point; the window stands in for a missing target.
    void ShowAt(GSWindowFloatPoint point, GSWindow* window);
    void SetFixedPosition(GSWindowFloatPoint point);
    // Stops observing, closes the window and clears shown.
    void Hide();
    // Stops observing and forgets the target (the window stays).
    void Detach();
    void SetCloseOnModal(std::int32_t value) { m_closeOnModal = value; }
    void SetTranslucent(std::int16_t on) { m_translucent = on; }

    std::int16_t IsShown() const { return m_shown; }
    GSWindow* GetTarget() const { return m_target; }
    GSWindow* GetTargetDialog() const { return m_targetDialog; }
    GSWindowFloatPoint GetFixedPosition() const { return m_fixedPosition; }
    std::int32_t GetTemplateNumber() const { return m_templateNumber; }
    std::uint32_t GetPanelFlags() const { return m_panelFlags; }

    // The shown texts of a row (up to two values); a hidden row is not drawn.
    struct Row
    {
        GSString first, second;
        bool hidden = false;
    };
    const Row& GetRow(std::int32_t index) const { return m_rows[index]; }

protected:
    // The window exists: subclasses lay out their rows (the size panel drops its third row here
    // when there is no reference size).
    virtual void AttachToWindow();
    // The window closes: the panel forgets its target and is no longer shown.
    virtual void WindowClosing();
    virtual void DrawPanel(GSDrawing* drawing);
    // Subclasses follow a value update with this: attaches unless shown.
    void AttachUnlessShown(GSWindow* window);
    void SetRowCount(std::int32_t rows) { m_rowCount = rows; }
    // Panel size in dialog units.
    void SetTemplateSize(std::int32_t width, std::int32_t height);
    std::int32_t RowBottom(std::int32_t row) const;

    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
    void OnPaint() override;

    Row m_rows[3];
    std::int32_t m_rowCount = 2;

private:
    void PointerMoved(const GSString& name, void* object, void* userInfo);
    void TargetClosing(const GSString& name, void* object, void* userInfo);
    void ModalBegins(const GSString& name, void* object, void* userInfo);
    void StopObserving();
    [[nodiscard]] bool OpenWindow();

    std::int16_t m_translucent = 1;
    std::int16_t m_shown = 0;
    GSWindowFloatPoint m_fixedPosition{kNone, kNone};
    GSWindow* m_target = nullptr;
    GSWindow* m_targetDialog = nullptr;
    std::int32_t m_closeOnModal = 1;
    GSNotificationDelegateTemp<GSToolTipPanel> m_pointerObserver;
    GSNotificationDelegateTemp<GSToolTipPanel> m_closeObserver;
    GSNotificationDelegateTemp<GSToolTipPanel> m_modalObserver;
    std::int32_t m_templateNumber;
    std::uint32_t m_panelFlags;
    GSTSize<std::int32_t> m_templateSize{48, 20};
};

// x and y of a point (template 31121).
class ToolTipCoordinatePanel : public GSToolTipPanel
{
public:
    ToolTipCoordinatePanel();
    void SetPoint(float x, float y, GSWindow* window);
};

// One coordinate of a point: component 0 x, 1 y (template 31253).
class ToolTipSingleCoordinatePanel : public GSToolTipPanel
{
public:
    explicit ToolTipSingleCoordinatePanel(std::int32_t component);
    void SetPoint(GSWindowFloatPoint point, GSWindow* window);

private:
    std::int32_t m_component;
};

// An angle and its change (template 31121): the angle in [0, 2π), the change in (−π, π].
class ToolTipAnglePanel : public GSToolTipPanel
{
public:
    ToolTipAnglePanel();
    void SetAngles(float angle, float change, GSWindow* window);
    void SetAngles(double angle, double change, GSWindow* window);
    double GetShownAngle() const { return m_angle; }
    double GetShownChange() const { return m_change; }

private:
    double m_angle = 0, m_change = 0;
};

// A rectangle's anchor point and size, with the size change against a reference (template 31122).
class ToolTipSizePanel : public GSToolTipPanel
{
public:
    ToolTipSizePanel();
    // Anchor index 0-8 (see GetSizePanelAnchor); the rectangle as x, y, width, height.
    void SetRect(std::int32_t anchor, float x, float y, float width, float height, GSWindow* window);
    void SetReferenceSize(float width, float height) { m_referenceSize = {width, height}; }
    GSWindowFloatPoint GetReferenceSize() const { return m_referenceSize; }

protected:
    void AttachToWindow() override;

private:
    GSWindowFloatPoint m_referenceSize{kNone, kNone};
};

// The anchor bits of an index 0-8 (1 left, 2 right, 16 centre x; 4 top, 8 bottom, 32 centre y);
// 0 outside the table.
std::int32_t GetSizePanelAnchor(std::int32_t index);
// The point of a rectangle that the anchor bits choose.
GSWindowFloatPoint AnchorPointOf(std::int32_t anchorBits, float x, float y, float width, float height);
