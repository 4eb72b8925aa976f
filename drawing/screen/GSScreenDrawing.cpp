// The screen drawing: direct painting into the window, compositing through the back buffer, the
// flush, the window passes and the screen palette.

#include "drawing/screen/GSScreenDrawing.h"

#include "drawing/core/GSDrawingPasses.h"
#include "drawing/output/GSPictureOutput.h"
#include "drawing/screen/GSScreenPictureOutputs.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/core/GSMemPicData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Made by InitScreenDrawing, deleted by ShutdownScreenDrawing and lent out for one pass at a time
// by BeginScreenWindowDrawing.
GSScreenDrawing* g_shared = nullptr;
// PixelOfBuffer looks up 8-bit buffer pixels here. GetScreenPalette hands it out while
// g_hasPalette is set, which InitScreenDrawing does on 8-bit screens.
GSScreenPalette g_palette;
bool g_hasPalette = false;

platform::Rect ToPlatformRect(const GSIntRect& r)
{
    return platform::Rect::FromSize(r.x, r.y, r.width, r.height);
}

bool IsEmpty(const GSIntRect& r)
{
    return r.width <= 0 || r.height <= 0;
}

// The union; an empty operand leaves the other.
GSIntRect Unite(const GSIntRect& a, const GSIntRect& b)
{
    // An empty operand must stay out of the minimum: {0, 0, 0, 0} joined with {50, 50, 10, 10}
    // would otherwise pull the corner to 0, 0 and give a 60 by 60 rectangle.
    if (IsEmpty(a))
        return b;
    if (IsEmpty(b))
        return a;
    const std::int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const std::int32_t x1 = std::max(a.x + a.width, b.x + b.width),
                       y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Shared edges count as inside, so BeginComposite reads nothing from the window when a piece
// exactly fills the part already mirrored.
bool Contains(const GSIntRect& outer, const GSIntRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// A row of 24-bit back-buffer pixels (B, G, R) as opaque window pixels. Every pixel but the last
// is read as four bytes from its first (the fourth, the next pixel's blue, is replaced by alpha).
void OpaqueRowOfBuffer24(const std::uint8_t* row, std::uint32_t* out, std::int32_t count)
{
    if (count <= 0)
        return;
    // The loop stops one pixel early because a four-byte read of the last one would go past the
    // span, and on the last row possibly past the buffer. The copy relies on little-endian order,
    // which puts B, G and R in the low three bytes.
    for (std::int32_t x = 0; x + 1 < count; ++x) {
        std::uint32_t v;
        std::memcpy(&v, row + std::int64_t(x) * 3, sizeof v);
        out[x] = v | 0xFF000000u;
    }
    const std::uint8_t* p = row + std::int64_t(count - 1) * 3;
    out[count - 1] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// Window pixels into a row of 24-bit back-buffer pixels. Every pixel but the last is stored as four
// bytes; the fourth lands on the next pixel's blue, which the next store writes.
void StoreRowInBuffer24(const std::uint32_t* source, std::uint8_t* row, std::int32_t count)
{
    if (count <= 0)
        return;
    for (std::int32_t x = 0; x + 1 < count; ++x)
        std::memcpy(row + std::int64_t(x) * 3, source + x, sizeof *source);
    // The last pixel is stored byte by byte: a four-byte store would overwrite the blue of the
    // pixel to the right of the span, and no later store here would repair it.
    std::uint8_t* p = row + std::int64_t(count - 1) * 3;
    const std::uint32_t v = source[count - 1];
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
}

// A window pixel (premultiplied BGRA, opaque) of a back-buffer pixel of the type, and back.
std::uint32_t PixelOfBuffer(std::int32_t type, const std::uint8_t* p)
{
    switch (type) {
    case kPicTypeScreen24:
    case kPicTypeScreen32:
        return 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    case kPicTypeScreen16:
    case kPicTypeScreen15: {
        const std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
        const bool six = type == kPicTypeScreen16;
        // Channels are stretched so that their highest value becomes 255, rounding down: red 16 of
        // 31 gives 4080 / 31 = 131, green 32 of 63 gives 8160 / 63 = 129. Green has six bits in
        // the 16-bit type and five in the 15-bit type.
        const std::uint32_t r = six ? (v >> 11) & 31 : (v >> 10) & 31;
        const std::uint32_t g = six ? ((v >> 5) & 63) * 255 / 63 : ((v >> 5) & 31) * 255 / 31;
        const std::uint32_t b = v & 31;
        return 0xFF000000u | (r * 255 / 31) << 16 | g << 8 | (b * 255 / 31);
    }
    case kPicTypeScreen8: {
        const GSScreenPaletteEntry& e = g_palette.entries[p[0]];
        return 0xFF000000u | std::uint32_t(e.red) << 16 | std::uint32_t(e.green) << 8 | e.blue;
    }
    default:
        return 0xFF000000u;
    }
}

// The 16-bit and 8-bit stores depend on the pixel's place as well as its colour, so x and y must
// be the buffer coordinates of p and not positions within a copied piece. TablePixel takes the row
// before the column.
void StorePixelInBuffer(std::int32_t type, std::uint32_t pixel, std::uint8_t* p, std::int32_t x,
                        std::int32_t y)
{
    const std::uint8_t r = std::uint8_t(pixel >> 16), g = std::uint8_t(pixel >> 8), b = std::uint8_t(pixel);
    switch (type) {
    case kPicTypeScreen24:
    case kPicTypeScreen32:
        p[0] = b;
        p[1] = g;
        p[2] = r;
        break;
    case kPicTypeScreen16:
    case kPicTypeScreen15: {
        const std::uint16_t v = GSScreen16PictureOutput::TablePixel(y, x, r, g, b);
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        break;
    }
    case kPicTypeScreen8:
        p[0] = GSScreen8PictureOutput::TablePixel(y, x, r, g, b);
        break;
    default:
        break;
    }
}

} // namespace

// ==== the direct route ====================================================================================

void GSScreenDrawingHelp::Attach(platform::PaintContext* context)
{
    Begin(context);
    m_context = context;
}

void GSScreenDrawingHelp::Detach()
{
    End();
    m_context = nullptr;
}

bool GSScreenDrawingHelp::CanDrawColor(const GSColor& colour) const
{
    if (!m_context || colour.IsOutOfRange())
        return false;
    // Colours that carry more than their components (patterns, gradients, spot data) composite.
    if (colour.GetExtendedData())
        return false;
    // BlendSpan knows nothing but source over, so a blend or drawing mode that needs more has to
    // go through the back buffer.
    return m_ropMode <= 1 && m_drawMode != 3;
}

std::uint32_t GSScreenDrawingHelp::SurfacePixel(const GSColor& colour) const
{
    // COLORREF keeps red in its low byte and a window pixel keeps blue there, so the outer two
    // channels change places: 0x00332211 becomes 0xFF112233.
    const std::uint32_t packed = ToCOLORREF(colour);
    return 0xFF000000u | (packed & 0xFF) << 16 | (packed & 0xFF00) | (packed >> 16 & 0xFF);
}

// ==== the drawing =========================================================================================

GSScreenDrawing::GSScreenDrawing()
{
    m_help.memoryBlit = 1;
    m_penMasks = true;
}

GSScreenDrawing::~GSScreenDrawing()
{
    if (m_help.GetContext())
        m_help.Detach();
    if (m_ownsContext)
        platform::ReleaseContext(m_ownContext);
    // The output may have other holders and outlive this drawing, while its pictures refer to
    // m_backBuffer, a member that dies here. It is therefore emptied before the reference is given
    // back.
    if (m_output) {
        m_output->SetPictures(nullptr, nullptr);
        m_output->Release();
    }
}

// The window description is copied, so the caller's structure may go away, but the paint context
// it points to has to last until DoEnd. Null resets the description, so that no old frame or
// scroll position is left behind.
void GSScreenDrawing::SetWindow(const GSScreenWindow* window)
{
    m_hasWindow = window != nullptr;
    m_window = window ? *window : GSScreenWindow();
}

void GSScreenDrawing::SetPictureOutput(GSPictureOutput* output)
{
    if (output == m_output)
        return;
    if (output)
        output->Retain();
    if (m_output) {
        m_output->SetPictures(nullptr, nullptr);
        m_output->Release();
    }
    m_output = output;
}

// The buffer grows per side and does not shrink, which lets windows of different sizes share it
// without a new allocation each time: 800 by 600 with a need of 600 by 900 becomes 800 by 900.
// Growing discards the old pixels, so it must not happen while composited work waits for a flush.
bool GSScreenDrawing::GrowBackBuffer()
{
    const GSTSize<std::int32_t> need = m_window.DevicePixelSize();
    // A window without an area needs no buffer of a given size, so one that exists already will
    // do.
    if (need.width <= 0 || need.height <= 0)
        return !m_backBuffer.IsEmpty();
    if (!m_backBuffer.IsEmpty() && m_backBuffer.GetWidth() >= need.width &&
        m_backBuffer.GetHeight() >= need.height)
        return true;
    const std::int32_t width = std::max(m_backBuffer.IsEmpty() ? 0 : m_backBuffer.GetWidth(), need.width);
    const std::int32_t height = std::max(m_backBuffer.IsEmpty() ? 0 : m_backBuffer.GetHeight(), need.height);
    // The output lets go of the old pixels before the buffer is released and made anew. If the
    // allocation fails, the old buffer is gone too, and m_allocationFailed keeps
    // EnsureBackBufferDrawing from compositing until the next DoBegin.
    if (m_output)
        m_output->SetPictures(nullptr, nullptr);
    m_backBuffer.Release();
    if (m_backBuffer.Create(kPicTypeScreen, {width, height}, 1, 0) != 0) {
        m_allocationFailed = 1;
        return false;
    }
    return true;
}

PIC* GSScreenDrawing::GetScreenPicture()
{
    // Without a window the buffer is returned as it stands, which may be empty; with one, null
    // means that it could not be made large enough.
    if (!m_hasWindow)
        return &m_backBuffer;
    return GrowBackBuffer() ? &m_backBuffer : nullptr;
}

void GSScreenDrawing::SetColorCurves(const GSCurve* red, const GSCurve* green, const GSCurve* blue)
{
    // The window pixel that PaintsDirect keeps for its last colour was converted through the old
    // curves and must not be used again.
    InvalidatePixels();
    m_help.SetOutputCurves(red, green, blue);
}

GSStatus GSScreenDrawing::DoBegin()
{
    const GSStatus status = GSCommonDrawing::DoBegin();
    // These are per-pass values. Because the dither matrix is reset here, a caller has to set it
    // after the pass has begun, and a failed allocation in one pass does not stop the next from
    // trying again.
    m_ditherMatrix = nullptr;
    m_scale = m_hasWindow ? m_window.Scale() : 1;
    m_dirty = {};
    m_allocationFailed = 0;
    platform::PaintContext* context = m_hasWindow ? m_window.paintContext : nullptr;
    // A window that brings no paint context gets one of this drawing's own, marked as owned so
    // that DoEnd or the destructor releases it. If none can be had, context stays null:
    // CanDrawColor then refuses every colour and painting goes to the back buffer.
    if (!context && m_hasWindow && m_window.handle != platform::kNoWindow) {
        if (platform::GetDrawingContext(m_window.handle, m_ownContext, true)) {
            m_ownsContext = true;
            context = &m_ownContext;
        }
    }
    m_help.Attach(context);
    m_help.SetClipStack(&m_clipStack);
    m_help.SetMatrix(m_totalMatrix);
    InvalidatePixels();
    return status;
}

void GSScreenDrawing::DoEnd()
{
    // The flush has to come first, because it needs the paint context, the window and the back
    // buffer's pixels, which the lines below let go of one after the other.
    DoFlush(0);
    if (m_backBegun) {
        // The entries were mirrored onto m_back as they were pushed or when it began, so popping
        // one per entry, by its kind, empties its clip stack before its pass ends.
        for (const ClipEntry& entry : m_clips) {
            if (entry.mask)
                m_back.DoPopClipMask();
            else
                m_back.DoPopClipPath();
        }
        m_back.DoEnd();
        m_back.SetTarget(nullptr, nullptr, nullptr);
        m_back.SetOutput(nullptr);
        m_backBegun = 0;
    }
    // The outputs let go of the back buffer between passes, so that its pixels count as unshared.
    if (m_output)
        m_output->SetPictures(nullptr, nullptr);
    // The extra bands have outputs of their own, numbered from 1. One that still held the back
    // buffer would make BeginScreenWindowDrawing see shared pixels and pass over the shared
    // drawing.
    for (std::int32_t band = 1; band <= m_back.GetExtraBandCount(); ++band)
        if (GSPictureOutput* output = m_back.BandContext(band).output)
            output->SetPictures(nullptr, nullptr);
    m_help.Detach();
    if (m_ownsContext) {
        platform::ReleaseContext(m_ownContext);
        m_ownContext = platform::PaintContext();
        m_ownsContext = false;
    }
    m_hasWindow = false;
    m_window = GSScreenWindow();
    // Entries left pushed at the end of the pass go with it.
    while (m_clipStack.PathCount() > 0)
        m_clipStack.PopPath();
    while (m_clipStack.MaskCount() > 0)
        m_clipStack.PopMask();
    m_clips.clear();
    GSCommonDrawing::DoEnd();
}

void GSScreenDrawing::DoSetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds)
{
    GSIntRect use = bounds;
    // Bounds of zero size stand for the window's content frame, so SetWindow has to come before
    // this call when the caller relies on that.
    if (use.width == 0 && use.height == 0 && m_hasWindow)
        use = m_window.contentFrame;
    GSCommonDrawing::DoSetDeviceMatrix(matrix, use);
    m_help.SetMatrix(m_totalMatrix);
}

void GSScreenDrawing::DoSetColorTransform(std::int32_t mode, const GSTransformHandle& transform)
{
    InvalidatePixels();
    m_help.SetColorTransform(mode, transform);
    GSCommonDrawing::DoSetColorTransform(mode, transform);
}

void GSScreenDrawing::DoSetDitherMatrix(const std::uint16_t* table)
{
    // The table is kept here as well as passed on, because m_back begins only with the first
    // composited piece; EnsureBackBufferDrawing gives it the values set before then. The setters
    // for quality, blend mode and drawing mode work the same way. The pointer is stored, not the
    // table, so the table has to outlive its use.
    m_ditherMatrix = table;
    if (m_backBegun)
        m_back.DoSetDitherMatrix(table);
}

void GSScreenDrawing::DoSetMatrix(const GSDrawingMatrix& matrix)
{
    GSCommonDrawing::DoSetMatrix(matrix);
    m_help.SetMatrix(m_totalMatrix);
}

void GSScreenDrawing::DoSetQuality(std::int32_t quality)
{
    GSCommonDrawing::DoSetQuality(quality);
    if (m_backBegun)
        m_back.DoSetQuality(quality);
    m_help.SetQuality(quality);
}

void GSScreenDrawing::DoSetOpacity(float opacity)
{
    GSCommonDrawing::DoSetOpacity(opacity);
    // The direct route takes its opacity as a byte, with exact halves rounded down: 0.5 gives
    // floor(127.99) = 127 and 1.0 gives 255.
    m_help.SetOpacity(static_cast<std::int32_t>(std::floor(opacity * 255.0f + 0.49f)));
}

void GSScreenDrawing::DoSetROPMode(std::int32_t mode)
{
    GSCommonDrawing::DoSetROPMode(mode);
    m_help.SetROPMode(mode);
    if (m_backBegun)
        m_back.DoSetROPMode(mode); // composited work blends in the same mode
}

void GSScreenDrawing::DoSetDrawMode(std::int32_t mode)
{
    GSCommonDrawing::DoSetDrawMode(mode);
    m_help.SetDrawMode(mode);
    InvalidatePixels();
    if (m_backBegun)
        m_back.DoSetDrawMode(mode); // inverting drawing is composited
}

// ==== clip entries ====

void GSScreenDrawing::PushOnBack(const ClipEntry& entry)
{
    // A clip entry is in the coordinates of the matrix at its push. That matrix is followed by the
    // step from window to buffer pixels: with the frame at 10, 20 and scale 2, window point 15, 25
    // lands at 10, 10, just as ToBuffer places it.
    const GSIntRect frame = m_hasWindow ? m_window.contentFrame : GSIntRect{};
    m_back.DoSetMatrix(entry.matrix * GSDrawingMatrix::MakeTranslation(-frame.x, -frame.y) *
                       GSDrawingMatrix::MakeScale(m_scale, m_scale));
    if (entry.mask)
        m_back.DoPushClipMask(entry.picture, entry.flag);
    else
        m_back.DoPushClipPath(entry.path, entry.fillRule, entry.flag);
    // The matrix returns to identity because other work reaches m_back already converted to buffer
    // pixels and would otherwise be transformed twice.
    m_back.DoSetMatrix(GSDrawingMatrix());
}

void GSScreenDrawing::PopEntry(bool mask)
{
    // Paths and masks share one list but are popped by kind, so the newest entry of that kind
    // goes, even from beneath newer ones of the other kind. Going one step on before base() turns
    // the reverse iterator into a forward one to the same entry.
    for (auto it = m_clips.rbegin(); it != m_clips.rend(); ++it)
        if (it->mask == mask) {
            m_clips.erase(std::next(it).base());
            break;
        }
}

void GSScreenDrawing::DoPushClipMask(const PIC& mask, std::int16_t flag)
{
    GSCommonDrawing::DoPushClipMask(mask, flag);
    // The entry records the matrix of this moment, since the drawing's matrix may have changed by
    // the time EnsureBackBufferDrawing replays the list onto m_back.
    ClipEntry entry;
    entry.mask = true;
    entry.picture = mask;
    entry.matrix = m_totalMatrix;
    entry.flag = flag;
    m_clips.push_back(std::move(entry));
    if (m_backBegun)
        PushOnBack(m_clips.back());
}

void GSScreenDrawing::DoPushClipPath(const GSDrawingPath<float>& path, std::int32_t fillRule,
                                     std::int16_t invert)
{
    GSCommonDrawing::DoPushClipPath(path, fillRule, invert);
    ClipEntry entry;
    entry.path = path;
    entry.matrix = m_totalMatrix;
    entry.fillRule = fillRule;
    entry.flag = invert;
    // The list is kept even while m_back has not begun, so that the first composited piece finds
    // the clips that were pushed before it, in their order.
    m_clips.push_back(std::move(entry));
    if (m_backBegun)
        PushOnBack(m_clips.back());
}

void GSScreenDrawing::DoPopClipMask()
{
    GSCommonDrawing::DoPopClipMask();
    PopEntry(true);
    if (m_backBegun)
        m_back.DoPopClipMask();
}

void GSScreenDrawing::DoPopClipPath()
{
    GSCommonDrawing::DoPopClipPath();
    PopEntry(false);
    if (m_backBegun)
        m_back.DoPopClipPath();
}

// ==== the back buffer
// =======================================================================================

GSIntRect GSScreenDrawing::ToBuffer(const GSIntRect& rect) const
{
    // Window coordinates are taken relative to the content frame and then scaled: with the frame
    // at x = 10 and scale 2, a rectangle at x = 15 with width 4 comes to x = 10 with width 8.
    const GSIntRect frame = m_hasWindow ? m_window.contentFrame : GSIntRect{};
    return {m_scale * (rect.x - frame.x), m_scale * (rect.y - frame.y), m_scale * rect.width,
            m_scale * rect.height};
}

// Starts the pass on the back buffer with the first piece that needs it, so a window painted
// directly throughout does not pay for one. It returns 0 when m_back is ready, at once if it has
// begun already, and 1 when the piece cannot be composited.
GSStatus GSScreenDrawing::EnsureBackBufferDrawing()
{
    if (m_backBegun)
        return 0;
    if (m_hasWindow && !GrowBackBuffer())
        m_allocationFailed = 1;
    if (!m_output)
        SetPictureOutput(CreatePictureOutput(kPicTypeScreen));
    if (m_allocationFailed || !m_output || m_backBuffer.IsEmpty())
        return 1;
    GSIntRect device = m_deviceBounds;
    device = {device.x * m_scale, device.y * m_scale, device.width * m_scale, device.height * m_scale};
    // Bounds of zero size are passed on unmoved; subtracting the frame would give them a position
    // they do not have.
    if (device.width != 0 || device.height != 0) {
        const GSIntRect frame = m_hasWindow ? m_window.contentFrame : GSIntRect{};
        device.x -= frame.x * m_scale;
        device.y -= frame.y * m_scale;
    }
    m_back.SetOutput(m_output);
    m_back.SetTarget(&m_backBuffer, nullptr, nullptr);
    m_back.DoSetDeviceMatrix(GSDrawingMatrix(), device);
    for (std::int32_t kind : {1, 0, 12, 2})
        m_back.DoSetColorTransform(kind, GetColorTransform(kind));
    (void)m_back.DoSetClipRect(nullptr, nullptr);
    m_back.SetThreadPool(GetThreadPool());
    // A failed begin takes target and output off again and leaves m_backBegun at 0, so DoEnd does
    // not end a pass that never started and the next piece may try once more.
    if (m_back.DoBegin() != 0) {
        m_back.SetTarget(nullptr, nullptr, nullptr);
        m_back.SetOutput(nullptr);
        return 1;
    }
    const GSTPoint<std::int32_t> scroll = m_hasWindow ? m_window.scroll : GSTPoint<std::int32_t>{};
    // The dither origin follows the scroll position in buffer pixels, which ties the pattern to
    // the content rather than to the window's corner: scrolled by 3 at scale 2, it moves by 6.
    m_back.DoSetDitherOrigin({m_ditherOrigin.x - scroll.x * m_scale, m_ditherOrigin.y - scroll.y * m_scale});
    m_back.DoSetDitherMatrix(m_ditherMatrix);
    m_back.DoSetQuality(m_quality);
    m_back.DoSetROPMode(m_ropMode);
    m_back.DoSetDrawMode(m_drawMode);
    // Remembered so that BeginComposite sets the clip again just when it differs.
    m_backClip = m_back.GetDeviceClipRect();
    for (const ClipEntry& entry : m_clips)
        PushOnBack(entry);
    m_backBegun = 1;
    return 0;
}

// Readies the back buffer for one piece: m_back is begun, its clip brought up to date, and the
// window's pixels under the piece mirrored so that blending finds its background. False means that
// the piece must not be drawn, either because nothing of it is visible or because there is no
// buffer.
bool GSScreenDrawing::BeginComposite(const GSIntRect& deviceRect)
{
    // Work through the back buffer is not recorded: the piece being recorded is not kept.
    if (m_isRecording)
        SpoilRecord();
    if (EnsureBackBufferDrawing() != 0)
        return false;
    // The clip is cut to the buffer's own size, which keeps the copies to and from the window
    // within its rows.
    GSIntRect clip = ToBuffer(m_deviceClip);
    if (IntersectIntRect(clip, {0, 0, m_backBuffer.GetWidth(), m_backBuffer.GetHeight()}) == 0)
        return false;
    if (clip.x != m_backClip.x || clip.y != m_backClip.y || clip.width != m_backClip.width ||
        clip.height != m_backClip.height) {
        m_back.DoSetDeviceClipRect(ToFloatRect(clip));
        m_backClip = clip;
    }
    GSIntRect area = ToBuffer(deviceRect);
    if (IntersectIntRect(area, clip) == 0)
        return false;
    // The window's pixels of the part not yet mirrored.
    if (IsEmpty(m_dirty)) {
        // The first piece since the last flush starts the dirty rectangle, and the window's
        // present pixels become its background.
        ReadWindowInto(area);
        m_dirty = area;
    } else if (!Contains(m_dirty, area)) {
        // The dirty rectangle stays a single rectangle, so it may take in a gap: {0, 0, 10, 10}
        // and {20, 0, 10, 10} give {0, 0, 30, 10}. The gap has to be read too, because DoFlush
        // writes the whole rectangle back. The old part must not be read again, or the window's
        // older pixels would replace composited work.
        const GSIntRect grown = Unite(m_dirty, area);
        struct Reader
        {
            GSScreenDrawing* self;
        } reader{this};
        ForEachRectPartOutside(
            grown, m_dirty,
            [](const GSFloatRect& part, void* user) {
                static_cast<Reader*>(user)->self->ReadWindowInto(EnclosingIntRect(part));
            },
            &reader);
        m_dirty = grown;
    }
    return true;
}

// Copies the window's pixels under an area of the buffer into it. The area is in buffer pixels and
// has to lie within the buffer, as BeginComposite makes sure by cutting it to the clip.
void GSScreenDrawing::ReadWindowInto(const GSIntRect& area)
{
    if (!m_hasWindow || IsEmpty(area) || m_window.handle == platform::kNoWindow)
        return;
    const GSIntRect frame = m_window.contentFrame;
    const std::int32_t s = m_scale;
    // The window pixels that cover the area.
    const std::int32_t x0 = area.x / s, y0 = area.y / s;
    // Start rounds down and end rounds up, so partly covered window pixels are included: at scale
    // 2, area x = 3 with width 4 gives x0 = 1 and x1 = 8 / 2 = 4, three window pixels.
    const std::int32_t x1 = (area.x + area.width + s - 1) / s, y1 = (area.y + area.height + s - 1) / s;
    const std::int32_t w = x1 - x0, h = y1 - y0;
    // DoFlush uses the same scratch buffer, so its contents do not last beyond either method.
    std::vector<std::uint32_t>& pixels = m_rowPixels;
    // The window system reads only what its store holds, the pixels of the top-level window's
    // frame: pixels it leaves out are opaque black. A rectangle that lies within that frame needs
    // no filling first.
    const platform::Rect read = platform::Rect::FromSize(frame.x + x0, frame.y + y0, w, h);
    const platform::WindowHandle top = platform::GetTopLevelWindow(m_window.handle);
    bool wholeRead = false;
    if (top != platform::kNoWindow) {
        const platform::Rect store = platform::GetWindowRect(top);
        const platform::Point at = platform::ClientToScreen(m_window.handle, {read.left, read.top});
        wholeRead =
            at.x >= store.left && at.y >= store.top && at.x + w <= store.right && at.y + h <= store.bottom;
    }
    if (wholeRead)
        pixels.resize(std::size_t(w) * std::size_t(h));
    else
        pixels.assign(std::size_t(w) * std::size_t(h), 0xFF000000u);
    // If the window cannot be read, the buffer keeps whatever it held in this area.
    if (!platform::ReadWindowPixels(m_window.handle, read, platform::PixelBuffer{pixels.data(), w, h, w}))
        return;
    GSMemPicData* store = m_backBuffer.GetStore();
    const std::int32_t type = m_backBuffer.GetType();
    const std::int32_t bytes = BytesPerPixelOfType(type);
    for (std::int32_t y = area.y; y < area.y + area.height; ++y) {
        std::uint8_t* row = store->GetWritableRow(y);
        const std::uint32_t* source = pixels.data() + std::size_t(y / s - y0) * std::size_t(w);
        // At scale 1 a 24-bit row matches the window pixel for pixel and is stored in one go. The
        // general loop below repeats a window pixel at higher scales: at scale 2, buffer columns 6
        // and 7 both take window column 3.
        if (type == kPicTypeScreen24 && s == 1) {
            StoreRowInBuffer24(source, row + std::int64_t(area.x) * 3, area.width);
            continue;
        }
        for (std::int32_t x = area.x; x < area.x + area.width; ++x)
            StorePixelInBuffer(type, source[x / s - x0], row + std::int64_t(x) * bytes, x, y);
    }
}

// Writes the composited rectangle back into the window. DoEnd calls it before it gives up the
// context, and BeforeDirectPainting calls it in the middle of a pass to keep the order of
// painting.
void GSScreenDrawing::DoFlush(std::int16_t)
{
    if (m_dirty.width == 0 && m_dirty.height == 0)
        return;
    const GSIntRect dirty = m_dirty;
    // Cleared before the checks below, so the next composited piece reads its background from the
    // window afresh. Without a context or window the pending pixels are therefore dropped, not
    // kept for later.
    m_dirty = {};
    platform::PaintContext* context = m_help.GetContext();
    if (!context || m_backBuffer.IsEmpty() || !m_hasWindow)
        return;
    const std::int32_t s = m_scale;
    const GSIntRect frame = m_window.contentFrame;
    // The way back from ToBuffer: with the frame at x = 10, scale 2 and dirty x = 6, the target
    // starts at (20 + 6) / 2 = 13. The blit then shrinks the buffer's pixels to the target's size.
    const GSIntRect target{(frame.x * s + dirty.x) / s, (frame.y * s + dirty.y) / s, dirty.width / s,
                           dirty.height / s};
    if (IsEmpty(target))
        return;
    GSMemPicData* store = m_backBuffer.GetStore();
    const std::int32_t type = m_backBuffer.GetType();
    const std::int32_t bytes = BytesPerPixelOfType(type);
    std::vector<std::uint32_t>& pixels = m_rowPixels;
    pixels.resize(std::size_t(dirty.width) * std::size_t(dirty.height));
    for (std::int32_t y = 0; y < dirty.height; ++y) {
        // Rows are packed without gaps into the scratch buffer, whose stride is the dirty width,
        // while the buffer's rows are read from the first dirty column on.
        const std::uint8_t* row = store->GetRow(dirty.y + y) + std::int64_t(dirty.x) * bytes;
        std::uint32_t* out = pixels.data() + std::size_t(y) * std::size_t(dirty.width);
        if (type == kPicTypeScreen24) {
            OpaqueRowOfBuffer24(row, out, dirty.width);
        } else {
            for (std::int32_t x = 0; x < dirty.width; ++x, row += bytes)
                out[x] = PixelOfBuffer(type, row);
        }
    }
    platform::BlitPixels(*context, ToPlatformRect(target),
                         platform::ConstPixelBuffer{pixels.data(), dirty.width, dirty.height, dirty.width},
                         platform::Rect::FromSize(0, 0, dirty.width, dirty.height), platform::BlitMode::Copy);
}

void GSScreenDrawing::BeforeDirectPainting()
{
    // Composited pixels still waiting in the back buffer are older than what is about to be
    // painted. Flushed later, they would cover it, so they go to the window first.
    if (!IsEmpty(m_dirty))
        DoFlush(0);
}

// Decides between the two routes and supplies the window pixel and opacity byte for the direct
// one. It returns true for an invisible colour as well, with alpha 0, and the callers that paint
// test for that themselves.
bool GSScreenDrawing::PaintsDirect(const GSColor& color, float opacity, std::uint32_t& pixel,
                                   std::uint32_t& alpha)
{
    if (!m_help.CanDrawColor(color))
        return false;
    const float weight = std::clamp(opacity * color.GetAlpha(), 0.0f, 1.0f);
    alpha = static_cast<std::uint32_t>(std::floor(weight * 255.0f + 0.49f));
    // Repeated painting in one colour converts it once. m_pixelColor and m_pixel stay as a pair,
    // and RecordStep reads them to learn which colour the pixel it is given stands for.
    if (!m_pixelValid || !m_pixelColor.IsEqual(color, false)) {
        m_pixelColor = color;
        m_pixel = m_help.SurfacePixel(color);
        m_pixelValid = true;
    }
    pixel = m_pixel;
    return true;
}

namespace {

// The premultiplied window pixel of an opaque pixel at an opacity byte.
std::uint32_t Premultiplied(std::uint32_t pixel, std::uint32_t alpha)
{
    // Red and blue are handled together in one word, green apart, so that the products have room.
    // Adding 128 and then the high byte divides by 255 with rounding: channel 200 at alpha 128
    // gives 25600 + 128 = 25728, then (25728 + 100) >> 8 = 100.
    const std::uint32_t rb = ((pixel & 0xFF00FFu) * alpha + 0x800080u);
    const std::uint32_t g = ((pixel & 0x00FF00u) * alpha + 0x008000u);
    return alpha << 24 | (((rb + (rb >> 8 & 0xFF00FFu)) >> 8) & 0xFF00FFu) |
           (((g + (g >> 8 & 0x00FF00u)) >> 8) & 0x00FF00u);
}

// Premultiplied source over an opaque or premultiplied target pixel, rounded per channel.
inline std::uint32_t Over(std::uint32_t source, std::uint32_t target)
{
    // The target keeps the share 255 minus the source's alpha, in its alpha channel too, so an
    // opaque target stays opaque: source alpha 128 leaves 255 * 127 / 255 = 127, and 128 + 127 =
    // 255. The source must be premultiplied, or the final sum could carry into the next channel.
    const std::uint32_t inverse = 255 - (source >> 24);
    std::uint32_t rb = (target & 0xFF00FFu) * inverse + 0x800080u;
    std::uint32_t ag = (target >> 8 & 0xFF00FFu) * inverse + 0x800080u;
    rb = ((rb + (rb >> 8 & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    ag = (ag + (ag >> 8 & 0xFF00FFu)) & 0xFF00FF00u;
    return source + (rb | ag);
}

// One premultiplied pixel over a row. Kept free of branches so that the compiler vectorises it.
void BlendUniformRow(std::uint32_t* row, std::int32_t count, std::uint32_t source)
{
    for (std::int32_t i = 0; i < count; ++i)
        row[i] = Over(source, row[i]);
}

// x / 255 rounded, for x up to 65025 + 128, in 16-bit lanes.
inline std::uint16_t Divide255Rounded(std::uint16_t x)
{
    // The sum has to stay below 65536 for the 16-bit lane. The largest product here, 255 * 255 =
    // 65025, leaves room for the 128 that does the rounding.
    const std::uint16_t t = static_cast<std::uint16_t>(x + 128);
    return static_cast<std::uint16_t>((t + (t >> 8)) >> 8);
}

// An opaque pixel over a row, at the opacity byte times each coverage byte. Byte by byte in
// 16-bit lanes, so that the compiler vectorises it: a channel of the result is the colour's
// channel times the weight w, plus the target's times 255 - w, each divided by 255 and rounded
// (the premultiplied source over the target; the alpha channel is 255 times w over the
// target's), and w is the coverage times the opacity byte plus 127, divided by 255 rounded down
// ((v + 1 + (v >> 8)) >> 8 is v / 255 for every v up to 65152). No carry crosses a channel: the
// two parts add up to at most 255.
void BlendCoverageRow(std::uint32_t* row, const std::uint8_t* coverage, std::int32_t count,
                      std::uint32_t pixel, std::uint32_t alpha)
{
    if (count < 8) {
        // Too short to be worth the byte lanes: pixel by pixel, with the same rounding
        // ((v * 0x8081) >> 23 is v / 255 for every v up to 65535).
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t weight = ((std::uint32_t(coverage[i]) * alpha + 127) * 0x8081u) >> 23;
            row[i] = Over(Premultiplied(pixel, weight), row[i]);
        }
        return;
    }
    constexpr std::int32_t kChunk = 32;
    std::uint32_t colourPixels[kChunk];
    // One chunk of the colour is laid out once and reused, since the colour is the same
    // throughout. A shorter row fills just as many pixels as it reads.
    const std::int32_t first = std::min(kChunk, count);
    for (std::int32_t i = 0; i < first; ++i)
        colourPixels[i] = pixel | 0xFF000000u; // its alpha byte weighs like the others
    const auto* colour = reinterpret_cast<const std::uint8_t*>(colourPixels);
    std::uint8_t weights[4 * kChunk];
    auto* bytes = reinterpret_cast<std::uint8_t*>(row);
    for (std::int32_t start = 0; start < count; start += kChunk) {
        const std::int32_t n = std::min(kChunk, count - start);
        for (std::int32_t j = 0; j < n; ++j) {
            const auto v = static_cast<std::uint16_t>(coverage[start + j] * alpha + 127);
            // Coverage 128 at alpha 128 gives v = 16384 + 127 = 16511 and w = (16511 + 1 + 64) >>
            // 8 = 64. Full coverage at alpha 255 gives 255, so a fully covered pixel takes the
            // colour exactly.
            const auto w = static_cast<std::uint8_t>((v + 1 + (v >> 8)) >> 8);
            // The weight is repeated for the four bytes of a pixel, which lets the next loop treat
            // the row as plain bytes without regard to channels.
            weights[4 * j] = weights[4 * j + 1] = weights[4 * j + 2] = weights[4 * j + 3] = w;
        }
        std::uint8_t* target = bytes + 4 * std::size_t(start);
        for (std::int32_t i = 0; i < 4 * n; ++i) {
            const std::uint16_t w = weights[i];
            target[i] = static_cast<std::uint8_t>(
                Divide255Rounded(static_cast<std::uint16_t>(colour[i] * w)) +
                Divide255Rounded(static_cast<std::uint16_t>(target[i] * (255 - w))));
        }
    }
}

} // namespace

// The one place where direct spans reach the window's surface. The span is in device coordinates
// and is cut here to the context's clip and the surface but not to m_deviceClip, which the callers
// apply. They also have to have made sure of a context, as PaintsDirect does. Null coverage means
// fully covered.
void GSScreenDrawing::BlendSpan(std::int32_t x, std::int32_t y, std::int32_t count,
                                const std::uint8_t* coverage, std::uint32_t pixel, std::uint32_t alpha)
{
    platform::PaintContext& context = *m_help.GetContext();
    platform::PixelSurface* surface = context.surface;
    if (!surface || count <= 0)
        return;
    // Recorded before the cuts below, so a piece partly hidden by the context's clip is kept in
    // full and can be played where it is visible. Spans of a fill that FillDirect has recorded as
    // one rectangle are left out.
    if (m_isRecording && !m_inRecordedFill)
        RecordStep({x, y, count, 1}, coverage, pixel, alpha, false);
    const std::int32_t sy = y + context.origin.y;
    if (sy < 0 || sy >= surface->Height())
        return;
    // Clip paths and clip pictures weigh the coverage.
    if (m_clipStack.IsClipping()) {
        // The coverage is copied before it is weighed, because the caller's bytes are const and
        // may be read again: FillFloatRectDirect passes the same inner row for many lines.
        m_clipBytes.resize(std::size_t(count));
        if (coverage)
            std::copy_n(coverage, count, m_clipBytes.data());
        else
            std::fill_n(m_clipBytes.data(), count, std::uint8_t(255));
        m_clipStack.ClipCoverage(x, y, count, m_clipBytes.data());
        coverage = m_clipBytes.data();
    }
    const std::int32_t sx0 = x + context.origin.x;
    std::uint32_t* row = surface->Row(sy);
    // For uniform spans the colour is premultiplied once; the coverage route needs the plain
    // pixel, as its weight changes along the row.
    const std::uint32_t full = Premultiplied(pixel, alpha);
    for (const platform::Rect& clip : context.clip.Rects()) {
        if (sy < clip.top || sy >= clip.bottom)
            continue;
        // The coverage keeps its alignment when the left side is cut: with sx0 = 3 and a clip from
        // 5, painting starts at column 5 with the third coverage byte. Clip rectangles that
        // overlapped would blend their common pixels twice.
        const std::int32_t from = std::max({sx0, clip.left, 0});
        const std::int32_t to = std::min({sx0 + count, clip.right, surface->Width()});
        if (to <= from)
            continue;
        if (coverage)
            BlendCoverageRow(row + from, coverage + (from - sx0), to - from, pixel, alpha);
        else if (alpha >= 255)
            platform::FillRow(row + from, to - from, full);
        else
            BlendUniformRow(row + from, to - from, full);
    }
}

// Fills whole device pixels. The rectangle is cut to the device clip before anything is flushed or
// recorded, so an invisible fill has no effect at all.
void GSScreenDrawing::FillDirect(const GSIntRect& rect, std::uint32_t pixel, std::uint32_t alpha)
{
    GSIntRect area = rect;
    if (alpha == 0 || IntersectIntRect(area, m_deviceClip) == 0)
        return;
    BeforeDirectPainting();
    if (m_isRecording)
        RecordStep(area, nullptr, pixel, alpha, true);
    // An opaque fill without clip entries needs nothing from the target and goes to the platform
    // in one call. The other cases need the blending and clip weights that BlendSpan supplies row
    // by row.
    if (alpha >= 255 && !m_clipStack.IsClipping()) {
        platform::FillRect(*m_help.GetContext(), ToPlatformRect(area), pixel);
        return;
    }
    // Set while the rows are painted, so that BlendSpan does not record them again on top of the
    // rectangle recorded above.
    m_inRecordedFill = m_isRecording;
    for (std::int32_t y = area.y; y < area.y + area.height; ++y)
        BlendSpan(area.x, y, area.width, nullptr, pixel, alpha);
    m_inRecordedFill = false;
}

// Fills a rectangle whose edges lie between pixels, weighing the edge pixels by the share of them
// that is covered. The column weights are computed once and reused for the rows.
void GSScreenDrawing::FillFloatRectDirect(const GSFloatRect& device, std::uint32_t pixel, std::uint32_t alpha)
{
    const GSFloatRect clip = ToFloatRect(m_deviceClip);
    const float left = std::max(device.x, clip.x), top = std::max(device.y, clip.y);
    const float right = std::min(device.x + device.width, clip.x + clip.width);
    const float bottom = std::min(device.y + device.height, clip.y + clip.height);
    // Written as a negated test so that an edge that is not a number counts as empty too.
    if (!(right > left && bottom > top) || alpha == 0)
        return;
    GSFloatRect f{left, top, right - left, bottom - top};
    // Edges are smoothed at these two quality values alone; at others the rectangle is rounded to
    // whole pixels.
    if (m_quality != -1 && m_quality != 1) {
        FillDirect(RoundRectToInt(f), pixel, alpha);
        return;
    }
    const GSIntRect r = EnclosingIntRect(f);
    if (IsEmpty(r))
        return;
    // Coverage of a pixel column or row: its overlap with the rectangle.
    const auto overlap = [](std::int32_t i, float from, float to) {
        // For a rectangle from x = 2.25 to 4.5, columns 2, 3 and 4 get 0.75, 1 and 0.5, which
        // become the bytes 191, 255 and 127.
        return std::clamp(std::min(to, float(i + 1)) - std::max(from, float(i)), 0.0f, 1.0f);
    };
    BeforeDirectPainting();
    // The coverage bytes of a whole row, then of the partial top and bottom rows.
    m_rowCoverage.resize(std::size_t(r.width));
    // Two rows lie in one buffer: inner for lines covered in full height, partial for the others.
    // It is apart from m_clipBytes, which BlendSpan may resize while it still reads the coverage
    // passed to it.
    m_coverageBytes.resize(std::size_t(r.width) * 2);
    std::uint8_t* inner = m_coverageBytes.data();
    std::uint8_t* partial = inner + r.width;
    bool innerWhole = true;
    for (std::int32_t x = 0; x < r.width; ++x) {
        m_rowCoverage[std::size_t(x)] = overlap(r.x + x, f.x, f.x + f.width);
        inner[x] = static_cast<std::uint8_t>(std::floor(m_rowCoverage[std::size_t(x)] * 255.0f + 0.49f));
        innerWhole = innerWhole && inner[x] == 255;
    }
    for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
        const float rowCoverage = overlap(y, f.y, f.y + f.height);
        if (rowCoverage >= 1.0f) {
            // If no column is cut either, null takes the uniform route in BlendSpan, which can
            // fill without weighing single pixels.
            BlendSpan(r.x, y, r.width, innerWhole ? nullptr : inner, pixel, alpha);
            continue;
        }
        // A pixel at a corner gets the product of both overlaps, from the float weights and not
        // the bytes, so that it is rounded once: 0.75 * 0.5 gives floor(95.625 + 0.49) = 96.
        for (std::int32_t x = 0; x < r.width; ++x)
            partial[x] = static_cast<std::uint8_t>(
                std::floor(m_rowCoverage[std::size_t(x)] * rowCoverage * 255.0f + 0.49f));
        BlendSpan(r.x, y, r.width, partial, pixel, alpha);
    }
}

// ==== the hooks ===========================================================================================

void GSScreenDrawing::DoDrawPictureRect(const GSIntRect& deviceRect, const PIC& picture,
                                        const GSIntRect& source, const PIC* mask, float opacity,
                                        std::int32_t flags)
{
    if (BeginComposite(deviceRect))
        m_back.DoDrawPictureRect(ToBuffer(deviceRect), picture, source, mask, opacity, flags);
}

void GSScreenDrawing::DoDrawMaskRect(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                                     const GSColor& color, float opacity, std::int32_t flags)
{
    // An 8-bit mask at its own size (text runs, coverage pictures) in a plain colour is blended
    // straight into the window.
    std::uint32_t pixel = 0, alpha = 0;
    // The source has to lie wholly within the mask because its rows are read below without further
    // bounds checks. PaintsDirect stands last, so a colour is converted only when the mask
    // qualifies.
    if (flags == 0 && mask && mask->HasStore() && mask->GetType() == kPicTypeGrey &&
        source.width == deviceRect.width && source.height == deviceRect.height && source.x >= 0 &&
        source.y >= 0 && source.x + source.width <= mask->GetWidth() &&
        source.y + source.height <= mask->GetHeight() && PaintsDirect(color, opacity, pixel, alpha)) {
        GSIntRect area = deviceRect;
        if (alpha == 0 || IntersectIntRect(area, m_deviceClip) == 0)
            return;
        BeforeDirectPainting();
        for (std::int32_t y = area.y; y < area.y + area.height; ++y) {
            // The offsets follow the cut: a device rectangle from x = -5 that is clipped to 0
            // skips the first five mask bytes of a row.
            const std::uint8_t* row = mask->GetRow(source.y + (y - deviceRect.y));
            if (row)
                BlendSpan(area.x, y, area.width, row + source.x + (area.x - deviceRect.x), pixel, alpha);
        }
        return;
    }
    if (BeginComposite(deviceRect))
        m_back.DoDrawMaskRect(ToBuffer(deviceRect), mask, source, color, opacity, flags);
}

namespace {

void CornersToBuffer(const GSFloatPoint* corners, GSFloatPoint* out, const GSIntRect& frame, std::int32_t s)
{
    // The corners keep their fractions on the way to the buffer, unlike the rectangles that
    // ToBuffer converts.
    for (int i = 0; i < 4; ++i)
        out[i] = {float(s) * (corners[i].x - float(frame.x)), float(s) * (corners[i].y - float(frame.y))};
}

} // namespace

void GSScreenDrawing::DoDrawPictureQuad(const GSIntRect& deviceRect, const PIC& picture,
                                        const GSIntRect& source, const GSFloatPoint* corners, const PIC* mask,
                                        float opacity, std::int32_t flags)
{
    // Quadrilaterals of pictures have no direct route. The device rectangle decides which pixels
    // are mirrored and flushed, so it has to enclose the corners.
    if (!corners || !BeginComposite(deviceRect))
        return;
    GSFloatPoint converted[4];
    CornersToBuffer(corners, converted, m_window.contentFrame, m_scale);
    m_back.DoDrawPictureQuad(ToBuffer(deviceRect), picture, source, converted, mask, opacity, flags);
}

void GSScreenDrawing::DoDrawMaskQuad(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                                     const GSFloatPoint* corners, const GSColor& color, float opacity,
                                     std::int32_t flags)
{
    if (!corners || !BeginComposite(deviceRect))
        return;
    GSFloatPoint converted[4];
    CornersToBuffer(corners, converted, m_window.contentFrame, m_scale);
    m_back.DoDrawMaskQuad(ToBuffer(deviceRect), mask, source, converted, color, opacity, flags);
}

void GSScreenDrawing::DoFillIntRect(const GSColor& color, const GSIntRect& rect, float opacity)
{
    if (IsEmpty(rect))
        return;
    std::uint32_t pixel = 0, alpha = 0;
    if (PaintsDirect(color, opacity, pixel, alpha)) {
        FillDirect(rect, pixel, alpha);
        return;
    }
    if (BeginComposite(rect))
        m_back.DoFillIntRect(color, ToBuffer(rect), opacity);
}

void GSScreenDrawing::DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity)
{
    // The bounds of the transformed rectangle equal its shape just while the matrix does not
    // rotate. A rotated matrix therefore skips the direct route below, which would fill the
    // bounds.
    const GSFloatRect device = TransformRectBounds(rect, m_totalMatrix);
    const GSIntRect enclosing = EnclosingIntRect(device);
    // Whole pixels of an axis-aligned rectangle go straight to the window.
    const bool whole = !m_rotated && std::fabs(device.x - float(enclosing.x)) < 1e-3f &&
                       std::fabs(device.y - float(enclosing.y)) < 1e-3f &&
                       std::fabs(device.width - float(enclosing.width)) < 1e-3f &&
                       std::fabs(device.height - float(enclosing.height)) < 1e-3f;
    std::uint32_t pixel = 0, alpha = 0;
    if (!m_rotated && PaintsDirect(color, opacity, pixel, alpha)) {
        if (whole)
            FillDirect(enclosing, pixel, alpha);
        else
            FillFloatRectDirect(device, pixel, alpha);
        return;
    }
    if (!BeginComposite(enclosing))
        return;
    const float s = float(m_scale);
    const GSIntRect frame = m_window.contentFrame;
    // Converted in floating point and not through ToBuffer, so that fractions of a pixel survive:
    // x = 12.5 with the frame at 10 and scale 2 becomes 5.
    const GSFloatRect buffer{s * (device.x - float(frame.x)), s * (device.y - float(frame.y)),
                             s * device.width, s * device.height};
    m_back.DrawColorRect(nullptr, buffer, color, opacity, false);
}

void GSScreenDrawing::DoDrawDeviceLine(const GSColor& color, GSFloatPoint from, GSFloatPoint to,
                                       bool antialias, bool omitEnd, float opacity)
{
    std::uint32_t pixel = 0, alpha = 0;
    // Floor and not a plain cast, since a cast goes towards zero: -0.2 belongs to pixel -1, while
    // a cast would give 0.
    const float x0 = std::floor(from.x), y0 = std::floor(from.y), x1 = std::floor(to.x),
                y1 = std::floor(to.y);
    const bool axisAligned = x0 == x1 || y0 == y1;
    // The limit keeps the later casts to 32-bit integers in range, and a coordinate that is not a
    // number fails the comparison as well.
    const bool finite =
        std::fabs(x0) <= 1e9f && std::fabs(y0) <= 1e9f && std::fabs(x1) <= 1e9f && std::fabs(y1) <= 1e9f;
    // A slanted line without smoothing, like a colour that needs compositing, is left to the
    // common drawing. The piece being recorded is given up, as that route is not captured as a
    // line step.
    if (!finite || (!antialias && !axisAligned) || !PaintsDirect(color, opacity, pixel, alpha)) {
        if (m_isRecording)
            SpoilRecord();
        GSCommonDrawing::DoDrawDeviceLine(color, from, to, antialias, omitEnd, opacity);
        return;
    }
    if (antialias) {
        BeforeDirectPainting();
        // The opacity is kept as a fraction here and multiplied by each weight before rounding,
        // which loses less than scaling the byte in alpha would.
        const float weighted = std::clamp(opacity * color.GetAlpha(), 0.0f, 1.0f);
        const GSAntialiasedLineWalk walk(from, to);
        const bool xMajor = walk.xMajor;
        const std::int32_t first = walk.first, last = walk.last;
        const GSIntRect& clip = m_deviceClip;
        if (walk.slope == 0.0) {
            // Horizontal or vertical: the same two weights all along, painted as two spans.
            const double minor = walk.minor0 - 0.5;
            const double base = std::floor(minor);
            // The line is shared between two neighbouring rows or columns by its distance from
            // their centres: at 10.75, minor is 10.25, so row 10 gets 0.75 and row 11 gets 0.25,
            // which at full opacity are the bytes 191 and 64.
            const float far = static_cast<float>(minor - base);
            for (std::int32_t k = 0; k < 2; ++k) {
                const float weight = k == 0 ? 1.0f - far : far;
                const auto a = static_cast<std::uint32_t>(std::floor(weighted * weight * 255.0f + 0.49f));
                const GSIntRect span = xMajor ? GSIntRect{first, std::int32_t(base) + k, last - first + 1, 1}
                                              : GSIntRect{std::int32_t(base) + k, first, 1, last - first + 1};
                if (weight > 0.0f && a != 0)
                    FillDirect(span, pixel, a);
            }
            return;
        }
        walk.ForEachPixel([&](std::int32_t px, std::int32_t py, float weight) {
            // BlendSpan does not look at the device clip, so pixels outside it are dropped here
            // one by one.
            if (px < clip.x || py < clip.y || px >= clip.x + clip.width || py >= clip.y + clip.height)
                return;
            const auto alphaOfPixel =
                static_cast<std::uint32_t>(std::floor(weighted * weight * 255.0f + 0.49f));
            if (alphaOfPixel != 0)
                BlendSpan(px, py, 1, nullptr, pixel, alphaOfPixel);
        });
        return;
    }
    auto a = GSTPoint<std::int32_t>{std::int32_t(x0), std::int32_t(y0)};
    auto b = GSTPoint<std::int32_t>{std::int32_t(x1), std::int32_t(y1)};
    // The end pixel left out: the span stops one pixel short of it.
    if (omitEnd && (a.x != b.x || a.y != b.y)) {
        // The far end moves one pixel back towards the start: from x = 3 to 8 paints columns 3 to
        // 7. A line of a single pixel is kept, because the test above asks for two different ends.
        if (a.x == b.x)
            b.y += b.y > a.y ? -1 : 1;
        else
            b.x += b.x > a.x ? -1 : 1;
    }
    const GSIntRect span{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1,
                         std::abs(b.y - a.y) + 1};
    FillDirect(span, pixel, alpha);
}

// Takes one row of coverage bytes, one for each pixel of the run, and blends the colour through it
// at the drawing's present opacity.
void GSScreenDrawing::DoBlendCoverageRun(void*, const GSColor& color, const GSIntRect& run,
                                         const std::uint8_t* coverage)
{
    if (IsEmpty(run))
        return;
    std::uint32_t pixel = 0, alpha = 0;
    if (PaintsDirect(color, m_opacity, pixel, alpha)) {
        // Plain colours are blended straight into the window, source over.
        GSIntRect area = run;
        if (alpha == 0 || IntersectIntRect(area, m_deviceClip) == 0)
            return;
        BeforeDirectPainting();
        // When the clip cuts the run's left side, the coverage pointer moves on by the same number
        // of pixels.
        BlendSpan(area.x, area.y, area.width, coverage + (area.x - run.x), pixel, alpha);
        return;
    }
    if (!BeginComposite(run))
        return;
    PIC mask;
    // The mask is laid over the caller's bytes for this call alone; the const_cast is there for
    // the signature, as the mask is just read from. At scale 2 the one-row mask is stretched over
    // two buffer rows.
    if (mask.CreateWithBuffer(kPicTypeGrey, {run.width, 1}, run.width, const_cast<std::uint8_t*>(coverage),
                              0) != 0)
        return;
    m_back.DoDrawMaskRect(ToBuffer(run), &mask, {0, 0, run.width, 1}, color, m_opacity, 0);
}

// ==== repeated pieces ======================================================================================

std::size_t GSScreenPaintKeyHash::operator()(const GSScreenPaintKey& key) const
{
    // The words are folded in one after the other, so their order counts, and the final shift
    // brings high bits down to where a hash table picks its bucket.
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t word : key.words) {
        h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 31));
}

