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
#include "geometry/matrix/GSDrawingMatrix.h"
#include "layers/layer/GSLayer.h"
#include "picture/core/PIC.h"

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

// ---- attributes of the layer model ----------------------------------------------------------------

// A cached alpha mask of a layer (for clipping or for image works), dropped when the layer's
// content or appearance changes (a change mask with a bit of 7). Transient: left out of archives.
class LayerAlphaAttribute : public GSAttribute, public LayerDidChangeInterface
{
    GS_DECLARE_RUNTIME_CLASS(LayerAlphaAttribute)

public:
    LayerAlphaAttribute();

    bool IsTransient() const override { return true; }
    // The same class and an equal scale.
    bool IsEqual(const GSAttribute& other) const override;
    void* GetInterface(const GSString& name) override;
    std::uint32_t FilterChange(GSLayer* layer, std::uint32_t mask, std::int32_t value) override;

    // Whether the cached alpha is current (it then lies in the attribute's own alpha picture).
    bool HasValidAlpha() const { return m_currentAlpha == &m_alphaPicture; }
    // Stores a computed alpha for a layer at a scale, placed by a matrix.
    void SetAlpha(const PIC& alpha, float scale, const GSDrawingMatrix& matrix, GSLayer* layer);
    void SetAlphaLayer(GSLayer* layer) { m_layer = layer; }
    // Copies the cached alpha of another attribute when it is current.
    void CopyAlphaFrom(const LayerAlphaAttribute& source);

    const PIC& GetAlphaPicture() const { return m_alphaPicture; }
    float GetScale() const { return m_scale; }
    std::int32_t GetQuality() const { return m_quality; }
    std::uint64_t GetChangeTime() const { return m_changeTime; }
    std::int16_t GetValue(int index) const { return m_values[index]; }
    GSLayer* GetAlphaLayer() const { return m_layer; }

    std::uint16_t interfaceSwitch = 0;

protected:
    std::int16_t m_values[4] = {0, 0, 0, 0};

private:
    PIC* m_currentAlpha = nullptr;
    GSDrawingMatrix m_matrix;
    PIC m_alphaPicture;
    PIC m_secondPicture;
    float m_scale = -1.0f;
    std::int32_t m_quality;
    GSLayer* m_layer = nullptr; // not owned
    std::uint64_t m_changeTime;
    GSTRect<float> m_alphaRect{};
};

class LayerClippingAttribute : public LayerAlphaAttribute
{
    GS_DECLARE_RUNTIME_CLASS(LayerClippingAttribute)

public:
    GSAttribute* Clone() const override;
};

class LayerImageWorkAttribute : public LayerAlphaAttribute
{
    GS_DECLARE_RUNTIME_CLASS(LayerImageWorkAttribute)

public:
    LayerImageWorkAttribute();
    GSAttribute* Clone() const override;
};

// An attribute that removes itself from its layer on the first content change made inside an open
// undo group (while undo or redo is not being replayed), unless its switch is set. Transient.
class SelfDeletingLayerAttribute : public GSAttribute, public LayerDidChangeInterface
{
    GS_DECLARE_RUNTIME_CLASS(SelfDeletingLayerAttribute)

public:
    bool IsTransient() const override { return true; }
    void* GetInterface(const GSString& name) override;
    std::uint32_t FilterChange(GSLayer* layer, std::uint32_t mask, std::int32_t value) override;

    // Set: the attribute stays.
    std::uint16_t interfaceSwitch = 0;
};
