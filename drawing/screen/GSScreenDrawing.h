#pragma once
// The drawing back end for windows. Work in a plain colour (rectangle fills, hairlines, the
// coverage of filled paths and of text, translucent or not, also under clip paths) goes straight
// into the window's backing store through the window system's paint context; everything else
// (pictures, scaled masks, colours with patterns or other extended data, inverting and raster
// modes) is painted by an embedded picture drawing into an off-screen back buffer in the screen's
// pixel format. The area composited since the last flush is the dirty rectangle; DoFlush copies
// it to the window.
//
// The back buffer mirrors the window only inside the dirty rectangle: before compositing into an
// area, the window's pixels of that area are read into the back buffer, and before painting
// straight into the window the dirty rectangle is flushed, so that both routes keep the order in
// which the caller drew.
//
// One shared screen drawing (InitScreenDrawing) serves every window paint and keeps its back
// buffer, which only grows; while it is in use, or its back buffer's pixels are held by someone
// else, BeginScreenWindowDrawing makes a private one for the pass. On 8-bit displays the service
// also keeps the screen palette (a 6 x 6 x 6 colour cube among the system colours).

#include "drawing/core/GSCommonDrawing.h"
#include "drawing/os/GSOSDrawingHelp.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "picture/core/PIC.h"
#include "platform/window/core/WindowSystem.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class GSPictureOutput;

// What a window pass needs to know of its window (the window layer fills it in).
struct GSScreenWindow
{
    platform::WindowHandle handle = platform::kNoWindow;
    // The context the window is being painted with (BeginPaint), or null: a drawing context is
    // taken for the pass and released at its end.
    platform::PaintContext* paintContext = nullptr;
    // The content frame (client coordinates), the scroll offset (device pixels) and the zoom.
    GSIntRect contentFrame{};
    GSTPoint<std::int32_t> scroll{};
    float zoom = 1.0f;
    // Back-buffer pixels per device pixel.
    float deviceScale = 1.0f;
    // The device rectangle being repainted; empty: the content frame.
    GSIntRect paintBounds{};

    std::int32_t Scale() const { return deviceScale >= 1.0f ? static_cast<std::int32_t>(deviceScale) : 1; }
    // The window's size in back-buffer pixels.
    GSTSize<std::int32_t> DevicePixelSize() const
    {
        return {contentFrame.width * Scale(), contentFrame.height * Scale()};
    }
};

// The direct route's state: the window's paint context, the drawing's state that decides whether
// a colour can be painted straight into the window (opacity, modes, clip stack), and the colour
// conversion of plain colours into window pixels (colour transforms, tone curves).
class GSScreenDrawingHelp : public GSOSDrawingHelp
{
public:
    void Attach(platform::PaintContext* context);
    void Detach();
    platform::PaintContext* GetContext() const { return m_context; }

    // Colours without extended data, in range, with a context attached, in the plain modes (the
    // drawing's opacity and alpha and its clip stack are the caller's to weigh).
    bool CanDrawColor(const GSColor& colour) const override;
    // The colour as an opaque window pixel (premultiplied BGRA).
    std::uint32_t SurfacePixel(const GSColor& colour) const;

private:
    platform::PaintContext* m_context = nullptr;
};

// What identifies a piece of drawing that repeats (a frame of one kind, size and state): words
// chosen by the caller. Pieces with equal keys must paint the same pixels relative to their origin.
struct GSScreenPaintKey
{
    std::array<std::uint64_t, 6> words{};
    bool operator==(const GSScreenPaintKey& other) const { return words == other.words; }
};

struct GSScreenPaintKeyHash
{
    std::size_t operator()(const GSScreenPaintKey& key) const;
};

// The direct pixel work of a piece of drawing, relative to its origin: whole rectangles and
// blended one-row spans (with their coverage), each in one of the piece's colours at an opacity
// byte, in the order they were painted.
struct GSScreenPaintRecord
{
    struct Step
    {
        GSIntRect area;             // relative to the origin; a span is one row high
        std::int32_t coverage = -1; // a span's first coverage byte in `coverage`; -1: full
        std::uint32_t alpha = 0;    // the opacity byte
        std::uint16_t colour = 0;   // index into `colours`
        bool rectangle = false;     // a rectangle (FillDirect) rather than a span (BlendSpan)
    };
    std::vector<GSColor> colours;
    // The colours' window pixels, made at the drawing's pixel generation (0: none yet).
    std::vector<std::uint32_t> pixels;
    std::uint64_t pixelGeneration = 0;
    std::vector<Step> steps;
    // The size of the piece's bounds (from the origin).
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> coverage;
};

