/*
 * Manages picture handles that share reference-counted pixel stores. A PIC keeps its own copy of
 * size and type beside an atomic pointer to its store; copying a handle adds a reference, and the
 * calls that hand out writable pixels first go through MakeUnique, which clones a store that
 * others also hold. Creation goes through HoldNewStore, which takes the first reference or leaves
 * the handle empty. Row lists and the reader and writer classes then give row addresses from the
 * store's table, null where there are no pixels.
 */
#include "picture/core/PIC.h"

#include "colour/value/GSColor.h"
#include "picture/core/GSMemPicData.h"

#include <cassert>
#include <cstdlib>
#include <new>
#include <thread>

std::int16_t GetDefaultPictureStoreKind()
{
    return 3;
}

// ==== construction and lifetime
// ===============================================================================

PIC::PIC(const PIC& other) noexcept
{
    if (&other != this)
        (void)ShareFrom(other); // ShareFrom always answers 0
}

PIC::PIC(PIC&& other) noexcept
{
    // The exchange takes the pointer out of the other handle in one step, so its reference passes
    // over without a Retain or Release.
    GSMemPicData* store = other.m_store.exchange(nullptr, std::memory_order_acq_rel);
    m_store.store(store, std::memory_order_release);
    m_size = other.m_size;
    m_type = other.m_type;
    m_ownsReference = store ? 1 : 0;
    // The moved-from handle is left empty with size 0 by 0, but keeps its type.
    other.m_size = {0, 0};
    other.m_ownsReference = 0;
}

PIC::PIC(std::int32_t type, const GSPixelPoint& size, bool system)
{
    // Constructors cannot report: a picture that cannot be made is left empty, which its users
    // check (HasStore).
    (void)Create(type, size, system ? 1 : 0, 1);
}

PIC::PIC(const PIC& source, const GSPixelPoint& size, std::int32_t mode, std::int16_t storage)
{
    (void)CreateResized(source, size, mode, storage); // left empty on failure
}

PIC::PIC(std::int32_t type, const GSPixelPoint& size, std::int64_t rowBytes, void* buffer, std::int16_t owned)
{
    (void)CreateWithBuffer(type, size, rowBytes, buffer, owned); // left empty on failure
}

PIC& PIC::operator=(const PIC& other) noexcept
{
    (void)ShareFrom(other); // ShareFrom always answers 0
    return *this;
}

PIC& PIC::operator=(PIC&& other) noexcept
{
    // Moving a handle onto itself would otherwise release the store and leave the handle empty.
    if (&other == this)
        return *this;
    Release();
    GSMemPicData* store = other.m_store.exchange(nullptr, std::memory_order_acq_rel);
    m_store.store(store, std::memory_order_release);
    m_size = other.m_size;
    m_type = other.m_type;
    m_ownsReference = store ? 1 : 0;
    other.m_size = {0, 0};
    other.m_ownsReference = 0;
    return *this;
}

void PIC::Release() noexcept
{
    // Swapping in null means that of several calls just one obtains the pointer, so the reference
    // is given back once. Calling this on an empty handle does no harm. The type is kept.
    GSMemPicData* store = m_store.exchange(nullptr, std::memory_order_acq_rel);
    if (store) {
        m_size = {0, 0};
        if (m_ownsReference)
            store->Release();
    }
    m_ownsReference = 0;
}

// Takes over a reference the caller has already made, so Retain must come first. The previous
// store must have been released, as its pointer is overwritten here.
void PIC::HoldStore(GSMemPicData* store) noexcept
{
    m_size = store->GetSize();
    m_type = store->GetType();
    m_ownsReference = 1;
    // The pointer is published last, so a thread that loads it with acquire order also sees the
    // size and type written before it.
    m_store.store(store, std::memory_order_release);
}

GSStatus PIC::ShareFrom(const PIC& other) noexcept
{
    if (&other == this)
        return 0;
    GSMemPicData* store = other.GetStore();
    // The new reference is taken before the old one is dropped, so the store cannot go away in
    // between when both handles hold the same one.
    if (store)
        store->Retain();
    Release();
    if (store)
        HoldStore(store);
    return 0;
}

