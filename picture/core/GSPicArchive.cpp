// The archive form of pixels: the picture chunk that a PIC writes inline, and the chunk of a pixel
// store written as an archived object (so that handles sharing one store store it once). Pixels
// travel as raw rows, zlib-compressed rows or a compressed copy (JPEG, PNG, a registered format).
//
// Reading checks everything that comes from the file before it allocates: the header field comes
// first, sizes are positive, the type has a pixel size, sizes are overflow-checked and limited,
// row lengths hold at least the packed row, and every byte count fits into its field.

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileCompressor.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/GSPicCodecs.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <zlib.h>

namespace {

const GSString& CompressionKey()
{
    static const GSString key("GSPicCompressionKey");
    return key;
}

const GSString& ForceMemPicsKey()
{
    static const GSString key("GSPicForceMemPicsKey");
    return key;
}

// The most a zlib stream of n bytes can inflate to (deflate cannot do better than 1032 : 1).
std::int64_t InflateBound(std::int64_t compressedBytes)
{
    if (compressedBytes <= 0)
        return 0;
    if (compressedBytes > INT64_MAX / 1100)
        return INT64_MAX;
    return compressedBytes * 1032 + 1024;
}

// The header field of a chunk, checked.
struct ChunkHeader
{
    bool present = false;
    std::int32_t type = kPicTypeRGB;
    GSPixelPoint size{};
    std::int64_t rowBytes = 0;
};

// Reads and checks the header: 0, or 1 for a short read or values no picture can have.
[[nodiscard]] GSStatus ReadHeader(GSFile* file, ChunkHeader& header, bool signedType)
{
    std::int32_t type = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;
    GSStatus status = signedType ? file->ReadShortAsLong(type) : file->ReadUShortAsLong(type);
    if (status != 0 || file->ReadLong(width) != 0 || file->ReadLong(height) != 0 ||
        file->ReadLong(rowBytes) != 0)
        return 1;
    // A store keeps its type in 16 bits: a type read unsigned is the same 16 bits sign-extended.
    type = static_cast<std::int16_t>(type);
    if (width <= 0 || height <= 0 || rowBytes < 0 || BitsPerPixelOfType(type) <= 0)
        return 1;
    if (type >= 0 && ColorModelOfType(type) == kPicTypeBitmap && BitDepthFlagsOfType(type) != 0)
        return 1;
    if (static_cast<std::int64_t>(width) * height > kPicMaxOutsidePixels)
        return 1;
    header.present = true;
    header.type = type;
    header.size = {width, height};
    header.rowBytes = rowBytes;
    return 0;
}

// Checks a header's row length for rows stored in the file (raw or deflated): at least the packed
// row, and all rows within the byte limit. The total into `total`.
bool StoredRowsAcceptable(const ChunkHeader& header, std::int64_t& total)
{
    if (header.rowBytes < PackedRowBytesOfType(header.type, header.size.x))
        return false;
    if (__builtin_mul_overflow(header.rowBytes, static_cast<std::int64_t>(header.size.y), &total))
        return false;
    return total <= kPicMaxOutsideBytes;
}

// The bytes of the current field that the data can really hold: its declared length, at most
// what is left of the stream.
std::int64_t FieldBytes(const GSTagReader& reader, GSFile* file)
{
    std::int64_t length = reader.GetLength();
    std::int64_t left = file->GetBytesLeft();
    if (left >= 0 && left < length)
        length = left;
    return length < 0 ? 0 : length;
}

// Checks a field of stored rows (raw, or deflated) against the header read before it: a header
// that allows rows, and a field that can hold them (deflated rows within zlib's best ratio).
bool RowsFieldAcceptable(const ChunkHeader& header, const GSTagReader& reader, GSFile* file, bool deflated)
{
    std::int64_t total = 0;
    if (!header.present || !StoredRowsAcceptable(header, total))
        return false;
    const std::int64_t field = FieldBytes(reader, file);
    return deflated ? total <= InflateBound(field) : total <= field;
}

} // namespace

// ==== writing
// ================================================================================================

std::int64_t GSMemPicData::GetArchiveRowBytes()
{
    EnsurePixels();
    // A view's rows lie inside another store's rows: only their own pixels are written.
    if (m_viewSource)
        return PackedRowBytesOfType(m_type, m_size.x);
    return m_rowBytes;
}

