/*
 * Holds the pixels of a picture as rows in memory, as compressed bytes decoded on first access, or
 * as both. Allocation runs in two steps: a prepare step builds block and row table in an
 * Allocation, and a publish step moves them into the store, setting the pixel pointer last so that
 * a thread that sees it also sees the fields behind it. Read access keeps the compressed copy,
 * write access drops it. The OS-bitmap store lays its rows out as a device bitmap with a
 * description beside them, and falls back to plain memory rows where that does not work.
 */
#include "picture/core/GSMemPicData.h"

#include "foundation/services/GSMathTables.h"
#include "foundation/services/GSMemoryHelpers.h"
#include "foundation/services/GSMessageLog.h"
#include "picture/core/GSPicCodecs.h"
#include "platform/memory/LargeBlock.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

GS_IMPLEMENT_RUNTIME_CLASS(GSMemPicData, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSSystemPicData, GSMemPicData)

namespace {

// The display's bits per pixel, stored by start-up.
std::atomic<std::int32_t> g_screenBitsPerPixel{32};

// The number of the message posted for a type that has no pixel size.
constexpr int kUnallocatableTypeMessage = 49016;

// Bytes a row of the store needs before padding: bitmap rows in whole 16-bit words (the packed
// length rounded), other rows width x whole bytes per pixel.
bool PackedAllocationRowBytes(std::int32_t type, std::int32_t bits, std::int64_t width, std::int64_t& out)
{
    // A width of 17 gives 32 / 8 = 4 bytes, a width of 10 gives 25 / 8 = 3, cut to 2.
    if (type == kPicTypeBitmap) {
        out = ((width + 15) / 8) & ~std::int64_t{1};
        return true;
    }
    return !__builtin_mul_overflow(width, static_cast<std::int64_t>((bits + 7) / 8), &out);
}

void PostUnallocatableType()
{
    PostMessageNotification(GSString(kUnallocatableTypeMessage), GSString());
}

} // namespace

std::int32_t GetScreenBitsPerPixel()
{
    return g_screenBitsPerPixel.load(std::memory_order_relaxed);
}

void SetScreenBitsPerPixel(std::int32_t bits)
{
    // Depths below 8 are raised to 8. Relaxed order is enough because the value guards no other
    // data.
    g_screenBitsPerPixel.store(std::max(bits, 8), std::memory_order_relaxed);
}

// ==== construction and destruction =========================================================================

GSMemPicData::GSMemPicData() : m_firstLevelColor(GSColor::Clear), m_secondLevelColor(GSColor::Clear) {}

// During construction Allocate reaches this class's own PrepareAllocation, so the result is plain
// memory rows even under a derived class. On failure the store keeps type and size but has no
// pixels.
GSMemPicData::GSMemPicData(std::int32_t type, const GSPixelPoint& size, bool fill) : GSMemPicData()
{
    Allocate(type, size, fill ? 1 : 0);
}

GSMemPicData::GSMemPicData(std::int16_t kind, const GSDynaArray<unsigned char>& bytes, std::int16_t keep)
    : GSMemPicData()
{
    // A constructor cannot report: a store whose compressed data cannot be taken stays without
    // pixels, which its users check.
    (void)SetCompressed(kind, bytes, keep, false);
}

// Lays a row table over a buffer the caller already has. With owned set the store frees the
// buffer, which must therefore come from malloc; it does so at once when the table cannot be had,
// so the caller must not free it again. Without owned the buffer must outlive the store.
GSMemPicData::GSMemPicData(std::int32_t type, const GSPixelPoint& size, std::int64_t rowBytes, void* buffer,
                           std::int16_t owned)
    : GSMemPicData()
{
    m_type = static_cast<std::int16_t>(type);
    m_size = size;
    m_rowBytes = rowBytes;
    m_ownsPixels = owned;
    if (!buffer) {
        m_ownsPixels = 0;
        return;
    }
    std::int64_t height = size.y > 0 ? size.y : 0;
    // A height of zero still asks for one entry, since malloc(0) may return null and would look
    // like a failure.
    auto** rows =
        static_cast<std::uint8_t**>(std::malloc(static_cast<std::size_t>((height ? height : 1) * 8)));
    if (!rows) {
        if (owned)
            std::free(buffer);
        m_ownsPixels = 0;
        PostOutOfMemoryMessage(GSString());
        return;
    }
    auto* base = static_cast<std::uint8_t*>(buffer);
    for (std::int64_t y = 0; y < height; ++y)
        rows[y] = base + y * rowBytes;
    m_rows = rows;
    // This table is a block of its own, unlike the one of PublishAllocation, and needs its own
    // free.
    m_ownsRowTable = 1;
    m_pixels.store(base, std::memory_order_release);
}

