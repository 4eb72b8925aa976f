// Comparing and copying layers.

#include "foundation/object/GSAttribute.h"
#include "layers/layer/GSLayer.h"
#include "layers/layer/GSLayerAttribute.h"

// Compares placement on the page, exact class, intensity, blend mode and the children pair by pair
// in order. Names and attributes are not compared.
bool GSLayer::IsSameContent(GSLayer* other)
{
    if (!other)
        return false;
    if (!GetMatrixToPage().IsEqual(other->GetMatrixToPage()))
        return false;
    if (GetRuntimeClass() != other->GetRuntimeClass())
        return false;
    if (m_intensity != other->m_intensity || m_blendMode != other->m_blendMode)
        return false;
    GSLayer* mine = GetFirstChildLayer();
    GSLayer* theirs = other->GetFirstChildLayer();
    for (; mine && theirs; mine = mine->GetNextLayer(), theirs = theirs->GetNextLayer())
        if (!mine->IsSameContent(theirs))
            return false;
    // Both lists must end together: with two children against three, theirs is still set here and
    // the answer is false.
    return !mine && !theirs;
}

GSLayer* GSLayer::Clone(std::int32_t)
{
    auto* copy = new GSLayer();
    CopyBaseFields(copy);
    CopyChildrenInto(copy, nullptr);
    return copy;
}

void GSLayer::CopyBaseFields(GSLayer* target)
{
    if (!target || target == this)
        return;
    target->m_name = m_name;
    target->m_intensity = m_intensity;
    target->m_blendMode = m_blendMode;
    target->m_channelMask = m_channelMask;
    target->m_clippingWidth = m_clippingWidth;
    target->m_frameOffset = m_frameOffset;
    target->m_auxFlags = m_auxFlags;
    // The lowest bit is not copied (5 becomes 4), because InsertLayer skips RefreshEffects for a
    // layer that has it set.
    target->m_clipFlags = m_clipFlags & ~1u;
    // The switches; the cache bits follow the caches below.
    const std::uint32_t cacheBits = kFlagPageMatrixValid | kFlagBoundsValid | kFlagFullBoundsValid;
    target->m_flags = m_flags & ~cacheBits;

    // Each Remove moves the head of the chain, so it is read afresh until the chain is empty.
    // Layer attributes are told null first, while they surely still exist.
    while (GSRetainingChain* old = target->m_attributes) {
        if (old->IsKindOfClass(&GSLayerAttribute::s_runtimeClass))
            static_cast<GSLayerAttribute*>(old)->SetLayer(nullptr);
        old->Remove();
    }
    // Copies keep the chain's order.
    for (GSRetainingChain* link = m_attributes; link; link = link->Next()) {
        GSAttribute* copy = static_cast<GSAttribute*>(link)->Clone();
        if (!copy)
            continue;
        // AddFirst would reverse the order here. An attribute whose Clone gives null is simply
        // left out.
        copy->AddLast(&target->m_attributes);
        if (copy->IsKindOfClass(&GSLayerAttribute::s_runtimeClass))
            static_cast<GSLayerAttribute*>(copy)->SetLayer(target);
    }

    target->m_boundsCache = m_boundsCache;
    target->m_fullBoundsCache = m_fullBoundsCache;
    target->m_flags |= m_flags & (kFlagBoundsValid | kFlagFullBoundsValid);
    // Detached, the copy keeps this layer's page placement in its matrix to parent.
    target->m_matrixToParent.Set(GetMatrixToPage());
    // Copied after the GetMatrixToPage call above, which brings this cache up to date. For a
    // detached layer both matrices are equal, so the flag can be set at once.
    target->m_matrixToPageCache = m_matrixToPageCache;
    target->m_flags |= kFlagPageMatrixValid;
    target->m_strokeMatrix = m_strokeMatrix;
}

void GSLayer::CopyChildrenInto(GSLayer* target, const GSDrawingMatrix* matrix)
{
    if (!target)
        return;
    // An identity matrix is treated like none, which spares the copies a multiplication and a
    // dropped cache.
    if (matrix && matrix->IsEqual(GSDrawingMatrix::Identity()))
        matrix = nullptr;
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer()) {
        if (!ShouldCopyChild(child))
            continue;
        GSLayer* copy = child->Clone(0);
        if (!copy)
            continue;
        // Gives the copy an owner until the target holds it.
        copy->Retain();
        if (matrix) {
            // The detached copy's matrix to parent is its page placement, so the extra matrix
            // applies in page space; InsertLayer then makes the result relative to the target.
            // Layers below the copy are placed relative to it and follow without being multiplied
            // themselves.
            copy->m_matrixToParent.Set(copy->m_matrixToParent.matrix * *matrix);
            copy->m_flags &= ~kFlagPageMatrixValid;
        }
        (void)target->InsertLayer(true, copy, -1, nullptr, false);
        copy->Release();
    }
}

void GSLayer::CopyStateFrom(GSLayer* source)
{
    if (!source || CountChildren() != source->CountChildren())
        return;
    GSLayer* mine = GetFirstChildLayer();
    GSLayer* theirs = source->GetFirstChildLayer();
    for (; mine && theirs; mine = mine->GetNextLayer(), theirs = theirs->GetNextLayer()) {
        if (mine->GetRuntimeClass() != theirs->GetRuntimeClass())
            return;
        mine->CopyStateFrom(theirs);
    }
}
