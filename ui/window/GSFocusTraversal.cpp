// Keyboard focus traversal over a snapshot of the window tree.

#include "ui/window/GSFocusTraversal.h"

#include "ui/framework/CWnd.h"
#include "ui/window/GSBaseWindow.h"

#include <cctype>
#include <new>

using namespace platform;

// Moves the keyboard focus through a window hierarchy and finds controls by id. MoveFocus copies
// the native window tree into nodes, finds the node of the current window, and steps through the
// nodes in depth-first order until one passes the focus test. If that walk runs out, a second one
// starts from the other end of the tree. The nodes hold bare handles, so the focus test asks the
// system about each window again at the time of the walk.
const char* const kTextControlInterfaceName = "GSTextControlInterface";

namespace {

// The dynamic_cast gives null for a missing object and for a CWnd of another class, so callers
// have to test the result.
GSBaseWindow* BaseWindowOf(WindowHandle window)
{
    return dynamic_cast<GSBaseWindow*>(CWnd::FromHandle(window));
}

GSTextControlInterface* TextControlOf(WindowHandle window)
{
    // The cast relies on QueryInterface answering this name with a GSTextControlInterface pointer
    // and nothing else.
    GSBaseWindow* base = BaseWindowOf(window);
    return base ? static_cast<GSTextControlInterface*>(base->QueryInterface(kTextControlInterfaceName))
                : nullptr;
}

bool NodeIsFocusable(const GSCWndTree* node)
{
    return node && node->window && IsFocusableWindow(node->window, false);
}

// Depth-first pre-order successor and predecessor.
const GSCWndTree* NextInOrder(const GSCWndTree* node)
{
    if (!node->children.empty())
        return node->children.front().get();
    // Without children, climb until some ancestor has a following sibling. In a root with A
    // (children A1, A2) and B, the step after A2 climbs to A and gives B; after B the climb ends
    // at the root, and the answer is null.
    for (const GSCWndTree* n = node; n->parent; n = n->parent) {
        const auto& siblings = n->parent->children;
        for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i].get() == n)
                return siblings[i + 1].get();
    }
    return nullptr;
}

// Answers the node itself when it has no children.
const GSCWndTree* LastDescendant(const GSCWndTree* node)
{
    while (!node->children.empty())
        node = node->children.back().get();
    return node;
}

const GSCWndTree* PreviousInOrder(const GSCWndTree* node)
{
    if (!node->parent)
        return nullptr;
    const auto& siblings = node->parent->children;
    // Starts at the second sibling, because the first one has its parent as predecessor. With A
    // (children A1, A2) before B, the predecessor of B is A2, the last node of A's subtree.
    for (std::size_t i = 1; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return LastDescendant(siblings[i - 1].get());
    return node->parent;
}

} // namespace

// Children point back to their parent's address, so the root node must stay where it is while the
// tree is in use. After a false answer the node holds the part built so far.
bool BuildWindowTree(GSCWndTree& node, WindowHandle window)
{
    node.window = window;
    for (WindowHandle child : GetChildWindows(window)) {
        auto childNode = std::unique_ptr<GSCWndTree>(new (std::nothrow) GSCWndTree);
        if (!childNode)
            return false;
        childNode->parent = &node;
        // Taken before the move empties childNode. The node lives on the heap, so the reference
        // stays good when the vector grows.
        GSCWndTree& built = *childNode;
        node.children.push_back(std::move(childNode));
        if (!BuildWindowTree(built, child))
            return false;
    }
    return true;
}

// Tests the nodes below the given one, not that node itself. MoveFocus with the root as current
// window therefore finds no node and starts from an end of the tree.
const GSCWndTree* FindNodeForWindow(const GSCWndTree& node, WindowHandle window, bool deep)
{
    for (const auto& child : node.children) {
        if (child->window == window)
            return child.get();
        if (deep)
            if (const GSCWndTree* found = FindNodeForWindow(*child, window, true))
                return found;
    }
    return nullptr;
}

bool IsEditWindow(WindowHandle window)
{
    const std::string name = GetWindowClassName(window);
    if (name.size() != 4)
        return false;
    const char* edit = "edit";
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (std::size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != edit[i])
            return false;
    return true;
}

