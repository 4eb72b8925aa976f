// Insertion and removal of layers: undo records, page placement, notifications and the change
// reports that follow.

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/settings/GSSettingsStore.h"
#include "layers/layer/GSLayer.h"
#include "layers/layer/LayerControlDelegate.h"
#include "layers/layer/LayerInsertUndoAction.h"

#include <string>
#include <string_view>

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
    // Before the anchor is after its previous sibling, or first.
    GSLayer* previous =
        anchor && anchor->Parent() == this ? static_cast<GSLayer*>(anchor->PreviousSibling()) : nullptr;
    return InsertLayer(true, layer, 0, previous, undo);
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

// ---- names ----------------------------------------------------------------------------------------

namespace {

// -1 until the setting was read.
int g_autonameLayers = -1;

// The number after the name's last space when the name ends in a space followed only by digits
// (digits that do not fit count as too large), else 1.
std::int64_t TrailingNumber(std::string_view name, std::size_t* numberStart)
{
    std::size_t end = name.size();
    std::size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    if (start == end || start == 0 || name[start - 1] != ' ') {
        if (numberStart)
            *numberStart = std::string_view::npos;
        return 1;
    }
    if (numberStart)
        *numberStart = start - 1;
    std::int64_t number = 0;
    for (std::size_t i = start; i < end; ++i) {
        number = number * 10 + (name[i] - '0');
        if (number > 1000)
            return 1000;
    }
    return number;
}

} // namespace

bool GSLayer::GetAutonameLayers()
{
    if (g_autonameLayers < 0)
        g_autonameLayers = GetSettingInt(GSString(), GSString("AutonameLayers"), 1) != 0 ? 1 : 0;
    return g_autonameLayers != 0;
}

void GSLayer::SetAutonameLayers(bool on)
{
    if (GetAutonameLayers() == on)
        return;
    g_autonameLayers = on ? 1 : 0;
    WriteSettingInt(GSString(), GSString("AutonameLayers"), g_autonameLayers);
}

void GSLayer::AutoName(const GSString& baseName, GSLayer* parent, bool undo)
{
    (void)undo; // the name's undo record belongs to the undoable name setter
    if (!GetAutonameLayers()) {
        SetNameNoUndo(GSString());
        return;
    }
    std::string name = baseName.HasText() ? baseName.ToUtf8() : m_name.ToUtf8();
    if (!parent)
        parent = GetParentLayer();
    bool used[65] = {};
    if (parent)
        for (GSLayer* sibling = parent->GetFirstChildLayer(); sibling; sibling = sibling->GetNextLayer()) {
            if (sibling == this)
                continue;
            const std::string_view other = sibling->m_name.ByteView();
            if (other.substr(0, name.size()) != name)
                continue;
            const std::int64_t number = TrailingNumber(other, nullptr);
            if (number >= 1 && number <= 64)
                used[number] = true;
        }
    int free = 1;
    while (free <= 64 && used[free])
        ++free;
    if (free >= 2 && free <= 64) {
        std::size_t numberStart = 0;
        (void)TrailingNumber(name, &numberStart);
        if (numberStart != std::string_view::npos)
            name.resize(numberStart);
        name += ' ';
        name += std::to_string(free);
    }
    SetNameNoUndo(GSString::FromUtf8(name));
}

// ---- enumeration ----------------------------------------------------------------------------------

GSLayerEnumerator::GSLayerEnumerator(GSLayer* root) : m_walker(root, 0) {}

GSLayer* GSLayerEnumerator::Next()
{
    return static_cast<GSLayer*>(m_walker.Next());
}
