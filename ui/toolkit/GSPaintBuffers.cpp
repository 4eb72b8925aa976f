// The paint buffer cache and the pixel-grid colour.

#include "ui/toolkit/GSPaintBuffers.h"

#include "colour/settings/GSRegistryValueColor.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"
#include "platform/window/core/WindowSystem.h"

#include <memory>
#include <vector>

namespace {

struct CacheEntry
{
    std::int32_t key = 0;
    std::unique_ptr<PIC> picture; // stays where it is while the cache grows
};

std::vector<CacheEntry>& Cache()
{
    // Built on first use. The reserve of 16 is no limit: a longer cache moves its entries, but the
    // pictures they own keep their addresses, so pointers handed out earlier stay valid.
    static std::vector<CacheEntry> cache = [] {
        std::vector<CacheEntry> c;
        c.reserve(16);
        return c;
    }();
    return cache;
}

GSColor& GridColour()
{
    static GSColor colour(GSColor::kRGB, 171, 171, 171, 255, 0);
    return colour;
}

const GSColor& DefaultGridColour()
{
    // Kept apart from the current colour, which changes, so that the fallback for a missing
    // setting does not change with it.
    static const GSColor colour(GSColor::kRGB, 171, 171, 171, 255, 0);
    return colour;
}

} // namespace

PIC* GetCachedBuffer(PIC* screen, std::int32_t type, bool force, std::int32_t margin)
{
    if (!screen)
        return nullptr;
    // The margin is ignored on this path: the caller gets the screen picture at its own size.
    if (!force && type == 1 && platform::GetScreenBitsPerPixel() > 23)
        return screen;
    const std::int32_t key = type == 3 ? 0 : type;
    std::vector<CacheEntry>& cache = Cache();
    CacheEntry* entry = nullptr;
    // Keys are unique, because an entry is added only when this search finds none.
    for (std::size_t i = cache.size(); i-- > 0;) {
        if (cache[i].key == key) {
            entry = &cache[i];
            break;
        }
    }
    if (!entry) {
        cache.push_back(CacheEntry{key, std::make_unique<PIC>()});
        entry = &cache.back();
    }
    const std::int32_t width = screen->GetWidth() + 2 * margin;
    const std::int32_t height = screen->GetHeight() + 2 * margin;
    PIC& picture = *entry->picture;
    // Either side being too small remakes the picture, and each side keeps the larger value. A
    // 1000 x 400 buffer asked for 820 x 600 becomes 1000 x 600, so a caller may get more than it
    // asked for and must not take the paint size from the buffer.
    if (picture.GetWidth() <= 0 || picture.GetWidth() < width || picture.GetHeight() < height) {
        std::int32_t made = key;
        if (key == 1 || key == 501)
            made = ScreenPictureType(); // the program's screen type for drawn pictures
        else if (key == 500 || key == 502)
            made = key & 0x3800;
        // Never smaller than before: the buffer only grows.
        const std::int32_t w = std::max(width, picture.GetWidth());
        const std::int32_t h = std::max(height, picture.GetHeight());
        if (picture.Create(made, {w, h}, 0, 0) != 0)
            return nullptr;
    }
    return &picture;
}

PIC* GetPrivateCachedBuffer(PIC* screen, std::int32_t type, bool force, std::int32_t margin,
                            PIC& privatePicture)
{
    PIC* cached = GetCachedBuffer(screen, type, force, margin);
    if (!cached || !cached->HasStore() || !cached->GetStore()->IsShared())
        return cached;
    // The screen picture is not null here, since a null one has already given a null buffer above.
    const std::int32_t width = screen->GetWidth() + 2 * margin;
    const std::int32_t height = screen->GetHeight() + 2 * margin;
    // Unlike the cached buffer, the private picture must match the size exactly, and it is remade
    // as well when its own pixels are shared.
    if (privatePicture.GetWidth() != width || privatePicture.GetHeight() != height ||
        privatePicture.GetType() != cached->GetType() ||
        (privatePicture.HasStore() && privatePicture.GetStore()->IsShared())) {
        if (privatePicture.Create(cached->GetType(), {width, height}, 0, 0) != 0)
            return nullptr;
    }
    return &privatePicture;
}

std::int32_t GetCachedBufferCount()
{
    return std::int32_t(Cache().size());
}

GSColor GetPixelGridColor()
{
    // The setting is read again on each call and replaces the kept colour.
    GridColour() = GetSettingColor("", "PixelGridColor", DefaultGridColour());
    return GridColour();
}

void SetPixelGridColor(const GSColor& colour)
{
    GridColour() = colour;
    WriteSettingColor("", "PixelGridColor", colour);
}
