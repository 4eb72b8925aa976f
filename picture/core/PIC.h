#pragma once
// PIC: the value by which the whole program holds pixels. A small handle on a shared,
// reference-counted pixel store (GSMemPicData, or its OS-bitmap form GSSystemPicData). Copying a
// handle shares the store; every writing access first makes the handle's store unique (copy on
// write), so a write through one handle never changes a picture seen through another. The handle
// carries the picture's size and type, so most questions need no access to the store.
//
// Row and pixel access does no bounds checks: y lies in 0..height-1, x in 0..width-1 (asserted in
// the check build). Reading never copies; reading a store that holds only a compressed copy
// decodes it first.
//
// Threads: several threads may read rows of one store at once, and several threads may ask for
// writable rows of one shared handle at once (the handle's spin lock makes one clone). Two threads
// must not assign, create or release the same handle at the same time.

#include "foundation/archive/GSDictionaryValueKind.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "pixel/types/GSPictureTypes.h"
#include "pixel/types/GSPixelGeometry.h"

#include <atomic>
#include <cstdint>

class GSColor;
class GSFile;
class GSMemPicData;
class GSObjectDictionary;
class GSSystemPicData;
class PICRowList;
template <class T, std::int64_t N> class GSFixArray;
// The scratch row of the channel operations: 8192 bytes inside, more on the heap.
using GSChannelScratch = GSFixArray<std::uint8_t, 8192>;

// Storage choice of the operations that make pictures.
constexpr std::int16_t kPicStorageMemory = 0; // GSMemPicData
constexpr std::int16_t kPicStorageSystem = 1; // GSSystemPicData
constexpr std::int16_t kPicStorageLikeSource = 2;

// Store kinds of the picture archive: raw rows, zlib-compressed rows, or a compressed copy
// (2..5 and 10000, see GSMemPicData).
constexpr std::int16_t kPicStoreRaw = 0;
constexpr std::int16_t kPicStoreDeflated = 1;

// The store kind used when a file names none ("GSPicCompressionKey" missing): 3 (PNG).
std::int16_t GetDefaultPictureStoreKind();

class PIC
{
public:
    // ==== construction and lifetime ================================================================

    // Empty: size (0, 0), type 1.
    PIC() noexcept = default;
    // Shares the other's store (type and size from the store); an empty source gives an empty handle.
    PIC(const PIC& other) noexcept;
    // Takes over the other's reference; the other becomes empty.
    PIC(PIC&& other) noexcept;
    // Create with the white fill.
    PIC(std::int32_t type, const GSPixelPoint& size, bool system);
    // CreateResized.
    PIC(const PIC& source, const GSPixelPoint& size, std::int32_t mode, std::int16_t storage);
    // CreateWithBuffer.
    PIC(std::int32_t type, const GSPixelPoint& size, std::int64_t rowBytes, void* buffer, std::int16_t owned);
    ~PIC() { Release(); }

    // ShareFrom.
    PIC& operator=(const PIC& other) noexcept;
    PIC& operator=(PIC&& other) noexcept;

    // Gives up the reference (size (0, 0), the type stays as it was).
    void Release() noexcept;
    // Nothing when both are the same handle; otherwise releases and shares the other's store.
    // Answers 0.
    [[nodiscard]] GSStatus ShareFrom(const PIC& other) noexcept;
    // Shares a given store (retained before the old one is released) and takes its type and size;
    // the caller keeps its own reference. Null empties the handle.
    void AdoptStore(GSMemPicData* store) noexcept;

    // ==== creation =================================================================================

    // Releases the current store, then for a positive size makes a store of the type (an OS-bitmap
    // store when `system` is nonzero), white when `whiteFill` is nonzero. 0 when the handle has a
    // store afterwards, 1 when it is empty. The handle's type is the store's, which may differ from
    // the one asked (-1 becomes a concrete screen type).
    [[nodiscard]] GSStatus Create(std::int32_t type, const GSPixelPoint& size, std::int16_t system,
                                  std::int16_t whiteFill);
    // Wraps a buffer that the caller filled: rows are buffer + y x rowBytes. With `owned` the store
    // frees the buffer with free() (it must come from malloc), also when the call fails.
    [[nodiscard]] GSStatus CreateWithBuffer(std::int32_t type, const GSPixelPoint& size,
                                            std::int64_t rowBytes, void* buffer, std::int16_t owned);

