/*
 * Ties the life of each undo record to the layers it names: the constructors take references on
 * them and the destructors give the same references back.
 */
#include "layers/layer/LayerInsertUndoAction.h"

#include "layers/layer/GSLayer.h"

LayerInsertUndoAction::LayerInsertUndoAction(bool insert, bool enterOrLeave, GSLayer* parent, GSLayer* anchor,
                                             std::int32_t index, GSLayer* layer)
    : m_insert(insert), m_enterOrLeave(enterOrLeave), m_index(index)
{
    AssignRetained(m_parent, parent);
    AssignRetained(m_anchor, anchor);
    AssignRetained(m_layer, layer);
}

LayerInsertUndoAction::~LayerInsertUndoAction()
{
    // The order is the reverse of the constructor's, so the parent, taken first, is given back
    // last.
    ReleaseObjectField(m_layer);
    ReleaseObjectField(m_anchor);
    ReleaseObjectField(m_parent);
}

LayerMaskUndoAction::LayerMaskUndoAction(GSLayer* layer, std::int32_t maskKind, GSLayer* clipTarget)
    : m_maskKind(maskKind), m_clipTarget(clipTarget)
{
    AssignRetained(m_layer, layer);
}

LayerMaskUndoAction::~LayerMaskUndoAction()
{
    ReleaseObjectField(m_layer);
}