namespace {

// Records kept per drawing; when there would be more, all are dropped and made again as the
// pieces come back.
constexpr std::size_t kMaxPaintRecords = 1024;
// Steps of one record; a piece that needs more is drawn through its paths each time.
constexpr std::size_t kMaxRecordSteps = 4096;

} // namespace

// Tells whether a piece can be recorded or played under the present matrix. Steps are stored in
// whole pixels, so nothing but a shift by whole pixels keeps them right: tx = 12, ty = -3 gives
// the offset {12, -3}, while tx = 12.5 or a zoom is refused. The limit keeps the casts in range.
bool GSScreenDrawing::GetWholePixelOffset(GSTPoint<std::int32_t>& offset) const
{
    const GSDrawingMatrix& m = m_totalMatrix;
    if (m_rotated || m.a != 1.0 || m.b != 0.0 || m.c != 0.0 || m.d != 1.0 || m.p != 0.0 || m.q != 0.0 ||
        m.w != 1.0 || std::fabs(m.tx) > 1e8 || std::fabs(m.ty) > 1e8 || m.tx != std::floor(m.tx) ||
        m.ty != std::floor(m.ty))
        return false;
    offset = {static_cast<std::int32_t>(m.tx), static_cast<std::int32_t>(m.ty)};
    return true;
}

