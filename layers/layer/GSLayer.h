#pragma once
// The node of every page's layer tree and the base of every layer kind. A plain GSLayer that is
// not a root is a group layer. The tree links are those of GSRetainingTree: a parent holds one
// reference on each child.
//
// Every property change ends in Changed (mask, value). Inside a batch (BeginChanges /
// EndChanges) the masks are collected and reported once, with 0x2000 added, when the outermost
// batch of the layer closes; a reported change is posted as "LayerDidChange", travels to the
// parent with 0x4000 added and finally reaches the page through its control delegate.

#include "foundation/containers/GSTPoint.h"
#include "foundation/containers/GSTree.h"
#include "foundation/string/GSString.h"
#include "geometry/matrix/GSDrawingMatrix.h"

#include <cstdint>

class GSAttribute;
class GSLayer;
class GSLayerDrawDelegate;
class GSLayerPageHost;
class GSRetainingChain;
class LayerControlDelegate;

// A matrix with its cached inverse.
struct GSLayerMatrix
{
    GSDrawingMatrix matrix;
    GSDrawingMatrix inverse;
    std::uint16_t inverseValid = 1;

    void Set(const GSDrawingMatrix& value)
    {
        matrix = value;
        inverseValid = 0;
    }
    const GSDrawingMatrix& Inverse()
    {
        if (!inverseValid) {
            inverse = matrix.Inverted();
            inverseValid = 1;
        }
        return inverse;
    }
};

// The user information of "LayerDidChange".
struct GSLayerChange
{
    std::uint32_t mask;
    std::int64_t value;
};

// The interface through which attributes filter the changes of their layer, asked for by name
// with GSObject::GetInterface.
class LayerDidChangeInterface
{
public:
    static constexpr const char* kName = "LayerDidChangeInterface";
    virtual ~LayerDidChangeInterface() = default;
    // Receives a change mask of the layer and answers the mask the layer continues with.
    virtual std::uint32_t FilterChange(GSLayer* layer, std::uint32_t mask, std::int32_t value) = 0;
};

// Names of the notifications that layers post on the default notification centre. The sending
// object is the layer; the user information is given with each name.
namespace GSLayerNotifications {
inline constexpr const char* kLayerDidChange = "LayerDidChange";             // GSLayerChange*
inline constexpr const char* kGroupDidInsertChild = "GroupDidInsertChild";   // object: the parent, the child
inline constexpr const char* kLayerDidInsert = "LayerDidInsert";             // the parent
inline constexpr const char* kLayerWillRemove = "LayerWillRemove";           // the parent
inline constexpr const char* kLayerWillDelete = "LayerWillDelete";           // the parent
inline constexpr const char* kAttributesDidChange = "GSAttributesDidChange"; // the runtime class
} // namespace GSLayerNotifications

class GSLayer;

// A depth-first walk below a layer (the layer itself is not returned).
class GSLayerEnumerator
{
public:
    explicit GSLayerEnumerator(GSLayer* root);
    virtual ~GSLayerEnumerator() = default;
    // The next layer, null at the end.
    virtual GSLayer* Next();

private:
    GSRetainingTreeEnumerator m_walker;
};

class GSLayer : public GSRetainingTree
{
    GS_DECLARE_RUNTIME_CLASS(GSLayer)

public:
    // Layer kinds: single bits, so that sets of kinds are masks.
    enum : std::int32_t {
        kKindImage = 1,
        kKindVector = 2,
        kKindText = 4,
        kKindGroup = 8,
        kKindVirtual = 16,
        kKindPlaceholder = 32,
        kKindBooleanGroup = 64,
        kKindMeshGradient = 128,
    };

    // Change masks.
    enum : std::uint32_t {
        kChangeAppearance = 4,
        kChangeContent = 6,
        kChangeGroup = 7,
        kChangeName = 8,
        kChangeVisibility = 0x10,
        kChangeAttributes = 0x30,
        kChangeMoved = 0x40,
        kChangeResized = 0x80,
        kChangeTransformed = 0xC0,
        kChangeParentTransformed = 0x100,
        kChangeImageWorks = 0x230,
        kChangeBatchEnd = 0x2000,
        kChangeFromChild = 0x4000,
        kChildInserted = 0x8000,
        kChildRemoving = 0x10000,
        kChangeFullBounds = 0xC7, // the full-bounds cache becomes invalid
        kChangePlacement = 0x1C0, // the children are told 256
    };