    // ==== copy on write ============================================================================

    // Makes the store the handle's own: 1 when the handle is empty or the copy failed, else 0. With
    // keepCompressed the old store's compressed copy travels to the new one.
    [[nodiscard]] GSStatus MakeUnique(std::int16_t keepCompressed = 0);

    // ==== queries ==================================================================================

    GSMemPicData* GetStore() const { return m_store.load(std::memory_order_acquire); }
    bool HasStore() const { return GetStore() != nullptr; }
    bool IsEmpty() const { return GetStore() == nullptr; }
    const GSPixelPoint& GetSize() const { return m_size; }
    std::int32_t GetWidth() const { return m_size.x; }
    std::int32_t GetHeight() const { return m_size.y; }
    std::int32_t GetType() const { return m_type; }
    // (0, 0, width, height).
    GSPixelRect GetBounds() const { return {0, 0, m_size.x, m_size.y}; }
    // The stored row length with its padding (pixels produced first); 0 when empty.
    std::int64_t GetRowBytes() const;
    // (width + 7) / 8 for a bitmap, else width x the stored bytes per pixel (a -64 pixel is 8 bytes).
    std::int64_t GetPackedRowBytes() const { return PackedRowBytesOfType(m_type, m_size.x); }
    std::int32_t GetBytesPerChannel() const { return BytesPerChannelOfType(m_type); }
    std::int16_t HasContiguousPixels() const { return HasStore() ? 1 : 0; }
    // The store when it is a GSSystemPicData, else null.
    GSSystemPicData* GetSystemStore() const;
    // 32 plus the store's memory size.
    std::int64_t GetMemorySize() const;
    // The store's first colour for 0, its second for any other value; opaque black grey when empty.
    const GSColor& GetLevelColor(int which) const;
    // Same store (two empty handles are equal); one empty: unequal; else the stores' IsEqual.
    bool operator==(const PIC& other) const;

    // ==== row and pixel access =====================================================================

    // Read pointer to row y (pixels produced from a compressed copy first, the copy kept); null
    // when empty or when no pixels can be produced.
    const std::uint8_t* GetRow(std::int32_t y) const;
    const std::uint8_t* GetBits() const;
    // MakeUnique, then a write pointer to row y (the store drops its compressed copy); null on
    // failure.
    std::uint8_t* GetWritableRow(std::int32_t y);
    std::uint8_t* GetWritableBits();
    // Row y + x / 8 for a bitmap, else row y + x x the stored bytes per pixel.
    const std::uint8_t* GetPixelAddress(const GSPixelPoint& point) const;
    std::uint8_t* GetWritablePixelAddress(const GSPixelPoint& point);

    // Read pointers to rows first..last (counting down when last < first; first < 0 selects all
    // rows). 0, or 1 when heap room for more than 2048 rows cannot be had.
    [[nodiscard]] static GSStatus GetRowPointers(const PIC* picture, PICRowList& list, std::int32_t first,
                                                 std::int32_t last);
    // The same after MakeUnique, with writable rows.
    [[nodiscard]] static GSStatus GetWritableRowPointers(PIC* picture, PICRowList& list, std::int32_t first,
                                                         std::int32_t last);

    // ==== low-level changes ========================================================================
    // The caller vouches for consistency; no pixel is touched.

    // Sets the handle's and the store's type (the same bytes seen under a type of equal pixel size).
    void SetType(std::int32_t type);
    // Sets the handle's and the store's size without reallocating; only to make the visible area
    // smaller than the allocated rows.
    void SetSize(const GSPixelPoint& size);
    // MakeUnique keeping the compressed copy, then the store's two level colours.
    void SetLevelColors(const GSColor& first, const GSColor& second);
    // Lets the store free its raw pixels when a compressed copy can reproduce them.
    void FreeDecodedPixels();

