#pragma once
// The records that tree edits hand to the page's undo list. They keep what undo needs to put the
// tree back (references on the layers); performing the undo and redo is the undo list's job.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSLayer;

// A layer inserted into or removed from a parent.
class LayerInsertUndoAction : public GSObject
{
public:
    // insert: true for an insertion, false for a removal; enterOrLeave: the isNew switch of the
    // insertion or the deleting switch of the removal. The index is the place in the parent, the
    // anchor (when set) the sibling the layer was inserted after.
    LayerInsertUndoAction(bool insert, bool enterOrLeave, GSLayer* parent, GSLayer* anchor,
                          std::int32_t index, GSLayer* layer);
    ~LayerInsertUndoAction() override;
    LayerInsertUndoAction(const LayerInsertUndoAction&) = delete;
    LayerInsertUndoAction& operator=(const LayerInsertUndoAction&) = delete;

    bool IsInsertion() const { return m_insert; }
    bool EntersOrLeavesDocument() const { return m_enterOrLeave; }
    GSLayer* GetParent() const { return m_parent; }
    GSLayer* GetAnchor() const { return m_anchor; }
    std::int32_t GetIndex() const { return m_index; }
    GSLayer* GetLayer() const { return m_layer; }

private:
    bool m_insert;
    bool m_enterOrLeave;
    GSLayer* m_parent = nullptr; // retained
    GSLayer* m_anchor = nullptr; // retained
    std::int32_t m_index;
    GSLayer* m_layer = nullptr; // retained
};

// The mask state of a mask layer before it left its parent: its mask kind and clip target.
class LayerMaskUndoAction : public GSObject
{
public:
    LayerMaskUndoAction(GSLayer* layer, std::int32_t maskKind, GSLayer* clipTarget);
    ~LayerMaskUndoAction() override;
    LayerMaskUndoAction(const LayerMaskUndoAction&) = delete;
    LayerMaskUndoAction& operator=(const LayerMaskUndoAction&) = delete;

    GSLayer* GetLayer() const { return m_layer; }
    std::int32_t GetMaskKind() const { return m_maskKind; }
    // Not retained: the target is the layer's parent at the time of recording.
    GSLayer* GetClipTarget() const { return m_clipTarget; }

private:
    GSLayer* m_layer = nullptr; // retained
    std::int32_t m_maskKind;
    GSLayer* m_clipTarget;
};