GSStatus GSMemPicData::WritePixelData(GSFile* file, std::int16_t kind)
{
    if (kind == kPicStoreRaw || kind == kPicStoreDeflated) {
        if (!EnsurePixels())
            return 1;
        std::int64_t rowBytes = GetArchiveRowBytes();
        if (kind == kPicStoreRaw) {
            if (!m_viewSource)
                return file->WriteBytes(m_rows[0], rowBytes * m_size.y);
            for (std::int32_t y = 0; y < m_size.y; ++y)
                if (file->WriteBytes(m_rows[y], rowBytes) != 0)
                    return 1;
            return 0;
        }
        GSFileCompressor compressor;
        if (compressor.BeginDeflate(*file, 0, 9) != 0)
            return 1;
        for (std::int32_t y = 0; y < m_size.y; ++y)
            if (compressor.Deflate(*file, m_rows[y], 1, rowBytes) != 0)
                return 1;
        return compressor.EndDeflate(*file);
    }
    if ((kind >= 2 && kind <= 5) || kind == kPicCompressSmallest) {
        if (Compress(kind, GetDefaultJPEGQuality()) != 0)
            return 1;
        GSDynaArray<unsigned char> bytes;
        std::int16_t copyKind;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            bytes = m_compressed;
            copyKind = GetCompressedKind();
        }
        if (bytes.Count() == 0 || copyKind == 0)
            return 1;
        if (file->WriteUShort(static_cast<std::uint16_t>(copyKind)) != 0 ||
            file->WriteCount(bytes.Count()) != 0)
            return 1;
        return file->WriteBytes(bytes.Elements(), bytes.Count());
    }
    return 1;
}

std::int16_t GSMemPicData::ChooseStoreKind(std::int16_t kind)
{
    if (kind == kPicStoreRaw || kind == kPicStoreDeflated)
        return kind;
    if ((kind < 2 || kind > 5) && kind != kPicCompressSmallest)
        return kind;
    // A picture that has no compressed form of the kind asked is stored in deflated rows, so that
    // the save does not fail.
    if (Compress(kind, GetDefaultJPEGQuality()) != 0 || m_compressed.Count() == 0)
        return kPicStoreDeflated;
    return kind;
}

GSStatus GSMemPicData::WriteChunk(GSFile* file, std::int16_t storeKind)
{
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0)
        return 1;
    if (HasPixels() || (GetCompressedKind() != 0 && m_compressed.Count() > 0)) {
        std::int32_t depth = BitDepthFlagsOfType(m_type);
        std::int16_t kind = storeKind;
        if (depth == kPicDepthFloat || depth == kPicDepthDouble)
            kind = kPicStoreDeflated;
        else
            kind = ChooseStoreKind(kind);
        std::int64_t rowBytes = kind <= kPicStoreDeflated ? GetArchiveRowBytes() : 0;
        if (rowBytes > INT32_MAX)
            return 1;
        if (writer.BeginTag(0) != 0 || file->WriteShortValue(m_type) != 0 || file->WriteLong(m_size.x) != 0 ||
            file->WriteLong(m_size.y) != 0 || file->WriteLong(static_cast<std::int32_t>(rowBytes)) != 0 ||
            writer.EndTag() != 0)
            return 1;
        if (depth != 0 && kind <= kPicStoreDeflated) {
            if (writer.BeginTag(4) != 0 || file->WriteShortValue(0) != 0 || writer.EndTag() != 0)
                return 1;
        }
        std::int32_t tag = kind == kPicStoreRaw ? 1 : (kind == kPicStoreDeflated ? 2 : 3);
        if (writer.BeginTag(tag) != 0 || WritePixelData(file, kind) != 0 || writer.EndTag() != 0)
            return 1;
    }
    return writer.EndObject();
}

GSStatus GSMemPicData::Write(GSFile* file)
{
    std::int32_t kind = file->GetLongAttribute(CompressionKey(), GetDefaultPictureStoreKind());
    return WriteChunk(file, static_cast<std::int16_t>(kind));
}