    // ==== compressed copies ========================================================================

    // GSMemPicData::Compress on the shared store, then (unless keep is 2) keepCompressed = keep.
    [[nodiscard]] GSStatus Compress(std::int16_t kind, std::int32_t quality, std::int16_t keep);
    // GSMemPicData::AdoptCompressedCopy on the shared store; the caller vouches that the bytes
    // encode the picture's pixels.
    void SetCompressedCopy(std::int16_t kind, const GSDynaArray<unsigned char>& bytes, std::int16_t keep);
    // The store's compressed bytes (shared); empty without a store.
    GSDynaArray<unsigned char> GetCompressedData() const;
    // The kind; the bytes (shared) and the keep flag into the out parameters.
    std::int16_t GetCompressedInfo(GSDynaArray<unsigned char>* bytes, std::int16_t* keep) const;
    std::int16_t GetKeepCompressed() const;
    bool IsCompressedAsJPEG(std::int32_t variant, std::int32_t process, bool skipLosslessTest) const;
    bool IsCompressedAsPNG(std::int32_t variant) const;

    // ==== archive ==================================================================================

    // Writes a picture chunk; with allowObject and an active object table the store is written
    // once as an object reference. 0 on success.
    [[nodiscard]] GSStatus Write(GSFile* file, std::int16_t storeKind, std::int16_t allowObject);
    // Write with the file's "GSPicCompressionKey" (default GetDefaultPictureStoreKind()).
    [[nodiscard]] GSStatus WriteTo(GSFile* file);
    [[nodiscard]] GSStatus WriteWithKind(GSFile* file, std::int16_t storeKind);
    // Replaces the content by a picture chunk; with `system` (and the file not forcing memory
    // pictures) new stores are GSSystemPicData. 0 on success.
    [[nodiscard]] GSStatus Read(GSFile* file, std::int16_t system);

    // ==== copies, resizing and resource bitmaps ====================================================

    // This handle becomes a private copy of other's pixels.
    [[nodiscard]] GSStatus CopyFrom(const PIC& other);
    // This handle becomes the source scaled to size: mode 0 conversion scaling, -1 drawn, above 0
    // the resampler with support 3.0, below -1 with support 0.5.
    [[nodiscard]] GSStatus CreateResized(const PIC& source, const GSPixelPoint& size, std::int32_t mode,
                                         std::int16_t storage);
    // Colour and mask scaled together: mode 0 as CreateResized, any other mode with the kernel of
    // that interpolation mode, on the pool when one is given.
    [[nodiscard]] static GSStatus ResizeWithMask(const PIC& colour, const PIC& mask, const GSPixelPoint& size,
                                                 PIC* outColour, PIC* outMask, std::int32_t mode,
                                                 class GSGenericThreadActionObject* pool);
    [[nodiscard]] static GSStatus ResizeWithMaskPooled(const PIC& colour, const PIC& mask,
                                                       const GSPixelPoint& size, PIC* outColour, PIC* outMask,
                                                       std::int32_t mode);
    // The destination shows the rectangle of the source (clipped to the source) without copying;
    // it keeps the source's store alive and unshared while it lives.
    // The source is made unique first, so that writes through the view reach no other picture.
    [[nodiscard]] static GSStatus CreateView(PIC& destination, PIC& source, const GSPixelRect& rect);
    // CreateView, or ResizePICCanvas (storage like the source, no fill) when the source has no
    // pixels.
    [[nodiscard]] static GSStatus CreateSubPicture(PIC& destination, PIC& source, const GSPixelRect& rect);
    // Copy on write, then rows exchanged top to bottom.
    [[nodiscard]] GSStatus FlipVertical();
    // This handle becomes the program's bitmap resource of that number.
    [[nodiscard]] GSStatus LoadBitmapResource(std::int32_t number);

    // ==== point, identity helpers ==================================================================