    // Bits of the flag word.
    enum : std::uint32_t {
        kFlagPageMatrixValid = 1u << 0,
        kFlagBoundsValid = 1u << 1,
        kFlagFullBoundsValid = 1u << 2,
        kFlagClipping = 1u << 3,
        kFlagInvertClipping = 1u << 4,
        kFlagMaskKindShift = 5,
        kFlagMaskKind = 7u << 5,
        kFlagPrintable = 1u << 8,
        kFlagVisible = 1u << 9,
        kFlagRelativeColors = 1u << 12,
        kFlagIsolated = 1u << 18,
        kFlagEffectsPassive = 1u << 23,
        kFlagAlignGuide = 1u << 26,
        kFlagRedrawExtension = 1u << 27,
    };

    GSLayer();
    ~GSLayer() override;

    // ---- kind -----------------------------------------------------------------------------------

    virtual std::int32_t GetLayerKind() const { return kKindGroup; }
    // Sizing flags: 2, resized by scaling the matrix.
    virtual std::int32_t GetSizeBehaviour() const { return 2; }
    virtual bool AcceptsChild(GSLayer* layer) { return layer != nullptr; }
    // The layer itself when its kind is group, else null.
    GSLayer* AsGroup() { return GetLayerKind() == kKindGroup ? this : nullptr; }
    bool IsGroup() const { return GetLayerKind() == kKindGroup; }
    // The mask a parent sends after a child was inserted or removed: 6, or 7 for a group.
    std::uint32_t GetParentChangeMask() const { return IsGroup() ? kChangeGroup : kChangeContent; }

    // ---- fields ---------------------------------------------------------------------------------

    const GSString& GetName() const { return m_name; }
    // Stores the name without undo and reports mask 8.
    void SetNameNoUndo(const GSString& name);
    float GetIntensity() const { return m_intensity; }
    std::int16_t GetBlendMode() const { return m_blendMode; }
    std::int16_t GetChannelMask() const { return m_channelMask; }
    std::uint32_t GetFlags() const { return m_flags; }
    bool IsVisible() const { return (m_flags & kFlagVisible) != 0; }
    bool IsClipping() const { return (m_flags & kFlagClipping) != 0; }
    // Visible or clipping.
    bool HasDrawableContent() const { return (m_flags & (kFlagVisible | kFlagClipping)) != 0; }
    // Stores the visible bit without undo and reports mask 16.
    void SetVisibleNoUndo(bool visible);
    // Drawing quality, signed 2 bits (-2: the drawing's own).
    std::int32_t GetQuality() const;
    // Pixel alignment, signed 3 bits.
    std::int32_t GetPixelAlignment() const;
    // Edit flags, signed 4 bits.
    std::int32_t GetEditFlags() const;
    // Clipping mode, signed 3 bits of the clip flags.
    std::int32_t GetClippingMode() const;
    void SetClippingModeNoUndo(std::int32_t mode);
    // Layer-mask kind (0: not a mask layer).
    std::int32_t GetLayerMaskKind() const
    {
        return static_cast<std::int32_t>((m_flags & kFlagMaskKind) >> kFlagMaskKindShift);
    }
    void SetLayerMaskKindNoUndo(std::int32_t kind);
    GSLayer* GetClipTarget() const { return m_clipTarget; }
    std::uint32_t GetUniqueId() const { return m_uniqueId; }
    std::uint16_t GetChangeNesting() const { return m_changeNesting; }

    // The counter from which the next layer takes its id (the next id is counter + 1, never 0).
    static std::uint32_t GetUniqueIdCounter();
    static void SetUniqueIdCounter(std::uint32_t counter);

    // Same placement on the page, same class, opacity and blend mode, and children that are the
    // same content pairwise.
    virtual bool IsSameContent(GSLayer* other);

    // ---- copies ---------------------------------------------------------------------------------

    // A new detached layer of the same kind with the same base fields and copies of the children.
    virtual GSLayer* Clone(std::int32_t flags);
    // Copies the base fields into another, detached layer: properties, copies of the attributes,
    // the bounds caches and the page placement.
    void CopyBaseFields(GSLayer* target);
    // Appends clones of the children that ShouldCopyChild accepts to the target, each keeping its
    // page placement, moved by the matrix (in page coordinates) when one is given.
    void CopyChildrenInto(GSLayer* target, const GSDrawingMatrix* matrix);
    virtual bool ShouldCopyChild(GSLayer*) { return true; }
    // Copies state that archives do not carry from the corresponding layer of the source tree.
    virtual void CopyStateFrom(GSLayer* source);

