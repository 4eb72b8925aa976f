#pragma once
// The control windows of a panel that follow the size of its window. Each registered window keeps
// anchor flags (GSBaseWindow's anchored layout: edges kept at their distance, growth by half,
// proportional position and size) and a snapshot of its own frame and its parent's client frame
// taken when the panel's window opened; LayoutControls moves them all from those snapshots in one
// batch of moves. Windows can be excluded from the layout for a while (the controls of a collapsed
// details section). The list does not own the windows.

#include "ui/window/GSBaseWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class CWnd;

class GSResizableControls
{
public:
    // The mode that lets HasResizableControls look at the list; any other mode is its fixed answer.
    static constexpr std::int16_t kResizableWhenRegistered = 2;

    GSResizableControls() = default;
    virtual ~GSResizableControls();
    GSResizableControls(const GSResizableControls&) = delete;
    GSResizableControls& operator=(const GSResizableControls&) = delete;

    virtual void AddResizableControl(GSBaseWindow* window, std::uint32_t anchors);
    // Tells the registered windows, last first, whether a saved frame was applied (1) or not (0).
    virtual void NotifyFrameRestored(std::int16_t flag);
    // Takes every registered window's snapshot with the parent, last first; null forgets them.
    virtual void SnapshotAnchors(CWnd* parent);

    // Removes the window (its snapshot is forgotten); its anchors become 0 in any case. Answers
    // whether it was registered.
    bool RemoveResizableControl(GSBaseWindow* window);
    void ClearResizableControls();
    // With mask 0 whether any window is registered, else whether one has every bit of the mask.
    bool HasResizableControls(std::uint32_t mask) const;
    bool HasAnchoredControls(std::uint32_t mask) const;
    bool IsRegistered(const GSBaseWindow* window) const;
    bool IsExcluded(const GSBaseWindow* window) const;
    void ExcludeControl(GSBaseWindow* window);
    void ClearExclusions();
    // Moves every registered window that is not excluded by its anchors, all in one batch. Nothing
    // while suspended or for an empty frame (a minimised or unshown window).
    void LayoutControls(CWnd* parent, const platform::Rect& clientFrame);
    // Raises (on) or lowers the suspension; answers +1 or -1.
    std::int32_t SuspendLayout(bool on);
    bool IsLayoutSuspended() const { return m_suspension > 0; }
    void SetResizableMode(std::int16_t mode) { m_mode = mode; }
    const std::vector<GSBaseWindow*>& GetRegisteredControls() const { return m_registered; }

private:
    std::vector<GSBaseWindow*> m_registered;
    std::vector<GSBaseWindow*> m_excluded;
    std::int16_t m_mode = kResizableWhenRegistered;
    std::int32_t m_suspension = 0;
};
