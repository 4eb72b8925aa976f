// Insertion and removal of layers: undo records, page placement, notifications and the change
// reports that follow.

#include "foundation/object/GSNotificationCenter.h"
#include "layers/layer/GSLayer.h"
#include "layers/layer/LayerControlDelegate.h"
#include "layers/layer/LayerInsertUndoAction.h"

namespace {

// Hands a freshly made undo record to the page; the page keeps its own reference when it keeps it.
void Record(LayerControlDelegate* delegate, GSObject* action)
{
    action->Retain();
    delegate->AddUndoAction(action);
    action->Release();
}

void Post(const char* name, void* object, void* userInfo)
{
    GetDefaultNotificationCenter()->Post(GSString(name), object, userInfo);
}

} // namespace

GSStatus GSLayer::InsertLayer(bool isNew, GSLayer* layer, std::int32_t index, GSLayer* anchor, bool undo)
{
    if (!layer)
        return 1;
    if (layer->Parent() == this)
        return 0;
    // A layer has one parent, and a layer never goes below itself.
    if (layer->Parent() || layer == this || IsDescendantOf(layer))
        return 1;
    const bool afterAnchor = anchor && anchor->Parent() == this;
    if (!afterAnchor && index > CountChildren())
        return 1;

    if (undo)
        if (LayerControlDelegate* delegate = GetControlDelegate())
            Record(delegate, new LayerInsertUndoAction(true, isNew, this, afterAnchor ? anchor : nullptr,
                                                       index, layer));

    // A detached layer keeps its page placement in its matrix to parent.
    const GSDrawingMatrix placement = layer->m_matrixToParent.matrix;
    if (afterAnchor)
        GSRetainingTree::InsertAfter(layer, anchor);
    else
        GSRetainingTree::InsertChild(this, layer, index);

    GetMatrixToPage();
    layer->m_matrixToParent.Set(placement * m_matrixToPageCache.Inverse());
    layer->m_flags &= ~kFlagPageMatrixValid;
    layer->ClearPageMatrixCachesBelow();
    DropBoundsCachesUpwards();
    layer->m_matrixToPageCache.Set(placement);
    layer->m_flags |= kFlagPageMatrixValid;

    layer->ResolveClipTarget();

    Post(GSLayerNotifications::kGroupDidInsertChild, this, layer);
    Post(GSLayerNotifications::kLayerDidInsert, layer, this);

    ChildChanged(layer, kChildInserted, 0);
    layer->NotifyParentChanged(GetParentChangeMask(), false);

    if (!(layer->m_clipFlags & 1u))
        layer->RefreshEffects(undo);
    return 0;
}

GSStatus GSLayer::InsertLayerAt(GSLayer* layer, std::int32_t index, bool undo)
{
    return InsertLayer(true, layer, index, nullptr, undo);
}

GSStatus GSLayer::InsertLayerBefore(GSLayer* layer, GSLayer* anchor, bool undo)
{
    if (anchor && anchor->Parent() == this) {
        GSLayer* previous = static_cast<GSLayer*>(anchor->PreviousSibling());
        if (previous)
            return InsertLayer(true, layer, 0, previous, undo);
        return InsertLayer(true, layer, 0, nullptr, undo);
    }
    return InsertLayer(true, layer, 0, nullptr, undo);
}

GSStatus GSLayer::AddLayer(GSLayer* layer, bool undo)
{
    return InsertLayer(true, layer, -1, nullptr, undo);
}

void GSLayer::NotifyWillDelete(bool undo)
{
    Post(GSLayerNotifications::kLayerWillDelete, this, GetParentLayer());
    WillDelete(undo);
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
        child->NotifyWillDelete(undo);
}

GSStatus GSLayer::RemoveLayer(bool deleting, GSLayer* layer, bool undo)
{
    // Only a child of this layer is taken out: a layer elsewhere in the tree stays where it is.
    if (!layer || layer->Parent() != this)
        return 1;
    layer->Retain();

    Post(GSLayerNotifications::kLayerWillRemove, layer, this);
    ChildChanged(layer, kChildRemoving, 0);
    if (deleting)
        layer->NotifyWillDelete(undo);

    // Observers may have moved the layer already.
    if (layer->Parent() == this) {
        if (undo)
            if (LayerControlDelegate* delegate = GetControlDelegate()) {
                if (layer->GetLayerMaskKind()) {
                    Record(delegate,
                           new LayerMaskUndoAction(layer, layer->GetLayerMaskKind(), layer->m_clipTarget));
                    layer->m_clipTarget = nullptr;
                }
                Record(delegate,
                       new LayerInsertUndoAction(false, deleting, this, nullptr,
                                                 static_cast<std::int32_t>(layer->IndexInParent()), layer));
            }
        // The clip target is not owned: a layer that leaves its target does not keep pointing at it.
        if (layer->m_clipTarget == this)
            layer->m_clipTarget = nullptr;

        const GSDrawingMatrix placement = layer->GetMatrixToPage();
        GSRetainingTree::RemoveFromParent(layer);
        layer->m_matrixToParent.Set(placement);
        layer->m_flags &= ~kFlagPageMatrixValid;
        layer->ClearPageMatrixCachesBelow();
        DropBoundsCachesUpwards();

        Changed(GetParentChangeMask(), 0);
        if (!(layer->m_clipFlags & 1u))
            layer->RefreshEffects(undo);
    }
    layer->Release();
    return 0;
}

GSStatus GSLayer::DeleteFromParent(bool undo)
{
    GSLayer* parent = GetParentLayer();
    return parent ? parent->DeleteLayer(this, undo) : 1;
}