    // ---- tree -----------------------------------------------------------------------------------

    GSLayer* GetParentLayer() const;
    GSLayer* GetFirstChildLayer() const;
    GSLayer* GetNextLayer() const;
    // The layer itself when its id matches, else the first match depth first; null when none.
    GSLayer* FindById(std::uint32_t id);
    GSLayer* FindByName(const GSString& name);
    // Every ancestor is visible.
    bool IsParentChainVisible() const;

    // The page's control delegate and the page: asked of the parent, null without one.
    virtual LayerControlDelegate* GetControlDelegate();
    virtual GSLayerPageHost* GetPage();

    // Inserts a detached layer as a child: after the anchor when it is a child of this layer,
    // otherwise at the index (0 first, k > 0 after the k-th child, negative last). isNew is 1
    // when the layer enters the document for good. Answers 0 when the layer is a child of this
    // layer afterwards (also when it already was: nothing happens then), 1 when it was refused:
    // null, attached to another parent, this layer itself or one of its ancestors, not accepted
    // by AcceptsChild, or an index beyond the children.
    [[nodiscard]] GSStatus InsertLayer(bool isNew, GSLayer* layer, std::int32_t index, GSLayer* anchor,
                                       bool undo);
    [[nodiscard]] GSStatus InsertLayerAt(GSLayer* layer, std::int32_t index, bool undo);
    // Before the anchor when it is a child of this layer, else first.
    [[nodiscard]] GSStatus InsertLayerBefore(GSLayer* layer, GSLayer* anchor, bool undo);
    [[nodiscard]] GSStatus AddLayer(GSLayer* layer, bool undo);
    // Takes a child out; deleting is 1 when it leaves the document for good. Answers 0 when the
    // layer was removed, 1 when it is not a child of this layer.
    [[nodiscard]] GSStatus RemoveLayer(bool deleting, GSLayer* layer, bool undo);
    [[nodiscard]] GSStatus DeleteLayer(GSLayer* layer, bool undo) { return RemoveLayer(true, layer, undo); }
    [[nodiscard]] GSStatus DetachLayer(GSLayer* layer, bool undo) { return RemoveLayer(false, layer, undo); }
    [[nodiscard]] GSStatus DeleteFromParent(bool undo);

    // Names the layer after the base name (its own name when the base is empty), numbered after
    // the siblings below the parent (the layer's own when null) that carry the name: "Text",
    // "Text 2", ... up to 64. With the setting "AutonameLayers" off the name is cleared.
    void AutoName(const GSString& baseName, GSLayer* parent, bool undo);
    // The setting "AutonameLayers" (default on), read once and then kept.
    static bool GetAutonameLayers();
    static void SetAutonameLayers(bool on);

    // A child reports an insertion (0x8000), a coming removal (0x10000) or a change mask.
    virtual void ChildChanged(GSLayer* child, std::uint32_t kind, std::int64_t value);
    // The layer is about to leave its page for good.
    virtual void WillDelete(bool undo);
    // Re-resolves the clip target, then of every child.
    virtual void RefreshEffects(bool undo);
    // For a mask layer without clip target: the parent when it is not a group or is isolated.
    void ResolveClipTarget();

    // ---- geometry -------------------------------------------------------------------------------

    const GSDrawingMatrix& GetMatrixToParent() const { return m_matrixToParent.matrix; }
    // Stores the matrix without undo or notification; the page-matrix caches of the layer and its
    // descendants become invalid.
    void SetMatrixToParentNoUndo(const GSDrawingMatrix& matrix);
    // Layer to page coordinates (a detached layer's is its matrix to parent).
    const GSDrawingMatrix& GetMatrixToPage();

    // ---- changes --------------------------------------------------------------------------------

    virtual void BeginChanges();
    // Answers the page's answer or the remaining nesting.
    virtual std::int32_t EndChanges();
    virtual void Changed(std::uint32_t mask, std::int64_t value);
    // Sends the mask or-ed with 0x4000 to the parent; with redraw the parent's area is redrawn.
    void NotifyParentChanged(std::uint32_t mask, bool redraw);
    // In one batch, mask 6 to every layer of the subtree, children before their parent.
    void ChangedDeep();
    void SuppressNotifications() { ++m_notifySuppress; }
    void ResumeNotifications()
    {
        if (m_notifySuppress > 0)
            --m_notifySuppress;
    }
    void SuppressRedraw() { ++m_redrawSuppress; }
    void ResumeRedraw()
    {
        if (m_redrawSuppress > 0)
            --m_redrawSuppress;
    }
    // Asks the control delegate to redraw an area (null: the whole layer); nothing while a
    // redraw-suppress counter on the way to the root is non-zero.
    void InvalidateArea(const GSTRect<float>* area, std::int32_t redraw);
    // True when the page holds layer notifications back (false without page).
    bool NotificationsQuiet();