void GSScreenDrawing::RecordStep(const GSIntRect& area, const std::uint8_t* coverage, std::uint32_t pixel,
                                 std::uint32_t alpha, bool rectangle)
{
    // Once spoiled, the record takes no more steps, while the painting itself goes on as usual;
    // EndPaintRecord then throws it away.
    if (m_recordSpoiled)
        return;
    const GSIntRect& b = m_recordBounds;
    const GSIntRect& c = m_recordClip;
    // Every direct colour passes PaintsDirect first, which leaves its colour and pixel behind. A
    // clip entry or another device clip taken up inside the piece is not kept in the record.
    const bool sameClip = m_deviceClip.x == c.x && m_deviceClip.y == c.y && m_deviceClip.width == c.width &&
                          m_deviceClip.height == c.height;
    // The stored coordinates are relative to the bounds, and a later player has nothing but the
    // bounds to judge the piece by, so a step that reaches beyond them spoils it.
    const bool inside = area.x >= b.x && area.y >= b.y && area.x + area.width <= b.x + b.width &&
                        area.y + area.height <= b.y + b.height;
    if (m_clipStack.IsClipping() || !sameClip || !m_pixelValid || pixel != m_pixel || !inside ||
        m_recording.steps.size() >= kMaxRecordSteps) {
        SpoilRecord();
        return;
    }
    GSScreenPaintRecord& record = m_recording;
    // The search runs from the newest colour back, as a piece tends to repeat its last one. The
    // variable holds the place plus one, so 0 means not found.
    std::size_t colour = record.colours.size();
    while (colour > 0 && !record.colours[colour - 1].IsEqual(m_pixelColor, false))
        --colour;
    if (colour == 0) {
        // Steps name their colour with 16 bits, so 65536 colours, numbers 0 to 65535, are the most
        // a record can hold.
        if (record.colours.size() > 0xFFFF) {
            SpoilRecord();
            return;
        }
        record.colours.push_back(m_pixelColor);
        colour = record.colours.size();
    }
    GSScreenPaintRecord::Step step;
    step.area = {area.x - b.x, area.y - b.y, area.width, area.height};
    step.alpha = alpha;
    step.colour = static_cast<std::uint16_t>(colour - 1);
    step.rectangle = rectangle;
    // Bytes of different steps are joined in one array, and the step keeps its start there. One
    // row of area.width bytes is copied, which is enough because steps with coverage come from
    // BlendSpan and are one row high.
    if (coverage) {
        step.coverage = static_cast<std::int32_t>(record.coverage.size());
        record.coverage.insert(record.coverage.end(), coverage, coverage + area.width);
    }
    record.steps.push_back(step);
}