GSMemPicData::~GSMemPicData()
{
    // In a destructor this is the version of this class; a derived store has to release its
    // additions in its own destructor.
    FreePixels();
    if (m_viewSource) {
        // The view count goes down first, because giving up the reference may destroy the source.
        m_viewSource->m_viewReferences.fetch_sub(1, std::memory_order_acq_rel);
        ReleaseObjectField(m_viewSource);
    }
}

// Makes this store a view of the source's memory. The reference keeps the source alive, the view
// count keeps FreeDecodedPixels from freeing its rows. A store takes one source in its life, and
// the destructor undoes both counts.
void GSMemPicData::AttachViewSource(GSMemPicData* source)
{
    assert(!m_viewSource && source);
    source->Retain();
    source->m_viewReferences.fetch_add(1, std::memory_order_acq_rel);
    m_viewSource = source;
}

// Frees what the flags say is owned; a row table inside the pixel block goes with the block. Type,
// size, row length and compressed bytes stay, so a compressed store can decode again. A second
// call finds nulls and does nothing.
void GSMemPicData::FreePixels() noexcept
{
    std::uint8_t* pixels = m_pixels.exchange(nullptr, std::memory_order_acq_rel);
    if (pixels && m_ownsPixels)
        std::free(pixels);
    if (m_ownsRowTable && m_rows)
        std::free(m_rows);
    m_rows = nullptr;
    m_ownsRowTable = 0;
    m_ownsPixels = 0;
}

// ==== allocation
// ============================================================================================

void GSMemPicData::FillWhite(std::int32_t type, const GSPixelPoint& size, std::uint8_t* block,
                             std::int64_t rowBytes)
{
    // Padding is counted too; ZeroPadding clears it again afterwards.
    std::int64_t total = static_cast<std::int64_t>(size.y) * rowBytes;
    std::int32_t model = ColorModelOfType(type);
    std::int32_t channelBytes = BytesPerChannelOfType(type);
    bool isFloat = IsFloatType(type);
    bool isDouble = IsDoubleType(type);

    // These models have no white of equal bytes, so a pixel is composed channel by channel.
    if (model == kPicTypeLab || model == kPicTypeHIS || model == kPicTypeHSV) {
        // One white pixel of the model, repeated over the width of every row.
        double values[3];
        if (model == kPicTypeLab) {
            values[0] = 1.0;
            values[1] = values[2] = 32768.0 / 65535.0;
        } else if (model == kPicTypeHIS) {
            values[0] = 0.0;
            values[1] = 1.0;
            values[2] = 0.0;
        } else {
            values[0] = values[1] = 0.0;
            values[2] = 1.0;
        }
        // Room for the largest case, three doubles.
        std::uint8_t pixel[24];
        for (int c = 0; c < 3; ++c) {
            double v = values[c];
            if (isFloat) {
                float f = static_cast<float>(v);
                std::memcpy(pixel + 4 * c, &f, 4);
            } else if (isDouble) {
                std::memcpy(pixel + 8 * c, &v, 8);
            } else if (channelBytes == 2) {
                // The only value besides 0 and 1 is the neutral middle of Lab, 32768 of 65535,
                // which becomes 128 in 8 bits.
                std::uint16_t w = v == 1.0 ? 65535 : (v == 0.0 ? 0 : 32768);
                std::memcpy(pixel + 2 * c, &w, 2);
            } else {
                pixel[c] = v == 1.0 ? 255 : (v == 0.0 ? 0 : 128);
            }
        }
        std::int32_t pixelBytes = 3 * channelBytes;
        for (std::int32_t y = 0; y < size.y; ++y) {
            std::uint8_t* row = block + y * rowBytes;
            for (std::int32_t x = 0; x < size.x; ++x)
                std::memcpy(row + static_cast<std::int64_t>(x) * pixelBytes, pixel, pixelBytes);
        }
        return;
    }
    // White is zero here: no ink in CMYK, a clear bit in a bitmap.
    if (model == kPicTypeCMYK || model == kPicTypeBitmap) {
        std::memset(block, 0, static_cast<std::size_t>(total));
        return;
    }
    if (isFloat)
        FillFloats(reinterpret_cast<float*>(block), 1.0f, total / 4);
    else if (isDouble)
        FillDoubles(reinterpret_cast<double*>(block), 1.0, total / 8);
    else
        std::memset(block, 0xFF, static_cast<std::size_t>(total));
}