    // An undo group on the page plus a batch of the layer.
    std::int32_t BeginUndoGroup(const GSString& name, GSObject* recordedAction, std::int32_t flags);
    void EndUndoGroup();

    // ---- attributes ----------------------------------------------------------------------------
    // The undo switch records undo actions when set and the layer has a control delegate.

    // The first attribute of the class or of a class derived from it, null when none.
    GSAttribute* FindAttribute(const GSRuntimeClass* runtimeClass) const;
    // Attaches an attribute at the head of the chain in place of the attributes of its class (of
    // the whole subtree when deep), posts "GSAttributesDidChange" and reports mask | 0x30, all in
    // one batch.
    void SetAttributeWithMode(std::uint32_t mask, GSAttribute* attribute, bool deep, bool undo);
    void SetAttribute(GSAttribute* attribute, bool undo) { SetAttributeWithMode(0, attribute, false, undo); }
    void SetAttributeEx(GSAttribute* attribute, bool deep, bool undo)
    {
        SetAttributeWithMode(0, attribute, deep, undo);
    }
    // The same with notifications suppressed and no undo: the change masks only drop caches.
    void SetAttributeNoUndo(GSAttribute* attribute);
    // Removes the first attribute of the class: true when one was removed (then
    // "GSAttributesDidChange" and mask | 0x30 follow).
    bool RemoveAttribute(std::uint32_t mask, const GSRuntimeClass* runtimeClass, bool undo);
    // The same on the layer and every descendant.
    void RemoveAttributeDeep(const GSRuntimeClass* runtimeClass, bool undo);

    // Attaches a new clipping alpha attribute without undo or notification.
    void AttachClippingAttribute();
    // A copy of a cached alpha attribute bound to another layer; null unless its alpha is current.
    static GSAttribute* CopyAlphaAttributeFor(GSAttribute* attribute, GSLayer* layer);

    // ---- draw delegates -------------------------------------------------------------------------

    // Puts a delegate on top of a layer's stack; the delegate holds a reference on the layer.
    static void AttachDrawDelegate(GSLayerDrawDelegate* delegate, GSLayer* layer);
    GSLayerDrawDelegate* GetFirstDrawDelegate() const { return m_firstDrawDelegate; }

private:
    friend class GSLayerDrawDelegate;
    void UnlinkDrawDelegate(GSLayerDrawDelegate* delegate);
    void ClearPageMatrixCachesBelow();
    void DropBoundsCachesUpwards();
    void NotifyWillDelete(bool undo);
    bool IsRedrawSuppressed() const;
    std::uint32_t FilterChangeThroughAttributes(std::uint32_t mask);

    GSString m_name;
    float m_intensity = 1.0f;
    std::int16_t m_blendMode = 1;
    std::int16_t m_channelMask = 0;
    std::uint16_t m_changeNesting = 0;
    std::int16_t m_notifySuppress = 0;
    // 32 bits wide, so that every change bit (also the child kinds above 0x8000) survives a batch.
    std::uint32_t m_pendingChanges = 0;
    std::int16_t m_redrawSuppress = 0;
    GSTRect<float> m_boundsCache{};
    GSTRect<float> m_fullBoundsCache{};
    GSDrawingMatrix m_strokeMatrix;
    GSLayerMatrix m_matrixToParent;
    GSLayerMatrix m_matrixToPageCache;
    float m_clippingWidth = 0.0f;
    std::int32_t m_frameOffset = 0;
    std::uint32_t m_flags;
    std::uint16_t m_auxFlags = 0;
    std::uint32_t m_clipFlags = 2u << 1;
    GSLayer* m_clipTarget = nullptr;
    // Where the open outermost batch was opened: the parent, or the page's delegate at a root.
    GSLayer* m_batchParent = nullptr;
    LayerControlDelegate* m_batchDelegate = nullptr;
    bool m_batchParentHeld = false;
    GSLayerDrawDelegate* m_firstDrawDelegate = nullptr; // not owned
    GSRetainingChain* m_attributes = nullptr;
    std::uint32_t m_uniqueId;
};