class GSScreenDrawing : public GSCommonDrawing
{
public:
    GSScreenDrawing();
    ~GSScreenDrawing() override;

    // ==== the service's operations ==================================================================

    // The window of the next pass (copied); null: none.
    void SetWindow(const GSScreenWindow* window);
    bool HasWindow() const { return m_hasWindow; }
    const GSScreenWindow& GetWindow() const { return m_window; }
    // Retains the output and releases the previous one.
    void SetPictureOutput(GSPictureOutput* output);
    GSPictureOutput* GetPictureOutput() const { return m_output; }
    void MarkInUse() { m_inUse = 1; }
    void ClearInUse() { m_inUse = 0; }
    bool IsInUse() const { return m_inUse != 0; }
    std::mutex& GetMutex() { return m_mutex; }
    // With a window, grows the back buffer to the window's pixel size first (null when that
    // cannot be allocated); without one, the back buffer as it is.
    PIC* GetScreenPicture();
    const PIC& GetBackBuffer() const { return m_backBuffer; }
    void SetColorCurves(const GSCurve* red, const GSCurve* green, const GSCurve* blue);
    // 0 when the back-buffer drawing is ready for this pass.
    [[nodiscard]] GSStatus EnsureBackBufferDrawing();
    bool HasBegunBackBufferDrawing() const { return m_backBegun != 0; }
    GSIntRect GetDirtyRect() const { return m_dirty; }
    void SetDirtyRect(const GSIntRect& rect) { m_dirty = rect; }
    std::int32_t GetScale() const { return m_scale; }

    // ---- repeated pieces ----
    // A piece of drawing that repeats (a control frame of one size and state) is painted once
    // through the paths and recorded as the pixel work it did; later it is painted again from the
    // record wherever it stands, at a whole-pixel offset. Records are kept while the drawing lives
    // (a bounded number of them).
    //
    // The device offset of user space when the total matrix moves by whole pixels only (no scale,
    // rotation or projection); false otherwise (pieces are then drawn as they are).
    bool GetWholePixelOffset(GSTPoint<std::int32_t>& offset) const;
    // Paints the record of the key with its origin at the device point: false (nothing painted)
    // when there is none or it cannot be painted straight into the window now.
    [[nodiscard]] bool PlayPaintRecord(const GSScreenPaintKey& key, GSTPoint<std::int32_t> origin);
    // Starts recording the piece of the key, whose pixels all lie inside the device rectangle
    // `bounds` (its origin is bounds.x, bounds.y): false when it cannot be recorded here (a clip
    // entry, a device clip that cuts the bounds, no window context). EndPaintRecord keeps the
    // record when everything went straight into the window and `keep` holds (false: the piece
    // was not drawn whole).
    [[nodiscard]] bool BeginPaintRecord(const GSScreenPaintKey& key, const GSIntRect& bounds);
    void EndPaintRecord(bool keep);
    std::size_t GetPaintRecordCount() const { return m_records.size(); }
    void ClearPaintRecords() { m_records.clear(); }

    // ==== the operations of GSDrawing ===============================================================

