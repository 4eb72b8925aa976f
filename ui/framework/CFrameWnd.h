#pragma once
// Frames and views: a top-level frame window with one view filling its client area and a modal
// state count; the MDI frame whose client area is the MDI client window (id 0xE900) that keeps,
// stacks, activates, tiles and cascades the MDI child frames; the MDI child frame; and the view
// base that paints through OnDraw. Frames, MDI children and views are made with new and delete
// themselves when their window is gone.

#include "ui/framework/CWnd.h"

#include <vector>

class CView;
class CMDIChildWnd;

// The id of a frame's view and of the MDI client window.
constexpr std::uint64_t kFirstPaneId = 0xE900;

class CFrameWnd : public CWnd
{
public:
    // A top-level frame window (overlapped, with caption and frame) at the given screen frame.
    [[nodiscard]] virtual bool CreateFrame(const std::u16string& title, const platform::Rect& frame,
                                           CWnd* owner = nullptr);

    void SetActiveView(CView* view);
    CView* GetActiveView() const { return m_activeView; }
    // Lays the view out over the client area.
    virtual void RecalcLayout();

    // The modal state: raised while a modal dialog of this frame runs.
    void BeginModalState() { ++m_modalCount; }
    void EndModalState()
    {
        if (m_modalCount > 0)
            --m_modalCount;
    }
    bool InModalState() const { return m_modalCount > 0; }

    // True when the frame deletes itself after its window is gone (the default).
    bool m_autoDelete = true;

protected:
    void OnSize(std::uint32_t kind, std::int32_t width, std::int32_t height) override;
    void PostNcDestroy() override;
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;

    CView* m_activeView = nullptr;
    std::int32_t m_modalCount = 0;
};

// The MDI client window's object.
class CMDIClientWnd : public CWnd
{
public:
    static constexpr const char* kClassName = "MDIClient";

    // The MDI child frames in z-order, topmost first.
    std::vector<CMDIChildWnd*> Children() const;
    CMDIChildWnd* ActiveChild() const;
    void Activate(CMDIChildWnd* child);
    // Vertical: side by side; horizontal: one above the other.
    void Tile(bool horizontal);
    void Cascade();
    void ActivateNext(bool previous);

protected:
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;

private:
    friend class CMDIChildWnd;
    void ChildGoing(CMDIChildWnd* child);
    platform::WindowHandle m_active = platform::kNoWindow;
};

class CMDIFrameWnd : public CFrameWnd
{
public:
    CMDIClientWnd& GetMDIClient() { return m_client; }
    CMDIChildWnd* MDIGetActive() const { return m_client.ActiveChild(); }
    void MDITile(bool horizontal) { m_client.Tile(horizontal); }
    void MDICascade() { m_client.Cascade(); }
    void RecalcLayout() override;

protected:
    std::int32_t OnCreate(const platform::CreateParams& params) override;

    CMDIClientWnd m_client;
};

class CMDIChildWnd : public CFrameWnd
{
public:
    // An MDI child frame in the MDI frame's client area (client coordinates of the MDI client);
    // it becomes the active child.
    [[nodiscard]] bool CreateChild(const std::u16string& title, const platform::Rect& frame,
                                   CMDIFrameWnd& parent);
    CMDIFrameWnd* GetMDIFrame() const { return m_frame; }
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    bool IsActiveChild() const;
    // Told when the child becomes active (true) or stops being active.
    virtual void OnMDIActivate(bool active) { (void)active; }

protected:
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
    void OnDestroy() override;
    // The active child's caption shows as active.
    bool IsCaptionActive() const override { return IsActiveChild(); }

private:
    CMDIFrameWnd* m_frame = nullptr;
};

class CView : public CWnd
{
public:
    // The view as the pane of a frame (child id kFirstPaneId) over its client area.
    [[nodiscard]] bool CreateView(CFrameWnd& frame);
    CFrameWnd* GetParentFrame() const;
    // Draws the update area (client coordinates) into the paint context.
    virtual void OnDraw(platform::PaintContext& context) = 0;
    // The view's frame became the active frame (activate) or stopped being it; the view that
    // becomes active and the one that stops being active (either may be null).
    virtual void OnActivateView(bool activate, CView* activated, CView* deactivated)
    {
        (void)activate, (void)activated, (void)deactivated;
    }

    bool m_autoDelete = true;

protected:
    void OnPaint() override;
    void PostNcDestroy() override;
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override;
};

// Registers the MDI client class (once; true when it is there).
bool RegisterFrameClasses();
