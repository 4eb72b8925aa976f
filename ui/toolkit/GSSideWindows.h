#pragma once
// Side windows of a toolkit window: full toolkit windows that share their host's native window and
// client area, take room from the host through its insets, follow the host's scrolling on their
// own axis, are painted within the host's paint and are found by hit tests on their strip. The
// rulers along the top and the left of the content and the corner window where they meet.

#include "ui/toolkit/GSWindow.h"

#include <cstdint>

// A window attached at a side of a host window. It is never entered in the native-window look-up
// (the native window is the host's).
class GSSubWindow : public GSWindow
{
public:
    GSSubWindow();
    ~GSSubWindow() override;

    // Stores the host and takes its native window (none without a host).
    virtual void AttachToHost(GSWindow* host);
    // Where the side window lies within the host's client area (client coordinates).
    virtual GSFrame GetStripRect(const GSFrame& rect) const;
    // The room the side window takes from its host (left, right, top, bottom).
    virtual GSContentInsets GetSideInsets() const { return GSContentInsets{}; }
    // Places the side window beside the host's content frame (part of the host's layout).
    virtual void LayoutInHost() {}

    GSWindow* GetHost() const { return m_host; }
    void SetHelpText(const GSString& text) { m_helpText = text; }
    GSString GetHelpTextAt(platform::Point point) override;
    // 1 inside the strip grown by the margin, else 0.
    std::int32_t HitTest(platform::Point screen, std::int32_t margin) override;
    GSWindow* GetParentWindow() const override { return m_host; }

    // The frame with the border insets added (client coordinates).
    GSFrame GetSideBorderedFrame() const { return GetBorderedFrame(); }
    // Places the content frame (client coordinates): content size, device size equal to it, no
    // scroll offset, zoom 1.
    void PlaceFrame(const GSFrame& contentFrame);

protected:
    GSWindow* m_host = nullptr;
    GSString m_helpText;
};

// The base of rulers: a side (1 left, 2 right, 4 top, 8 bottom), a thickness in pixels and
// whether it extends over the host's border. It shows the strip beside the host's visible content:
// a plain strip in the interface colours with a tick every ten host content units, which moves with
// the host's scrolling.
class GSGenericRulerWindow : public GSSubWindow
{
public:
    enum : std::int32_t { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
    GSGenericRulerWindow(std::int32_t side, std::int32_t thickness);

    std::int32_t GetSide() const { return m_side; }
    std::int32_t GetThickness() const { return m_thickness; }
    void SetExtendsOverBorder(bool on) { m_extendsOverBorder = on; }
    bool IsHorizontal() const { return m_side == kTop || m_side == kBottom; }

    GSContentInsets GetSideInsets() const override;
    void LayoutInHost() override;
    GSFrame GetStripRect(const GSFrame& rect) const override;
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override;

private:
    std::int32_t m_side;
    std::int32_t m_thickness;
    bool m_extendsOverBorder = false;
};

// What draws and handles the corner window.
class GSRulerControlDelegate
{
public:
    virtual ~GSRulerControlDelegate();
    virtual std::int16_t PreHandleEvent(GSWindow* window, GSEvent& event, void* extra) = 0;
    virtual void DrawContent(GSWindow* window, GSDrawing* drawing, const GSWindowFloatRect& rect) = 0;
};

// The corner window where the rulers meet.
class GSRulerControlWindow : public GSSubWindow
{
public:
    GSRulerControlWindow() = default;
    ~GSRulerControlWindow() override;

    void SetControlDelegate(GSRulerControlDelegate* delegate) { m_controlDelegate = delegate; }
    GSRulerControlDelegate* GetControlDelegate() const { return m_controlDelegate; }

    std::int16_t PreHandleEventOf(GSEvent& event) override;
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override;
    GSFrame GetStripRect(const GSFrame& rect) const override;
    void LayoutInHost() override;

private:
    GSRulerControlDelegate* m_controlDelegate = nullptr;
};

// The thickness of rulers: 16 interface units in pixels.
std::int32_t GetRulerThickness();