// The handle takes a reference of its own, and the caller's stays with the caller. Retaining
// before Release matters when the store passed in is the one already held: its last reference
// could otherwise be dropped first. Null just empties the handle.
void PIC::AdoptStore(GSMemPicData* store) noexcept
{
    if (store)
        store->Retain();
    Release();
    if (store)
        HoldStore(store);
}

// ==== creation
// ===================================================================================================

GSStatus PIC::Create(std::int32_t type, const GSPixelPoint& size, std::int16_t system, std::int16_t whiteFill)
{
    // The old store goes first, so a failed creation leaves an empty handle and not the previous
    // picture.
    Release();
    if (size.x <= 0 || size.y <= 0)
        return 1;
    GSMemPicData* store = nullptr;
    try {
        if (system)
            store = new GSSystemPicData(type, size, whiteFill != 0);
        else
            store = new GSMemPicData(type, size, whiteFill != 0);
    } catch (...) {
        // An exception from allocation or construction becomes a null store, which HoldNewStore
        // reports as status 1.
        store = nullptr;
    }
    return HoldNewStore(store);
}

GSStatus PIC::HoldNewStore(GSMemPicData* store) noexcept
{
    if (!store)
        return 1;
    // Nobody holds a reference to the new store yet, so it is deleted directly. Otherwise Retain
    // makes the first reference, which HoldStore takes over.
    if (!store->HasPixels()) {
        delete store;
        return 1;
    }
    store->Retain();
    HoldStore(store);
    return 0;
}

// With owned set, the buffer passes to the picture even if the store cannot be constructed, and
// the caller must not free it after status 1. It has to come from malloc or a matching function,
// since free is used on it.
GSStatus PIC::CreateWithBuffer(std::int32_t type, const GSPixelPoint& size, std::int64_t rowBytes,
                               void* buffer, std::int16_t owned)
{
    Release();
    GSMemPicData* store = nullptr;
    try {
        store = new GSMemPicData(type, size, rowBytes, buffer, owned);
    } catch (...) {
        if (owned)
            std::free(buffer);
        return 1;
    }
    return HoldNewStore(store);
}

// ==== copy on write
// ==============================================================================================

GSStatus PIC::MakeUnique(std::int16_t keepCompressed)
{
    GSMemPicData* store = GetStore();
    if (!store)
        return 1;
    if (!store->IsShared())
        return 0;

    // A spin lock around the swap: the thread that changes m_lock from 0 to 1 goes on, and the
    // others retry, yielding at attempts 0, 100, 200 and so on.
    for (std::int32_t attempt = 0;; ++attempt) {
        if (m_lock.exchange(1, std::memory_order_acquire) == 0)
            break;
        if (attempt % 100 == 0)
            std::this_thread::yield();
    }
    // Another thread may have made the store unique meanwhile: look at the handle's store again.
    GSStatus result = 0;
    store = m_store.load(std::memory_order_acquire);
    if (!store) {
        result = 1;
    } else if (store->IsShared()) {
        GSMemPicData* clone = store->Clone();
        if (!clone) {
            result = 1;
        } else {
            // A clone does not take the compressed copy along unless asked, because pixels about
            // to be changed would no longer match it. SetLevelColors asks for it by passing 1.
            if (keepCompressed) {
                std::int16_t kind = store->GetCompressedKind();
                if (kind != 0)
                    clone->AdoptCompressedCopy(kind, store->GetCompressedData(), store->GetKeepCompressed());
            }
            // The clone gets its reference and is published before the old store's reference is
            // dropped, so m_store does not point to a released store at any moment.
            clone->Retain();
            m_ownsReference = 1;
            m_store.store(clone, std::memory_order_release);
            store->Release();
        }
    }
    // Every path after taking the lock comes through here; an early return above would leave other
    // threads spinning.
    m_lock.store(0, std::memory_order_release);
    return result;
}

// ==== queries
// ====================================================================================================

std::int64_t PIC::GetRowBytes() const
{
    GSMemPicData* store = GetStore();
    return store ? store->GetRowBytes() : 0;
}

