#pragma once
// The SDL2 back end: every top-level window is an SDL window (popup and tooltip kinds, modal-for,
// opacity), its backing store is copied to the window's surface where it changed, and SDL's
// events become the window system's input (mouse with capture and the global mouse state, wheel,
// keys, text input and the input method's editing text, touch). The loop waits in
// SDL_WaitEventTimeout; posts from other threads wake it with a user event.

#include "platform/window/core/WindowSystem.h"

#include <memory>
#include <string>

namespace platform {

class SdlBackend final : public WindowBackend
{
public:
    // Starts SDL's video; null (and the reason) when there is no display to show windows on.
    static std::unique_ptr<SdlBackend> Create(std::string* error);
    ~SdlBackend() override;

    LoopClock& Clock() override;
    void PumpNativeEvents() override;
    std::vector<MonitorInfo> Monitors() override;
    float DesktopScale() override;

    void SurfaceCreated(WindowHandle window, const SurfaceInfo& info) override;
    void SurfaceDestroyed(WindowHandle window) override;
    void SurfaceShown(WindowHandle window, bool shown, bool activate) override;
    void SurfaceMoved(WindowHandle window, const Rect& frame) override;
    void SurfaceRaised(WindowHandle window) override;
    void SurfaceTitle(WindowHandle window, const std::u16string& title) override;
    void SurfaceOpacity(WindowHandle window, float opacity) override;
    void SurfaceModal(WindowHandle window, WindowHandle modalFor) override;
    void Present(WindowHandle window, const PixelSurface& surface, const Region& dirty) override;
    void ShowCursor(const CursorHandle& cursor) override;
    void CaptureChanged(bool captured) override;
    void TextInput(bool on, const Rect& caretScreen) override;
    void WarpPointer(Point screen) override;

    // The native window of a top-level window (an SDL_Window*), or null.
    void* NativeWindow(WindowHandle window) const;

    struct Impl;

private:
    SdlBackend();
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
