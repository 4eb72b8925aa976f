// The layer node: fields, ids, attributes and the batching and travel of changes.

#include "layers/layer/GSLayer.h"

#include "foundation/object/GSNotificationCenter.h"
#include "layers/layer/GSLayerAttribute.h"
#include "layers/layer/LayerControlDelegate.h"

#include <atomic>

GS_IMPLEMENT_RUNTIME_CLASS(GSLayer, GSRetainingTree)

namespace {

// Shared by all layers and atomic, so that layers constructed on different threads draw different
// ids. Relaxed order is enough because no other data is published through the counter.
std::atomic<std::uint32_t> g_uniqueIdCounter{0};

// The next id: counter + 1, and 1 again after 0xFFFFFFFF, so that no layer takes 0.
std::uint32_t DrawUniqueId()
{
    std::uint32_t previous = g_uniqueIdCounter.load(std::memory_order_relaxed);
    std::uint32_t next;
    // A failed exchange reloads previous with the current counter, so next is worked out again on
    // each round. From 0xFFFFFFFF the sum wraps to 0 and becomes 1.
    do {
        next = previous + 1u;
        if (next == 0u)
            next = 1u;
    } while (!g_uniqueIdCounter.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return next;
}

// Quality -2 (bits 13-14), pixel alignment 2 (bits 15-17), edit flags 7 (bits 19-22), printable,
// visible and align guide.
constexpr std::uint32_t kDefaultFlags = GSLayer::kFlagPrintable | GSLayer::kFlagVisible | (2u << 13) |
                                        (2u << 15) | (7u << 19) | GSLayer::kFlagAlignGuide;

// Reads a two's complement field of the given width, which must stay below 32. The default quality
// has raw value 2 in 2 bits: the sign bit is set, so the answer is 2 - 4 = -2. The default edit
// flags, 7 in 4 bits, leave the sign bit clear and stay 7.
std::int32_t SignedBits(std::uint32_t word, int shift, int width)
{
    std::uint32_t mask = (1u << width) - 1u;
    std::uint32_t raw = (word >> shift) & mask;
    if (raw & (1u << (width - 1)))
        return static_cast<std::int32_t>(raw) - static_cast<std::int32_t>(1u << width);
    return static_cast<std::int32_t>(raw);
}

// Keeps an object alive for a scope while observers run that may drop the last other reference.
// An object nobody holds yet (count 0) is left alone: a reference would destroy it at the end.
class ScopedHold
{
public:
    // The count is looked at once, here; the destructor goes by m_object alone, so Retain and
    // Release stay paired however the count changes in between.
    explicit ScopedHold(GSObject* object) : m_object(object && object->RetainCount() > 0 ? object : nullptr)
    {
        if (m_object)
            m_object->Retain();
    }
    ~ScopedHold()
    {
        if (m_object)
            m_object->Release();
    }
    ScopedHold(const ScopedHold&) = delete;
    ScopedHold& operator=(const ScopedHold&) = delete;

private:
    GSObject* m_object;
};

} // namespace

GSLayer::GSLayer() : m_flags(kDefaultFlags), m_uniqueId(DrawUniqueId()) {}

GSLayer::~GSLayer()
{
    // Takes the head of the chain each time, so the loop ends only because Remove unlinks it. The
    // back pointer is cleared first, since an attribute held elsewhere would otherwise keep
    // pointing at a destroyed layer.
    while (GSRetainingChain* attribute = m_attributes) {
        if (attribute->IsKindOfClass(&GSLayerAttribute::s_runtimeClass))
            static_cast<GSLayerAttribute*>(attribute)->SetLayer(nullptr);
        attribute->Remove();
    }
    // Children that outlive this layer (held elsewhere) must not keep it as their clip target.
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
        if (child->m_clipTarget == this)
            child->m_clipTarget = nullptr;
}

std::uint32_t GSLayer::GetUniqueIdCounter()
{
    return g_uniqueIdCounter.load(std::memory_order_relaxed);
}

void GSLayer::SetUniqueIdCounter(std::uint32_t counter)
{
    // The next layer takes counter + 1, so setting the counter back can hand out ids that living
    // layers still carry.
    g_uniqueIdCounter.store(counter, std::memory_order_relaxed);
}

// ---- fields ---------------------------------------------------------------------------------------

void GSLayer::SetNameNoUndo(const GSString& name)
{
    // Unlike the visible bit, the name is reported even when the new one equals the old.
    m_name = name;
    Changed(kChangeName, 0);
}

void GSLayer::SetVisibleNoUndo(bool visible)
{
    if (visible == IsVisible())
        return;
    if (visible)
        m_flags |= kFlagVisible;
    else
        m_flags &= ~kFlagVisible;
    Changed(kChangeVisibility, 0);
}

std::int32_t GSLayer::GetQuality() const
{
    return SignedBits(m_flags, 13, 2);
}

std::int32_t GSLayer::GetPixelAlignment() const
{
    return SignedBits(m_flags, 15, 3);
}

std::int32_t GSLayer::GetEditFlags() const
{
    return SignedBits(m_flags, 19, 4);
}

std::int32_t GSLayer::GetClippingMode() const
{
    return SignedBits(m_clipFlags, 1, 3);
}

void GSLayer::SetClippingModeNoUndo(std::int32_t mode)
{
    // Keeps the low three bits of the mode, so -4 to 3 survive the round trip: -1 is stored as 7
    // and GetClippingMode reads it back as -1. No change is reported; that is left to the caller.
    m_clipFlags = (m_clipFlags & ~(7u << 1)) | ((static_cast<std::uint32_t>(mode) & 7u) << 1);
}

void GSLayer::SetLayerMaskKindNoUndo(std::int32_t kind)
{
    // Kinds 0 to 7 fit; a larger value loses its upper bits, so 8 would be stored as 0, which
    // means no mask layer. Nothing is reported.
    m_flags = (m_flags & ~kFlagMaskKind) | ((static_cast<std::uint32_t>(kind) & 7u) << kFlagMaskKindShift);
}

// ---- tree -----------------------------------------------------------------------------------------

GSLayer* GSLayer::GetParentLayer() const
{
    // The casts here and in the next two methods are unchecked: every node linked into this tree
    // has to be a GSLayer.
    return static_cast<GSLayer*>(Parent());
}

GSLayer* GSLayer::GetFirstChildLayer() const
{
    return static_cast<GSLayer*>(FirstChild());
}

GSLayer* GSLayer::GetNextLayer() const
{
    return static_cast<GSLayer*>(NextSibling());
}

GSLayer* GSLayer::FindById(std::uint32_t id)
{
    if (m_uniqueId == id)
        return this;
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
        if (GSLayer* found = child->FindById(id))
            return found;
    return nullptr;
}

GSLayer* GSLayer::FindByName(const GSString& name)
{
    if (m_name.EqualsBytesN(name, -1))
        return this;
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
        if (GSLayer* found = child->FindByName(name))
            return found;
    return nullptr;
}

bool GSLayer::IsParentChainVisible() const
{
    // Starts at the parent, so the layer's own visible bit does not count, and a layer without
    // parent answers true.
    for (GSLayer* layer = GetParentLayer(); layer; layer = layer->GetParentLayer())
        if (!layer->IsVisible())
            return false;
    return true;
}

LayerControlDelegate* GSLayer::GetControlDelegate()
{
    // Climbs by virtual calls, so the nearest ancestor that overrides the method ends the search.
    // A tree whose root does not override it answers null. GetPage works the same way.
    GSLayer* parent = GetParentLayer();
    return parent ? parent->GetControlDelegate() : nullptr;
}

GSLayerPageHost* GSLayer::GetPage()
{
    GSLayer* parent = GetParentLayer();
    return parent ? parent->GetPage() : nullptr;
}

void GSLayer::ChildChanged(GSLayer*, std::uint32_t, std::int64_t) {}

void GSLayer::WillDelete(bool) {}

void GSLayer::ResolveClipTarget()
{
    // A target that is already set is kept, even if the parent has changed since. The pointer
    // holds no reference; the target's destructor clears it in the children it still has.
    if (!GetLayerMaskKind() || m_clipTarget)
        return;
    GSLayer* parent = GetParentLayer();
    if (parent && (!parent->IsGroup() || (parent->m_flags & kFlagIsolated)))
        m_clipTarget = parent;
}

void GSLayer::RefreshEffects(bool undo)
{
    ResolveClipTarget();
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
        child->RefreshEffects(undo);
}

// ---- geometry -------------------------------------------------------------------------------------

void GSLayer::SetMatrixToParentNoUndo(const GSDrawingMatrix& matrix)
{
    // Set also drops the cached inverse. The page matrices of all descendants contain this matrix,
    // so their caches have to go as well as the layer's own.
    m_matrixToParent.Set(matrix);
    m_flags &= ~kFlagPageMatrixValid;
    ClearPageMatrixCachesBelow();
}

const GSDrawingMatrix& GSLayer::GetMatrixToPage()
{
    if (!(m_flags & kFlagPageMatrixValid)) {
        // Works upwards until it meets a valid cache or the root and fills the caches on the way
        // back. The returned reference is to the cache itself, so its value changes when the
        // matrix is next worked out after an invalidation.
        GSLayer* parent = GetParentLayer();
        m_matrixToPageCache.Set(parent ? m_matrixToParent.matrix * parent->GetMatrixToPage()
                                       : m_matrixToParent.matrix);
        m_flags |= kFlagPageMatrixValid;
    }
    return m_matrixToPageCache.matrix;
}

void GSLayer::ClearPageMatrixCachesBelow()
{
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer()) {
        child->m_flags &= ~kFlagPageMatrixValid;
        child->ClearPageMatrixCachesBelow();
    }
}