GSStatus PIC::Write(GSFile* file, std::int16_t storeKind, std::int16_t allowObject)
{
    GSTagWriter writer(file);
    if (writer.BeginObjectLong(0x100) != 0)
        return 1;
    GSMemPicData* store = GetStore();
    if ((allowObject && file->GetObjectTable()) || !store) {
        std::int32_t saved = file->GetLongAttribute(CompressionKey(), INT32_MIN);
        if (saved != storeKind)
            file->SetLongAttribute(CompressionKey(), storeKind);
        GSStatus result = writer.BeginTag(4) || file->WriteObject(store) || writer.EndTag();
        // INT32_MIN removes the key again when it was absent.
        file->SetLongAttribute(CompressionKey(), saved);
        if (result != 0)
            return 1;
    } else {
        std::int16_t kind = store->ChooseStoreKind(storeKind);
        std::int64_t rowBytes = kind > kPicStoreDeflated ? 0 : store->GetArchiveRowBytes();
        if (rowBytes > INT32_MAX)
            return 1;
        if (writer.BeginTag(0) != 0 || file->WriteShortValue(m_type) != 0 || file->WriteLong(m_size.x) != 0 ||
            file->WriteLong(m_size.y) != 0 || file->WriteLong(static_cast<std::int32_t>(rowBytes)) != 0 ||
            writer.EndTag() != 0)
            return 1;
        std::int32_t tag = kind == kPicStoreRaw ? 1 : (kind == kPicStoreDeflated ? 3 : 6);
        if (writer.BeginTag(tag) != 0 || store->WritePixelData(file, kind) != 0 || writer.EndTag() != 0)
            return 1;
        if ((m_type & (kPicDepthMask | kPicMarkerBit)) != 0 && kind <= kPicStoreDeflated) {
            if (writer.BeginTag(5) != 0 || file->WriteShortValue(0) != 0 || writer.EndTag() != 0)
                return 1;
        }
    }
    return writer.EndObject();
}

GSStatus PIC::WriteTo(GSFile* file)
{
    std::int32_t kind = file->GetLongAttribute(CompressionKey(), GetDefaultPictureStoreKind());
    return Write(file, static_cast<std::int16_t>(kind), 1);
}

GSStatus PIC::WriteWithKind(GSFile* file, std::int16_t storeKind)
{
    return Write(file, storeKind, 1);
}

// ==== reading
// ================================================================================================

void GSMemPicData::SwapSampleBytes(std::int32_t fromOrder, std::int32_t toOrder)
{
    if (fromOrder == toOrder || !HasPixels() || m_type < 0)
        return;
    std::int32_t sampleBytes = 1;
    if (Is16BitType(m_type))
        sampleBytes = 2;
    else if (IsFloatType(m_type))
        sampleBytes = 4;
    else if (IsDoubleType(m_type))
        sampleBytes = 8;
    if (sampleBytes == 1)
        return;
    std::int64_t samples = m_rowBytes / sampleBytes;
    for (std::int32_t y = 0; y < m_size.y; ++y) {
        std::uint8_t* row = m_rows[y];
        for (std::int64_t i = 0; i < samples; ++i) {
            std::uint8_t* s = row + i * sampleBytes;
            for (std::int32_t a = 0, b = sampleBytes - 1; a < b; ++a, --b) {
                std::uint8_t t = s[a];
                s[a] = s[b];
                s[b] = t;
            }
        }
    }
}

GSStatus GSMemPicData::ReadCompressedCopy(GSFile* file, std::int64_t fieldLength)
{
    auto dropCopy = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        ReplaceCompressedCopyLocked(0, GSDynaArray<unsigned char>(0, -100), 0);
    };
    std::uint16_t kind = 0;
    std::int64_t start = file->Tell();
    std::int64_t count = 0;
    if (file->ReadUShort(kind) != 0 || file->ReadBoundedCount(count, 1) != 0 || count <= 0) {
        dropCopy();
        return 1;
    }
    // The bytes must lie inside the field.
    std::int64_t used = file->Tell() - start;
    if (start < 0 || used < 0 || count > fieldLength - used) {
        dropCopy();
        return 1;
    }
    GSDynaArray<unsigned char> bytes;
    if (bytes.SetMinimumCapacity(count) != 0) {
        dropCopy();
        return 1;
    }
    GSStatus room = bytes.InsertRepeated(0, 0, count);
    if (room != 0 || bytes.Count() != count || file->ReadBytes(bytes.GetWritableElements(), count) != 0) {
        dropCopy();
        return 1;
    }
    // The store's type and size, when it has them, are what the copy must describe.
    bool declared = m_size.x > 0 && m_size.y > 0;
    std::int32_t ownType = m_type;
    GSPixelPoint ownSize = m_size;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_compressed = bytes;
        m_compressedKind.store(static_cast<std::int16_t>(kind), std::memory_order_release);
    }
    std::int32_t decodedType = 0;
    GSPixelPoint decodedSize{};
    if (ReadCompressedHeader(nullptr, nullptr, decodedType, decodedSize) != 0)
        return 1;
    if (decodedSize.x <= 0 || decodedSize.y <= 0 ||
        static_cast<std::int64_t>(decodedSize.x) * decodedSize.y > kPicMaxOutsidePixels ||
        (declared && decodedSize != ownSize)) {
        dropCopy();
        return 1;
    }
    bool keepLab = ColorModelOfType(ownType) == kPicTypeLab && (ownType & kPicMarkerBit) == 0 &&
                   ColorModelOfType(decodedType) == kPicTypeRGB && (decodedType & kPicMarkerBit) == 0 &&
                   BitDepthFlagsOfType(ownType) == BitDepthFlagsOfType(decodedType);
    m_type = static_cast<std::int16_t>(keepLab ? ownType : decodedType);
    m_size = decodedSize;
    m_keepCompressed = 1;
    return 0;
}

