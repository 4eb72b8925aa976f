#pragma once
// GSPictureDrawing: the back end of the drawing interface that rasterises into pixels held in
// memory, a target colour picture and, optionally, a target mask picture (the target's alpha).
// GSCommonDrawing keeps the state and builds the geometry; this class paints rows: it produces the
// colour and coverage rows of each operation and hands every finished row to a picture output,
// which converts, blends and dithers it into the target. Larger operations are split into
// horizontal bands painted at the same time, band 0 on the calling thread and each further band on
// one worker of the drawing's pool, each band with its own context (output, row buffers, fill
// delegates), so that bands share nothing writable.
//
// GSOSPictureDrawing is what callers receive (CreateOSPictureDrawing); a drawing is used by one
// thread at a time and borrows its target pictures for the length of a pass.

#include "drawing/core/GSCommonDrawing.h"
#include "drawing/fill/GSFillDelegates.h"
#include "drawing/output/GSPictureOutput.h"
#include "drawing/picture/GSDrawing4PointMapping.h"
#include "foundation/containers/GSFixArray.h"
#include "picture/scaling/ScaledRectMapping.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class GSPictureDrawing;

// What one band of a painting operation owns.
struct GSPDBandContext
{
    GSPDBandContext();
    ~GSPDBandContext();
    GSPDBandContext(const GSPDBandContext&) = delete;
    GSPDBandContext& operator=(const GSPDBandContext&) = delete;

    // Retains the output (releasing the previous one).
    void SetOutput(GSPictureOutput* output);

    // The band's picture output, retained.
    GSPictureOutput* output = nullptr;
    // Row buffers, kept from row to row and from operation to operation.
    std::vector<std::uint8_t> coverageRow;
    std::vector<std::uint8_t> colorRow;
    std::vector<std::uint8_t> maskRow;
    std::vector<std::uint8_t> alphaRow;
    std::vector<std::uint8_t> clipRow;
    // Pictures drawn into the picture: converted and scaled rows, block sums.
    std::vector<std::uint8_t> sourceRow;
    std::vector<std::uint8_t> scaledRow;
    std::vector<std::uint8_t> sourceMaskRow;
    std::vector<std::uint8_t> accumulator;
    // The fill delegates of the band; their conversion pointer names this context.
    GSAntialiasFillDelegate antialiasDelegate;
    GSCommonDrawingFillDelegate plainDelegate;
    // Set by whoever runs the band's work of a pass: its own thread, or the calling thread when
    // that one is done first and the band's thread has not started it.
    std::atomic<bool> claimed{false};
};

// A finished row's description for GSPictureDrawing::WriteRows.
struct GSPDRowJob
{
    // Every row framed by BeginRow and EndRows (else the operation began the run itself).
    std::int16_t beginPerRow = 1;
    // The output's writer for the working type; null: a bitmap row through WriteBitRow.
    GSPictureRowWriter writer = nullptr;
    // The source picture handed to BeginRow when rows are framed.
    const PIC* beginSource = nullptr;
    // Channels of the colour row; with the bytes per mask value the bytes of a source pixel.
    std::int32_t channels = 1;
    std::int32_t workingType = 0;
    // 4 (float masks), 2 (16-bit masks) or 1.
    std::int32_t maskBytes = 1;
    // The bit of the first pixel of a bitmap row.
    std::int32_t startBit = 0;
    float opacity = 1.0f;
    std::int32_t count = 0;
    // Source alpha written into the target's mask picture, or null.
    const void* alpha = nullptr;
};

class GSPictureDrawing : public GSCommonDrawing
{
public:
    GSPictureDrawing();
    ~GSPictureDrawing() override;

    // ==== set-up ====================================================================================

    // Pictures without pixels count as none; the profile object is retained (the previous one
    // released).
    void SetTarget(PIC* colour, PIC* mask, GSObject* profile);
    PIC* GetTargetPicture() const { return m_colorPicture; }
    PIC* GetTargetMask() const { return m_maskPicture; }
    // The band-0 output (retained; the previous one released), its mode word computed.
    void SetOutput(GSPictureOutput* output);
    GSPictureOutput* GetOutput() const { return m_band0.output; }
    // Computes the output's mode word from the separation plate, the target's colour model and the
    // channel mask (cut to the target's channels and stored back).
    void UpdateOutputMode(GSPictureOutput* output);