void GSLayer::DropBoundsCachesUpwards()
{
    for (GSLayer* layer = this; layer; layer = layer->GetParentLayer())
        layer->m_flags &= ~(kFlagBoundsValid | kFlagFullBoundsValid);
}

// ---- changes --------------------------------------------------------------------------------------

void GSLayer::BeginChanges()
{
    // Only the step from 0 to 1 opens a batch further up; inner calls just count. If a leaf begins
    // twice, its nesting is 2 while each ancestor and the delegate were entered once.
    if (++m_changeNesting != 1)
        return;
    // The outermost batch opens one on the parent, or on the page at the root; EndChanges closes
    // the same one even when the layer has moved in between.
    m_batchParent = GetParentLayer();
    m_batchDelegate = nullptr;
    // The parent is held until the batch closes on it, wherever the layer goes meanwhile.
    m_batchParentHeld = m_batchParent && m_batchParent->RetainCount() > 0;
    if (m_batchParentHeld)
        m_batchParent->Retain();
    if (m_batchParent)
        m_batchParent->BeginChanges();
    else if ((m_batchDelegate = GetControlDelegate()))
        m_batchDelegate->BeginChanges();
    m_pendingChanges = 0;
}

// An inner call answers the nesting that remains, an unmatched call 0. The outermost call reports
// what was collected, then closes the batch on the parent or delegate and passes on its answer.
std::int32_t GSLayer::EndChanges()
{
    if (m_changeNesting == 0)
        return 0;
    if (--m_changeNesting > 0)
        return m_changeNesting;
    // Observers reached through Changed or the parent's batch may drop the last other reference,
    // and members are still used after both.
    ScopedHold self(this);
    // Taken before the collected changes are reported: reporting them may open and close other
    // batches of this layer.
    GSLayer* parent = m_batchParent;
    LayerControlDelegate* delegate = m_batchDelegate;
    const bool parentHeld = m_batchParentHeld;
    m_batchParent = nullptr;
    m_batchDelegate = nullptr;
    m_batchParentHeld = false;
    // The nesting is 0 by now, so Changed reports instead of collecting again. A rename and a
    // visibility change, 8 and 0x10, come out as one mask 0x2018. An empty batch reports nothing
    // but still closes the one above.
    if (std::uint32_t pending = m_pendingChanges) {
        m_pendingChanges = 0;
        Changed(pending | kChangeBatchEnd, 0);
    }
    if (!parent)
        return delegate ? delegate->EndChanges() : 0;
    // While the parent closes its batch, changes that reach this layer are collected; they are
    // reported afterwards as a batch of their own rather than lost.
    ++m_changeNesting;
    m_pendingChanges = 0;
    std::int32_t answer = parent->EndChanges();
    if (parentHeld)
        parent->Release();
    --m_changeNesting;
    // This is where a 0x100 lands that a moved parent sent down while closing its batch; it goes
    // out as 0x2100. The parent may be gone after the Release above, so Changed looks it up
    // afresh.
    if (std::uint32_t late = m_pendingChanges) {
        m_pendingChanges = 0;
        Changed(late | kChangeBatchEnd, 0);
    }
    return answer;
}