GSStatus GSMemPicData::ReadPixelData(GSFile* file, std::int64_t storedRowBytes, std::int64_t fieldLength,
                                     std::int16_t kind)
{
    if (kind == 2)
        return ReadCompressedCopy(file, fieldLength);
    if (kind != kPicStoreRaw && kind != kPicStoreDeflated)
        return 1;
    if (!HasPixels() || storedRowBytes < PackedRowBytesOfType(m_type, m_size.x))
        return 1;
    std::int64_t own = m_rowBytes;
    std::int64_t copy = storedRowBytes < own ? storedRowBytes : own;
    GSStatus result = 0;
    GSFileCompressor compressor;
    if (kind == kPicStoreDeflated && compressor.BeginInflate(*file, fieldLength, 0) != 0)
        return 1;
    auto readBytes = [&](void* to, std::int64_t n) -> GSStatus {
        return kind == kPicStoreRaw ? file->ReadBytes(to, n) : compressor.Inflate(*file, to, 1, n);
    };
    if (storedRowBytes == own && !m_viewSource) {
        result = readBytes(m_rows[0], own * m_size.y);
    } else {
        std::vector<std::uint8_t> scratch;
        try {
            scratch.resize(static_cast<std::size_t>(storedRowBytes));
        } catch (...) {
            return 1;
        }
        for (std::int32_t y = 0; y < m_size.y && result == 0; ++y) {
            result = readBytes(scratch.data(), storedRowBytes);
            std::memcpy(m_rows[y], scratch.data(), static_cast<std::size_t>(copy));
        }
    }
    if (kind == kPicStoreDeflated) {
        GSStatus end = compressor.EndInflate(*file);
        if (result == 0)
            result = end;
    }
    // The padding of rows read whole comes from the file: it is zeroed as in every store.
    ZeroPadding(m_type, m_size, m_rows[0], m_rowBytes);
    return result;
}

GSStatus GSMemPicData::ReadChunk(GSFile* file)
{
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    std::int32_t byteOrder = 0;
    DropCompressedCopy();
    ChunkHeader header;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        GSStatus result = 0;
        switch (tag) {
        case 0:
            result = ReadHeader(file, header, false);
            break;
        case 1:
        case 2: {
            if (!RowsFieldAcceptable(header, reader, file, tag == 2))
                return 1;
            // White first, so that rows a short stream leaves out hold no stale memory.
            if (!Allocate(header.type, header.size, 1))
                return 1;
            result = ReadPixelData(file, header.rowBytes, FieldBytes(reader, file),
                                   tag == 1 ? kPicStoreRaw : kPicStoreDeflated);
            break;
        }
        case 3:
            if (!header.present)
                return 1;
            FreePixels();
            m_type = static_cast<std::int16_t>(header.type);
            m_size = header.size;
            result = ReadPixelData(file, 0, FieldBytes(reader, file), 2);
            break;
        case 4:
            result = file->ReadShortAsLong(byteOrder);
            break;
        default:
            result = reader.SkipTag();
            break;
        }
        return result;
    });
    // The byte order read so far applies whether or not every field could be read; a field that
    // cannot be read answers 1, whatever status its reader gave.
    SwapSampleBytes(byteOrder, 0);
    return status != 0 ? 1 : 0;
}

GSStatus GSMemPicData::Read(GSFile* file)
{
    return ReadChunk(file);
}