// Clears the bytes between the used part of each row and its full length, also when the pixels
// themselves are left unfilled. An RGB row of 5 pixels uses 15 of 16 bytes, so one is cleared.
void GSMemPicData::ZeroPadding(std::int32_t type, const GSPixelPoint& size, std::uint8_t* block,
                               std::int64_t rowBytes)
{
    std::int64_t used = PackedRowBytesOfType(type, size.x);
    if (used >= rowBytes)
        return;
    for (std::int32_t y = 0; y < size.y; ++y)
        std::memset(block + y * rowBytes + used, 0, static_cast<std::size_t>(rowBytes - used));
}

// Builds rows and row table in one malloc block, so that a single free releases both. It writes
// only to out, and only on success. An RGB picture of 100 x 50 has rows of 300 bytes padded to
// 304, thus 15200 bytes of rows and 400 of table.
bool GSMemPicData::PrepareMemoryAllocation(std::int32_t type, const GSPixelPoint& size, std::int32_t flags,
                                           Allocation& out)
{
    std::int32_t bits = BitsPerPixelOfType(type);
    // The screen type is replaced by a concrete one, minus the depth, which out.type hands back:
    // at 15 bits the rows get 16 and the type is -16.
    if (type == kPicTypeScreen) {
        bits = GetScreenBitsPerPixel();
        if (bits < 8)
            bits = 8;
        if (bits >= 9 && bits <= 15)
            bits = 16;
        type = -bits;
    }
    // A bitmap has no deeper samples: the type functions disagree on the size of such pixels.
    if (bits < 0 ||
        (type >= 0 && ColorModelOfType(type) == kPicTypeBitmap && BitDepthFlagsOfType(type) != 0)) {
        PostUnallocatableType();
        return false;
    }
    // An empty picture fails without a message, unlike an unknown type or lack of memory.
    if (size.x <= 0 || size.y <= 0)
        return false;
    std::int64_t packed = 0;
    std::int64_t rowBytes = 0;
    std::int64_t total = 0;
    std::int64_t table = static_cast<std::int64_t>(size.y) * 8;
    // The checks rely on their order: packed must be known to leave room for the 15 before the
    // rounding adds it, and each later step uses the total of the one before.
    if (!PackedAllocationRowBytes(type, bits, size.x, packed) || packed > INT64_MAX - 15 ||
        __builtin_mul_overflow((packed + 15) & ~std::int64_t{15}, static_cast<std::int64_t>(size.y),
                               &total) ||
        __builtin_add_overflow(total, table, &total) || static_cast<std::uint64_t>(total) > SIZE_MAX / 2) {
        PostOutOfMemoryMessage(GSString());
        return false;
    }
    rowBytes = (packed + 15) & ~std::int64_t{15};
    // A refusal by the platform check is treated like a failed malloc.
    auto* block = platform::LargeAllocationMayProceed(static_cast<std::size_t>(total))
                      ? static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(total)))
                      : nullptr;
    if (!block) {
        PostOutOfMemoryMessage(GSString());
        return false;
    }
    // Rows are multiples of 16 bytes long, so the table behind them is aligned for pointers.
    auto** rows = reinterpret_cast<std::uint8_t**>(block + static_cast<std::int64_t>(size.y) * rowBytes);
    if (flags & 1)
        FillWhite(type, size, block, rowBytes);
    ZeroPadding(type, size, block, rowBytes);
    for (std::int32_t y = 0; y < size.y; ++y)
        rows[y] = block + static_cast<std::int64_t>(y) * rowBytes;
    out.block = block;
    out.rows = rows;
    out.rowBytes = rowBytes;
    out.type = type;
    out.bitmap = nullptr;
    return true;
}