    [[nodiscard]] GSStatus DoBegin() override;
    void DoEnd() override;
    void DoSetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds) override;
    void DoSetColorTransform(std::int32_t mode, const GSTransformHandle& transform) override;
    void DoSetDitherMatrix(const std::uint16_t* table) override;
    const std::uint16_t* DoGetDitherMatrix() override { return m_ditherMatrix; }
    void DoSetMatrix(const GSDrawingMatrix& matrix) override;
    void DoSetQuality(std::int32_t quality) override;
    void DoSetOpacity(float opacity) override;
    void DoSetROPMode(std::int32_t mode) override;
    void DoFlush(std::int16_t on) override;
    void DoSetDrawMode(std::int32_t mode) override;
    void* DoGetOSContext() override { return m_help.GetContext(); }
    // Clip entries also go to the back-buffer drawing (now or when it begins), in its pixels.
    void DoPushClipMask(const PIC& mask, std::int16_t flag) override;
    void DoPushClipPath(const GSDrawingPath<float>& path, std::int32_t fillRule,
                        std::int16_t invert) override;
    void DoPopClipMask() override;
    void DoPopClipPath() override;
    void DoSetChangeTracking(bool) override {}
    void DoMarkChanged(const GSIntRect&) override {}

    // ==== the back-end hooks ========================================================================

    void DoDrawPictureRect(const GSIntRect& deviceRect, const PIC& picture, const GSIntRect& source,
                           const PIC* mask, float opacity, std::int32_t flags) override;
    void DoDrawMaskRect(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                        const GSColor& color, float opacity, std::int32_t flags) override;
    void DoDrawPictureQuad(const GSIntRect& deviceRect, const PIC& picture, const GSIntRect& source,
                           const GSFloatPoint* corners, const PIC* mask, float opacity,
                           std::int32_t flags) override;
    void DoDrawMaskQuad(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                        const GSFloatPoint* corners, const GSColor& color, float opacity,
                        std::int32_t flags) override;
    void DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity) override;
    void DoFillIntRect(const GSColor& color, const GSIntRect& rect, float opacity) override;
    // Lines in a plain colour straight into the window: aliased horizontal and vertical ones as
    // one rectangle (the same pixels as the walk), antialiased ones pixel pair by pixel pair.
    void DoDrawDeviceLine(const GSColor& color, GSFloatPoint from, GSFloatPoint to, bool antialias,
                          bool omitEnd, float opacity) override;
    std::int16_t DoWantsCoverageMask() override { return 0; }
    void DoBlendCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                            const std::uint8_t* coverage) override;