GSStatus PIC::Read(GSFile* file, std::int16_t system)
{
    GSTagReader reader(file);
    Release();
    if (reader.BeginObject(0x100) != 0)
        return 1;
    std::int32_t byteOrder = 2;
    if (file->GetLongAttribute(ForceMemPicsKey(), 0) != 0)
        system = 0;
    ChunkHeader header;
    // A field's failure answers 1, but for the pixel data, whose reader's own status is kept.
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        GSStatus result = 0;
        switch (tag) {
        case 0:
            result = ReadHeader(file, header, true);
            break;
        case 1:
        case 3: {
            if (!RowsFieldAcceptable(header, reader, file, tag == 3))
                return 1;
            if (Create(header.type, header.size, system, 1) != 0)
                return 1;
            result = GetStore()->ReadPixelData(file, header.rowBytes, FieldBytes(reader, file),
                                               tag == 1 ? kPicStoreRaw : kPicStoreDeflated);
            if (result != 0) {
                Release();
                return result;
            }
            break;
        }
        case 2: {
            std::int64_t total = 0;
            std::int32_t compressedLength = 0;
            std::int64_t fieldBytes = FieldBytes(reader, file);
            if (!header.present || !StoredRowsAcceptable(header, total) ||
                file->ReadLong(compressedLength) != 0 || compressedLength <= 0 ||
                compressedLength > fieldBytes - 4 || total > InflateBound(compressedLength))
                return 1;
            if (Create(header.type, header.size, system, 1) != 0)
                return 1;
            std::vector<std::uint8_t> input;
            std::vector<std::uint8_t> buffer;
            try {
                input.resize(static_cast<std::size_t>(compressedLength));
                buffer.resize(static_cast<std::size_t>(total + 100));
            } catch (...) {
                // Without room the field is passed over and the picture stays white.
                result = reader.SkipTag();
                break;
            }
            if (file->ReadBytes(input.data(), compressedLength) != 0) {
                Release();
                return 1;
            }
            uLongf outLength = static_cast<uLongf>(buffer.size());
            if (uncompress(buffer.data(), &outLength, input.data(), static_cast<uLong>(compressedLength)) !=
                Z_OK) {
                Release();
                return 1;
            }
            GSMemPicData* store = GetStore();
            std::int64_t packed = PackedRowBytesOfType(m_type, m_size.x);
            for (std::int32_t y = 0; y < m_size.y; ++y) {
                std::int64_t from = static_cast<std::int64_t>(y) * header.rowBytes;
                if (from >= static_cast<std::int64_t>(outLength))
                    break;
                std::int64_t n = packed < static_cast<std::int64_t>(outLength) - from
                                     ? packed
                                     : static_cast<std::int64_t>(outLength) - from;
                std::memcpy(store->m_rows[y], buffer.data() + from, static_cast<std::size_t>(n));
            }
            break;
        }
        case 4: {
            GSObject* object = nullptr;
            if (file->ReadObject(object) != 0)
                return 1;
            if (!object) {
                Release();
                break;
            }
            object->Retain();
            if (!object->IsKindOfClass(&GSMemPicData::s_runtimeClass)) {
                object->Release();
                return 1;
            }
            auto* store = static_cast<GSMemPicData*>(object);
            if (!system && store->IsKindOfClass(&GSSystemPicData::s_runtimeClass)) {
                auto* memory = new (std::nothrow) GSMemPicData();
                if (!memory) {
                    object->Release();
                    return 1;
                }
                memory->Retain();
                if (store->HasPixels()) {
                    if (!memory->Allocate(store->m_type, store->m_size, 0)) {
                        memory->Release();
                        object->Release();
                        return 1;
                    }
                    store->CopyRowsInto(memory);
                } else {
                    memory->m_type = store->m_type;
                    memory->m_size = store->m_size;
                    memory->m_compressed = store->m_compressed;
                    memory->m_compressedKind.store(store->GetCompressedKind(), std::memory_order_release);
                    memory->m_keepCompressed = store->m_keepCompressed;
                }
                AdoptStore(memory);
                memory->Release();
            } else {
                AdoptStore(store);
            }
            object->Release();
            break;
        }
        case 5:
            result = file->ReadShortAsLong(byteOrder);
            break;
        case 6: {
            if (!header.present)
                return 1;
            GSMemPicData* store =
                system ? new (std::nothrow) GSSystemPicData() : new (std::nothrow) GSMemPicData();
            if (!store)
                return 1;
            // The header's type comes first, so that Lab pixels kept as RGB samples stay Lab.
            store->m_type = static_cast<std::int16_t>(header.type);
            store->m_size = header.size;
            AdoptStore(store);
            result = store->ReadPixelData(file, 0, FieldBytes(reader, file), 2);
            if (result != 0) {
                Release();
                return result;
            }
            m_type = store->GetType();
            m_size = store->GetSize();
            break;
        }
        default:
            result = reader.SkipTag();
            break;
        }
        return result != 0 ? 1 : 0;
    });
    if (status != 0)
        return status;
    if (byteOrder != 2 && byteOrder != 0) {
        if (GSMemPicData* store = GetStore())
            store->SwapSampleBytes(byteOrder, 0);
    }
    return 0;
}
