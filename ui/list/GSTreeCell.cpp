// Row cells of trees: indentation, expanders, connecting lines and expansion requests.

#include "ui/list/GSTreeCell.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawing.h"
#include "fonts/system/GSScreenMetrics.h"
#include "foundation/containers/GSTree.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "ui/frame/GSControlFrames.h"
#include "ui/frame/GSMarks.h"
#include "ui/toolkit/GSWindow.h"

#include <algorithm>
#include <cmath>

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSTreeCell, GSCell)

using platform::Point;

namespace {

// Rounds to the nearest integer with halves going down: 13.5 gives 13, 13.6 gives 14.
std::int32_t R(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

// The tree style of the settings, read once per run.
std::int16_t DefaultTreeStyle()
{
    static const std::int16_t style = std::int16_t(gsTreeStandard.Get());
    return style;
}

void Segment(GSDrawing& drawing, GSFloatPoint from, GSFloatPoint to)
{
    // Clearing first keeps earlier path pieces from being stroked again with this one.
    drawing.ClearPath();
    drawing.MoveTo(from);
    (void)drawing.LineTo(to); // a path that cannot grow draws nothing
    drawing.StrokePath(1);
}

} // namespace

GSTreeCellInterface::~GSTreeCellInterface() = default;

GSTreeCellInterface* GetTreeCellInterface(GSCell* cell)
{
    // The pointer travels as void*, so a cell answering this name must convert to
    // GSTreeCellInterface* before returning it, as GSTreeCell::GetInterface does.
    return cell ? static_cast<GSTreeCellInterface*>(cell->GetInterface(GSString(kTreeCellInterfaceName)))
                : nullptr;
}

GSTreeCell::GSTreeCell() : m_nodeObserver(this, &GSTreeCell::NodeChanged), m_treeStyle(DefaultTreeStyle()) {}

GSTreeCell::~GSTreeCell()
{
    StopWatchingNode();
}

void GSTreeCell::StopWatchingNode()
{
    if (!m_node)
        return;
    // The observation ends while the node is still retained, and m_node is cleared before the
    // release, so nothing the release sets off finds the cell still pointing at the node.
    m_nodeObserver.StopObserving(GetTreeNotificationCenter(), GSString("GSTreeDidChange"), m_node);
    GSRetainingTree* old = m_node;
    m_node = nullptr;
    old->Release();
}

void* GSTreeCell::GetInterface(const GSString& name)
{
    if (name.Compare(GSString(kTreeCellInterfaceName)) == 0)
        return static_cast<GSTreeCellInterface*>(this);
    return GSCell::GetInterface(name);
}

GSCell* GSTreeCell::CopyCell() const
{
    GSCell* copy = GSCell::CopyCell();
    // Only the style, the order and the click behaviour are handed over here, neither the node nor
    // the expanded state; a copy of another class is returned as it is.
    if (auto* tree = dynamic_cast<GSTreeCell*>(copy))
        CopySettingsTo(*tree);
    return copy;
}

void GSTreeCell::CopySettingsTo(GSTreeCell& target) const
{
    target.m_treeStyle = m_treeStyle;
    target.m_reversed = m_reversed;
    target.m_clickExpands = m_clickExpands;
}

// ---- node -----------------------------------------------------------------------------------------------

std::int16_t GSTreeCell::SetNode(GSRetainingTree* node)
{
    // Setting the same node again neither reloads the content nor retains it twice.
    if (node == m_node)
        return 0;
    StopWatchingNode();
    if (!node)
        return 0;
    // This reference belongs to the cell and is given back in StopWatchingNode, which the
    // destructor and the next SetNode both call.
    node->Retain();
    m_node = node;
    m_nodeObserver.Observe(GetTreeNotificationCenter(), GSString("GSTreeDidChange"), node);
    return UpdateFromNode(node);
}

void GSTreeCell::NodeChanged(const GSString&, void* object, void* userInfo)
{
    // Notices about other nodes are ignored. One without a change kind counts as a content change.
    if (object != m_node || !m_node)
        return;
    const auto* kind = static_cast<const std::int32_t*>(userInfo);
    if (kind && *kind != GSRetainingTree::kChangeContent)
        return; // insertions and removals are the matrix's
    (void)UpdateFromNode(m_node);
    SetNeedsDisplay(nullptr);
}

std::int16_t GSTreeCell::UpdateFromNode(GSRetainingTree*)
{
    // The base cell shows nothing of the node; this answer is also what SetNode returns, so a
    // subclass that loads content reports through it.
    return 0;
}

std::int16_t GSTreeCell::StoreIntoNode(GSRetainingTree*)
{
    return 1;
}

void GSTreeCell::SetExpanded(std::int16_t expanded, std::int16_t redraw)
{
    // Reduced to 0 or 1 first, so that a different non-zero value for an already expanded row
    // causes no redraw.
    expanded = expanded ? 1 : 0;
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    if (redraw)
        SetNeedsDisplay(nullptr);
}

// ---- geometry -------------------------------------------------------------------------------------------

std::int32_t GSTreeCell::GetIndentWidth()
{
    // This mode has a fixed step of 16 units, 24 at scale 1.5, and ignores m_indentWidth.
    if (m_expanderMode == 1)
        return R(GetUIScaleFactor() * 16.0f);
    return m_indentWidth ? R(GetUIScaleFactor() * float(m_indentWidth)) : 0;
}

std::int32_t GSTreeCell::GetDepth()
{
    // A cell without a node is laid out like one at depth 1.
    return m_node ? std::int32_t(m_node->Depth()) : 1;
}

std::int16_t GSTreeCell::HasExpander() const
{
    return (m_expanderMode == 1 || (m_node && m_node->HasChildren())) ? 1 : 0;
}

GSIntRect GSTreeCell::IndentFrame(const GSIntRect& frame)
{
    // At depth 3 with indent 16 the shift is 48: a frame at x 10 of width 200 becomes x 58 and
    // width 152. A negative indent counts as 0.
    const std::int32_t shift = GetDepth() * std::max(GetIndentWidth(), 0);
    return GSIntRect{frame.x + shift, frame.y, frame.width - shift, frame.height};
}

GSIntRect GSTreeCell::GetContentRect(const GSIntRect& frame)
{
    return IndentFrame(GSCell::GetContentRect(frame));
}

GSIntRect GSTreeCell::GetTreeContentRect(const GSIntRect& frame)
{
    return GetIndentWidth() > 0 ? IndentFrame(frame) : frame;
}

GSIntRect GSTreeCell::GetExpanderRect(const GSIntRect& frame)
{
    // The expander is centred in the last indent column, just before the content. At depth 2,
    // indent 16 and scale 1, in a row of height 20 at the origin, the triangle gets a 16 square at
    // (16, 2) and the box a 9 square at (20, 5).
    const std::int32_t indent = GetIndentWidth(), d = GetDepth();
    if (m_treeStyle & kStyleTriangles) {
        const std::int32_t m = std::min(frame.height, indent);
        return GSIntRect{frame.x + (d - 1) * indent + (indent - m) / 2, frame.y + (frame.height - m) / 2, m,
                         m};
    }
    const std::int32_t s = R(GetUIScaleFactor() * 9.0f);
    return GSIntRect{frame.x + (d - 1) * indent + (indent - s + 1) / 2, frame.y + (frame.height - s) / 2, s,
                     s};
}

bool GSTreeCell::IsLastShown(const GSRetainingTree* node) const
{
    // In reversed order the rows run from the last sibling to the first, so the one without a
    // previous sibling ends the line.
    return m_reversed ? node->PreviousSibling() == nullptr : node->NextSibling() == nullptr;
}

// ---- drawing --------------------------------------------------------------------------------------------

GSIntRect GSTreeCell::DrawTreeDecoration(GSDrawing* drawing, const GSIntRect& frame)
{
    // Returns the rectangle left for the content. A null drawing paints nothing but gives the same
    // rectangle, and without an indent there is no tree part at all.
    const std::int32_t indent = GetIndentWidth();
    if (indent <= 0)
        return frame;
    const std::int32_t d = GetDepth();
    const GSWindow* window = dynamic_cast<const GSWindow*>(GetWindow());
    const float top = float(frame.y), bottom = float(frame.y + frame.height);
    const float middle = float(frame.y + frame.height / 2) + 0.5f;
    // The middle of column k; the added half puts a one-pixel stroke on a pixel centre. Column 2
    // with indent 16 from x 0 gives 24.5.
    auto columnX = [&](std::int32_t k) { return float(frame.x + (k - 1) * indent + indent / 2) + 0.5f; };

    if (drawing && (m_treeStyle & kStyleLines) && m_node) {
        SetInterfaceTextLine(drawing);
        // Column k belongs to the ancestor at depth k + 1: collect them from the node upwards.
        const GSRetainingTree* ancestor = m_node;
        // At depth 3, column 2 is decided by the node itself and column 1 by its parent. A node at
        // depth 1 has no columns to draw.
        for (std::int32_t k = d - 1; k >= 1 && ancestor; --k, ancestor = ancestor->Parent()) {
            const float x = columnX(k);
            const bool last = IsLastShown(ancestor);
            if (k == d - 1) {
                // The node's own column stops at mid-height when no sibling follows, and a branch
                // then leads right to the expander column; columns further left are drawn only
                // where that ancestor has siblings to come.
                Segment(*drawing, {x, top}, {x, last ? float(frame.y + frame.height / 2) : bottom});
                Segment(*drawing, {x, middle}, {columnX(d) - 1.0f, middle});
            } else if (!last) {
                Segment(*drawing, {x, top}, {x, bottom});
            }
        }
        if (!(m_treeStyle & kStyleTriangles) && m_expanded && m_node->HasChildren()) {
            const float x = columnX(d);
            // This piece leads down to the children. It has to come before the expander, whose
            // filled box covers its upper end.
            Segment(*drawing, {x, float(frame.y + frame.height / 2)}, {x, bottom});
        }
    }

    if (HasExpander()) {
        const GSIntRect e = GetExpanderRect(frame);
        if (drawing) {
            SetInterfaceTextLine(drawing);
            if (m_treeStyle & kStyleTriangles) {
                DrawDisclosureChevron(drawing, GetWindow(), e, m_expanded, GetEffectiveDrawState());
            } else {
                const std::int32_t s = R(GetUIScaleFactor() * 9.0f);
                drawing->SetFillColor(GetUIBackgroundColor(window));
                drawing->FillIntRect(e);
                const float l = float(e.x) + 0.5f, t = float(e.y) + 0.5f;
                const float r = float(e.x + e.width - 1) + 0.5f, b = float(e.y + e.height - 1) + 0.5f;
                drawing->ClearPath();
                drawing->MoveTo({l, t});
                (void)drawing->LineTo({r, t});
                (void)drawing->LineTo({r, b});
                (void)drawing->LineTo({l, b});
                (void)drawing->LineTo({l, t});
                drawing->StrokePath(1);
                const float barY = float(e.y + s / 2) + 0.5f;
                // The horizontal bar alone makes the minus of an expanded row; the vertical bar
                // below turns it into a plus. In a box of 9 both sit on the fifth pixel and keep
                // two pixels clear at either end.
                Segment(*drawing, {float(e.x + 2) + 0.5f, barY}, {float(e.x + e.width - 3) + 0.5f, barY});
                if (!m_expanded) {
                    const float barX = float(e.x + s / 2) + 0.5f;
                    Segment(*drawing, {barX, float(e.y + 2) + 0.5f},
                            {barX, float(e.y + e.height - 3) + 0.5f});
                }
            }
        }
    } else if (m_expanded) {
        // A node that has lost its children must not stay expanded, or it would show as open when
        // it gets new ones.
        m_expanded = 0;
    }
    return IndentFrame(frame);
}

void GSTreeCell::Draw(GSDrawing* drawing, const GSIntRect& frame, void* drawInfo)
{
    if (GetDisabledState() == kInvisible)
        return;
    // Each stage draws its part and returns what remains for the next, so the order fixes the
    // layout: bezel, leading part, tree decoration, content.
    GSIntRect inner = DrawBezel(drawing, frame, m_bezelFill);
    inner = DrawLeading(drawing, inner, drawInfo);
    const GSIntRect content = DrawTreeDecoration(drawing, inner);
    DrawContent(drawing, content, drawInfo);
}

GSIntRect GSTreeCell::DrawLeading(GSDrawing*, const GSIntRect& frame, void*)
{
    return frame;
}

void GSTreeCell::DrawContent(GSDrawing*, const GSIntRect&, void*) {}

// ---- mouse ----------------------------------------------------------------------------------------------

std::int16_t GSTreeCell::HandleMouse(const GSIntRect& frame, const GSEvent& event)
{
    if (HasExpander() && GetIndentWidth() > 0 && GetDisabledState() != kInvisible) {
        if (event.kind == kEventLeftPress) {
            // An expanded row, or one that does not open on any press, toggles only on the
            // expander itself; other presses go on to the base class.
            if (m_expanded || !m_clickExpands) {
                // The base class's rectangle is needed because GetExpanderRect adds the depth
                // itself; this class's own GetContentRect would count the indent twice.
                const GSIntRect expander = GetExpanderRect(GSCell::GetContentRect(frame));
                if (IntRectContains(expander, ScreenToWindow(event.screen))) {
                    (void)SendActionSurviving(kActionToggleExpansion);
                    return 1;
                }
            } else {
                // A collapsed row opens on any press, which goes on to select it.
                if (!SendActionSurviving(kActionToggleExpansion))
                    return 1;
            }
        } else if (event.kind == kEventMiddleRelease) {
            (void)SendActionSurviving(kActionToggleExpansion);
            return 1;
        }
    }
    return GSCell::HandleMouse(frame, event);
}