    // Clamps a position into the picture.
    void ClampPoint(GSPixelPoint& point) const;
    // Wraps a position around the picture as for a tiled pattern (width and height above 0).
    void WrapPoint(GSPixelPoint& point) const;
    // Same handle, same store (also both none) or equal stores; false when either is null.
    static bool IsSameContent(const PIC* a, const PIC* b);

    // ==== fills and level queries ==================================================================
    // A level is 0..255 (16-bit level x 257, floats level / 255); a unit value 0..1. Rectangles are
    // clipped to the picture. Fills make the picture unique first; 0 when done.

    // Every sample; 0 for an empty picture, 1 when copy on write fails or there are no pixels.
    [[nodiscard]] GSStatus FillWithLevel(std::int32_t level);
    [[nodiscard]] GSStatus FillRectWithLevel(std::int32_t level, const GSPixelRect& rect);
    [[nodiscard]] GSStatus FillWithValue(float value);
    [[nodiscard]] GSStatus FillRectWithValue(float value, const GSPixelRect& rect);
    // The parts of a outside b (a itself when they do not overlap).
    [[nodiscard]] GSStatus FillRectExceptWithLevel(std::int32_t level, const GSPixelRect& a,
                                                   const GSPixelRect& b);
    [[nodiscard]] GSStatus FillWithColor(const GSColor& colour);
    // 1 when the clipped rectangle is empty.
    [[nodiscard]] GSStatus FillRectWithColor(const GSColor& colour, const GSPixelRect& rect);
    // InvertRect(1, whole picture).
    [[nodiscard]] GSStatus Invert();
    // Every colour sample times the mask sample of its pixel; 1 when either picture is empty, the
    // depths or sizes differ, or copy on write fails.
    [[nodiscard]] GSStatus MultiplyByMask(const PIC& mask);

    // Queries look at the first width samples of every row and never change the picture.
    // Bounds of the samples equal to the level (different 0) or different from it (different 1);
    // (0, 0, 0, 0) when none.
    GSPixelRect GetBoundsOfLevel(std::int32_t level, std::int16_t different) const;
    // Largest rectangle whose samples all reach the level; (0, 0, 0, 0) for depths without a search.
    GSPixelRect FindLargestRectAtLeast(std::int32_t level) const;
    bool IsFilledWithLevel(std::int32_t level) const;
    // Every sample 0 or the maximum (255, 65535, 1.0).
    bool IsBinary() const;
    bool HasSampleAbove(std::int32_t level) const;
    // The picture shows no colour.
    bool IsNeutral() const;
    // Smallest and largest sample as unit values (either pointer may be null); with skipHuge
    // samples of magnitude 1e10 and more do not count.
    void GetMinMaxLevel(float* minLevel, float* maxLevel, std::int16_t skipHuge) const;
    float GetMaxLevel() const;
    // The mean colour of count pixels from the point along its row.
    void GetAverageColor(const GSPixelPoint& point, std::int32_t count, GSColor& colour) const;
    void GetPixelColor(const GSPixelPoint& point, GSColor& colour) const;
    // The packed colour record (6 bytes) of one pixel.
    void GetPixelBytes(const GSPixelPoint& point, std::uint8_t* packed) const;

    // ==== pixel run access =========================================================================
    // A run is n pixels of row point.y from point.x; the run must lie inside the picture (asserted).