// Starts recording the direct painting that follows, until EndPaintRecord. False means that
// nothing is recorded and the piece is simply drawn. Recordings do not nest.
bool GSScreenDrawing::BeginPaintRecord(const GSScreenPaintKey& key, const GSIntRect& bounds)
{
    if (m_isRecording || IsEmpty(bounds) || !m_help.GetContext() || !m_help.GetContext()->surface ||
        m_clipStack.IsClipping())
        return false;
    // The whole piece has to lie within the device clip: steps are cut to that clip before they
    // are recorded, so a record made at its edge would lack pixels when played elsewhere.
    GSIntRect inside = bounds;
    if (IntersectIntRect(inside, m_deviceClip) == 0 || inside.x != bounds.x || inside.y != bounds.y ||
        inside.width != bounds.width || inside.height != bounds.height)
        return false;
    m_recording = GSScreenPaintRecord();
    m_recording.width = bounds.width;
    m_recording.height = bounds.height;
    m_recordingKey = key;
    m_recordBounds = bounds;
    m_recordClip = m_deviceClip;
    m_isRecording = true;
    m_recordSpoiled = false;
    return true;
}

// Stores the record under the key given at the start, replacing one already there, unless it was
// spoiled or the caller does not want it.
void GSScreenDrawing::EndPaintRecord(bool keep)
{
    if (!m_isRecording)
        return;
    m_isRecording = false;
    if (m_recordSpoiled || !keep) {
        m_recording = GSScreenPaintRecord();
        return;
    }
    if (m_records.size() >= kMaxPaintRecords)
        m_records.clear();
    m_records[m_recordingKey] = std::move(m_recording);
    // The moved-from record is replaced by a fresh one, so nothing depends on what the move left
    // behind.
    m_recording = GSScreenPaintRecord();
}