bool IsFocusableWindow(WindowHandle window, bool editOnly)
{
    if (!IsWindow(window))
        return false;
    if (IsWindowVisible(window) && IsWindowEnabled(window) && (GetWindowStyle(window) & kStyleTabStop))
        return !editOnly || IsEditWindow(window);
    if (editOnly)
        return false;
    // A toolkit text control gets here when it lacks the tab stop style or fails another test
    // above; its own state then decides.
    GSTextControlInterface* text = TextControlOf(window);
    return text && text->GetTextControlState() == 0;
}

// Both ends are left out: the walk begins after start and halts before stop. A null stop lets it
// run to the end of the tree, and a null start finds nothing.
WindowHandle FindNextFocusable(const GSCWndTree* start, const GSCWndTree* stop)
{
    for (const GSCWndTree* n = start ? NextInOrder(start) : nullptr; n && n != stop; n = NextInOrder(n))
        if (NodeIsFocusable(n))
            return n->window;
    return kNoWindow;
}

WindowHandle FindPreviousFocusable(const GSCWndTree* start, const GSCWndTree* stop)
{
    for (const GSCWndTree* n = start ? PreviousInOrder(start) : nullptr; n && n != stop;
         n = PreviousInOrder(n))
        if (NodeIsFocusable(n))
            return n->window;
    return kNoWindow;
}

void SelectAllIfEdit(WindowHandle window)
{
    if (IsEditWindow(window))
        (void)SendWindowMessage(window, kEditSetSelection, 0, -1);
}

WindowHandle MoveFocus(WindowHandle root, WindowHandle current, bool forward)
{
    GSCWndTree tree;
    if (!IsWindow(root) || !BuildWindowTree(tree, root))
        return kNoWindow;
    // With no current window, or one outside the tree, node stays null: forward then begins at the
    // first window and backward at the last.
    const GSCWndTree* node = current ? FindNodeForWindow(tree, current, true) : nullptr;
    WindowHandle found = kNoWindow;
    if (forward) {
        if (node)
            found = FindNextFocusable(node, nullptr);
        if (!found) {
            // Wrap round: from the start up to the current window (the window itself included
            // when it is the only focusable one).
            const GSCWndTree* stop = node ? NextInOrder(node) : nullptr;
            // Since stop itself is not tested, it is the node after the current one. It is null
            // when the current window is last or unknown, and the whole tree is then walked.
            found = FindNextFocusable(&tree, stop);
        }
    } else {
        if (node)
            found = FindPreviousFocusable(node, nullptr);
        if (!found) {
            // Wrap round: from the last window back to the current one (included, when it is the
            // only focusable one).
            for (const GSCWndTree* n = LastDescendant(&tree); n && n != &tree; n = PreviousInOrder(n)) {
                // Tested before the check for the current node below, so the current window can
                // still be chosen as the last candidate.
                if (NodeIsFocusable(n)) {
                    found = n->window;
                    break;
                }
                if (n == node)
                    break;
            }
        }
    }
    if (!found)
        return kNoWindow;
    (void)SetFocus(found);
    if (IsEditWindow(found))
        SelectAllIfEdit(found);
    else if (GSTextControlInterface* text = TextControlOf(found); text && text->GetTextControlState() == 0)
        text->SelectAllText();
    return found;
}

// Direct children are asked first, so a match at this level wins over a deeper one inside an
// earlier sibling. After that the children are searched in turn and the first match is returned.
WindowHandle FindDescendantByControlId(WindowHandle window, std::uint64_t id, bool includeDialogs)
{
    if (WindowHandle direct = GetChildWithId(window, id))
        return direct;
    for (WindowHandle child : GetChildWindows(window)) {
        if (!includeDialogs)
            if (GSBaseWindow* base = BaseWindowOf(child);
                base && base->QueryInterface("GSDialogWindowInterface"))
                continue;
        if (WindowHandle found = FindDescendantByControlId(child, id, true))
            return found;
    }
    return kNoWindow;
}
