#pragma once
// Attributes that belong to one layer, and the records and delegates that go with layer
// attributes.
//
// A GSLayerAttribute is told its layer when it is attached to a layer's attribute chain and null
// when it is removed. LayerAttributeUndoAction is the record of an attribute attached to or
// removed from a layer, handed to the page's undo list. A GSLayerDrawDelegate takes over drawing
// a layer: delegates stack on their layer, the last attached one first.

#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSAttribute.h"

#include <cstdint>

class GSDrawing;
class GSLayer;
struct GSLayerDrawParameters;

class GSLayerAttribute : public GSAttribute
{
    GS_DECLARE_RUNTIME_CLASS(GSLayerAttribute)

public:
    // The layer whose chain holds the attribute (not owned), null when in none.
    virtual void SetLayer(GSLayer* layer) { m_layer = layer; }
    GSLayer* GetLayer() const { return m_layer; }

private:
    GSLayer* m_layer = nullptr;
};

class LayerAttributeUndoAction : public GSObject
{
public:
    // removed: true when the attribute was taken off the layer, false when it was attached.
    LayerAttributeUndoAction(GSLayer* layer, GSAttribute* attribute, std::uint32_t mask, bool removed);
    ~LayerAttributeUndoAction() override;
    LayerAttributeUndoAction(const LayerAttributeUndoAction&) = delete;
    LayerAttributeUndoAction& operator=(const LayerAttributeUndoAction&) = delete;

    GSLayer* GetLayer() const { return m_layer; }
    GSAttribute* GetAttribute() const { return m_attribute; }
    std::uint32_t GetMask() const { return m_mask; }
    bool WasRemoved() const { return m_removed; }

private:
    GSLayer* m_layer = nullptr;         // retained
    GSAttribute* m_attribute = nullptr; // retained, so that undo attaches the same object again
    std::uint32_t m_mask;
    bool m_removed;
};

class GSLayerDrawDelegate
{
public:
    GSLayerDrawDelegate() = default;
    // Takes the delegate off its layer's stack (wherever it sits in it) and releases the layer.
    virtual ~GSLayerDrawDelegate();
    GSLayerDrawDelegate(const GSLayerDrawDelegate&) = delete;
    GSLayerDrawDelegate& operator=(const GSLayerDrawDelegate&) = delete;

    virtual bool NeedsIsolation(GSLayer* layer);
    // The extra width the delegate draws around the layer's rectangle.
    virtual float GetMargin(GSLayer* layer, const GSTRect<float>& rect);
    virtual void DrawLayer(GSLayer* layer, GSDrawing* drawing, const GSTRect<float>& rect,
                           const GSLayerDrawParameters& parameters) = 0;

    GSLayer* GetLayer() const { return m_layer; }
    GSLayerDrawDelegate* GetNext() const { return m_next; }
    // Set while the delegate draws: a request to draw the layer again goes to the next delegate.
    std::uint16_t busy = 0;

private:
    friend class GSLayer;
    GSLayer* m_layer = nullptr; // retained
    GSLayerDrawDelegate* m_next = nullptr;
};