// Paints a recorded piece with its top left corner at origin. False means that nothing was painted
// and the caller has to draw the piece itself, so the checks that can fail come before the first
// pixel.
bool GSScreenDrawing::PlayPaintRecord(const GSScreenPaintKey& key, GSTPoint<std::int32_t> origin)
{
    if (m_isRecording || m_clipStack.IsClipping() || !m_help.GetContext() || !m_help.GetContext()->surface)
        return false;
    const auto found = m_records.find(key);
    if (found == m_records.end())
        return false;
    GSScreenPaintRecord& record = found->second;
    // The colours' window pixels, converted again when the conversion may have changed; a colour
    // that no longer goes straight into the window leaves the piece to its paths.
    if (record.pixelGeneration != m_pixelGeneration) {
        record.pixels.resize(record.colours.size());
        for (std::size_t i = 0; i < record.colours.size(); ++i) {
            std::uint32_t alpha = 0;
            // The opacity that comes back is ignored, since the steps carry their own. A refusal
            // returns before the generation is noted, so the next call converts the list again and
            // does not trust a half-filled one.
            if (!PaintsDirect(record.colours[i], 1.0f, record.pixels[i], alpha))
                return false;
        }
        record.pixelGeneration = m_pixelGeneration;
    }
    const std::uint32_t* pixels = record.pixels.data();
    BeforeDirectPainting();
    // The piece's rows of the window are asked for all at once: a window's pixels are mostly out
    // of the caches, and the loads overlap instead of waiting one after the other.
    {
        platform::PaintContext& context = *m_help.GetContext();
        platform::PixelSurface& surface = *context.surface;
        GSIntRect area{origin.x, origin.y, record.width, record.height};
        if (IntersectIntRect(area, m_deviceClip) != 0) {
            const std::int32_t x0 = std::max(area.x + context.origin.x, 0);
            const std::int32_t x1 = std::min(area.x + area.width + context.origin.x, surface.Width());
            const std::int32_t y0 = std::max(area.y + context.origin.y, 0);
            const std::int32_t y1 = std::min(area.y + area.height + context.origin.y, surface.Height());
            for (std::int32_t y = y0; y < y1; ++y) {
                const std::uint32_t* row = surface.Row(y);
                // Sixteen pixels of four bytes are 64 bytes, a common cache line size. The request
                // after the loop covers the row's last pixel, which can lie in one line more when
                // the row does not start on a line boundary.
                for (std::int32_t x = x0; x < x1; x += 16)
                    __builtin_prefetch(row + x, 1);
                if (x1 > x0)
                    __builtin_prefetch(row + x1 - 1, 1);
            }
        }
    }
    // Each step cut to the device clip, then painted row by row: a rectangle's rows are filled
    // (or blended below full opacity) exactly as FillDirect does it.
    const std::int32_t clipLeft = m_deviceClip.x, clipTop = m_deviceClip.y;
    const std::int32_t clipRight = clipLeft + m_deviceClip.width, clipBottom = clipTop + m_deviceClip.height;
    for (const GSScreenPaintRecord::Step& step : record.steps) {
        // Steps are relative to the recorded bounds, so adding the origin moves the piece to its
        // new place.
        const std::int32_t x = step.area.x + origin.x, y = step.area.y + origin.y;
        const std::int32_t left = std::max(x, clipLeft), right = std::min(x + step.area.width, clipRight);
        const std::int32_t top = std::max(y, clipTop), bottom = std::min(y + step.area.height, clipBottom);
        if (left >= right || top >= bottom || step.alpha == 0)
            continue;
        // A negative start marks a step without coverage. Otherwise the columns cut on the left
        // are skipped in the bytes too: a step at x = 3 with the clip from 5 starts two bytes
        // further on.
        const std::uint8_t* coverage =
            step.coverage < 0 ? nullptr : record.coverage.data() + step.coverage + (left - x);
        for (std::int32_t row = top; row < bottom; ++row)
            BlendSpan(left, row, right - left, coverage, pixels[step.colour], step.alpha);
    }
    return true;
}