    // ==== bands =====================================================================================

    // The number of bands (at least 1) for the rectangle with at least `minimum` pixels a band;
    // the band rectangles are appended to `out` when given. Afterwards the contexts of bands 1 ..
    // n-1 are ready: their outputs attached and set like the band-0 output.
    std::int32_t PrepareBands(const GSIntRect& rect, std::int64_t minimum, std::vector<GSIntRect>* out);
    // The context of band index (0: the drawing's own).
    GSPDBandContext& BandContext(std::int32_t index);
    std::int32_t GetExtraBandCount() const { return static_cast<std::int32_t>(m_extraBands.size()); }

    // Paints the rectangle in bands: body(context, band rectangle) for each band, band 0 on the
    // calling thread, band k on worker k - 1, and returns when all are done.
    using BandBody = std::function<void(GSPDBandContext&, const GSIntRect&)>;
    void RunBands(const GSIntRect& rect, std::int64_t minimum, const BandBody& body);

    // ==== rows ======================================================================================

    // Writes rowCount rows, all from the same source, mask and alpha rows, from the start point
    // down (start.y is advanced by rowCount): clipped by the clip stack (which may shorten a row
    // at either end) and written through the context's output.
    void WriteRows(GSPDBandContext& context, const GSPDRowJob& job, GSTPoint<std::int32_t>& start,
                   std::int32_t rowCount, const void* source, const void* mask);

    // ==== colour painting ===========================================================================

    // Paints a float device rectangle in a colour, edge pixels with their partial coverage at the
    // antialiasing qualities; snap rounds the rectangle to whole pixels first. The affected
    // rectangle goes to out. With an image work the work's rows are painted instead of the colour
    // (each band's work reading the pixels the work picture holds under it).
    void DrawColorRect(GSIntRect* out, const GSFloatRect& rect, const GSColor& color, float opacity,
                       bool snap, ImageWorkInterface* work = nullptr);
    // Paints the colour (or the image work's rows) through the mask picture stretched onto the
    // destination rectangle (its source rectangle of the mask); invert paints where the mask is 0.
    void DrawMaskWithColor(GSIntRect* out, const PIC* mask, const GSIntRect& source,
                           const GSIntRect& destination, const GSColor& color, float opacity, bool invert,
                           ImageWorkInterface* work = nullptr);

    // ==== image works ===============================================================================

    // Applies the image work over the device rectangle (through the mask picture, its source
    // rectangle stretched onto the rectangle, when given): a work of the colour pass row by row,
    // any other over the whole area into new pictures that are drawn back. Flags bit 0 inverts the
    // mask. The affected rectangle goes to out.
    GSIntRect* DrawImageWorkInRect(GSIntRect* out, const PIC* mask, const GSIntRect& source,
                                   const GSFloatRect& destination, ImageWorkInterface* work, float opacity,
                                   std::int32_t flags);
    // Prepares the picture the work reads over the device area, drawn in that many bands: 0 when
    // the work reads no picture; 1 when the work picture is ready (over copies of the target's
    // pixels with more than one band or when the work asks for a copy, else over views of them),
    // its pixel (0, 0) at the device point offset; 2 when nothing can be done.
    std::int16_t PrepareWorkPicture(std::int32_t bands, ImageWorkInterface* work, const GSIntRect& area,
                                    PIC& colourCopy, PIC& maskCopy, GSPicture& workPicture,
                                    GSTPoint<std::int32_t>& offset);

    // ==== pictures ==================================================================================

