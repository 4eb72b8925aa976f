// The headless back end: virtual screen and clock, screenshots and their PNG files.

#include "platform/window/headless/HeadlessBackend.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace platform {

// Keeps a desktop in memory: each window is a record in a map keyed by its handle, and time is a
// number that waits and callers move. SurfaceCreated has to come first for a handle, since the
// other callbacks skip handles without a record. Screenshot needs both sides: order, rectangles
// and pixels come from the window system, shown state and opacity from the records.
// SavePixelSurfacePng can then write such a picture to disk. Wait returns at once when there is a
// deadline, and otherwise blocks on the condition variable with the caller's lock.
void VirtualClock::Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                        std::optional<std::uint64_t> deadline)
{
    if (deadline) {
        std::uint64_t now = m_now.load();
        // The exchange fails if another thread moved the time after it was read, so that change is
        // kept. At 1000, a deadline of 1250 moves the time to 1250, while one of 900 leaves it
        // alone: waiting never turns the clock back.
        if (*deadline > now)
            m_now.compare_exchange_strong(now, *deadline);
        return;
    }
    // This can also return without a notification, so the caller must check its condition again.
    wake.wait(lock);
}

HeadlessBackend::HeadlessBackend(std::int32_t width, std::int32_t height, float scale) : m_scale(scale)
{
    Rect bounds{0, 0, width, height};
    m_monitors.push_back(MonitorInfo{bounds, bounds, scale, true});
}

void HeadlessBackend::SurfaceCreated(WindowHandle window, const SurfaceInfo& info)
{
    Surface& surface = m_surfaces[window];
    // A record already under this handle starts over, with default opacity, title and present
    // count.
    surface = Surface{};
    surface.info = info;
}

void HeadlessBackend::SurfaceDestroyed(WindowHandle window)
{
    m_surfaces.erase(window);
}

void HeadlessBackend::SurfaceShown(WindowHandle window, bool shown, bool activate)
{
    (void)activate;
    if (auto it = m_surfaces.find(window); it != m_surfaces.end())
        it->second.shown = shown;
}

void HeadlessBackend::SurfaceMoved(WindowHandle window, const Rect& frame)
{
    if (auto it = m_surfaces.find(window); it != m_surfaces.end())
        it->second.info.frame = frame;
}

void HeadlessBackend::SurfaceTitle(WindowHandle window, const std::u16string& title)
{
    if (auto it = m_surfaces.find(window); it != m_surfaces.end())
        it->second.title = title;
}

void HeadlessBackend::SurfaceOpacity(WindowHandle window, float opacity)
{
    if (auto it = m_surfaces.find(window); it != m_surfaces.end())
        it->second.opacity = opacity;
}

void HeadlessBackend::Present(WindowHandle window, const PixelSurface& surface, const Region& dirty)
{
    (void)surface;
    if (auto it = m_surfaces.find(window); it != m_surfaces.end()) {
        // Only the count and the area are recorded; Screenshot reads the pixels from the backing
        // store.
        ++it->second.presents;
        it->second.presented.Unite(dirty);
    }
}

// The pointer leads into the map and stays valid until this window's record is erased, whatever
// happens to other records. Null if there is none.
const HeadlessBackend::Surface* HeadlessBackend::FindSurface(WindowHandle window) const
{
    auto it = m_surfaces.find(window);
    return it == m_surfaces.end() ? nullptr : &it->second;
}

void HeadlessBackend::ClearPresented()
{
    for (auto& [window, surface] : m_surfaces) {
        surface.presents = 0;
        surface.presented.Clear();
    }
}

Rect HeadlessBackend::ScreenBounds() const
{
    Rect bounds;
    // Union ignores an empty side, so the empty start value adds nothing. Without monitors the
    // result stays empty.
    for (const MonitorInfo& monitor : m_monitors)
        bounds = bounds.Union(monitor.bounds);
    return bounds;
}