// ==== the service =========================================================================================

namespace {

void SetBusy(GSDrawing* drawing, bool busy)
{
    // Other kinds of drawing may be passed in and are left alone.
    if (auto* screen = dynamic_cast<GSScreenDrawing*>(drawing)) {
        if (busy)
            screen->MarkInUse();
        else
            screen->ClearInUse();
    }
}

// Ends the pass of the shared drawing and returns true, or returns false for another drawing,
// which is then the caller's to end. The lock is held until the pass has ended, so
// BeginScreenWindowDrawing cannot take the drawing between the cleared mark and the end of the
// work.
bool EndShared(GSDrawing* drawing)
{
    if (!g_shared || drawing != g_shared)
        return false;
    std::lock_guard<std::mutex> lock(g_shared->GetMutex());
    g_shared->ClearInUse();
    g_shared->EndDrawing();
    return true;
}

void RegisterHooks()
{
    // A local static is initialised once, even when several threads arrive together, so both entry
    // points may call this freely.
    static const bool registered = [] {
        GSScreenDrawingHooks hooks;
        hooks.setBusy = &SetBusy;
        hooks.endShared = &EndShared;
        SetScreenDrawingHooks(hooks);
        return true;
    }();
    (void)registered;
}

// Zooms first and then moves to the content frame less the scroll position: at zoom 2, frame x =
// 10 and scroll 30, document x = 25 comes to 50 - 20 = 30.
GSDrawingMatrix WindowDeviceMatrix(const GSScreenWindow& window)
{
    return GSDrawingMatrix::MakeScale(window.zoom, window.zoom) *
           GSDrawingMatrix::MakeTranslation(window.contentFrame.x - window.scroll.x,
                                            window.contentFrame.y - window.scroll.y);
}

GSIntRect WindowDeviceBounds(const GSScreenWindow& window)
{
    return IsEmpty(window.paintBounds) ? window.contentFrame : window.paintBounds;
}

} // namespace