    // Where the source rectangle (null, or the all-ones rectangle: the whole picture) of the
    // picture lands when stretched onto the destination device rectangle, within the clip (null:
    // the drawing's device clip). False when nothing is visible. Without a picture the visible part
    // is the destination within the clip.
    [[nodiscard]] bool MapPictureRect(const GSIntRect* clip, const PIC* picture, const GSIntRect* source,
                                      const GSIntRect& destination, ScaledRectMapping& out) const;
    // Draws the source rectangle of the picture stretched onto the destination device rectangle, in
    // bands: nearest pixels, or at qualities -1 and 1 the mean of each pixel's block when both axes
    // reduce; through the mask (its pixels one to one with the picture's; flags bit 2: the mask is
    // the source's alpha). The affected rectangle goes to out.
    void DrawPictureInRect(GSIntRect* out, const PIC* picture, const GSIntRect* source,
                           const GSIntRect& destination, const PIC* mask, float opacity, std::int32_t flags);
    // Drives a four-point mapping over the quadrilateral in bands. Flags bit 0 complements the
    // mapping's mask values, bit 1 is the mapping's second option. The affected rectangle goes to out.
    // A sole band scans the mapping itself, several bands clones of it (a band whose clone cannot
    // be made draws nothing); minimum is the least pixels a band.
    void DrawQuadMapping(GSIntRect* out, GSDrawing4PointMapping& mapping, const GSIntRect& source,
                         const GSFloatPoint* corners, float opacity, std::int32_t flags,
                         std::int64_t minimum = 8192);

    // ==== mesh gradients ============================================================================

    // Draws the mesh gradient fitted into the rectangle (as it is for an empty rectangle or its
    // own).
    void DoDrawMeshGradient(const GSBezierMeshGradient* gradient, const GSFloatRect& rect) override;
    // Draws the mesh as it is: cut into small patches filled with the colours at their corners, in
    // tiles on the worker pool when the area is large (drawing/mesh/GSPictureDrawingMesh.cpp).
    void DrawMesh(GSBezierMeshGradient& gradient);
    // One task of the tiled drawing: takes tiles from the prepared record's queue until none is left.
    static std::uint16_t DrawMeshTiles(GSGenericThreadActionObject* task, GSTRect<std::int32_t>* rect,
                                       void* record);

    // ==== the operations of GSDrawing and GSCommonDrawing ==========================================