// Runs the mask through the attributes from the head of the chain on, each filter receiving the
// answer of the one before.
std::uint32_t GSLayer::FilterChangeThroughAttributes(std::uint32_t mask)
{
    if (!m_attributes)
        return mask;
    static const GSString kInterfaceName(LayerDidChangeInterface::kName);
    // While this is raised, changes that a filter makes to the layer are not reported and cannot
    // re-enter the filters; Changed only drops the full-bounds cache for them.
    ++m_notifySuppress;
    GSRetainingChain* attribute = m_attributes;
    while (attribute) {
        // A filter may take its attribute out of the chain: hold it and step on first.
        attribute->Retain();
        GSRetainingChain* next = attribute->Next();
        if (auto* filter = static_cast<LayerDidChangeInterface*>(attribute->GetInterface(kInterfaceName)))
            mask = filter->FilterChange(this, mask, 1);
        if (next && next->List() != &m_attributes)
            next = nullptr;
        attribute->Release();
        attribute = next;
    }
    --m_notifySuppress;
    return mask;
}

// Drops the change while suppressed, collects it inside a batch, and otherwise reports it: filters
// first, then the notification, the control delegate, the children and last the parent.
void GSLayer::Changed(std::uint32_t mask, std::int64_t value)
{
    if (m_notifySuppress != 0) {
        // The cache is dropped even though nothing is reported, or bounds read before the batch
        // closes would be stale.
        if (mask & kChangeFullBounds)
            m_flags &= ~kFlagFullBoundsValid;
        return;
    }
    if (m_changeNesting != 0) {
        // Only the mask is collected; the value is lost, and the batch later reports 0 in its
        // place.
        m_pendingChanges |= mask;
        if (mask & kChangeFullBounds)
            m_flags &= ~kFlagFullBoundsValid;
        return;
    }

    // Observers may take the layer out of its tree and drop it.
    ScopedHold self(this);
    // A filter that answers 0 does not stop the report: the notification and the delegate call
    // still follow, only the steps for children and parent fall away.
    const std::uint32_t m = FilterChangeThroughAttributes(mask);
    const std::uint32_t working = m;

    // The change reaches the parent as part of one batch of the parent.
    GSLayer* parent = GetParentLayer();
    ScopedHold holdParent(parent);
    if (parent)
        parent->BeginChanges();

    if (!NotificationsQuiet()) {
        // The record is a local, so observers may read it only while Post runs.
        GSLayerChange change{working, value};
        GetDefaultNotificationCenter()->Post(GSString(GSLayerNotifications::kLayerDidChange), this, &change);
    }
    if (LayerControlDelegate* delegate = GetControlDelegate())
        delegate->LayerChanged(1);

    // 0x100 is itself a placement bit, so the message travels down the whole subtree. It is not
    // among the full-bounds bits, so the children do not report it back up to this layer. The
    // children of a root are not told.
    if ((m & kChangePlacement) && parent)
        for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
            child->Changed(kChangeParentTransformed, 0);

    // The parent seen now: an observer may have moved the layer.
    GSLayer* current = GetParentLayer();
    if (m & kChangeFullBounds) {
        m_flags &= ~kFlagFullBoundsValid;
        if (current) {
            current->ChildChanged(this, m, value);
            // A group also learns that a child was moved or resized, unless an ancestor's
            // transform caused it. A visible text layer moved with 0x40 in a group sends 6 |
            // 0x40C0 = 0x40C6. A hidden, non-clipping one sends just 0x40C0, and for a pure
            // content change nothing.
            const std::uint32_t parentMask =
                current->IsGroup() && (m & kChangeTransformed) && !(m & kChangeParentTransformed) ? 0x40C0u
                                                                                                  : 0x4000u;
            if (HasDrawableContent())
                NotifyParentChanged((IsGroup() ? kChangeGroup : kChangeContent) | parentMask, false);
            else if (parentMask == 0x40C0u)
                current->Changed(0x40C0u, 0);
        }
    }

    // Closes the batch on the parent that opened it, which need not be the current one if an
    // observer moved the layer.
    if (parent)
        parent->EndChanges();
}