// May be called again: the shared drawing is kept, while screen depth, palette and output are
// taken afresh. A nonzero result means that the drawing or its output could not be made.
GSStatus InitScreenDrawing()
{
    RegisterHooks();
    if (!g_shared)
        g_shared = new (std::nothrow) GSScreenDrawing();
    if (!g_shared)
        return 1;
    g_shared->UseThreadPool(true);
    SetScreenBitsPerPixel(platform::GetScreenBitsPerPixel());
    g_hasPalette = false;
    if (GetScreenBitsPerPixel() == 8) {
        // A colour cube with six levels per channel, 0x33 apart, with blue changing fastest. Entry
        // 100 has red 100 / 36 = 2, green 16 % 6 = 4 and blue 100 % 6 = 4, so 0x66, 0xCC, 0xCC.
        std::uint8_t cube[216 * 3];
        for (int i = 0; i < 216; ++i) {
            cube[3 * i] = std::uint8_t(0x33 * (i / 36));
            cube[3 * i + 1] = std::uint8_t(0x33 * (i / 6 % 6));
            cube[3 * i + 2] = std::uint8_t(0x33 * (i % 6));
        }
        g_palette = CreateScreenPalette(cube, 216, 0, nullptr);
        g_hasPalette = true;
        // The cube does not start at entry 0 of the palette, so the 8-bit output has to learn
        // where its first colour lies.
        GSScreen8PictureOutput::SetPaletteBase(g_palette.start);
    }
    GSPictureOutput* output = CreatePictureOutput(kPicTypeScreen);
    if (!output)
        return 1;
    g_shared->SetPictureOutput(output);
    return 0;
}

