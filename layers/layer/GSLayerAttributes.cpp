// The attribute chain of a layer: attaching, replacing, finding and removing attributes, and the
// stack of draw delegates.

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/services/GSSystemHelpers.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "layers/layer/GSLayer.h"
#include "layers/layer/GSLayerAttribute.h"
#include "layers/layer/LayerControlDelegate.h"

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSLayerAttribute, GSAttribute)

namespace {

// The user info is the runtime class and not the attribute, since an observer may hear of an
// attribute that is already gone. The cast drops const because user info travels as a plain void
// pointer.
void PostAttributesChanged(GSLayer* layer, const GSRuntimeClass* runtimeClass)
{
    GetDefaultNotificationCenter()->Post(GSString(GSLayerNotifications::kAttributesDidChange), layer,
                                         const_cast<GSRuntimeClass*>(runtimeClass));
}

// Plain attributes have no layer pointer, so the class is checked before the cast and other
// attributes are left alone.
void TellLayer(GSAttribute* attribute, GSLayer* layer)
{
    if (attribute->IsKindOfClass(&GSLayerAttribute::s_runtimeClass))
        static_cast<GSLayerAttribute*>(attribute)->SetLayer(layer);
}

void RecordAttributeChange(LayerControlDelegate* delegate, GSLayer* layer, GSAttribute* attribute,
                           std::uint32_t mask, bool removed)
{
    // The record retains the layer and the attribute, so it has to be made while both are still
    // alive. The reference held here covers the hand-over; afterwards the record lives on only if
    // the delegate kept it.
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

// Takes off one attribute per call. When none is found it returns false without a notification or
// change report. The undo argument has no effect on a layer without a control delegate.
bool GSLayer::RemoveAttribute(std::uint32_t mask, const GSRuntimeClass* runtimeClass, bool undo)
{
    GSAttribute* found = FindAttribute(runtimeClass);
    if (!found)
        return false;
    if (undo)
        if (LayerControlDelegate* delegate = GetControlDelegate())
            RecordAttributeChange(delegate, this, found, mask, true);
    // The attribute is told before it leaves the chain, because Remove may give up the last
    // reference to it. After that only its class is used.
    TellLayer(found, nullptr);
    found->Remove();
    PostAttributesChanged(this, runtimeClass);
    Changed(mask | kChangeAttributes, 0);
    return true;
}

// Goes on into the children whether or not this layer had such an attribute.
void GSLayer::RemoveAttributeDeep(const GSRuntimeClass* runtimeClass, bool undo)
{
    (void)RemoveAttribute(0, runtimeClass, undo);
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
        child->RemoveAttributeDeep(runtimeClass, undo);
}

// Replaces the attribute of the same class. With deep set, the layers below lose theirs too, but
// only this layer receives the new one.
void GSLayer::SetAttributeWithMode(std::uint32_t mask, GSAttribute* attribute, bool deep, bool undo)
{
    if (!attribute)
        return;
    // Keeps the attribute alive through the removal below, which would otherwise be able to
    // destroy it when it is the very one already attached.
    attribute->Retain();
    BeginChanges();
    const GSRuntimeClass* runtimeClass = attribute->GetRuntimeClass();
    if (deep)
        RemoveAttributeDeep(runtimeClass, undo);
    else
        (void)RemoveAttribute(0, runtimeClass, undo);
    // Recorded after the removal of the old attribute, so the undo list holds removal and
    // attachment in the order they happened.
    if (undo)
        if (LayerControlDelegate* delegate = GetControlDelegate())
            RecordAttributeChange(delegate, this, attribute, mask, false);
    attribute->AddFirst(&m_attributes);
    TellLayer(attribute, this);
    PostAttributesChanged(this, runtimeClass);
    // The caller's mask is reported once, here. The removal above passed 0, so with a mask of 1 it
    // reported kChangeAttributes alone and this call adds the 1.
    Changed(mask | kChangeAttributes, 0);
    (void)EndChanges();
    attribute->Release();
}

void GSLayer::SetAttributeNoUndo(GSAttribute* attribute)
{
    if (!attribute)
        return;
    attribute->Retain();
    // Raised before BeginChanges and resumed after EndChanges, so that whatever closing the
    // bracket reports still falls inside the suppression. The null check returns earlier and
    // leaves the count balanced.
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
    // The new layer was retained before this release, so attaching a delegate again to the layer
    // it already sits on cannot drop that layer's last reference.
    ReleaseObjectField(delegate->m_layer);
    delegate->m_layer = layer;
    delegate->m_next = layer->m_firstDrawDelegate;
    layer->m_firstDrawDelegate = delegate;
}

void GSLayer::UnlinkDrawDelegate(GSLayerDrawDelegate* delegate)
{
    // Walks the links and not the delegates, so the first one needs no special case. In a stack A,
    // B, C, taking out B stops at A's m_next and sets it to C.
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
        // Unlinking comes before the release, which may destroy the layer.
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

// ---- cached alpha ---------------------------------------------------------------------------------

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(LayerAlphaAttribute, GSAttribute)
GS_IMPLEMENT_RUNTIME_CLASS(LayerClippingAttribute, LayerAlphaAttribute)
GS_IMPLEMENT_RUNTIME_CLASS(LayerImageWorkAttribute, LayerAlphaAttribute)
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(SelfDeletingLayerAttribute, GSAttribute)

LayerAlphaAttribute::LayerAlphaAttribute() : m_quality(gsQualityParams.Get()), m_changeTime(GetTickCount()) {}

bool LayerAlphaAttribute::IsEqual(const GSAttribute& other) const
{
    // The class comparison must come first, as it makes the cast valid. Two attributes without a
    // cached alpha both have scale -1 and so compare equal if their classes match.
    return other.GetRuntimeClass() == GetRuntimeClass() &&
           static_cast<const LayerAlphaAttribute&>(other).m_scale == m_scale;
}

void* LayerAlphaAttribute::GetInterface(const GSString& name)
{
    // The cast to the interface matters: it is a second base, so its address can differ from that
    // of this, and a void pointer can no longer be adjusted by the receiver.
    if (name.EqualsBytesN(GSString(LayerDidChangeInterface::kName), -1))
        return static_cast<LayerDidChangeInterface*>(this);
    return GSAttribute::GetInterface(name);
}

std::uint32_t LayerAlphaAttribute::FilterChange(GSLayer*, std::uint32_t mask, std::int32_t)
{
    // A mask of 8 leaves the cache alone, while 12 (8 and 4) drops it. The mask itself is passed
    // on unchanged in either case.
    if (!(mask & 7u))
        return mask;
    if (m_currentAlpha && !m_currentAlpha->IsEmpty()) {
        m_currentAlpha = nullptr;
        m_alphaPicture = PIC();
        m_scale = -1.0f;
        m_alphaRect = GSTRect<float>{};
    }
    m_changeTime = GetTickCount();
    return mask;
}

void LayerAlphaAttribute::SetAlpha(const PIC& alpha, float scale, const GSDrawingMatrix& matrix,
                                   GSLayer* layer)
{
    m_alphaPicture = alpha;
    // Points into this same object, which is what HasValidAlpha tests.
    m_currentAlpha = &m_alphaPicture;
    m_scale = scale;
    m_matrix = matrix;
    m_layer = layer;
}

void LayerAlphaAttribute::CopyAlphaFrom(const LayerAlphaAttribute& source)
{
    if (!source.HasValidAlpha())
        return;
    m_scale = source.m_scale;
    m_alphaPicture = source.m_alphaPicture;
    // Set to this object's own picture. The source's pointer would fail HasValidAlpha here and
    // dangle once the source is destroyed.
    m_currentAlpha = &m_alphaPicture;
    m_matrix = source.m_matrix;
    m_quality = source.m_quality;
    m_alphaRect = source.m_alphaRect;
    // Values 0 and 2 are not copied: they keep what the constructor gave them, 0 for clipping and
    // 1 for image works.
    m_values[1] = source.m_values[1];
    m_values[3] = source.m_values[3];
    m_changeTime = source.m_changeTime;
}

GSAttribute* LayerClippingAttribute::Clone() const
{
    // Without a current alpha the clone is still returned, just with nothing cached. Its alpha
    // layer stays null until SetAlphaLayer is called.
    auto* copy = new LayerClippingAttribute();
    copy->CopyAlphaFrom(*this);
    return copy;
}

LayerImageWorkAttribute::LayerImageWorkAttribute()
{
    m_values[0] = 1;
    m_values[2] = 1;
}

GSAttribute* LayerImageWorkAttribute::Clone() const
{
    auto* copy = new LayerImageWorkAttribute();
    copy->CopyAlphaFrom(*this);
    return copy;
}

void GSLayer::AttachClippingAttribute()
{
    SetAttributeNoUndo(new LayerClippingAttribute());
}

GSAttribute* GSLayer::CopyAlphaAttributeFor(GSAttribute* attribute, GSLayer* layer)
{
    if (!attribute || !attribute->IsKindOfClass(&LayerAlphaAttribute::s_runtimeClass))
        return nullptr;
    auto* source = static_cast<LayerAlphaAttribute*>(attribute);
    // Checked before cloning, because Clone would hand back an attribute with an empty cache where
    // the caller is to get null.
    if (!source->HasValidAlpha())
        return nullptr;
    auto* copy = static_cast<LayerAlphaAttribute*>(source->Clone());
    if (copy)
        copy->SetAlphaLayer(layer);
    return copy;
}

// ---- self-deleting attributes ---------------------------------------------------------------------

void* SelfDeletingLayerAttribute::GetInterface(const GSString& name)
{
    if (name.EqualsBytesN(GSString(LayerDidChangeInterface::kName), -1))
        return static_cast<LayerDidChangeInterface*>(this);
    return GSAttribute::GetInterface(name);
}

std::uint32_t SelfDeletingLayerAttribute::FilterChange(GSLayer* layer, std::uint32_t mask, std::int32_t value)
{
    // Only bit 1, the content change, triggers the removal.
    if (interfaceSwitch || !(mask & 1u) || !layer)
        return mask;
    GSLayerPageHost* page = layer->GetPage();
    if (!page || page->IsReplayingUndo() || !page->HasOpenUndoGroup())
        return mask;
    (void)layer->RemoveAttribute(0, GetRuntimeClass(), value != 0);
    // A nonzero value made the removal undoable. The removal may have released the last reference
    // to this object, so no member is touched from here on.
    return mask | GSLayer::kChangeAttributes;
}
