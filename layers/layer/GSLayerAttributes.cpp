// The attribute chain of a layer: attaching, replacing, finding and removing attributes, and the
// stack of draw delegates.

#include "foundation/object/GSNotificationCenter.h"
#include "layers/layer/GSLayer.h"
#include "layers/layer/GSLayerAttribute.h"
#include "layers/layer/LayerControlDelegate.h"

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSLayerAttribute, GSAttribute)

namespace {

void PostAttributesChanged(GSLayer* layer, const GSRuntimeClass* runtimeClass)
{
    GetDefaultNotificationCenter()->Post(GSString(GSLayerNotifications::kAttributesDidChange), layer,
                                         const_cast<GSRuntimeClass*>(runtimeClass));
}

void TellLayer(GSAttribute* attribute, GSLayer* layer)
{
    if (attribute->IsKindOfClass(&GSLayerAttribute::s_runtimeClass))
        static_cast<GSLayerAttribute*>(attribute)->SetLayer(layer);
}

void RecordAttributeChange(LayerControlDelegate* delegate, GSLayer* layer, GSAttribute* attribute,
                           std::uint32_t mask, bool removed)
{
    auto* action = new LayerAttributeUndoAction(layer, attribute, mask, removed);
    action->Retain();
    delegate->AddUndoAction(action);
    action->Release();
}

} // namespace

LayerAttributeUndoAction::LayerAttributeUndoAction(GSLayer* layer, GSAttribute* attribute, std::uint32_t mask,
                                                   bool removed)
    : m_mask(mask), m_removed(removed)
{
    AssignRetained(m_layer, layer);
    AssignRetained(m_attribute, attribute);
}

LayerAttributeUndoAction::~LayerAttributeUndoAction()
{
    ReleaseObjectField(m_attribute);
    ReleaseObjectField(m_layer);
}

GSAttribute* GSLayer::FindAttribute(const GSRuntimeClass* runtimeClass) const
{
    return static_cast<GSAttribute*>(GSRetainingChain::FindKindOf(&m_attributes, runtimeClass));
}

bool GSLayer::RemoveAttribute(std::uint32_t mask, const GSRuntimeClass* runtimeClass, bool undo)
{
    GSAttribute* found = FindAttribute(runtimeClass);
    if (!found)
        return false;
    if (undo)
        if (LayerControlDelegate* delegate = GetControlDelegate())
            RecordAttributeChange(delegate, this, found, mask, true);
    TellLayer(found, nullptr);
    found->Remove();
    PostAttributesChanged(this, runtimeClass);
    Changed(mask | kChangeAttributes, 0);
    return true;
}

void GSLayer::RemoveAttributeDeep(const GSRuntimeClass* runtimeClass, bool undo)
{
    (void)RemoveAttribute(0, runtimeClass, undo);
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
        child->RemoveAttributeDeep(runtimeClass, undo);
}

void GSLayer::SetAttributeWithMode(std::uint32_t mask, GSAttribute* attribute, bool deep, bool undo)
{
    if (!attribute)
        return;
    attribute->Retain();
    BeginChanges();
    const GSRuntimeClass* runtimeClass = attribute->GetRuntimeClass();
    if (deep)
        RemoveAttributeDeep(runtimeClass, undo);
    else
        (void)RemoveAttribute(0, runtimeClass, undo);
    if (undo)
        if (LayerControlDelegate* delegate = GetControlDelegate())
            RecordAttributeChange(delegate, this, attribute, mask, false);
    attribute->AddFirst(&m_attributes);
    TellLayer(attribute, this);
    PostAttributesChanged(this, runtimeClass);
    Changed(mask | kChangeAttributes, 0);
    (void)EndChanges();
    attribute->Release();
}

void GSLayer::SetAttributeNoUndo(GSAttribute* attribute)
{
    if (!attribute)
        return;
    attribute->Retain();
    ++m_notifySuppress;
    BeginChanges();
    (void)RemoveAttribute(0, attribute->GetRuntimeClass(), false);
    attribute->AddFirst(&m_attributes);
    TellLayer(attribute, this);
    PostAttributesChanged(this, attribute->GetRuntimeClass());
    Changed(kChangeAttributes, 0);
    (void)EndChanges();
    ResumeNotifications();
    attribute->Release();
}

// ---- draw delegates -------------------------------------------------------------------------------

void GSLayer::AttachDrawDelegate(GSLayerDrawDelegate* delegate, GSLayer* layer)
{
    if (!delegate || !layer)
        return;
    // A delegate sits on one stack: it leaves its old place first.
    layer->Retain();
    if (delegate->m_layer)
        delegate->m_layer->UnlinkDrawDelegate(delegate);
    ReleaseObjectField(delegate->m_layer);
    delegate->m_layer = layer;
    delegate->m_next = layer->m_firstDrawDelegate;
    layer->m_firstDrawDelegate = delegate;
}

void GSLayer::UnlinkDrawDelegate(GSLayerDrawDelegate* delegate)
{
    for (GSLayerDrawDelegate** link = &m_firstDrawDelegate; *link; link = &(*link)->m_next)
        if (*link == delegate) {
            *link = delegate->m_next;
            break;
        }
    delegate->m_next = nullptr;
}

GSLayerDrawDelegate::~GSLayerDrawDelegate()
{
    if (m_layer) {
        m_layer->UnlinkDrawDelegate(this);
        ReleaseObjectField(m_layer);
    }
}

bool GSLayerDrawDelegate::NeedsIsolation(GSLayer*)
{
    return false;
}

float GSLayerDrawDelegate::GetMargin(GSLayer*, const GSTRect<float>&)
{
    return 0.0f;
}
