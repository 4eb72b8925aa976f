#pragma once
// The headless back end: a virtual screen with monitors and a scale, a virtual clock that the
// caller moves (waiting for a deadline jumps to it), input of every kind injected by the caller,
// and screenshots composed from the top-level windows' backing stores, saved as PNG files.

#include "platform/window/core/WindowSystem.h"

#include <atomic>
#include <map>
#include <string>

namespace platform {

// The virtual clock: Now() is what the caller set; a wait with a deadline moves the time to the
// deadline at once (so timers fire without sleeping); a wait without one blocks until the loop is
// notified (a post from another thread).
class VirtualClock final : public LoopClock
{
public:
    explicit VirtualClock(std::uint64_t start = 1000) : m_now(start) {}
    std::uint64_t Now() override { return m_now.load(); }
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
              std::optional<std::uint64_t> deadline) override;
    void Advance(std::uint64_t milliseconds) { m_now += milliseconds; }
    void Set(std::uint64_t now) { m_now = now; }

private:
    std::atomic<std::uint64_t> m_now;
};

class HeadlessBackend final : public WindowBackend
{
public:
    // A screen of one monitor of that size and scale.
    explicit HeadlessBackend(std::int32_t width = 1920, std::int32_t height = 1080, float scale = 1.0f);

    LoopClock& Clock() override { return m_clock; }
    VirtualClock& Virtual() { return m_clock; }
    std::vector<MonitorInfo> Monitors() override { return m_monitors; }
    float DesktopScale() override { return m_scale; }
    void SetMonitors(std::vector<MonitorInfo> monitors) { m_monitors = std::move(monitors); }
    void SetScale(float scale) { m_scale = scale; }

    void SurfaceCreated(WindowHandle window, const SurfaceInfo& info) override;
    void SurfaceDestroyed(WindowHandle window) override;
    void SurfaceShown(WindowHandle window, bool shown, bool activate) override;
    void SurfaceMoved(WindowHandle window, const Rect& frame) override;
    void SurfaceTitle(WindowHandle window, const std::u16string& title) override;
    void SurfaceOpacity(WindowHandle window, float opacity) override;
    void Present(WindowHandle window, const PixelSurface& surface, const Region& dirty) override;
    void ShowCursor(const CursorHandle& cursor) override { m_cursor = cursor; }
    void CaptureChanged(bool captured) override { m_captured = captured; }
    void TextInput(bool on, const Rect& caret) override
    {
        m_textInput = on;
        m_caret = caret;
    }

    // What the back end was told.
    struct Surface
    {
        SurfaceInfo info;
        bool shown = false;
        float opacity = 1.0f;
        std::u16string title;
        std::int32_t presents = 0;
        Region presented; // everything presented since the last ClearPresented
    };
    const Surface* FindSurface(WindowHandle window) const;
    void ClearPresented();
    const CursorHandle& Cursor() const { return m_cursor; }
    bool Captured() const { return m_captured; }
    bool TextInputOn() const { return m_textInput; }

    // The screen as it shows: the background, then every shown top-level window from the bottom
    // of the z-order to the top, with its opacity.
    PixelSurface Screenshot(std::uint32_t background = 0xFF000000u) const;
    Rect ScreenBounds() const;

private:
    VirtualClock m_clock;
    std::vector<MonitorInfo> m_monitors;
    float m_scale;
    std::map<WindowHandle, Surface> m_surfaces;
    CursorHandle m_cursor;
    bool m_captured = false;
    bool m_textInput = false;
    Rect m_caret;
};

// Writes a surface as an 8-bit RGBA PNG file (colours unpremultiplied). The file is written
// beside its final name and renamed over it, so that a failure leaves an older file as it was.
// False on failure.
[[nodiscard]] bool SavePixelSurfacePng(const PixelSurface& surface, const std::string& path);

} // namespace platform