GSSystemPicData* PIC::GetSystemStore() const
{
    GSMemPicData* store = GetStore();
    // The runtime class is checked first, because the static_cast itself would accept a plain
    // memory store.
    if (store && store->IsKindOfClass(&GSSystemPicData::s_runtimeClass))
        return static_cast<GSSystemPicData*>(store);
    return nullptr;
}

std::int64_t PIC::GetMemorySize() const
{
    GSMemPicData* store = GetStore();
    // An empty picture still reports 32 bytes.
    return 32 + (store ? store->GetMemorySize() : 0);
}

const GSColor& PIC::GetLevelColor(int which) const
{
    GSMemPicData* store = GetStore();
    if (!store)
        return GSColor::Black;
    // Any index other than 0 means the second colour.
    return store->GetLevelColor(which == 0 ? 0 : 1);
}

bool PIC::operator==(const PIC& other) const
{
    GSMemPicData* a = GetStore();
    GSMemPicData* b = other.GetStore();
    // Handles on one store are equal without looking at pixels, and so are two empty handles. An
    // empty handle differs from one with a store.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    return a->IsEqual(b);
}

// ==== row and pixel access
// =======================================================================================

const std::uint8_t* PIC::GetRow(std::int32_t y) const
{
    GSMemPicData* store = GetStore();
    return store ? store->GetRow(y) : nullptr;
}

const std::uint8_t* PIC::GetBits() const
{
    GSMemPicData* store = GetStore();
    return store ? store->GetBits() : nullptr;
}

// MakeUnique may put a clone in place of the store, so row pointers fetched earlier through GetRow
// can belong to the old one. Fetch them again after asking for a writable row.
std::uint8_t* PIC::GetWritableRow(std::int32_t y)
{
    if (MakeUnique() != 0)
        return nullptr;
    return GetStore()->GetWritableRow(y);
}

std::uint8_t* PIC::GetWritableBits()
{
    if (MakeUnique() != 0)
        return nullptr;
    return GetStore()->GetWritableBits();
}

const std::uint8_t* PIC::GetPixelAddress(const GSPixelPoint& point) const
{
    const std::uint8_t* row = GetRow(point.y);
    if (!row)
        return nullptr;
    // Bitmaps hold eight pixels per byte: x 19 gives byte 2, and picking the bit within it is left
    // to the caller. For other types x 10 with 4 stored bytes per pixel gives byte 40. The x value
    // is not checked against the width.
    if (m_type == kPicTypeBitmap)
        return row + point.x / 8;
    return row + static_cast<std::int64_t>(point.x) * StoredBytesPerPixelOfType(m_type);
}

std::uint8_t* PIC::GetWritablePixelAddress(const GSPixelPoint& point)
{
    std::uint8_t* row = GetWritableRow(point.y);
    if (!row)
        return nullptr;
    if (m_type == kPicTypeBitmap)
        return row + point.x / 8;
    return row + static_cast<std::int64_t>(point.x) * StoredBytesPerPixelOfType(m_type);
}

namespace {

[[nodiscard]] GSStatus FillRowList(GSMemPicData* store, std::int32_t height, PICRowList& list,
                                   std::int32_t first, std::int32_t last, bool writable)
{
    // A negative first asks for the whole picture, whatever last says.
    if (first < 0) {
        first = 0;
        last = height - 1;
    }
    // The range includes both ends and may run downwards: first 5 and last 2 give four entries,
    // for rows 5, 4, 3 and 2. Both must lie inside the picture, as the table is indexed without a
    // check.
    std::int32_t count = (last >= first ? last - first : first - last) + 1;
    if (list.Resize(count) != 0)
        return 1;
    std::uint8_t** entries = list.Entries();
    std::uint8_t* const* rows = nullptr;
    // The results of these calls are dropped; they come first so that the row table is read after
    // the store has been asked for its pixels. Without a store all entries become null.
    if (store) {
        if (writable)
            store->GetWritableBits();
        else
            store->GetBits();
        rows = store->GetRowTable();
    }
    std::int32_t step = last >= first ? 1 : -1;
    for (std::int32_t i = 0; i < count; ++i)
        entries[i] = rows ? rows[first + i * step] : nullptr;
    return 0;
}

} // namespace

