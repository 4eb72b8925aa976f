#pragma once
// Pixel stores: the shared, reference-counted objects that hold the pixels of one picture. A
// store keeps its type and size, the raw rows (one block: height x rowBytes bytes of rows, each
// 16-byte aligned and a multiple of 16 bytes long, followed by the row table), optionally a
// compressed copy of the same pixels (JPEG, PNG or a registered format) that is decoded on first
// access, and two level colours that importers hand through.
//
// GSSystemPicData is the store whose pixels can be handed to the drawing back ends as a device
// bitmap: it keeps a bitmap description beside rows laid out as the bitmap wants them (rows a
// multiple of 4 bytes long), and falls back to memory rows for the pictures a device bitmap does
// not take (16-bit and float depths, CMYK, types 10 and above, sides above 32768).
//
// The pixel handle PIC is the only thing that refers to stores in normal code.

#include "colour/value/GSColor.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"
#include "picture/core/PIC.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class GSFile;
class GSPicDecoder;

// Compressed copy kinds.
constexpr std::int16_t kPicCompressedNone = 0;
constexpr std::int16_t kPicCompressedJPEG = 2;      // JPEG, CMYK samples stored inverted
constexpr std::int16_t kPicCompressedPNG = 3;       // PNG at level 9
constexpr std::int16_t kPicCompressedJPEGPlain = 4; // JPEG, CMYK samples as they are
constexpr std::int16_t kPicCompressedPNGFast = 5;   // PNG at level 1
constexpr std::int16_t kPicCompressedKindLimit = 9999;
// Compress request: the smaller of a JPEG and a PNG.
constexpr std::int32_t kPicCompressSmallest = 10000;

// The most pixels a store read from outside data (an archive, a compressed copy) may have.
constexpr std::int64_t kPicMaxOutsidePixels = std::int64_t{1} << 30;
// The most bytes of raw rows a store read from outside data may have.
constexpr std::int64_t kPicMaxOutsideBytes = std::int64_t{1} << 33;

// The description of a device bitmap (the 40-byte header with its colour table or masks).
struct GSBitmapInfo
{
    std::int32_t width = 0;
    std::int32_t height = 0; // negative: rows top down
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0; // 0 RGB, 3 bit fields
    std::uint32_t sizeImage = 0;
    std::uint32_t colorsUsed = 0;
    // Bit-field masks (red, green, blue) when compression is 3 or for 32-bit pixels.
    std::uint32_t masks[3] = {0, 0, 0};
    // Colour table entries 0x00RRGGBB (or 16-bit palette indices for palette-relative bitmaps).
    std::uint32_t colors[256] = {};
    bool paletteRelative = false;
};

class GSMemPicData : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSMemPicData)

