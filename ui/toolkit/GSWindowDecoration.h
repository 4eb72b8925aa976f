#pragma once
// Furniture of windows that do without the native caption and frame. GSWindowDecoration creates
// and places a title bar and a resize strip, and turns what the user does on them into moving,
// closing, maximising, collapsing and expanding the window, handing each request to the window's
// host (a GSSubDialogDelegate). GSResizeField is an edge strip that resizes a window by dragging;
// GSWindowResizer gives a window one along each edge and reports their thickness as its edge
// insets. Every drag ends with the button's release; Escape or the right button cancels it and
// puts the window back.

#include "ui/toolkit/GSTitleBar.h"

#include <cstdint>
#include <vector>

class GSResizeField;

// Edge bits of a resize.
enum : std::int32_t { kEdgeLeft = 1, kEdgeRight = 2, kEdgeTop = 4, kEdgeBottom = 8 };

class GSResizeFieldDelegate
{
public:
    virtual ~GSResizeFieldDelegate() = default;
    // The window the field resizes (null: none).
    virtual GSWindow* GetResizeTarget(GSResizeField* field) = 0;
    // Whether a proposed frame (screen coordinates) is taken; it may be adjusted in place.
    virtual std::int16_t ConstrainFrame(GSResizeField*, std::int32_t edges, GSFrame& frame)
    {
        (void)edges;
        (void)frame;
        return 1;
    }
    virtual void FrameChanged(GSResizeField*, const GSFrame& oldFrame, const GSFrame& newFrame)
    {
        (void)oldFrame;
        (void)newFrame;
    }
    // cancelled: the window went back to its start frame.
    virtual void ResizeEnded(GSResizeField*, std::int16_t cancelled) { (void)cancelled; }
};

// A strip along one edge of a window: a press on it resizes the window at that edge, and near the
// strip's ends (the corner zones) at the neighbouring edge too.
class GSResizeField : public GSUserWindow
{
public:
    GSResizeField(std::int32_t controlId, GSResizeFieldDelegate* delegate);

    // The edge the strip moves (kEdge*), and the edges it may move including its corner zones.
    void SetEdge(std::int32_t edge) { m_edge = edge; }
    std::int32_t GetEdge() const { return m_edge; }
    void SetEdgeKinds(std::int32_t kinds, std::int32_t cornerLength)
    {
        m_kinds = kinds;
        m_cornerLength = cornerLength;
    }
    std::int32_t GetEdgeKinds() const { return m_kinds; }
    void SetVertical(bool on) { m_vertical = on; }
    bool IsVertical() const { return m_vertical; }
    void SetFieldDelegate(GSResizeFieldDelegate* delegate) { m_fieldDelegate = delegate; }
    void SetDrawGrips(bool on) { m_drawGrips = on; }
    void SetDrawBackground(bool on) { m_drawBackground = on; }
    void SetDrawBorder(bool on) { m_drawBorder = on; }
    // The smallest size a resize leaves.
    void SetMinimumSize(GSTSize<std::int32_t> size) { m_minimum = size; }

    // A strip along the bottom (orientation 1) or the right (0) of the window, which grows by the
    // strip's thickness; null on failure.
    static GSResizeField* CreateFor(GSWindow* window, GSResizeFieldDelegate* delegate,
                                    std::int32_t orientation);
    // The strip's frame in the rectangle R (the window's content less its other furniture).
    static GSFrame FrameFor(const GSFrame& R, std::int32_t orientation);

    // The edges a press at a point of the strip (client coordinates) moves.
    std::int32_t EdgesAt(platform::Point point);
    // Tracks a resize from a press; 0 done, 1 cancelled or refused, 2 nothing changed.
    std::int16_t TrackResize(const GSEvent& press);

    std::int16_t PreHandleEventOf(GSEvent& event) override;
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override;

private:
    GSResizeFieldDelegate* m_fieldDelegate;
    std::int32_t m_edge = kEdgeBottom;
    std::int32_t m_kinds = kEdgeBottom;
    std::int32_t m_cornerLength = 16;
    bool m_vertical = false;
    bool m_drawGrips = true;
    bool m_drawBackground = false;
    bool m_drawBorder = false;
    GSTSize<std::int32_t> m_minimum{32, 16};
};