GSStatus PIC::GetRowPointers(const PIC* picture, PICRowList& list, std::int32_t first, std::int32_t last)
{
    return FillRowList(picture->GetStore(), picture->GetHeight(), list, first, last, false);
}

GSStatus PIC::GetWritableRowPointers(PIC* picture, PICRowList& list, std::int32_t first, std::int32_t last)
{
    // An empty picture passes this test and yields a list of null entries with status 0.
    if (picture->HasStore() && picture->MakeUnique() != 0)
        return 1; // no write pointers into pixels that another handle shares
    return FillRowList(picture->GetStore(), picture->GetHeight(), list, first, last, true);
}

// ==== low-level changes
// ==========================================================================================

void PIC::SetType(std::int32_t type)
{
    // Both copies are set because the handle works from its own m_type, for instance when
    // computing pixel addresses. SetSize does the same for the size.
    m_type = type;
    if (GSMemPicData* store = GetStore())
        store->SetTypeField(type);
}

void PIC::SetSize(const GSPixelPoint& size)
{
    m_size = size;
    if (GSMemPicData* store = GetStore())
        store->SetSizeField(size);
}

void PIC::SetLevelColors(const GSColor& first, const GSColor& second)
{
    // The colours belong to the store, so it is made unique first, or the other handles would see
    // them change too.
    if (!HasStore() || MakeUnique(1) != 0)
        return;
    GetStore()->SetLevelColors(first, second);
}

void PIC::FreeDecodedPixels()
{
    if (GSMemPicData* store = GetStore())
        store->FreeDecodedPixels();
}

// ==== compressed copies
// ==========================================================================================

GSStatus PIC::Compress(std::int16_t kind, std::int32_t quality, std::int16_t keep)
{
    GSMemPicData* store = GetStore();
    // An empty picture has nothing to compress, which counts as success.
    if (!store)
        return 0;
    GSStatus result = store->Compress(kind, quality);
    // A keep of 2 leaves the store's keep setting as it is. Other values are set even when the
    // compression failed.
    if (keep != 2)
        store->SetKeepCompressed(keep);
    return result;
}

void PIC::SetCompressedCopy(std::int16_t kind, const GSDynaArray<unsigned char>& bytes, std::int16_t keep)
{
    if (GSMemPicData* store = GetStore())
        store->AdoptCompressedCopy(kind, bytes, keep);
}

GSDynaArray<unsigned char> PIC::GetCompressedData() const
{
    GSMemPicData* store = GetStore();
    return store ? store->GetCompressedData() : GSDynaArray<unsigned char>();
}

std::int16_t PIC::GetCompressedInfo(GSDynaArray<unsigned char>* bytes, std::int16_t* keep) const
{
    GSMemPicData* store = GetStore();
    // Without a store the kind is 0 and neither output is written. Each output pointer may be null
    // if its value is not wanted.
    if (!store)
        return 0;
    if (bytes)
        *bytes = store->GetCompressedData();
    if (keep)
        *keep = store->GetKeepCompressed();
    return store->GetCompressedKind();
}

std::int16_t PIC::GetKeepCompressed() const
{
    GSMemPicData* store = GetStore();
    return store ? store->GetKeepCompressed() : 0;
}

bool PIC::IsCompressedAsJPEG(std::int32_t variant, std::int32_t process, bool skipLosslessTest) const
{
    GSMemPicData* store = GetStore();
    return store && store->IsCompressedAsJPEG(variant, process, skipLosslessTest);
}

bool PIC::IsCompressedAsPNG(std::int32_t variant) const
{
    GSMemPicData* store = GetStore();
    return store && store->IsCompressedAsPNG(variant);
}

// ==== row lists and accessors
// ====================================================================================

PICRowList::~PICRowList()
{
    if (m_owned)
        std::free(m_heap);
}