    // n pixels converted to the destination type (bit offsets -1 without a transform, 0 with one).
    void ReadPixels(const GSPixelPoint& point, std::int32_t n, void* out, std::int32_t type,
                    const class GSTransformHandle* transform) const;
    void ReadPixelsUncalibrated(const GSPixelPoint& point, std::int32_t n, std::int32_t type,
                                void* out) const;
    // n pixels in the picture's own layout (a bitmap as grey bytes), gap free sample slots after each.
    void ReadPixelsRaw(const GSPixelPoint& point, std::int32_t n, void* out, std::int32_t gap) const;
    // n pixels as unit floats, gap free slots after each.
    void ReadPixelsAsFloat(const GSPixelPoint& point, std::int32_t n, float* out, std::int32_t gap) const;
    // The samples of one channel, in the picture's sample size (a bitmap as grey bytes).
    void ReadChannel(std::int32_t channel, const GSPixelPoint& point, std::int32_t n, void* out) const;
    // Blends n source pixels (extra samples after each) into the picture, normal mode, full opacity.
    void PutPixels(const GSPixelPoint& point, std::int32_t n, const void* source, std::int32_t extra);
    // Writes n source pixels weighted by the mask (samples of the picture's depth, bytes for 8-bit
    // and bitmap pictures, 16-bit for the 64-bit screen layout; null = full) and the opacity 0..255.
    void PutPixelsThroughMask(const GSPixelPoint& point, std::int32_t n, const void* source, const void* mask,
                              std::int32_t opacity);
    // SwapChannels(1, a, b).
    [[nodiscard]] GSStatus SwapChannels(std::int32_t a, std::int32_t b);

    // ==== picture conversion =======================================================================

    // The result becomes the source converted to the type (sharing the source when the type and the
    // two profiles are the same); with a source profile the conversion is colour managed between
    // the profiles. A failed creation leaves the result empty. Returns the result.
    static PIC& CreateConverted(const PIC& source, PIC& result, std::int32_t type,
                                class GSICCProfile* sourceProfile, class GSICCProfile* destinationProfile,
                                std::int32_t mode, std::int16_t storage);
    // The result becomes a grey copy of the source at the depth (0, 0x2000, 0x1000), converted
    // uncalibrated; a grey source of that depth is shared. Depth 0x800 (and any other) is refused:
    // the result is left empty. Returns the result.
    static PIC& ToGreyOfDepth(const PIC& source, PIC& result, std::int32_t depth, std::int16_t storage);
    // ToGreyOfDepth with depth 0.
    static PIC& ToGrey(const PIC& source, PIC& result, std::int16_t storage);

    // ==== channel operations =======================================================================
    // Tables: 256 bytes for 8-bit pictures, 65536 16-bit entries for 16-bit and float pictures
    // (and for the 16-bit samples of the 64-bit screen layout).

    // 1 when the picture cannot be made unique, else 0.
    [[nodiscard]] GSStatus ApplyChannelLUT(std::int32_t channel, const void* table);
    [[nodiscard]] GSStatus ScaleChannel(std::int32_t channel, float factor);
    [[nodiscard]] GSStatus ScaleSamples(float factor);
    // The curve on every channel whose bit is set in the mask (floats over 0..range); 1 when the
    // table for a deep picture cannot be had.
    [[nodiscard]] GSStatus ApplyCurveToChannels(std::uint32_t channelMask, const class GSCurve& curve,
                                                float range);
    // Inverts the clipped rectangle; writable 0 works on the current store without copy on write
    // (the caller owns it alone), 1 makes the picture unique first. 1 when there are no pixels.
    [[nodiscard]] GSStatus InvertRect(std::int16_t writable, const GSPixelRect& rect);
    // Exchanges two channels of every pixel; writable as for InvertRect. 1 when there are no pixels.
    [[nodiscard]] GSStatus SwapChannels(std::int16_t writable, std::int32_t a, std::int32_t b);
    // Float pictures: NaN becomes 0, magnitudes beyond 1e10 become +-1e10; in place.
    void SanitizeFloatSamples();

    // ==== channel extraction and insertion =========================================================
    // Channel k of pixels read or written through a picture type t (k below t's channel count).