public:
    // Empty store: type 1, size (0, 0), both level colours the shared empty colour.
    GSMemPicData();
    // Allocate(type, size, fill ? 1 : 0).
    GSMemPicData(std::int32_t type, const GSPixelPoint& size, bool fill);
    // Keeps the bytes as the compressed copy and learns type and size from their header.
    GSMemPicData(std::int16_t kind, const GSDynaArray<unsigned char>& bytes, std::int16_t keep);
    // Wraps a buffer: rows[y] = buffer + y x rowBytes. Without a buffer or row table the store has
    // no raw pixels (an owned buffer is then freed with the store).
    GSMemPicData(std::int32_t type, const GSPixelPoint& size, std::int64_t rowBytes, void* buffer,
                 std::int16_t owned);
    ~GSMemPicData() override;
    GSMemPicData(const GSMemPicData&) = delete;
    GSMemPicData& operator=(const GSMemPicData&) = delete;

    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    // ==== storage ==================================================================================

    // A new store of the same class holding a copy of this one; null on failure.
    virtual GSMemPicData* Clone();
    // Only with a non-empty compressed copy: frees the raw pixels so that the next access decodes.
    virtual void FreeDecodedPixels();
    // Allocates raw pixels (bit 0 of flags: white fill); the first row or null. Sets type, size,
    // rowBytes and rows.
    virtual std::uint8_t* Allocate(std::int32_t type, const GSPixelPoint& size, std::int32_t flags);

    std::int32_t GetType() const { return m_type; }
    const GSPixelPoint& GetSize() const { return m_size; }
    // Row y or the first row, producing the pixels from the compressed copy first (kept).
    std::uint8_t* GetRow(std::int32_t y);
    std::uint8_t* GetBits();
    // The same, then the compressed copy is dropped.
    std::uint8_t* GetWritableRow(std::int32_t y);
    std::uint8_t* GetWritableBits();
    // The row length (pixels produced first).
    std::int64_t GetRowBytes();
    // The row length as it stands, without producing pixels.
    std::int64_t GetStoredRowBytes() const { return m_rowBytes; }
    // True when raw pixels exist now.
    bool HasPixels() const { return m_pixels.load(std::memory_order_acquire) != nullptr; }
    bool OwnsPixels() const { return m_ownsPixels != 0; }
    // The row table (null without raw pixels); rows[y] = first row + y x rowBytes.
    std::uint8_t* const* GetRowTable() const
    {
        return m_pixels.load(std::memory_order_acquire) ? m_rows : nullptr;
    }
    void SetLevelColors(const GSColor& first, const GSColor& second);
    const GSColor& GetLevelColor(int which) const
    {
        return which == 0 ? m_firstLevelColor : m_secondLevelColor;
    }
    // Compressed buffer bytes plus height x rowBytes when raw pixels exist.
    std::int64_t GetMemorySize() const;
    bool IsEqual(GSMemPicData* other);
    std::int16_t GetDecodeError() const { return m_decodeError; }

    // The references that count for copy on write: the reference count less the views' references.
    std::int32_t SharingCount() const
    {
        return RetainCount() - m_viewReferences.load(std::memory_order_acquire);
    }
    // True when a write through a handle on this store would be seen through another handle: the
    // store is shared, or it is a view onto a store that is shared. Copy on write then copies.
    bool IsShared() const
    {
        return SharingCount() >= 2 || (m_viewSource && m_viewSource->SharingCount() >= 2);
    }
    // Makes this store (a wrapper of another store's memory) keep that store alive as its view.
    void AttachViewSource(GSMemPicData* source);

    // Low-level changes of PIC::SetType and PIC::SetSize.
    void SetTypeField(std::int32_t type) { m_type = static_cast<std::int16_t>(type); }
    void SetSizeField(const GSPixelPoint& size) { m_size = size; }

    // ==== compressed copy ==========================================================================

    // Makes sure the store holds a copy of the kind: 0 on success, 1 otherwise.
    [[nodiscard]] GSStatus Compress(std::int32_t kind, std::int32_t quality);
    // Installs file bytes as the copy and learns type and size from their header: 0; 1 without a
    // decoder or with an unreadable header (the store then reads as RGB 128 x 128 without
    // pixels); 3 when decoded with an error.
    [[nodiscard]] GSStatus SetCompressed(std::int16_t kind, const GSDynaArray<unsigned char>& bytes,
                                         std::int16_t keep, bool decodeNow);
    // Drops the current copy, then takes the bytes when they are not empty and the kind is accepted.
    void AdoptCompressedCopy(std::int16_t kind, const GSDynaArray<unsigned char>& bytes, std::int16_t keep);
    // Produces raw pixels when there are none.
    void Decompress(GSPicDecoder* decoder, GSFile* reader);
    // The header of the copy: its type and size. 0 on success.
    [[nodiscard]] GSStatus ReadCompressedHeader(GSPicDecoder* decoder, GSFile* reader, std::int32_t& type,
                                                GSPixelPoint& size);
    // With a copy and raw pixels: the copy is dropped. A store without raw pixels keeps its copy.
    void DropCompressedCopy();
    std::int16_t GetCompressedKind() const { return m_compressedKind.load(std::memory_order_acquire); }
    std::int16_t GetKeepCompressed() const { return m_keepCompressed; }
    void SetKeepCompressed(std::int16_t keep) { m_keepCompressed = keep; }
    const GSDynaArray<unsigned char>& GetCompressedData() const { return m_compressed; }
    // "JPEG", "PNG", a registered format's name or "unknown".
    GSString GetCompressedKindName() const;
    bool IsCompressedAsJPEG(std::int32_t variant, std::int32_t process, bool skipLosslessTest) const;
    bool IsCompressedAsPNG(std::int32_t variant) const;
    // True for kinds 2..9999 and registered kinds.
    static bool IsAcceptedCompressedKind(std::int32_t kind);

    // ==== archive ==================================================================================

    [[nodiscard]] GSStatus WriteChunk(GSFile* file, std::int16_t storeKind);
    [[nodiscard]] GSStatus ReadChunk(GSFile* file);
    [[nodiscard]] GSStatus WritePixelData(GSFile* file, std::int16_t kind);
    [[nodiscard]] GSStatus ReadPixelData(GSFile* file, std::int64_t storedRowBytes, std::int64_t fieldLength,
                                         std::int16_t kind);
    [[nodiscard]] GSStatus ReadCompressedCopy(GSFile* file, std::int64_t fieldLength);
    // The row length that the archive stores: the row length, or for a view (whose rows lie inside
    // another store's rows) the packed row.
    std::int64_t GetArchiveRowBytes();
    // The store kind a write uses: the kind asked, or deflated rows when the picture has no
    // compressed form of that kind (so that the save does not fail).
    std::int16_t ChooseStoreKind(std::int16_t kind);
    // Reverses the bytes of every multi-byte sample when the orders differ (0 = least significant
    // byte first, the order in memory).
    void SwapSampleBytes(std::int32_t fromOrder, std::int32_t toOrder);

