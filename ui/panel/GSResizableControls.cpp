// Control windows that follow the size of their panel's window.

#include "ui/panel/GSResizableControls.h"

#include "foundation/archive/GSObjectDictionary.h"
#include "ui/framework/CWnd.h"
#include "ui/window/GSWindowFrames.h"

#include <algorithm>

// Keeps one list of control windows and one of those left out for now, and moves the rest together
// when the panel's client frame changes. Windows are registered with anchors, then SnapshotAnchors
// records the starting frames, and LayoutControls works from these on each call. The lists hold
// plain pointers that are dereferenced later, so a window must be removed before it is destroyed.
GSResizableControls::~GSResizableControls() = default;

void GSResizableControls::AddResizableControl(GSBaseWindow* window, std::uint32_t anchors)
{
    if (!window)
        return;
    // A window registered again keeps its single entry and only gets new anchors, so one erase is
    // enough to remove it.
    if (!IsRegistered(window))
        m_registered.push_back(window);
    window->SetAnchorFlags(anchors);
}

bool GSResizableControls::RemoveResizableControl(GSBaseWindow* window)
{
    if (!window)
        return false;
    window->SetAnchorFlags(0);
    auto it = std::find(m_registered.begin(), m_registered.end(), window);
    if (it == m_registered.end())
        return false;
    m_registered.erase(it);
    // An exclusion left behind would keep the window out of the layout if it were registered
    // again.
    m_excluded.erase(std::remove(m_excluded.begin(), m_excluded.end(), window), m_excluded.end());
    window->SetLayoutParent(nullptr, nullptr);
    return true;
}

void GSResizableControls::ClearResizableControls()
{
    m_registered.clear();
    m_excluded.clear();
}

bool GSResizableControls::HasAnchoredControls(std::uint32_t mask) const
{
    if (m_registered.empty())
        return false;
    if (mask == 0)
        return true;
    // One window must have the whole mask: for mask 3, two windows with flags 1 and 2 do not
    // count.
    for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it)
        if (((*it)->GetAnchorFlags() & mask) == mask)
            return true;
    return false;
}

bool GSResizableControls::HasResizableControls(std::uint32_t mask) const
{
    if (m_mode != kResizableWhenRegistered)
        return m_mode != 0;
    return HasAnchoredControls(mask);
}

bool GSResizableControls::IsRegistered(const GSBaseWindow* window) const
{
    return std::find(m_registered.begin(), m_registered.end(), window) != m_registered.end();
}

bool GSResizableControls::IsExcluded(const GSBaseWindow* window) const
{
    return std::find(m_excluded.begin(), m_excluded.end(), window) != m_excluded.end();
}

void GSResizableControls::ExcludeControl(GSBaseWindow* window)
{
    // Keeps m_excluded a duplicate-free subset of m_registered.
    if (IsRegistered(window) && !IsExcluded(window))
        m_excluded.push_back(window);
}

void GSResizableControls::ClearExclusions()
{
    m_excluded.clear();
}

void GSResizableControls::NotifyFrameRestored(std::int16_t flag)
{
    (void)flag; // the control windows of this program keep no state of their own about it
}

void GSResizableControls::SnapshotAnchors(CWnd* parent)
{
    for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it)
        (*it)->SetLayoutParent(parent, nullptr);
}

void GSResizableControls::LayoutControls(CWnd* parent, const platform::Rect& clientFrame)
{
    if (m_registered.empty() || m_suspension > 0 || !parent || clientFrame.Width() <= 0 ||
        clientFrame.Height() <= 0)
        return;
    GSObjectDictionary context;
    // The count includes excluded windows, so it is an upper bound on the moves.
    context.SetObject(kBaseWindowBatchKey, new GSBaseWindowHDWPValue(std::int32_t(m_registered.size())));
    for (auto it = m_registered.rbegin(); it != m_registered.rend(); ++it)
        if (!IsExcluded(*it))
            (*it)->ApplyLayout(parent, nullptr, &context);
    EndDeferredPositioning(&context);
}

// Suspensions nest: after two calls with on, two with off are needed. Lowering the count lays
// nothing out, so the caller must call LayoutControls afterwards.
std::int32_t GSResizableControls::SuspendLayout(bool on)
{
    if (on) {
        ++m_suspension;
        return 1;
    }
    --m_suspension;
    return -1;
}