void GSLayer::NotifyParentChanged(std::uint32_t mask, bool redraw)
{
    GSLayer* parent = GetParentLayer();
    if (!parent)
        return;
    parent->Changed(mask | kChangeFromChild, 0);
    if (redraw)
        parent->InvalidateArea(nullptr, 1);
}

void GSLayer::ChangedDeep()
{
    // The open batch gathers what the children send up together with the layer's own 6. With a
    // visible child that is no group, and no filters, it closes with the single mask 0x6006.
    BeginChanges();
    for (GSLayer* child = GetFirstChildLayer(); child; child = child->GetNextLayer())
        child->ChangedDeep();
    Changed(kChangeContent, 0);
    (void)EndChanges();
}

bool GSLayer::IsRedrawSuppressed() const
{
    // The counters of all ancestors count, so suppressing redraw on a group also silences
    // everything below it.
    for (const GSLayer* layer = this; layer; layer = layer->GetParentLayer())
        if (layer->m_redrawSuppress != 0)
            return true;
    return false;
}

void GSLayer::InvalidateArea(const GSTRect<float>* area, std::int32_t redraw)
{
    if (IsRedrawSuppressed())
        return;
    if (LayerControlDelegate* delegate = GetControlDelegate())
        delegate->InvalidateLayerArea(this, area, redraw);
}

bool GSLayer::NotificationsQuiet()
{
    GSLayerPageHost* page = GetPage();
    // Without a page the answer is true, so a detached layer posts no "LayerDidChange".
    return !page || page->NotificationsQuiet();
}

std::int32_t GSLayer::BeginUndoGroup(const GSString& name, GSObject* recordedAction, std::int32_t flags)
{
    // The undo group opens before the batch and EndUndoGroup closes them in reverse, so changes
    // reported when the batch ends still fall inside the group. Without page or delegate only the
    // batch is opened, and the answer is 0.
    LayerControlDelegate* delegate = GetPage() ? GetControlDelegate() : nullptr;
    std::int32_t answer = delegate ? delegate->BeginUndoGroup(name, recordedAction, flags) : 0;
    BeginChanges();
    return answer;
}

void GSLayer::EndUndoGroup()
{
    (void)EndChanges();
    if (LayerControlDelegate* delegate = GetPage() ? GetControlDelegate() : nullptr)
        delegate->EndUndoGroup();
}