// The host of a decorated window: the panel stack or the document child frame.
class GSSubDialogDelegate
{
public:
    virtual ~GSSubDialogDelegate() = default;
    // The window a drag moves (null: none) and optionally an observer of the move.
    virtual GSWindow* GetMoveTarget(GSWindow* window, std::int32_t tabIndex, GSSubDialogDelegate** observer)
    {
        (void)tabIndex;
        (void)observer;
        return window;
    }
    virtual void ReleaseMoveObserver() {}
    virtual void ResizeBegins(GSWindow*) {}
    virtual std::int16_t ConstrainFrame(std::int32_t edges, GSWindow*, GSFrame& frame)
    {
        (void)edges;
        (void)frame;
        return 1;
    }
    virtual void FrameChanged(GSWindow*, const GSFrame& oldFrame, const GSFrame& newFrame)
    {
        (void)oldFrame;
        (void)newFrame;
    }
    virtual void ResizeEnded(GSWindow*) {}
    virtual void Close(GSWindow*, double, const GSEvent&) {}
    virtual void CollapseOn(GSWindow*, GSTitleBar*, const GSEvent&) {}
    virtual void MaximizeOn(GSWindow*, GSTitleBar*, const GSEvent&) {}
    virtual void ButtonOff(GSWindow*, GSTitleBar*, const GSEvent&) {}
    virtual void Clicked(GSWindow*, GSSubDialogDelegate*, const GSEvent&) {}
    virtual void FillContextMenu(GSWindow*, std::int32_t, const GSEvent&, std::int32_t, void*) {}
    virtual void ExtraCellAction(GSWindow*, std::int32_t, GSCell*) {}
};

// A window's own context menu, found with "GSContextMenuInterface".
class GSContextMenuProvider
{
public:
    virtual ~GSContextMenuProvider() = default;
    virtual bool IsContextMenuAvailable() = 0;
    virtual bool IsContextMenuEnabled() { return true; }
    virtual void FillContextMenu(void* menu, platform::Point screen) = 0;
    virtual void ContextMenuClosed() {}
};

// Insets of a window's edges taken by furniture, found with "GSWindowEdgeInterface".
class GSWindowEdgeInterface
{
public:
    virtual ~GSWindowEdgeInterface() = default;
    virtual void GetEdgeInsets(std::int32_t* left, std::int32_t* right, std::int32_t* top,
                               std::int32_t* bottom) = 0;
};

class GSWindowDecoration : public GSTitleBarDelegate, public GSResizeFieldDelegate, public GSHasBeenDeleted
{
public:
    // Decoration flags besides the title bar's kind flags in bits 0-6.
    static constexpr std::uint32_t kShowDisabledMenuButton = 0x1000;
    static constexpr std::uint32_t kMenuButton = 0x2000;
    static constexpr std::uint32_t kResizeField = 0x4000;
    static constexpr std::int32_t kMenuButtonTag = -1;

    explicit GSWindowDecoration(GSWindow* window);
    ~GSWindowDecoration() override;

    void SetHost(GSSubDialogDelegate* host);
    GSSubDialogDelegate* GetHost() const { return m_host; }
    void SetDecorationFlags(std::uint32_t flags) { m_decorationFlags = std::int32_t(flags); }
    std::int32_t GetDecorationFlags() const { return m_decorationFlags; }

    void CreateFurniture(std::int16_t resizable);
    void DestroyFurniture();
    void LayoutFurniture();
    void GetFurnitureInsets(std::int32_t* left, std::int32_t* right, std::int32_t* top, std::int32_t* bottom);

    void Collapse();
    void Expand();
    bool IsCollapsed() const { return m_restoreFrame.width != 0 || m_restoreFrame.height != 0; }
    GSFrame GetRestoreFrame() const;
    bool IsActive() const;
    void SetOrientation(std::int32_t orientation);
    std::int32_t GetOrientation() const { return m_orientation; }
    void SetTitle(const GSString& text);
    void SetAppearance(std::int16_t value);
    void ApplyAppearance();
    void* QueryTitleBar(const char* name);
    std::int32_t HitTestTab(platform::Point point);
    void AddContextMenuButton();