private:
    // Back-buffer pixels of a device rectangle.
    GSIntRect ToBuffer(const GSIntRect& rect) const;
    // Prepares compositing into the device rectangle: the back-buffer drawing begun, its clip
    // set, the window's pixels of the area read in. False when nothing can be composited there.
    bool BeginComposite(const GSIntRect& deviceRect);
    // Reads the window's pixels of the back-buffer area into the back buffer.
    void ReadWindowInto(const GSIntRect& area);
    // Flushes the dirty rectangle before painting straight into the window.
    void BeforeDirectPainting();
    // Whether a plain colour may be painted or blended straight into the window: its opaque
    // window pixel and its opacity byte (opacity times alpha) go out.
    bool PaintsDirect(const GSColor& color, float opacity, std::uint32_t& pixel, std::uint32_t& alpha);
    // Paints the device rectangle (clipped) in the window pixel at the opacity byte.
    void FillDirect(const GSIntRect& rect, std::uint32_t pixel, std::uint32_t alpha);
    // Blends a span of one row (already within the clip rectangle) source over into the window's
    // pixels, each at the opacity byte times its coverage byte (null: full coverage) and the clip
    // stack's coverage, within the paint context's clip.
    void BlendSpan(std::int32_t x, std::int32_t y, std::int32_t count, const std::uint8_t* coverage,
                   std::uint32_t pixel, std::uint32_t alpha);
    // A float device rectangle straight into the window: rounded to whole pixels at the hard-edged
    // qualities, edge pixels with their partial coverage at the antialiasing ones.
    void FillFloatRectDirect(const GSFloatRect& device, std::uint32_t pixel, std::uint32_t alpha);
    bool GrowBackBuffer();
    // While recording: the rectangle or span as a step of the record (or the record spoiled when
    // it reaches outside the bounds).
    void RecordStep(const GSIntRect& area, const std::uint8_t* coverage, std::uint32_t pixel,
                    std::uint32_t alpha, bool rectangle);
    void SpoilRecord() { m_recordSpoiled = true; }
    // The window pixels of colours may have changed (a new pass, colour transform, tone curves or
    // draw mode): the last colour's pixel and the records' pixels are made again.
    void InvalidatePixels()
    {
        m_pixelValid = false;
        ++m_pixelGeneration;
    }

    // A clip entry as it was pushed (user space, with the total matrix of that moment).
    struct ClipEntry
    {
        bool mask = false;
        GSDrawingPath<float> path;
        PIC picture;
        GSDrawingMatrix matrix;
        std::int32_t fillRule = 0;
        std::int16_t flag = 0;
    };
    void PushOnBack(const ClipEntry& entry);
    void PopEntry(bool mask);
    std::vector<ClipEntry> m_clips;

    const std::uint16_t* m_ditherMatrix = nullptr;
    PIC m_backBuffer;
    GSPictureDrawing m_back;
    std::int16_t m_backBegun = 0;
    std::int16_t m_allocationFailed = 0;
    std::int32_t m_scale = 1;
    GSIntRect m_dirty{};
    GSIntRect m_backClip{};
    GSPictureOutput* m_output = nullptr;
    GSScreenWindow m_window;
    bool m_hasWindow = false;
    GSScreenDrawingHelp m_help;
    std::int16_t m_inUse = 0;
    std::mutex m_mutex;
    // The last plain colour's window pixel.
    GSColor m_pixelColor;
    std::uint32_t m_pixel = 0;
    bool m_pixelValid = false;
    std::uint64_t m_pixelGeneration = 1;
    // Rows handed to the window system (flushes, reads, blended runs).
    std::vector<std::uint32_t> m_rowPixels;
    std::vector<float> m_rowCoverage;
    std::vector<std::uint8_t> m_coverageBytes;
    std::vector<std::uint8_t> m_clipBytes;
    // The context taken for a pass without a paint context.
    platform::PaintContext m_ownContext;
    bool m_ownsContext = false;
    // The records of repeated pieces, and the one being made.
    std::unordered_map<GSScreenPaintKey, GSScreenPaintRecord, GSScreenPaintKeyHash> m_records;
    GSScreenPaintRecord m_recording;
    GSScreenPaintKey m_recordingKey;
    GSIntRect m_recordBounds{};
    GSIntRect m_recordClip{};
    bool m_isRecording = false;
    bool m_recordSpoiled = false;
    // Set while FillDirect records its rectangle, so that its spans are not recorded again.
    bool m_inRecordedFill = false;
};

// ==== the service ========================================================================================

// Start-up: the shared screen drawing, the display's depth, the screen palette on 8-bit displays
// and the shared drawing's screen output. 1 when no screen output can be made (start-up stops).
[[nodiscard]] GSStatus InitScreenDrawing();
void ShutdownScreenDrawing();
// The shared screen drawing, or null outside InitScreenDrawing .. ShutdownScreenDrawing.
GSScreenDrawing* GetSharedScreenDrawing();

// A begun drawing for the window: the shared screen drawing or, when that is in use or its back
// buffer's pixels are held elsewhere, a private one (deleted when its pass ends). Its device
// matrix scales by the zoom and moves to the content frame's origin minus the scroll offset; its
// device bounds are the paint bounds. Null when no drawing can be begun. EndWindowDrawing ends it.
GSDrawing* BeginScreenWindowDrawing(const GSScreenWindow& window);

// One entry of the screen palette.
struct GSScreenPaletteEntry
{
    std::uint8_t red = 0, green = 0, blue = 0;
    std::uint8_t flags = 0; // kPaletteNoCollapse
};
enum : std::uint8_t { kPaletteNoCollapse = 0x04 };
struct GSScreenPalette
{
    GSScreenPaletteEntry entries[256];
    // The palette index of the colour cube's first entry.
    std::int16_t start = 0;
};
// The screen palette of 256 entries around the colours (count RGB triples): without static system
// colours (staticColors 0) the colours from entry 1, black at 0 and white at 255; with n static
// colours the system's colours keep the n / 2 lowest and highest entries and the colours follow
// the low ones.
GSScreenPalette CreateScreenPalette(const std::uint8_t* colors, std::int32_t count, std::int32_t staticColors,
                                    const GSScreenPaletteEntry* systemPalette);
// The screen palette of the running display, or null (displays of more than 8 bits).
const GSScreenPalette* GetScreenPalette();