void ShutdownScreenDrawing()
{
    g_hasPalette = false;
    delete g_shared;
    g_shared = nullptr;
}

GSScreenDrawing* GetSharedScreenDrawing()
{
    return g_shared;
}

// Starts a pass for a window, with the shared drawing and its ready-made buffer if they are free,
// else with a new drawing. The result is null when no pass can be started.
GSDrawing* BeginScreenWindowDrawing(const GSScreenWindow& window)
{
    RegisterHooks();
    const GSDrawingMatrix matrix = WindowDeviceMatrix(window);
    const GSIntRect bounds = WindowDeviceBounds(window);
    if (GSScreenDrawing* shared = g_shared) {
        std::lock_guard<std::mutex> lock(shared->GetMutex());
        // Test and mark happen under the same lock, so two threads cannot both find the shared
        // drawing free.
        if (!shared->IsInUse()) {
            shared->SetWindow(&window);
            PIC* back = shared->GetScreenPicture();
            // A buffer that could not be made, or whose pixels something else still holds, rules
            // the shared drawing out. Its window is taken away again and the code falls through to
            // a drawing of its own.
            if (back && !(back->HasStore() && back->GetStore()->IsShared())) {
                shared->DoSetDeviceMatrix(matrix, bounds);
                shared->MarkInUse();
                GSDrawing* begun = StartDrawingPass(shared, true, false);
                // A pass that did not start leaves the shared drawing unmarked and without a
                // window, ready for the next caller.
                if (!begun) {
                    shared->ClearInUse();
                    shared->SetWindow(nullptr);
                }
                return begun;
            }
            shared->SetWindow(nullptr);
        }
    }
    auto* own = new (std::nothrow) GSScreenDrawing();
    if (!own)
        return nullptr;
    GSPictureOutput* output = CreatePictureOutput(kPicTypeScreen);
    if (!output) {
        delete own;
        return nullptr;
    }
    own->SetPictureOutput(output);
    // The window is set before the device matrix, which falls back on the window's frame when the
    // bounds are empty.
    own->SetWindow(&window);
    own->UseThreadPool(true);
    own->DoSetDeviceMatrix(matrix, bounds);
    own->MarkInUse();
    return StartDrawingPass(own, true, true);
}

// Lays out 256 entries: the fixed colours at both ends and the caller's between them from
// palette.start on. colors holds three bytes, red, green and blue, for each of count entries, and
// colours that do not fit are left out.
GSScreenPalette CreateScreenPalette(const std::uint8_t* colors, std::int32_t count, std::int32_t staticColors,
                                    const GSScreenPaletteEntry* systemPalette)
{
    GSScreenPalette palette;
    count = std::clamp(count, 0, 254);
    if (staticColors <= 0 || !systemPalette) {
        // Without system colours, black at 0 and white at 255 are the fixed ones, which leaves
        // entries 1 to 254, the 254 that count was limited to.
        palette.start = 1;
        for (std::int32_t i = 1; i < 255; ++i)
            palette.entries[i].flags = kPaletteNoCollapse;
        palette.entries[255] = {255, 255, 255, 0};
        palette.entries[0] = {0, 0, 0, 0};
    } else {
        // The system's colours are split evenly between the two ends: with 20, entries 0 to 9 and
        // 246 to 255 stay, and the caller's colours start at 10 with room for 256 - 20 = 236.
        const std::int32_t n = std::clamp(staticColors / 2, 0, 127);
        palette.start = std::int16_t(n);
        for (std::int32_t i = 0; i < 256; ++i) {
            palette.entries[i] = systemPalette[i];
            palette.entries[i].flags = (i < n || i >= 256 - n) ? 0 : kPaletteNoCollapse;
        }
        count = std::min(count, 256 - 2 * n);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        GSScreenPaletteEntry& e = palette.entries[palette.start + i];
        e = {colors[3 * i], colors[3 * i + 1], colors[3 * i + 2], kPaletteNoCollapse};
    }
    return palette;
}

// Null tells the caller that the screen needs no palette. The pointer refers to the one shared
// palette, which a later InitScreenDrawing may fill anew.
const GSScreenPalette* GetScreenPalette()
{
    return g_hasPalette ? &g_palette : nullptr;
}