bool GSMemPicData::PrepareAllocation(std::int32_t type, const GSPixelPoint& size, std::int32_t flags,
                                     Allocation& out)
{
    return PrepareMemoryAllocation(type, size, flags, out);
}

// Moves a prepared block into the store. It overwrites the old pointers without freeing them, so
// the old pixels must be gone before, as Allocate sees to.
void GSMemPicData::PublishAllocation(Allocation& allocation, const GSPixelPoint& size) noexcept
{
    m_type = static_cast<std::int16_t>(allocation.type);
    m_size = size;
    m_rowBytes = allocation.rowBytes;
    m_rows = allocation.rows;
    // The table lies inside the block and must not be freed separately.
    m_ownsRowTable = 0;
    m_ownsPixels = 1;
    // Stored last, with release order, to pair with the acquire load in EnsurePixels: whoever sees
    // the pointer also sees type, size and rows.
    m_pixels.store(allocation.block, std::memory_order_release);
    // Emptied so that a later discard cannot free the block now owned by the store.
    allocation = Allocation{};
}

void GSMemPicData::DiscardAllocation(Allocation& allocation) noexcept
{
    std::free(allocation.block);
    allocation = Allocation{};
}

// The old pixels go first, so a failure leaves the store without any, though already with the new
// type and size. On success the type may differ from the one asked for, since publishing takes the
// prepared one.
std::uint8_t* GSMemPicData::Allocate(std::int32_t type, const GSPixelPoint& size, std::int32_t flags)
{
    FreePixels();
    m_type = static_cast<std::int16_t>(type);
    m_size = size;
    Allocation allocation;
    if (!PrepareAllocation(type, size, flags, allocation))
        return nullptr;
    PublishAllocation(allocation, size);
    return m_pixels.load(std::memory_order_relaxed);
}

// ==== access
// =================================================================================================

std::uint8_t* GSMemPicData::EnsurePixels()
{
    std::uint8_t* pixels = m_pixels.load(std::memory_order_acquire);
    if (pixels)
        return pixels;
    // The result is read back from the pixel pointer, so null tells the caller that nothing could
    // be decoded.
    Decompress(nullptr, nullptr);
    return m_pixels.load(std::memory_order_acquire);
}

// Decodes if necessary and keeps the compressed copy, so callers must not write through the
// pointer. It is valid until the pixels are freed. The row number is checked by an assertion only.
std::uint8_t* GSMemPicData::GetRow(std::int32_t y)
{
    if (!EnsurePixels())
        return nullptr;
    assert(y >= 0 && y < m_size.y);
    return m_rows[y];
}

std::uint8_t* GSMemPicData::GetBits()
{
    return EnsurePixels();
}

std::uint8_t* GSMemPicData::GetWritableRow(std::int32_t y)
{
    if (!EnsurePixels())
        return nullptr;
    // After a write the compressed bytes would no longer match the pixels, and a later decode
    // would bring the old picture back. They are dropped before the row is handed out.
    if (m_compressedKind.load(std::memory_order_acquire) != 0)
        DropCompressedCopy();
    assert(y >= 0 && y < m_size.y);
    return m_rows[y];
}