PixelSurface HeadlessBackend::Screenshot(std::uint32_t background) const
{
    Rect screen = ScreenBounds();
    PixelSurface shot;
    if (!shot.Resize(screen.Width(), screen.Height(), background))
        return shot;
    Region all(shot.Bounds());
    std::vector<WindowHandle> order = GetTopLevelWindows();
    std::vector<std::uint32_t> faded;
    // The list runs from the top window down, so it is walked backwards to draw each window over
    // those below it.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const Surface* surface = FindSurface(*it);
        const PixelSurface* store = GetBackingStore(*it);
        if (!surface || !surface->shown || !store || store->Width() == 0 || store->Height() == 0)
            continue;
        // Screen coordinates become picture coordinates: with screen.left at -1280, a window at x
        // 100 is drawn at 1380.
        Rect frame = GetWindowRect(*it).Offset(-screen.left, -screen.top);
        ConstPixelBuffer pixels = store->View();
        BlitMode mode = BlitMode::Copy;
        if (surface->opacity < 1.0f) {
            // Scale every premultiplied channel by the opacity, then compose over what is below.
            std::uint32_t factor = std::uint32_t(surface->opacity * 256.0f + 0.5f);
            // The scaling works on a copy, so the backing store keeps its full-strength pixels.
            faded.assign(pixels.pixels,
                         pixels.pixels + std::size_t(store->Width()) * std::size_t(store->Height()));
            for (std::uint32_t& p : faded) {
                // Two channels share one multiplication, each with eight spare bits above it.
                // Opacity 0.5 gives factor 128, which turns 0xFF into 0x7F.
                std::uint32_t rb = (((p & 0x00FF00FFu) * factor) >> 8) & 0x00FF00FFu;
                std::uint32_t ag = (((p >> 8) & 0x00FF00FFu) * factor) & 0xFF00FF00u;
                p = rb | ag;
            }
            pixels.pixels = faded.data();
            mode = BlitMode::SourceOver;
        }
        shot.Blit(all, Rect::FromSize(frame.left, frame.top, store->Width(), store->Height()), pixels,
                  store->Bounds(), mode);
    }
    return shot;
}

bool SavePixelSurfacePng(const PixelSurface& surface, const std::string& path)
{
    if (surface.Width() <= 0 || surface.Height() <= 0 || path.empty())
        return false;
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Kept in memory, not in a register: the error path comes back through longjmp.
    volatile bool ok = png && info;
    // Allocated before setjmp, so that the jump back on an error does not skip its destructor.
    std::vector<png_byte> row(std::size_t(surface.Width()) * 4);
    // An error in the libpng calls below jumps back here with a nonzero value and so ends in the
    // else branch.
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(surface.Width()), png_uint_32(surface.Height()), 8,
                     PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (std::int32_t y = 0; y < surface.Height(); ++y) {
            const std::uint32_t* source = surface.Row(y);
            for (std::int32_t x = 0; x < surface.Width(); ++x) {
                std::uint32_t p = source[x];
                std::uint32_t a = p >> 24;
                // Divides the alpha out with rounding: c 64 at a 128 gives (16320 + 64) / 128 =
                // 128. The minimum catches a channel larger than its alpha.
                auto channel = [a](std::uint32_t c) -> png_byte {
                    return a == 0 ? 0 : png_byte(std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
                };
                row[std::size_t(x) * 4 + 0] = channel((p >> 16) & 0xFF);
                row[std::size_t(x) * 4 + 1] = channel((p >> 8) & 0xFF);
                row[std::size_t(x) * 4 + 2] = channel(p & 0xFF);
                row[std::size_t(x) * 4 + 3] = png_byte(a);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
    } else {
        ok = false;
    }
    if (png)
        png_destroy_write_struct(&png, info ? &info : nullptr);
    // Closing flushes buffered bytes, so a write error may show only here; it must come before the
    // rename.
    const bool closed = std::fclose(file) == 0;
    ok = closed && ok;
    std::error_code error;
    if (ok)
        std::filesystem::rename(temporary, path, error);
    if (!ok || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace platform