    // n pixels from the point converted to t, channel k of each moved to the front of the scratch
    // buffer (resized as needed). 1 when k is outside t's channels or the buffer cannot be had.
    [[nodiscard]] GSStatus ReadChannelRow(std::int32_t type, std::int32_t channel, const GSPixelPoint& point,
                                          std::int32_t n, GSChannelScratch& scratch) const;
    // The result becomes a grey picture of t's depth holding channel k of every pixel. 0 or 1.
    [[nodiscard]] GSStatus ExtractChannelPicture(std::int32_t type, std::int32_t channel, PIC& result) const;
    // Writes n single-channel samples (of t's sample size) into channel k at the point: straight
    // into the pixels when t is the picture's type and the opacity is 1, else read converted to t,
    // filled and written back converted at the opacity. 1 when k is outside t's channels or the
    // buffer cannot be had.
    [[nodiscard]] GSStatus InsertChannelRow(const void* samples, std::int32_t type, std::int32_t channel,
                                            const GSPixelPoint& point, std::int32_t n,
                                            GSChannelScratch& scratch, float opacity);
    // Writes the grey source picture into channel k of this picture through the type t, row by
    // row from the last; rows the source does not have, and every row when k is outside t's
    // channels, are left alone with the answer 1. The answer is that of row 0.
    [[nodiscard]] GSStatus InsertChannelPicture(const PIC& source, std::int32_t type, std::int32_t channel);

    // ==== mask multiplication and division =========================================================

    // Every colour sample divided by the mask sample of its pixel (pixels with mask 0 keep their
    // colour); 1 when either picture has no pixels, depths or sizes differ, or copy on write fails.
    [[nodiscard]] GSStatus DivideByMask(const PIC& mask);
    // Swaps the bytes of every 16-bit sample when the two orders differ; other depths unchanged.
    void SwapByteOrder16(std::int32_t fromOrder, std::int32_t toOrder);

    // ==== resampling, rotation and flips ===========================================================
    // (picture/geometry/). Results: 0 done, 1 failure or cancel. Progress flags: bit 0 runs the
    // progress clock, bit 2 sets its text first; non-zero flags step the clock and stop on a
    // cancel. Kernels come from GetInterpolationKernel or GetQualityKernel (ResampleKernels.h).

    // This picture (and its mask) scaled into destinations that already have the new size and this
    // picture's (and the mask's) type. A null kernel is Lanczos 3. Without a pool: serially.
    [[nodiscard]] GSStatus Resample(const PIC* sourceMask, PIC* destination, PIC* destinationMask,
                                    double (*kernel)(double), double radius, std::int32_t flags,
                                    class GSGenericThreadActionObject* pool) const;
    // Resample without masks on the process-wide pool.
    [[nodiscard]] GSStatus ResampleTo(PIC* destination, double (*kernel)(double), double radius,
                                      std::int32_t flags) const;
    // This picture and its mask (empty for none) scaled to size with the kernel of an
    // interpolation mode into new pictures (the outputs share them afterwards).
    [[nodiscard]] GSStatus ResampleToSize(const PIC& mask, const GSPixelPoint& size, PIC* out, PIC* outMask,
                                          std::int32_t mode, class GSGenericThreadActionObject* pool) const;