std::uint8_t* GSMemPicData::GetWritableBits()
{
    std::uint8_t* pixels = EnsurePixels();
    if (pixels && m_compressedKind.load(std::memory_order_acquire) != 0)
        DropCompressedCopy();
    return pixels;
}

std::int64_t GSMemPicData::GetRowBytes()
{
    // The row length is set when pixels are allocated, so a store that is still compressed must
    // decode first.
    EnsurePixels();
    return m_rowBytes;
}

void GSMemPicData::SetLevelColors(const GSColor& first, const GSColor& second)
{
    m_firstLevelColor = first;
    m_secondLevelColor = second;
}

std::int64_t GSMemPicData::GetMemorySize() const
{
    // Counts the reserved capacity rather than the bytes in use; the row table is left out.
    std::int64_t size = m_compressed.Capacity();
    if (HasPixels())
        size += static_cast<std::int64_t>(m_size.y) * m_rowBytes;
    return size;
}

// Gives back the rows of a store that can decode them again; without compressed bytes the rows are
// the only copy and stay. Row pointers handed out earlier are invalid afterwards.
void GSMemPicData::FreeDecodedPixels()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Views show the memory of this store: it stays while they live.
    if (m_compressedKind.load(std::memory_order_acquire) == 0 || m_compressed.Count() == 0 ||
        m_viewReferences.load(std::memory_order_acquire) != 0)
        return;
    FreePixels();
}

// ==== copies and equality
// ====================================================================================

void GSMemPicData::CopyRowsInto(GSMemPicData* clone)
{
    // Padding may differ between the two: rows of 32 and 20 bytes for 6 RGB pixels copy 20, which
    // still covers the 18 in use. Both stores must have pixels of the same type and size.
    std::int64_t length = m_rowBytes < clone->m_rowBytes ? m_rowBytes : clone->m_rowBytes;
    for (std::int32_t y = 0; y < m_size.y; ++y)
        std::memcpy(clone->m_rows[y], m_rows[y], static_cast<std::size_t>(length));
}

GSMemPicData* GSMemPicData::Clone()
{
    // Created through the runtime class, so that a derived store yields a clone of its own class.
    GSObject* object = GetRuntimeClass()->CreateObject();
    auto* clone = static_cast<GSMemPicData*>(object);
    if (!clone)
        return nullptr;
    clone->m_firstLevelColor = m_firstLevelColor;
    clone->m_secondLevelColor = m_secondLevelColor;
    if (HasPixels()) {
        // No white fill, as the rows are overwritten at once. A clone made from pixels owns its
        // memory, even when this store is a view, and does not take the compressed bytes along.
        if (!clone->Allocate(m_type, m_size, 0)) {
            delete clone;
            return nullptr;
        }
        CopyRowsInto(clone);
        return clone;
    }
    // Without pixels the clone gets the compressed bytes and their kind, copied together under the
    // lock, and decodes for itself when needed.
    std::lock_guard<std::mutex> lock(m_mutex);
    clone->m_type = m_type;
    clone->m_size = m_size;
    clone->m_compressed = m_compressed;
    clone->m_compressedKind.store(m_compressedKind.load(std::memory_order_acquire),
                                  std::memory_order_release);
    clone->m_keepCompressed = m_keepCompressed;
    return clone;
}