    GSTitleBar* GetTitleBar() const { return m_titleBar; }
    GSResizeField* GetResizeField() const { return m_resizeField; }
    std::int32_t GetBorderInset() const { return m_borderInset; }

    // ---- the title bar's requests ----------------------------------------------------------------
    void BeginDrag(GSTitleBar* titleBar, std::int32_t tabIndex, const GSEvent& event) override;
    void CloseClicked(GSTitleBar* titleBar, double value, const GSEvent& event) override;
    void CollapseOn(GSTitleBar* titleBar, const GSEvent& event) override;
    void MaximizeOn(GSTitleBar* titleBar, const GSEvent& event) override;
    void ButtonOff(GSTitleBar* titleBar, const GSEvent& event) override;
    void BackgroundClicked(GSTitleBar* titleBar, const GSEvent& event) override;
    void FillContextMenu(GSTitleBar* titleBar, const GSEvent& event, std::int32_t tabIndex,
                         void* menu) override;
    std::int16_t IdleUpdate(GSTitleBar* titleBar) override;
    void ExtraCellAction(GSTitleBar* titleBar, std::int32_t kind, GSCell* cell) override;

    // ---- the resize strip ------------------------------------------------------------------------
    GSWindow* GetResizeTarget(GSResizeField* field) override;
    std::int16_t ConstrainFrame(GSResizeField* field, std::int32_t edges, GSFrame& frame) override;
    void FrameChanged(GSResizeField* field, const GSFrame& oldFrame, const GSFrame& newFrame) override;
    void ResizeEnded(GSResizeField* field, std::int16_t cancelled) override;

    // The move loop's result of the last drag: 0 moved, 1 cancelled, 2 nothing changed.
    std::int16_t GetLastMoveResult() const { return m_lastMoveResult; }

private:
    GSContextMenuProvider* ContextMenuOf() const;
    GSWindow* WindowForButtons();

    GSWindow* m_window;
    GSSubDialogDelegate* m_host = nullptr;
    std::int32_t m_decorationFlags = 0;
    std::int32_t m_orientation = 1;
    std::int32_t m_borderInset = 0;
    std::int16_t m_appearance = 2;
    GSTitleBar* m_titleBar = nullptr;
    GSResizeField* m_resizeField = nullptr;
    GSFrame m_restoreFrame{};
    std::vector<platform::WindowHandle> m_hiddenWindows;
    GSButtonCell* m_menuButton = nullptr;
    std::int16_t m_lastMoveResult = 2;
};

// "StackingPanelsWithControls" (section "UI", default on): panel title bars keep their close and
// collapse buttons.
bool GetStackingPanelsWithControls();
void SetStackingPanelsWithControls(bool on);

// Four resize strips, one along each edge of a window; their thickness is the window's edge inset.
class GSWindowResizer : public GSResizeFieldDelegate, public GSWindowEdgeInterface
{
public:
    explicit GSWindowResizer(GSWindow* window);
    ~GSWindowResizer() override;

    // Creates the strips' windows in the window (null: the stored one).
    void AttachToWindow(GSWindow* window);
    void Detach();
    void Layout();
    void ResetKinds();
    void SetState(std::int32_t state);
    void SetDrawGrips(bool on);
    void SetDrawBackground(bool on);
    void SetAppearance(std::int16_t value);
    void SetFieldDelegate(GSResizeFieldDelegate* delegate);

    GSResizeField& GetLeftField() { return m_left; }
    GSResizeField& GetTopField() { return m_top; }
    GSResizeField& GetRightField() { return m_right; }
    GSResizeField& GetBottomField() { return m_bottom; }

    void GetEdgeInsets(std::int32_t* left, std::int32_t* right, std::int32_t* top,
                       std::int32_t* bottom) override;
    GSWindow* GetResizeTarget(GSResizeField* field) override;

private:
    std::int16_t m_appearance = 2;
    GSWindow* m_window;
    GSResizeField m_left;
    GSResizeField m_top;
    GSResizeField m_right;
    GSResizeField m_bottom;
};