protected:
    // Pixels made ready by an allocation but not yet visible to readers.
    struct Allocation
    {
        std::uint8_t* block = nullptr; // rows, then the row table
        std::uint8_t** rows = nullptr;
        std::int64_t rowBytes = 0;
        std::int32_t type = 0; // the type the store takes (screen type -1 resolved)
        GSBitmapInfo* bitmap = nullptr;
    };

    // Makes the pixels of an allocation (filled white with bit 0 of flags, row padding zeroed).
    // False when none can be made (the failure is posted to the message log).
    [[nodiscard]] virtual bool PrepareAllocation(std::int32_t type, const GSPixelPoint& size,
                                                 std::int32_t flags, Allocation& out);
    // The memory form of PrepareAllocation.
    [[nodiscard]] bool PrepareMemoryAllocation(std::int32_t type, const GSPixelPoint& size,
                                               std::int32_t flags, Allocation& out);
    // Installs an allocation's pixels (type, size, rows, row length), the pixel pointer last.
    virtual void PublishAllocation(Allocation& allocation, const GSPixelPoint& size) noexcept;
    // Frees an allocation that was not published.
    virtual void DiscardAllocation(Allocation& allocation) noexcept;
    // Frees raw pixels and row table (not the compressed copy).
    virtual void FreePixels() noexcept;
    // The white fill of a fresh block.
    static void FillWhite(std::int32_t type, const GSPixelPoint& size, std::uint8_t* block,
                          std::int64_t rowBytes);
    // Zeroes the bytes after the packed part of every row.
    static void ZeroPadding(std::int32_t type, const GSPixelPoint& size, std::uint8_t* block,
                            std::int64_t rowBytes);
    // Copies every row of this store into `clone` (same type and size).
    void CopyRowsInto(GSMemPicData* clone);
    // The raw pixels, produced when missing; null when none can be had.
    std::uint8_t* EnsurePixels();
    // With the mutex held: drops the copy, then takes the bytes when they are not empty and the
    // kind is accepted.
    void ReplaceCompressedCopyLocked(std::int16_t kind, const GSDynaArray<unsigned char>& bytes,
                                     std::int16_t keep);
    // Decodes the compressed copy into an allocation of the store's type and size.
    void DecodeInto(Allocation& allocation, GSPicDecoder* decoder, GSFile* reader);

    friend class PIC;

    GSPixelPoint m_size{};
    GSColor m_firstLevelColor;
    GSColor m_secondLevelColor;
    std::int16_t m_type = kPicTypeRGB;
    std::int16_t m_decodeError = 0;
    std::int16_t m_ownsPixels = 0;
    // Published with release once the rows exist; read with acquire.
    std::atomic<std::uint8_t*> m_pixels{nullptr};
    std::uint8_t** m_rows = nullptr;
    // A row table of its own (wrapped buffers): freed with the store.
    std::int16_t m_ownsRowTable = 0;
    std::int64_t m_rowBytes = 0;
    GSDynaArray<unsigned char> m_compressed{0, -100};
    std::atomic<std::int16_t> m_compressedKind{0};
    std::int16_t m_keepCompressed = 0;
    std::mutex m_mutex;
    // Views that show this store's memory (each holds a reference that does not count as sharing
    // for copy on write).
    std::atomic<std::int32_t> m_viewReferences{0};
    // For a view: the store whose memory it shows, held (one reference) while the view lives.
    GSMemPicData* m_viewSource = nullptr;
};

