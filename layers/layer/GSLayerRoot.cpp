/*
 * Connects the layer tree to its page; without a page there is no control delegate, and insertions
 * go unreported.
 */
#include "layers/layer/GSLayerRoot.h"

#include "layers/layer/LayerControlDelegate.h"

GS_IMPLEMENT_RUNTIME_CLASS(GSLayerRoot, GSLayer)

LayerControlDelegate* GSLayerRoot::GetControlDelegate()
{
    return m_page ? m_page->GetControlDelegate() : nullptr;
}

void GSLayerRoot::ChildChanged(GSLayer* child, std::uint32_t kind, std::int64_t)
{
    if (kind == kChildInserted && m_page)
        m_page->CheckFirstLayer(child);
}