// Compares type, size and content, but not the level colours. Two uncompressed stores are compared
// by pixels, two of the same compression by their bytes. Nothing compressed is decoded, so the
// same picture held once compressed and once not counts as different.
bool GSMemPicData::IsEqual(GSMemPicData* other)
{
    if (!other || !other->IsKindOfClass(&GSMemPicData::s_runtimeClass))
        return false;
    if (other == this)
        return true;
    if (m_size != other->m_size || m_type != other->m_type)
        return false;
    std::int16_t kind = GetCompressedKind();
    std::int16_t otherKind = other->GetCompressedKind();
    if (kind == 0 && otherKind == 0) {
        if (!EnsurePixels() || !other->EnsurePixels())
            return false;
        // Only the used bytes count, since row lengths and padding may differ.
        std::int64_t used = PackedRowBytesOfType(m_type, m_size.x);
        for (std::int32_t y = 0; y < m_size.y; ++y)
            if (std::memcmp(m_rows[y], other->m_rows[y], static_cast<std::size_t>(used)) != 0)
                return false;
        return true;
    }
    if (kind != otherKind)
        return false;
    const auto* a = m_compressed.GetBlock();
    const auto* b = other->m_compressed.GetBlock();
    // The same block, or none on either side, needs no comparison of bytes.
    if (a == b)
        return true;
    if (!a || !b)
        return m_compressed.Count() == 0 && other->m_compressed.Count() == 0;
    return m_compressed.Count() == other->m_compressed.Count() &&
           std::memcmp(m_compressed.Elements(), other->m_compressed.Elements(),
                       static_cast<std::size_t>(m_compressed.Count())) == 0;
}

// ==== the OS-bitmap store
// ====================================================================================

GSSystemPicData::GSSystemPicData(std::int32_t type, const GSPixelPoint& size, bool fill)
{
    // Called here and not through the base constructor, which would not reach this class's
    // PrepareAllocation.
    Allocate(type, size, fill ? 1 : 0);
}

GSSystemPicData::GSSystemPicData(std::int16_t kind, const GSDynaArray<unsigned char>& bytes,
                                 std::int16_t keep)
{
    (void)SetCompressed(kind, bytes, keep, false); // as the memory store's constructor
}

GSSystemPicData::~GSSystemPicData()
{
    // The base destructor runs only its own FreePixels, which does not know the bitmap
    // description.
    FreePixels();
}

void GSSystemPicData::FreePixels() noexcept
{
    delete m_bitmapInfo;
    m_bitmapInfo = nullptr;
    GSMemPicData::FreePixels();
}

GSMemPicData* GSSystemPicData::Clone()
{
    return GSMemPicData::Clone();
}