class GSSystemPicData : public GSMemPicData
{
    GS_DECLARE_RUNTIME_CLASS(GSSystemPicData)

public:
    GSSystemPicData() = default;
    GSSystemPicData(std::int32_t type, const GSPixelPoint& size, bool fill);
    GSSystemPicData(std::int16_t kind, const GSDynaArray<unsigned char>& bytes, std::int16_t keep);
    ~GSSystemPicData() override;

    GSMemPicData* Clone() override;
    std::uint8_t* Allocate(std::int32_t type, const GSPixelPoint& size, std::int32_t flags) override;

    // The device bitmap's description (pixels produced first); null when the store fell back to
    // memory or has no pixels.
    const GSBitmapInfo* GetBitmap();
    bool HasBitmap() const { return m_bitmapInfo != nullptr; }

protected:
    [[nodiscard]] bool PrepareAllocation(std::int32_t type, const GSPixelPoint& size, std::int32_t flags,
                                         Allocation& out) override;
    void PublishAllocation(Allocation& allocation, const GSPixelPoint& size) noexcept override;
    void DiscardAllocation(Allocation& allocation) noexcept override;
    void FreePixels() noexcept override;

private:
    GSBitmapInfo* m_bitmapInfo = nullptr;
};

// The display's bits per pixel: 32 until start-up stores the display's value.
std::int32_t GetScreenBitsPerPixel();
// Stores the larger of the bits and 8.
void SetScreenBitsPerPixel(std::int32_t bits);

// ==== registered decoders of compressed copies ===========================================================

// A format whose compressed copies stores keep and decode (camera RAW files register one).
class GSPicCompressedDataDelegate
{
public:
    virtual ~GSPicCompressedDataDelegate() = default;
    // The kind number (compared as 16-bit): below 2 or above 9999.
    virtual std::int16_t GetKind() const = 0;
    virtual void GetName(GSString& name) const = 0;
    // A new decoder, owned and deleted by the caller; null when none can be made.
    virtual GSPicDecoder* CreateDecoder() const = 0;
};

void RegisterPicCompressedDataDelegate(GSPicCompressedDataDelegate* delegate);
void UnregisterPicCompressedDataDelegate(GSPicCompressedDataDelegate* delegate);
// The last registered delegate of the kind, or null.
GSPicCompressedDataDelegate* FindPicCompressedDataDelegate(std::int32_t kind);

// "JPEGDefaultCompress" (default 75), read once from the default settings section.
std::int32_t GetDefaultJPEGQuality();