    [[nodiscard]] GSStatus DoBegin() override;
    void DoEnd() override;
    void DoSetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds) override;
    void DoGetColorMode(std::int32_t* mode, std::int16_t* flag) override;
    void DoSetDitherOrigin(GSTPoint<std::int32_t> origin) override;
    void DoSetDitherMatrix(const std::uint16_t* table) override;
    const std::uint16_t* DoGetDitherMatrix() override { return m_ditherMatrix; }
    void DoSetQuality(std::int32_t quality) override;
    void DoSetROPMode(std::int32_t mode) override;
    void DoSetChannelMask(std::uint32_t mask) override;
    std::uint32_t DoGetChannelMask() override { return m_channelMask; }
    void DoSetSeparationPlate(std::int16_t on, const GSString& plateName) override;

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
    // Image works applied to the target's own pixels inside a device rectangle (DrawImageWorkInRect)
    // or a quadrilateral (row by row through the image-work mapping), through the mask picture
    // when given.
    GSIntRect* DoApplyImageWorkRect(GSIntRect* out, const PIC* picture, const GSIntRect& source,
                                    const GSIntRect& deviceRect, ImageWorkInterface* work, float opacity,
                                    std::int32_t flags) override;
    GSIntRect* DoApplyImageWorkQuad(GSIntRect* out, const PIC* picture, const GSIntRect& source,
                                    const GSIntRect& deviceRect, const GSFloatPoint* corners,
                                    ImageWorkInterface* work, float opacity, std::int32_t flags) override;
    void DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity) override;
    void DoFillIntRect(const GSColor& color, const GSIntRect& rect, float opacity) override;
    void DoFillCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                           const PIC* coverage) override;
    std::int32_t DoGetFillBandCount(const GSIntRect& rect, std::int64_t pointCount,
                                    GSGenericThreadActionObject** pool) override;
    // The least work, in estimated nanoseconds on one thread, that a fill must have to be split
    // into bands: handing a job to the pool's threads costs about 0.13 ms, so a fill shorter than
    // about 0.3 ms gains nothing from bands. The estimate (EstimatedFillWork) counts the pixels
    // of the fill's bounds and the points times the scanned rows (every edge on every row, an
    // upper bound). Shared by every picture drawing; tests that need small fills in bands set 0.
    static constexpr double kLeastBandedFillWork = 300000.0;
    static void SetLeastBandedFillWork(double nanoseconds);
    static double GetLeastBandedFillWork();
    // The estimate for bounds of `pixels` device pixels scanned over `rows` rows (oversampled)
    // with `points` points.
    static double EstimatedFillWork(std::int64_t pixels, std::int64_t rows, std::int64_t points);
    GSFillPolygonDrawDelegate* DoGetWorkerFillDelegate(GSFillPolygonDrawDelegate* delegate,
                                                       std::int32_t index) override;
    // ==== fills =====================================================================================

    // Prepares the fill: a plain colour (or tint) on a grey, RGB or CMYK target whose mask picture,
    // if any, has the target's depth becomes a solid fill, painted span by span straight into the
    // target rows; every other fill goes through the general colour painter.
    void DoBeginFill(const GSColor& color) override;
    void DoEndFill() override;
    // Whether the fill is not a prepared plain colour.
    bool HasComplexFill() const { return m_solid.solid == 0; }
    // Complex fills want the coverage as a mask picture, solid ones as bytes.
    std::int16_t DoWantsCoverageMask() override { return HasComplexFill() ? 1 : 0; }
    void DoBlendCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                            const std::uint8_t* coverage) override;
    // An oversampled solid fill of an unclipped 8-bit grey target hands its finished rows
    // straight to the target rows (GSGreyRowTarget), as PaintSolidSpan would paint them.
    void DoScanFill(const GSDrawingPath<float>& path, std::int32_t quality,
                    GSFillPolygonFloat& filler) override;
    // Paints one span (x, y, length) of the prepared solid fill on the context, with a coverage
    // byte per pixel (null: full), clipped by the clip stack, at the target's sample depth.
    void PaintSolidSpan(GSPDBandContext& context, const GSIntRect& span, const std::uint8_t* coverage);

    // Before each painting operation: the band-0 output's mode word takes the channel selection or,
    // for a colour on a CMYK target that the separation switch accepts, the keep-zero flag.
    void DoSetPaintColorMode(std::int32_t kind) override;
    // The band-0 output's mode word takes the channels the source reports for the colour when a
    // CMYK target is separated into its plates (no plate named) and the separation switch accepts
    // the colour; otherwise the drawing's channel mask. The keep-zero flag is cleared.
    void DoSelectChannelsForColor(GSColorChannelSource* source, const GSColor& color,
                                  std::int32_t value) override;

