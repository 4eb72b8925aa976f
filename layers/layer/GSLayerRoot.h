#pragma once
// The root of a page's layer tree. It answers the page and the page's control delegate for every
// layer below it, and tells the page when a layer was inserted directly below it.

#include "layers/layer/GSLayer.h"

class GSLayerRoot : public GSLayer
{
    GS_DECLARE_RUNTIME_CLASS(GSLayerRoot)

public:
    GSLayerRoot() = default;
    explicit GSLayerRoot(GSLayerPageHost* page) : m_page(page) {}

    void SetPage(GSLayerPageHost* page) { m_page = page; }

    LayerControlDelegate* GetControlDelegate() override;
    GSLayerPageHost* GetPage() override { return m_page; }
    // Reacts to insertions only: the page checks whether its first layer changed.
    void ChildChanged(GSLayer* child, std::uint32_t kind, std::int64_t value) override;

private:
    GSLayerPageHost* m_page = nullptr; // not owned: the page owns the root
};