// Tries the layout of a device bitmap and falls back to plain memory rows at each obstacle: type,
// size, depth or lack of memory. A null out.bitmap marks the fallback.
bool GSSystemPicData::PrepareAllocation(std::int32_t type, const GSPixelPoint& size, std::int32_t flags,
                                        Allocation& out)
{
    // Pictures a device bitmap does not take live in memory rows.
    if (BitDepthFlagsOfType(type) != 0 || type == kPicTypeCMYK || type >= kPicTypeHIS)
        return PrepareMemoryAllocation(type, size, flags, out);
    // A negative type is minus its depth, with -1 for the depth of the screen.
    std::int32_t bits = type < 0 ? type : BitsPerPixelOfType(type);
    if (type >= 0 && bits < 0)
        return PrepareMemoryAllocation(type, size, flags, out);
    std::int32_t width = size.x < 1 ? 1 : size.x;
    std::int32_t height = size.y < 1 ? 1 : size.y;
    // Sizes below 1 are passed on as well, and the memory version rejects them.
    if (width > 32768 || height > 32768 || size.x < 1 || size.y < 1)
        return PrepareMemoryAllocation(type, size, flags, out);

    auto* info = new (std::nothrow) GSBitmapInfo();
    if (!info)
        return PrepareMemoryAllocation(type, size, flags, out);
    std::int32_t screenBits = GetScreenBitsPerPixel();
    std::int32_t requested = bits == -1 ? screenBits : (bits < 0 ? -bits : bits);
    std::int32_t resultType = type;
    // A screen picture gets a concrete type: a depth of 32 is stored as 24 bits, while a depth of
    // 16 gives type -16.
    if (bits == -1 || type == kPicTypeScreen32) {
        if (requested == 32) {
            requested = 24;
            resultType = kPicTypeScreen24;
        } else {
            resultType = -requested;
        }
    }
    bool ok = true;
    info->width = width;
    // A negative height means the top row comes first, which matches the row table filled below.
    info->height = -height;
    info->planes = 1;
    switch (requested) {
    case 1:
        info->bitCount = 1;
        // Index 0 is white and 1 black, in line with the set bits for black elsewhere and with the
        // zero fill for white.
        info->colors[0] = 0xFFFFFF;
        info->colors[1] = 0;
        break;
    case 8:
        info->bitCount = 8;
        if (type == kPicTypeScreen8 || bits == -1) {
            // The entries are palette indices here, not colours; the other branch makes a grey
            // ramp, where 128 becomes 0x808080.
            info->paletteRelative = true;
            for (std::uint32_t i = 0; i < 256; ++i)
                info->colors[i] = i;
        } else {
            for (std::uint32_t i = 0; i < 256; ++i)
                info->colors[i] = (i << 16) | (i << 8) | i;
        }
        break;
    case 15:
        info->bitCount = 16;
        info->compression = 3;
        // Five bits for each colour; the 16-bit case below gives green six.
        info->masks[0] = 0x7C00;
        info->masks[1] = 0x03E0;
        info->masks[2] = 0x001F;
        break;
    case 16:
        info->bitCount = 16;
        info->compression = 3;
        info->masks[0] = 0xF800;
        info->masks[1] = 0x07E0;
        info->masks[2] = 0x001F;
        break;
    case 24:
        info->bitCount = 24;
        break;
    case 32:
        info->bitCount = 32;
        info->masks[0] = 0xFF;
        info->masks[1] = 0xFF00;
        info->masks[2] = 0xFF0000;
        break;
    default:
        ok = false;
        break;
    }
    if (!ok) {
        delete info;
        return PrepareMemoryAllocation(type, size, flags, out);
    }
    info->colorsUsed = info->bitCount <= 8 ? (1u << info->bitCount) : 0;
    // Device bitmap rows are padded to 4 bytes, not 16: 6 pixels of 24 bits give (144 + 31) / 8 =
    // 21, cut to 20.
    std::int64_t stride = ((static_cast<std::int64_t>(info->bitCount) * width + 31) / 8) & ~std::int64_t{3};
    std::int64_t pixelBytes = stride * height;
    info->sizeImage = static_cast<std::uint32_t>(pixelBytes);
    // The row table follows the rows at the next 8-byte boundary.
    std::int64_t tableOffset = (pixelBytes + 7) & ~std::int64_t{7};
    auto* block = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(tableOffset + 8 * height)));
    if (!block) {
        delete info;
        return PrepareMemoryAllocation(type, size, flags, out);
    }
    auto** rows = reinterpret_cast<std::uint8_t**>(block + tableOffset);
    if (flags & 1)
        FillWhite(resultType, size, block, stride);
    ZeroPadding(resultType, size, block, stride);
    for (std::int32_t y = 0; y < height; ++y)
        rows[y] = block + static_cast<std::int64_t>(y) * stride;
    out.block = block;
    out.rows = rows;
    out.rowBytes = stride;
    out.type = resultType;
    out.bitmap = info;
    return true;
}

void GSSystemPicData::PublishAllocation(Allocation& allocation, const GSPixelPoint& size) noexcept
{
    delete m_bitmapInfo;
    // Set before the base publishes the pixel pointer, so the description is visible along with
    // the pixels. It is null for memory rows.
    m_bitmapInfo = allocation.bitmap;
    allocation.bitmap = nullptr;
    GSMemPicData::PublishAllocation(allocation, size);
}

void GSSystemPicData::DiscardAllocation(Allocation& allocation) noexcept
{
    delete allocation.bitmap;
    allocation.bitmap = nullptr;
    GSMemPicData::DiscardAllocation(allocation);
}

std::uint8_t* GSSystemPicData::Allocate(std::int32_t type, const GSPixelPoint& size, std::int32_t flags)
{
    return GSMemPicData::Allocate(type, size, flags);
}

// Decodes first, since the description comes with the allocation. Null when the pixels are in
// plain memory rows or could not be had. The store owns it and deletes it with the pixels.
const GSBitmapInfo* GSSystemPicData::GetBitmap()
{
    EnsurePixels();
    return m_bitmapInfo;
}
