#pragma once
// Tab and Shift+Tab without the dialog manager: a snapshot tree of a root window's native child
// windows is walked depth first from the window with the focus to the next (or previous)
// focusable one, wrapping round at the end. A window is focusable when it is a visible, enabled
// tab stop, or a toolkit text control in the normal state. The new focus window's text is
// selected whole.

#include "platform/window/core/WindowSystem.h"

#include <cstdint>
#include <memory>
#include <vector>

class CWnd;

// What a toolkit text control answers to QueryInterface("GSTextControlInterface").
class GSTextControlInterface
{
public:
    virtual ~GSTextControlInterface() = default;
    // 0 normal, 1 disabled, 2 hidden.
    virtual std::int32_t GetTextControlState() const = 0;
    virtual void SelectAllText() = 0;
};

// The name of the interface a text control answers.
extern const char* const kTextControlInterfaceName;
// The edit control's select message (wParam start, lParam end; 0, -1 selects everything).
constexpr std::uint32_t kEditSetSelection = 0x00B1;

// One node of the snapshot: a window (not owned) and its children in z-order, topmost first.
struct GSCWndTree
{
    platform::WindowHandle window = platform::kNoWindow;
    GSCWndTree* parent = nullptr;
    std::vector<std::unique_ptr<GSCWndTree>> children;
};

// Fills the node for the window and its descendants; false when memory ran out.
[[nodiscard]] bool BuildWindowTree(GSCWndTree& node, platform::WindowHandle window);
const GSCWndTree* FindNodeForWindow(const GSCWndTree& node, platform::WindowHandle window, bool deep);
bool IsFocusableWindow(platform::WindowHandle window, bool editOnly);
// The first focusable window after (or before) start in depth-first order, up to stop.
platform::WindowHandle FindNextFocusable(const GSCWndTree* start, const GSCWndTree* stop);
platform::WindowHandle FindPreviousFocusable(const GSCWndTree* start, const GSCWndTree* stop);
// Moves the focus; answers the window that got it, or none.
platform::WindowHandle MoveFocus(platform::WindowHandle root, platform::WindowHandle current, bool forward);
// The class name is "Edit", whatever the case.
bool IsEditWindow(platform::WindowHandle window);
void SelectAllIfEdit(platform::WindowHandle window);
// The child (at any depth) with the control id; windows of dialogs are skipped unless asked for.
platform::WindowHandle FindDescendantByControlId(platform::WindowHandle window, std::uint64_t id,
                                                 bool includeDialogs);