protected:
    // Whether a colour painted now goes through the separation switch: a CMYK target, no plate
    // named, and the switch in force (the line's while stroking, else the fill's) on.
    bool SeparationSwitchApplies() const;
    // The working type of a colour painted into the target: the target's type (screen types as
    // RGB, bitmaps as grey); without a colour target the mask picture's type; without both grey.
    std::int32_t ColorWorkingType() const;
    // The coverage of a rectangle's edge pixels: the columns at the ends and the rows at the top
    // and bottom of the band.
    struct RectEdges
    {
        GSFloatRect rect{};
        float left = 1.0f;
        float right = 1.0f;
    };
    // The general colour painter: the area (device pixels) painted in the colour on the context,
    // through the mask picture scaled from its source rectangle onto the destination rectangle
    // (nearest pixels; a source rectangle reaching past the mask is cut to it and the destination
    // shrinks alike; null: no mask), or with the partial coverage of a rectangle's edges.
    // An image work's rows in place of the colour: the work, the picture it reads and the device
    // point of that picture's pixel (0, 0).
    struct WorkRows
    {
        ImageWorkInterface* work = nullptr;
        const GSPicture* picture = nullptr;
        GSTPoint<std::int32_t> offset{};
    };
    void PaintColorRows(GSPDBandContext& context, const GSColor& color, const GSIntRect& area,
                        const PIC* mask, const GSIntRect& maskSource, const GSIntRect& destination,
                        float opacity, bool invert, const RectEdges* edges, const WorkRows* work = nullptr);
    void DrawColorRectBand(GSPDBandContext& context, const GSColor& color, const GSFloatRect& band,
                           float opacity, const WorkRows* work);
    // The picture an image work of the colour pass reads over the affected rectangle (the target
    // itself when the work reads no prepared picture); false when nothing can be done.
    bool PrepareColorPassWork(ImageWorkInterface* work, const GSIntRect& affected, std::int64_t minimum,
                              PIC& colourCopy, PIC& maskCopy, GSPicture& workPicture, WorkRows& rows);
    // The least pixels a band of an image work: bands beyond the first need clones of the work, so
    // a work that cannot be cloned is applied in one band.
    std::int64_t WorkBandMinimum(ImageWorkInterface* work, std::int64_t minimum);
    // Runs body with the rows of the band: band 0 the work itself, every other band a clone of its
    // own (a band whose clone cannot be made paints nothing).
    void WithBandWork(GSPDBandContext& context, const WorkRows* rows,
                      const std::function<void(const WorkRows*)>& body);

    // What an image work is told for the length of an application, and what is put back.
    struct WorkSession
    {
        float savedOpacity = 1.0f;
        float savedIntensity = 1.0f;
        bool clipped = false;
        GSClipLimit clip{};
    };
    // Tells the work the drawing, its scale, quality, colour model and matrix, applies and clears
    // the work's clip rectangle and, for a work that applies the opacity itself, moves the opacity
    // into its intensity (the drawing's and the one passed on become 1).
    WorkSession BeginImageWork(ImageWorkInterface* work, float& opacity);
    // The work forgets the drawing; scale 1, identity matrix and its intensity back; the clip and
    // the drawing's opacity back.
    void EndImageWork(ImageWorkInterface* work, const WorkSession& session);

    struct PictureJob;
    void DrawPictureBand(GSPDBandContext& context, const PictureJob& job, const GSIntRect& band);
    void DrawQuadMappingBand(GSPDBandContext& context, const GSIntRect& band, GSDrawing4PointMapping& mapping,
                             const GSIntRect& source, const GSFloatPoint* corners, float opacity,
                             bool invert);

    // The prepared solid fill: the colour converted to the target in three sample forms, its
    // alpha behind the channels.
    struct SolidFill
    {
        std::int16_t solid = 0;
        float opacity = 1.0f;
        std::int32_t channels = 0;
        // Depth flags of the target (0, kPicDepth16 or kPicDepthFloat).
        std::int32_t depth = 0;
        std::uint8_t bytes[5] = {};
        std::uint16_t words[5] = {};
        float floats[5] = {};
        // The direct-conversion switch before a complex fill set it.
        std::int16_t savedDirect = 0;
        // 1: an 8-bit grey target without a mask picture that the straight weighed copy paints.
        std::int16_t greyCopy8 = 0;
    };
    template <class Sample>
    void PaintSolidSpanAt(GSPDBandContext& context, const GSIntRect& span, const std::uint8_t* coverage);
    // Whether finished coverage rows of the prepared fill may go straight into the target's grey
    // rows, and the rows of the context's output for them.
    bool PaintsGreyRowsDirectly() const;
    GSGreyRowTarget GreyRowTargetOf(GSPDBandContext& context) const;

    SolidFill m_solid;
    PIC* m_colorPicture = nullptr;
    PIC* m_maskPicture = nullptr;
    GSObject* m_profile = nullptr;
    std::uint32_t m_channelMask = 0;
    const std::uint16_t* m_ditherMatrix = nullptr;
    GSPDBandContext m_band0;
    std::vector<std::unique_ptr<GSPDBandContext>> m_extraBands;
    std::vector<GSIntRect> m_bandRects; // RunBands' band list, kept between passes
};

// The drawing into a picture that callers receive; the picture's pixels are drawn by the picture
// drawing (there is no operating-system bitmap here). Begins nest: only the outermost begin and
// end start and finish the pass.
class GSOSPictureDrawing : public GSPictureDrawing
{
public:
    [[nodiscard]] GSStatus DoBegin() override;
    void DoEnd() override;
    std::int32_t GetBeginCount() const { return m_beginCount; }

private:
    std::int32_t m_beginCount = 0;
};

// A drawing into the picture (and its mask and profile; either may be null) with its picture
// output, not begun; null when no output serves the picture's type or the pixels cannot be made
// writable.
GSDrawing* CreatePictureBackEndDrawing(PIC* picture, PIC* mask, GSICCProfile* profile);