    // Mirrors in place with copy on write: axis 0 left-right, any other axis top-bottom. 0 also
    // for an empty picture; 1 when no scratch row can be had.
    [[nodiscard]] GSStatus Flip(std::int32_t axis);
    // As Flip; with unshare 0 the pixels change where they lie, so every handle sharing them sees
    // it (for callers that mirror a picture for the duration of one operation and back).
    [[nodiscard]] GSStatus Mirror(std::int32_t axis, std::int16_t unshare);
    // A new memory picture: this one turned a quarter turn counter-clockwise (result(X, Y) =
    // source(width - 1 - Y, X)); empty on failure.
    PIC QuarterTurn() const;
    // Nearest-neighbour rotation clockwise by the angle (radians) into the result (re-created, in
    // OS bitmap storage), uncovered pixels from the background. Rows finished before a cancel stay.
    [[nodiscard]] GSStatus RotateNearest(PIC& result, double angle, std::int32_t flags,
                                         const GSColor& background) const;
    // The rotation entry: counter-clockwise by the angle, right-angle parts exactly, the rest by
    // nearest neighbour (bitmaps, or interpolate 0) or by the filtered rotation. The mask (may be
    // null, or empty for none) is turned alike into the result mask with black as background. Edge
    // mode 1: the area beyond the edges takes the background; 0: the edge pixels repeat.
    [[nodiscard]] GSStatus RotateWithMask(const PIC* mask, PIC& result, PIC* resultMask, double angle,
                                          std::int16_t interpolate, std::int32_t flags,
                                          const GSColor& background, std::int32_t edgeMode,
                                          double (*kernel)(double), double support) const;
    // RotateWithMask without a mask.
    [[nodiscard]] GSStatus Rotate(PIC& result, double angle, std::int16_t interpolate, std::int32_t flags,
                                  const GSColor& background, std::int32_t edgeMode, double (*kernel)(double),
                                  double support) const;
    // The filtered rotation by an angle 0 < angle < pi/2 (counter-clockwise) of a picture that is
    // no bitmap, its mask alike; the background already in this picture's colour model. The
    // result is emptied on failure.
    [[nodiscard]] GSStatus RotateByShears(const PIC* mask, PIC& result, PIC* resultMask, double angle,
                                          std::int32_t flags, const GSColor& background,
                                          std::int32_t edgeMode, double (*kernel)(double),
                                          double support) const;
    // Channel `channel` of row y as floats (8-bit v / 255, 16-bit v / 65535, floats as they are)
    // into output[n ..], the picture's samples `step` apart; n margin samples on either side take
    // the value (edge mode 1) or repeat the end samples (edge mode 0).
    void ReadChannelAsFloats(std::int32_t y, std::int32_t step, std::int32_t channel, std::int32_t n,
                             std::int32_t edgeMode, float value, float* output) const;

private:
    friend class PICRowAccess;

    // Holds a store (retained by the caller's choice), type and size copied from it.
    void HoldStore(GSMemPicData* store) noexcept;
    // A store just made: held (retained) when it has pixels, else destroyed. 0 when held, else 1.
    [[nodiscard]] GSStatus HoldNewStore(GSMemPicData* store) noexcept;

    // Atomic because threads that write rows of one shared handle make it unique concurrently.
    std::atomic<GSMemPicData*> m_store{nullptr};
    GSPixelPoint m_size{};
    std::int16_t m_ownsReference = 0;
    std::int32_t m_type = kPicTypeRGB;
    // The spin lock of MakeUnique; never copied.
    std::atomic<std::int32_t> m_lock{0};
};

// Pictures stored in object dictionaries (GSPICDictionary.cpp): GSObjectDictionary's PIC accessors.
template <> struct GSDictionaryValueKind<PIC>
{
    static constexpr std::string_view kName = "PIC";
    static GSObject* NewObject(const PIC& value);
    static const PIC* Find(const GSObjectDictionary& dictionary, const GSString& key);
};

// The destination becomes the source's pixels under the rectangle (which may reach outside the
// source), the rest filled from the dictionary ("GSPicFillValueKey" level, else a visible
// "GSPicFillColorKey" colour). Returns the status of the creation.
// The identity colour lookup picture of a level n (2 .. 16): an RGB picture of the depth flags,
// n^3 x n^3 pixels, n^2 steps a channel, red running fastest along the rows, then green, then
// blue. The result of the creation; 1 for a level outside 2 .. 16.
[[nodiscard]] GSStatus MakeIdentityClutPicture(std::int32_t level, std::int32_t depth, PIC& result);

[[nodiscard]] GSStatus ResizePICCanvas(PIC& destination, const PIC& source, const GSPixelRect& rect,
                                       std::int16_t storage, const GSObjectDictionary* fill);

// A list of row pointers: up to 2048 inside the record, more on the heap.
class PICRowList
{
public:
    static constexpr std::int32_t kInlineRows = 2048;

    PICRowList() = default;
    ~PICRowList();
    PICRowList(const PICRowList&) = delete;
    PICRowList& operator=(const PICRowList&) = delete;

    std::int32_t Count() const { return m_count; }
    std::uint8_t* operator[](std::int32_t i) const { return m_entries[i]; }
    std::uint8_t* const* Rows() const { return m_entries; }

