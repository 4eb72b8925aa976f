#pragma once
// Row cells of trees shown as lists. A GSTreeCell stands for one node of a retaining tree, which
// it keeps and watches: it indents its content by the node's depth, draws the expander (a
// disclosure triangle or a boxed plus/minus sign) and optionally lines that connect the rows of a
// parent's children, and turns a click on the expander into a toggle request (action kind 2) to
// its host. Subclasses draw what a row shows through DrawLeading and DrawContent.
//
// GSTreeCellInterface is what a matrix asks any cell for its tree geometry; a cell answers
// GetInterface("GSTreeCellInterface") with it.

#include "foundation/object/GSNotificationCenter.h"
#include "ui/cell/GSCell.h"

#include <cstdint>

class GSRetainingTree;

class GSTreeCellInterface
{
public:
    virtual ~GSTreeCellInterface();
    // Whether the cell is a row of a tree list (swatch tiles answer 0).
    virtual std::int16_t IsTreeRow() { return 1; }
    // The indent per tree level in pixels.
    virtual std::int32_t GetIndentWidth() { return 0; }
    virtual std::int32_t GetDepth() { return 1; }
};

inline constexpr const char* kTreeCellInterfaceName = "GSTreeCellInterface";

// The cell's tree part, or null.
GSTreeCellInterface* GetTreeCellInterface(GSCell* cell);

class GSTreeCell : public GSCell, public GSTreeCellInterface
{
    GS_DECLARE_RUNTIME_CLASS(GSTreeCell)

public:
    // The action by which a row asks its host to expand or collapse it.
    static constexpr std::int32_t kActionToggleExpansion = 2;
    // Style bits: themed disclosure triangles (else a boxed plus/minus), connecting lines.
    enum : std::int16_t { kStyleTriangles = 0x1, kStyleLines = 0x2 };

    GSTreeCell();
    // Stops watching the node and releases it.
    ~GSTreeCell() override;

    void* GetInterface(const GSString& name) override;
    // The copy with the tree style, the reversed order and the click-expands switch.
    GSCell* CopyCell() const override;
    void Draw(GSDrawing* drawing, const GSIntRect& frame, void* drawInfo) override;
    std::int16_t HandleMouse(const GSIntRect& frame, const GSEvent& event) override;
    // The inner frame moved right and narrowed by the row's indentation.
    GSIntRect GetContentRect(const GSIntRect& frame) override;

    // ---- what subclasses add ----------------------------------------------------------------------
    // After the node was set or reported a change of its content; nothing here.
    virtual std::int16_t UpdateFromNode(GSRetainingTree* node);
    // Writes the cell's values into a node; 1 here.
    virtual std::int16_t StoreIntoNode(GSRetainingTree* node);
    // Draws what lies left of the indentation and answers the rest of the frame (the frame here).
    virtual GSIntRect DrawLeading(GSDrawing* drawing, const GSIntRect& frame, void* drawInfo);
    virtual void DrawContent(GSDrawing* drawing, const GSIntRect& contentFrame, void* drawInfo);

    // ---- the tree interface -----------------------------------------------------------------------
    // The indent in pixels: the indent width scaled, or 16 scaled pixels in expander mode 1.
    std::int32_t GetIndentWidth() override;
    // The node's number of ancestors; 1 for a row without node.
    std::int32_t GetDepth() override;

    // ---- node and settings ------------------------------------------------------------------------
    // Watches and keeps the node (null: none) and answers UpdateFromNode; 0 for the node it has.
    std::int16_t SetNode(GSRetainingTree* node);
    GSRetainingTree* GetNode() const { return m_node; }
    void SetExpanded(std::int16_t expanded, std::int16_t redraw);
    std::int16_t IsExpanded() const { return m_expanded; }
    // Unscaled pixels per level; 0: no indentation and no expander.
    void SetIndentWidthUnscaled(std::uint32_t width) { m_indentWidth = width; }
    std::uint32_t GetIndentWidthUnscaled() const { return m_indentWidth; }
    void SetTreeStyle(std::int16_t style) { m_treeStyle = style; }
    std::int16_t GetTreeStyle() const { return m_treeStyle; }
    void SetReversedOrder(std::int16_t on) { m_reversed = on; }
    void SetExpanderMode(std::int16_t mode) { m_expanderMode = mode; }
    void SetBezelFill(std::int16_t on) { m_bezelFill = on; }
    void SetClickExpands(std::int16_t on) { m_clickExpands = on; }
    std::int16_t HasExpander() const;
    void CopySettingsTo(GSTreeCell& target) const;

    // The expander's square in the frame (the cell's inner frame for clicks).
    GSIntRect GetExpanderRect(const GSIntRect& frame);
    // GetContentRect's indentation, applied only while the indent is above 0.
    GSIntRect GetTreeContentRect(const GSIntRect& frame);
    // Draws the lines and the expander; answers the content frame.
    GSIntRect DrawTreeDecoration(GSDrawing* drawing, const GSIntRect& frame);

private:
    void NodeChanged(const GSString& name, void* object, void* userInfo);
    void StopWatchingNode();
    // Whether the node (or ancestor) ends its parent's list of children as it is shown.
    bool IsLastShown(const GSRetainingTree* node) const;
    GSIntRect IndentFrame(const GSIntRect& frame);

    GSNotificationDelegateTemp<GSTreeCell> m_nodeObserver;
    GSRetainingTree* m_node = nullptr;
    std::uint32_t m_indentWidth = 0;
    std::int16_t m_reversed = 0;
    std::int16_t m_treeStyle = 1;
    std::int16_t m_expanded = 0;
    std::int16_t m_expanderMode = 2;
    std::int16_t m_bezelFill = 1;
    std::int16_t m_clickExpands = 0;
};