// Sets the number of entries without initialising them or carrying old ones over; the caller fills
// them. Small counts use the inline array, larger ones a heap block that is kept for reuse when
// the list shrinks.
GSStatus PICRowList::Resize(std::int32_t n)
{
    if (n < 0)
        n = 0;
    if (n <= kInlineRows) {
        m_entries = m_inline;
        m_count = n;
        return 0;
    }
    if (m_heapCapacity < n) {
        auto** block =
            static_cast<std::uint8_t**>(std::malloc(static_cast<std::size_t>(n) * sizeof(std::uint8_t*)));
        // The new block is allocated before the old one is freed. On failure the list is empty but
        // valid, and still owns the old block for later use.
        if (!block) {
            m_entries = m_inline;
            m_count = 0;
            return 1;
        }
        if (m_owned)
            std::free(m_heap);
        m_heap = block;
        m_heapCapacity = n;
        m_owned = 1;
    }
    m_entries = m_heap;
    m_count = n;
    return 0;
}

void PICRowAccess::Bind(const PIC* picture, GSMemPicData* store, bool writable)
{
    // If the store is missing or gives no pixels, m_store is not set, and the row calls then
    // answer null. No Retain is made here, so the picture must keep its store while rows are used
    // through this access.
    if (!store || !(writable ? store->GetWritableBits() : store->GetBits()))
        return;
    m_store = store;
    std::int32_t type = picture->GetType();
    m_bytesPerPixel = StoredBytesPerPixelOfType(type);
    m_isBitmap = type == kPicTypeBitmap ? 1 : 0;
}

void PICRowAccess::SetRange(std::int32_t first, std::int32_t last)
{
    if (first < 0) {
        first = 0;
        last = m_picture ? m_picture->GetHeight() - 1 : -1;
    }
    // Next steps forward before it reads, so the position starts one row early: a range of 2 to 4
    // starts at 1, gives rows 2, 3 and 4, then null. Without a picture the range is empty.
    m_currentRow = first - 1;
    m_lastRow = last;
}

std::uint8_t* PICRowAccess::RowAt(std::int32_t y) const
{
    // The row index is not checked; the caller keeps it within the picture's height.
    return m_store ? m_store->GetRowTable()[y] : nullptr;
}

std::uint8_t* PICRowAccess::Next()
{
    ++m_currentRow;
    // Rows run upwards here, so a range whose last lies below its first ends at once, unlike in
    // FillRowList.
    if (!m_store || m_currentRow > m_lastRow)
        return nullptr;
    return m_store->GetRowTable()[m_currentRow];
}

std::uint8_t* PICRowAccess::AddressAt(const GSPixelPoint& point) const
{
    std::uint8_t* row = RowAt(point.y);
    if (!row)
        return nullptr;
    return m_isBitmap ? row + point.x / 8 : row + static_cast<std::int64_t>(m_bytesPerPixel) * point.x;
}

std::int32_t PICRowAccess::GetType() const
{
    // The store's type is preferred; the picture's own type stands in when no pixels were bound,
    // and RGB when there is no picture at all.
    return m_store ? m_store->GetType() : (m_picture ? m_picture->GetType() : kPicTypeRGB);
}

GSPixelPoint PICRowAccess::GetSize() const
{
    return m_store ? m_store->GetSize() : GSPixelPoint{};
}

std::int32_t PICRowAccess::GetChannelCount() const
{
    return m_picture ? ChannelCountOfType(m_picture->GetType()) : 0;
}

PICReader::PICReader(const PIC* picture)
{
    m_picture = picture;
    if (picture) {
        // The type decides whether a row is read as bits even when no pixels can be produced.
        m_isBitmap = picture->GetType() == kPicTypeBitmap ? 1 : 0;
        m_bytesPerPixel = StoredBytesPerPixelOfType(picture->GetType());
        Bind(picture, picture->GetStore(), false);
    }
}

PICReader::PICReader(const PIC* picture, std::int32_t first, std::int32_t last) : PICReader(picture)
{
    SetRange(first, last);
}

PICWriter::PICWriter(PIC* picture)
{
    m_picture = picture;
    // If the store cannot be made unique, nothing is bound and each row comes back null, so a
    // writer cannot reach pixels other handles share. Callers must therefore test the rows they
    // get.
    if (picture && picture->MakeUnique() == 0)
        Bind(picture, picture->GetStore(), true);
}

PICWriter::PICWriter(PIC* picture, std::int32_t first, std::int32_t last) : PICWriter(picture)
{
    SetRange(first, last);
}