    // Room for n entries (count set to n); 1 when the heap room cannot be had.
    [[nodiscard]] GSStatus Resize(std::int32_t n);
    std::uint8_t** Entries() { return m_entries; }

private:
    std::int16_t m_owned = 0;
    std::int64_t m_heapCapacity = 0;
    std::uint8_t** m_heap = nullptr;
    std::uint8_t* m_inline[kInlineRows];
    std::int32_t m_count = 0;
    std::uint8_t** m_entries = m_inline;
};

// What the row accessors share: the store's row table, the pixel size and a row range. A plain
// value on the caller's stack; it holds no reference and must not outlive the picture.
class PICRowAccess
{
public:
    bool HasStore() const { return m_store != nullptr; }
    GSMemPicData* GetStore() const { return m_store; }
    // The store's type (sign-extended) and size, the channels of the picture's type.
    std::int32_t GetType() const;
    GSPixelPoint GetSize() const;
    std::int32_t GetChannelCount() const;
    std::int32_t GetCurrentRow() const { return m_currentRow; }
    std::int32_t GetLastRow() const { return m_lastRow; }

protected:
    PICRowAccess() = default;
    // Holds the store when it yields pixels (writable ones when asked); the pixel size from the type.
    void Bind(const PIC* picture, GSMemPicData* store, bool writable);
    // first < 0 selects all rows.
    void SetRange(std::int32_t first, std::int32_t last);
    // Row y (no checks); null without a store.
    std::uint8_t* RowAt(std::int32_t y) const;
    // The next row of the range; null after the last.
    std::uint8_t* Next();
    // Row y + x / 8 for a bitmap, else row y + the pixel size x x.
    std::uint8_t* AddressAt(const GSPixelPoint& point) const;

    std::int16_t m_isBitmap = 0;
    std::int32_t m_bytesPerPixel = 0;
    const PIC* m_picture = nullptr;
    GSMemPicData* m_store = nullptr;
    std::int32_t m_currentRow = -1;
    std::int32_t m_lastRow = -1;
};

// Read accessor over a picture's rows for inner loops: the store's row table plus a multiply.
class PICReader : public PICRowAccess
{
public:
    PICReader() = default;
    explicit PICReader(const PIC* picture);
    // With a row range; first < 0 selects all rows.
    PICReader(const PIC* picture, std::int32_t first, std::int32_t last);

    // Row y (no checks).
    const std::uint8_t* GetRow(std::int32_t y) const { return RowAt(y); }
    // Advances to the next row of the range; null after the last.
    const std::uint8_t* NextRow() { return Next(); }
    const std::uint8_t* GetPixelAddress(const GSPixelPoint& point) const { return AddressAt(point); }
};

// Write accessor: makes the picture's store unique and its pixels writable when it is made.
class PICWriter : public PICRowAccess
{
public:
    PICWriter() = default;
    explicit PICWriter(PIC* picture);
    PICWriter(PIC* picture, std::int32_t first, std::int32_t last);

    std::uint8_t* GetRow(std::int32_t y) const { return RowAt(y); }
    std::uint8_t* NextRow() { return Next(); }
    std::uint8_t* GetPixelAddress(const GSPixelPoint& point) const { return AddressAt(point); }
};

// ==== fill-row helpers ===============================================================================

// From the row after the writer's current one to its last: byteCount / 4 floats (byteCount / 8
// doubles) from byteOffset set to the value; stops at the first row without pixels. The writer's
// current row advances.
void FillRowsFloat(std::int64_t byteOffset, std::int64_t byteCount, float value, PICWriter& rows);
void FillRowsDouble(std::int64_t byteOffset, std::int64_t byteCount, double value, PICWriter& rows);

// The context of FillFloatRectCallback: the picture and the level 0..255 it is filled with.
struct GSFillFloatRectContext
{
    PIC* picture = nullptr;
    std::uint8_t level = 0;
};
// Fills the rectangle (x and y rounded down, width and height truncated) of the context's picture
// with its level; the result of the fill.
[[nodiscard]] GSStatus FillFloatRectCallback(const GSTRect<float>& rect, void* context);
