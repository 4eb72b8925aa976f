// The compressed copy of a pixel store: installing, decoding, dropping and making it.

#include "foundation/containers/GSFixArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/services/GSMathTables.h"
#include "foundation/settings/GSSettingsStore.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/GSPicCodecs.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Keeps a picture store's compressed bytes and its raw rows in step: bytes are installed as the
// copy, decoded into rows on demand, and dropped or made anew from the rows. SetCompressed
// installs bytes and learns type and size from their header, Decompress later turns them into
// published pixels through DecodeInto, and Compress goes the other way. The store's mutex guards
// the installing, dropping and decoding steps; it is not recursive, so methods that take it must
// not be called while it is held. The kind number ties it together: it selects the decoder, built
// in or from the delegate registry, and 0 marks a store without a copy.
GSFixArray<GSPicCompressedDataDelegate*, 4>& Delegates()
{
    // Built on the first call, so a delegate registered from another file's static initialiser
    // still finds a constructed array.
    static GSFixArray<GSPicCompressedDataDelegate*, 4> delegates;
    return delegates;
}

// A decoder for a kind: JPEG and PNG, else a registered format's. Null when there is none.
std::unique_ptr<GSPicDecoder> MakeDecoder(std::int32_t kind)
{
    // The two JPEG kinds differ only in the constructor flag, which must match how the CMYK
    // samples were stored. Both PNG kinds share one decoder because the compression level does not
    // matter for reading.
    switch (kind) {
    case kPicCompressedJPEG:
        return std::unique_ptr<GSPicDecoder>(new (std::nothrow) GSJPEGDecode(true));
    case kPicCompressedJPEGPlain:
        return std::unique_ptr<GSPicDecoder>(new (std::nothrow) GSJPEGDecode(false));
    case kPicCompressedPNG:
    case kPicCompressedPNGFast:
        return std::unique_ptr<GSPicDecoder>(new (std::nothrow) GSPNGDecode());
    default:
        // Numbers 2 to 9999 are reserved for built-in kinds, so the registry is not asked for
        // them. A delegate registered as kind 7 would never supply a decoder here.
        if (kind >= 2 && kind <= kPicCompressedKindLimit)
            return nullptr;
        if (GSPicCompressedDataDelegate* delegate = FindPicCompressedDataDelegate(kind))
            return std::unique_ptr<GSPicDecoder>(delegate->CreateDecoder());
        return nullptr;
    }
}

// True when a copy decoded as `decoded` can fill a store of type `stored`: the same type, Lab
// bytes carried in RGB samples of the same depth, 8-bit samples of the same model that the store
// keeps deeper, or grey samples of a bitmap store.
bool DecodedTypeFits(std::int32_t stored, std::int32_t decoded)
{
    // The order of the tests matters: equal types pass at any depth, and the later rules apply
    // only to types that differ.
    if (stored == decoded)
        return true;
    if (stored < 0 || decoded < 0)
        return false;
    std::int32_t storedModel = ColorModelOfType(stored);
    std::int32_t decodedModel = ColorModelOfType(decoded);
    // Compress encodes Lab rows under the RGB type of the same depth, so such a copy reads back as
    // RGB. The bytes are already Lab values and need no conversion.
    if (storedModel == kPicTypeLab && decodedModel == kPicTypeRGB &&
        BitDepthFlagsOfType(stored) == BitDepthFlagsOfType(decoded))
        return true;
    // Only 8-bit samples can be widened, because ExpandDecodedRow reads one byte per sample. A
    // 16-bit copy therefore does not fit an 8-bit store, while an 8-bit copy fits a 16-bit store
    // of the same model.
    if (BitDepthFlagsOfType(decoded) != 0)
        return false;
    if (stored == kPicTypeBitmap)
        return decoded == kPicTypeGrey;
    return storedModel == decodedModel &&
           (storedModel == kPicTypeGrey || storedModel == kPicTypeRGB || storedModel == kPicTypeCMYK);
}

// Expands one row of 8-bit samples (or grey levels for a bitmap) into the store's type.
void ExpandDecodedRow(const std::uint8_t* from, std::uint8_t* to, std::int32_t storedType, std::int64_t width)
{
    // Grey levels below 128 become set bits, the leftmost pixel in the highest bit. Pixel 10 goes
    // to byte 1 with mask 0x80 >> 2 = 0x20. The row is cleared first because bits are only ever
    // set; a width of 10 clears 2 bytes.
    if (storedType == kPicTypeBitmap) {
        std::memset(to, 0, static_cast<std::size_t>((width + 7) / 8));
        for (std::int64_t x = 0; x < width; ++x)
            if (from[x] < 128)
                to[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        return;
    }
    std::int64_t samples = width * ChannelCountOfType(storedType);
    if (Is16BitType(storedType)) {
        for (std::int64_t i = 0; i < samples; ++i) {
            // Multiplying by 257 repeats the byte in both halves, so the ends of the range map
            // exactly: 0 stays 0, 128 becomes 32896 and 255 becomes 65535.
            std::uint16_t v = static_cast<std::uint16_t>(from[i] * 257);
            std::memcpy(to + 2 * i, &v, 2);
        }
    } else if (IsFloatType(storedType)) {
        for (std::int64_t i = 0; i < samples; ++i) {
            float v = ByteToUnitTable[from[i]];
            std::memcpy(to + 4 * i, &v, 4);
        }
    } else if (IsDoubleType(storedType)) {
        for (std::int64_t i = 0; i < samples; ++i) {
            double v = ByteToUnitTable[from[i]];
            std::memcpy(to + 8 * i, &v, 8);
        }
    } else {
        std::memcpy(to, from, static_cast<std::size_t>(samples));
    }
}

// 0 means the setting has not been read yet; a stored quality lies between 1 and 100, so the two
// cannot be confused.
std::atomic<std::int32_t> g_defaultJPEGQuality{0};

} // namespace

// ==== registry
// ===============================================================================================

void RegisterPicCompressedDataDelegate(GSPicCompressedDataDelegate* delegate)
{
    if (delegate)
        // Registration has no result: a delegate that cannot be stored is not asked, and pictures
        // stay in their own compressed forms.
        (void)Delegates().Append(delegate);
}

void UnregisterPicCompressedDataDelegate(GSPicCompressedDataDelegate* delegate)
{
    auto& delegates = Delegates();
    // Searches from the end and removes one entry only. A delegate registered twice must be
    // unregistered twice, and removing a later delegate makes an earlier one of the same kind
    // visible again.
    for (std::int64_t i = delegates.Count() - 1; i >= 0; --i) {
        if (delegates[i] == delegate) {
            delegates.RemoveAt(i);
            return;
        }
    }
}

GSPicCompressedDataDelegate* FindPicCompressedDataDelegate(std::int32_t kind)
{
    auto& delegates = Delegates();
    // The newest registration wins. The kind is narrowed to 16 bits because delegates report a
    // 16-bit number, so 65535 finds a delegate of kind -1.
    for (std::int64_t i = delegates.Count() - 1; i >= 0; --i)
        if (delegates[i] && delegates[i]->GetKind() == static_cast<std::int16_t>(kind))
            return delegates[i];
    return nullptr;
}

std::int32_t GetDefaultJPEGQuality()
{
    // Relaxed order is enough since the number stands alone and guards no other data. Threads that
    // arrive together may each read the setting before one of them has stored it.
    std::int32_t quality = g_defaultJPEGQuality.load(std::memory_order_relaxed);
    if (quality != 0)
        return quality;
    quality = 75;
    GSString text = GetSettingString(GSString(), GSString("JPEGDefaultCompress"));
    if (text.Length() > 0) {
        std::int64_t value = 0;
        bool digits = true;
        const char* bytes = text.CString();
        for (std::int64_t i = 0; i < text.Length(); ++i) {
            // The limit is tested before the next digit is added, which keeps the value from
            // overflowing on long text. For "12345" the value is 1234 when the 5 is reached, so
            // parsing stops and 75 is used.
            if (bytes[i] < '0' || bytes[i] > '9' || value > 1000) {
                digits = false;
                break;
            }
            value = value * 10 + (bytes[i] - '0');
        }
        // A number outside 1 to 100 also leaves the default: "0" and "1000" both give 75, while
        // "080" gives 80.
        if (digits && value >= 1 && value <= 100)
            quality = static_cast<std::int32_t>(value);
    }
    g_defaultJPEGQuality.store(quality, std::memory_order_relaxed);
    return quality;
}

bool GSMemPicData::IsAcceptedCompressedKind(std::int32_t kind)
{
    // Accepted does not mean decodable: kind 7 passes here, yet MakeDecoder returns null for it.
    if (kind >= 2 && kind <= kPicCompressedKindLimit)
        return true;
    return FindPicCompressedDataDelegate(kind) != nullptr;
}

// ==== the copy
// ===============================================================================================

void GSMemPicData::DropCompressedCopy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Without raw pixels the copy is the only source of the picture, so it stays.
    if (m_compressedKind.load(std::memory_order_acquire) == 0 || !HasPixels())
        return;
    ReplaceCompressedCopyLocked(0, GSDynaArray<unsigned char>(0, -100), 0);
}

// Reads no header and leaves type and size alone. They must already describe the picture, because
// DecodeInto rejects a copy whose header disagrees with them and leaves the pixels white.
void GSMemPicData::AdoptCompressedCopy(std::int16_t kind, const GSDynaArray<unsigned char>& bytes,
                                       std::int16_t keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ReplaceCompressedCopyLocked(kind, bytes, keep);
}

void GSMemPicData::ReplaceCompressedCopyLocked(std::int16_t kind, const GSDynaArray<unsigned char>& bytes,
                                               std::int16_t keep)
{
    // The kind goes to 0 before the buffer changes and is set again only after bytes and keep flag
    // are in place, so a thread that loads the new kind finds them written. The argument must not
    // be this store's own m_compressed: it is emptied here before the bytes are looked at.
    m_compressedKind.store(0, std::memory_order_release);
    m_compressed = GSDynaArray<unsigned char>(0, -100);
    m_keepCompressed = 0;
    if (bytes.Count() > 0 && IsAcceptedCompressedKind(kind)) {
        m_compressed = bytes;
        m_keepCompressed = keep;
        m_compressedKind.store(kind, std::memory_order_release);
    }
}

GSString GSMemPicData::GetCompressedKindName() const
{
    std::int16_t kind = GetCompressedKind();
    switch (kind) {
    case kPicCompressedJPEG:
    case kPicCompressedJPEGPlain:
        return GSString("JPEG");
    case kPicCompressedPNG:
    case kPicCompressedPNGFast:
        return GSString("PNG");
    default:
        break;
    }
    // Kind 0 or a negative kind can only be named by a delegate; any other kind in the built-in
    // range, such as 7, ends as "unknown".
    if (kind < 2 || kind > kPicCompressedKindLimit) {
        if (GSPicCompressedDataDelegate* delegate = FindPicCompressedDataDelegate(kind)) {
            GSString name;
            delegate->GetName(name);
            return name;
        }
    }
    return GSString("unknown");
}

// A null decoder or reader is replaced by a local one for this call. The input length comes from
// m_compressed, so the copy must be installed before its header is read. On failure type and size
// are left untouched.
GSStatus GSMemPicData::ReadCompressedHeader(GSPicDecoder* decoder, GSFile* reader, std::int32_t& type,
                                            GSPixelPoint& size)
{
    std::unique_ptr<GSPicDecoder> owned;
    if (!decoder) {
        owned = MakeDecoder(GetCompressedKind());
        decoder = owned.get();
        if (!decoder)
            return 1;
    }
    GSFile ownReader(m_compressed);
    if (!reader)
        reader = &ownReader;
    if (reader->Seek(0, 0) != 0)
        return 1;
    decoder->SetInputLength(m_compressed.Count());
    // Decoding without an output buffer yields only the type and size, which the decoder then
    // reports.
    if (decoder->Decode(reader, nullptr, nullptr) != 0)
        return 1;
    type = decoder->GetType();
    size = decoder->GetSize();
    return 0;
}

// Called by Decompress with the mutex held and before the allocation is published, so no reader
// sees half-filled rows. Decoder and reader must both be non-null here, as they are used again
// after the header pass. Failures are recorded in m_decodeError rather than returned.
void GSMemPicData::DecodeInto(Allocation& allocation, GSPicDecoder* decoder, GSFile* reader)
{
    std::int32_t decodedType = 0;
    GSPixelPoint decodedSize{};
    // The block was sized from m_size and the store's type. A copy that names other dimensions
    // must be refused before decoding, or the decoder would write rows that do not match the
    // block.
    if (ReadCompressedHeader(decoder, reader, decodedType, decodedSize) != 0 || decodedSize != m_size ||
        !DecodedTypeFits(allocation.type, decodedType)) {
        // The copy does not describe these pixels: they stay white.
        m_decodeError = 1;
        FillWhite(allocation.type, m_size, allocation.block, allocation.rowBytes);
        ZeroPadding(allocation.type, m_size, allocation.block, allocation.rowBytes);
        return;
    }
    if (reader->Seek(0, 0) != 0) {
        m_decodeError = 1;
        return;
    }
    decoder->SetInputLength(m_compressed.Count());
    // After DecodedTypeFits, a Lab store can only have received Lab, or RGB samples of the same
    // depth. Both have the store's layout, so the decoder can write straight into the block, using
    // the allocation's row length to step over the padding.
    bool direct = decodedType == allocation.type || ColorModelOfType(allocation.type) == kPicTypeLab;
    if (direct) {
        decoder->SetOutputRowBytes(allocation.rowBytes);
        if (decoder->Decode(reader, allocation.block, nullptr) != 0)
            m_decodeError = 1;
        return;
    }
    // Samples of another depth (or grey levels of a bitmap): decode packed rows, then expand them.
    std::int64_t packed = PackedRowBytesOfType(decodedType, m_size.x);
    std::int64_t total = packed * m_size.y;
    auto* scratch = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(total > 0 ? total : 1)));
    if (!scratch) {
        m_decodeError = 1;
        FillWhite(allocation.type, m_size, allocation.block, allocation.rowBytes);
        return;
    }
    // Samples the decoder never reaches stay 255, which is white for grey and RGB. The rows are
    // expanded even after a decode error, so whatever was decoded is kept.
    std::memset(scratch, 0xFF, static_cast<std::size_t>(total));
    decoder->SetOutputRowBytes(packed);
    if (decoder->Decode(reader, scratch, nullptr) != 0)
        m_decodeError = 1;
    for (std::int32_t y = 0; y < m_size.y; ++y)
        ExpandDecodedRow(scratch + y * packed, allocation.rows[y], allocation.type, m_size.x);
    std::free(scratch);
}

void GSMemPicData::Decompress(GSPicDecoder* decoder, GSFile* reader)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked under the mutex: when several threads want the pixels at once, the first decodes and
    // the others find them here and return.
    if (m_pixels.load(std::memory_order_acquire) || m_compressedKind.load(std::memory_order_acquire) == 0)
        return;
    std::unique_ptr<GSPicDecoder> owned;
    if (!decoder) {
        owned = MakeDecoder(GetCompressedKind());
        decoder = owned.get();
    }
    GSFile ownReader(m_compressed);
    if (!reader)
        reader = &ownReader;
    // Outside data names the size: it must stay within what a store read from outside may have.
    bool sizeOk = m_size.x > 0 && m_size.y > 0 &&
                  static_cast<std::int64_t>(m_size.x) * m_size.y <= kPicMaxOutsidePixels;
    Allocation allocation;
    // Without a decoder the allocation is filled white, since nothing will write to it. When the
    // size is out of bounds or the allocation fails, the store is left without raw pixels.
    if (!sizeOk || !PrepareAllocation(m_type, m_size, decoder ? 0 : 1, allocation))
        return;
    if (decoder) {
        DecodeInto(allocation, decoder, reader);
    } else {
        m_decodeError = 1;
    }
    // Publishing comes after decoding because it makes the pixels visible to readers. It also sets
    // m_rowBytes, which the next line needs.
    PublishAllocation(allocation, m_size);
    std::int64_t raw = static_cast<std::int64_t>(m_size.y) * m_rowBytes;
    // A copy larger than half the raw rows saves too little to hold both, unless the keep flag is
    // set. With 30400 raw bytes, a copy of 15200 bytes stays and one of 15201 is dropped.
    if (!m_keepCompressed && m_compressed.Count() > raw / 2)
        ReplaceCompressedCopyLocked(0, GSDynaArray<unsigned char>(0, -100), 0);
}

GSStatus GSMemPicData::SetCompressed(std::int16_t kind, const GSDynaArray<unsigned char>& bytes,
                                     std::int16_t keep, bool decodeNow)
{
    DropCompressedCopy();
    {
        // A store without raw pixels kept its copy through the drop: it is replaced here.
        std::lock_guard<std::mutex> lock(m_mutex);
        // The bytes go in before the header is read, since ReadCompressedHeader takes the length
        // from m_compressed. The lock ends with this block because Decompress takes the same
        // mutex.
        ReplaceCompressedCopyLocked(kind, bytes, keep);
    }
    std::unique_ptr<GSPicDecoder> decoder = MakeDecoder(GetCompressedKind());
    GSStatus result = 1;
    if (decoder) {
        GSFile reader(m_compressed);
        std::int32_t type = 0;
        GSPixelPoint size{};
        // The product is formed in 64 bits, as 65536 x 65536 would overflow 32. The limit is 2^30
        // pixels: 65536 x 16384 just passes, 40000 x 30000 does not.
        if (ReadCompressedHeader(decoder.get(), &reader, type, size) == 0 && size.x > 0 && size.y > 0 &&
            static_cast<std::int64_t>(size.x) * size.y <= kPicMaxOutsidePixels) {
            result = 0;
            if (HasPixels() && (type != m_type || size != m_size))
                FreePixels();
            m_type = static_cast<std::int16_t>(type);
            m_size = size;
            if (decodeNow) {
                // Cleared so that result 3 reports this decode and not an earlier one.
                m_decodeError = 0;
                Decompress(decoder.get(), &reader);
                if (m_decodeError)
                    result = 3;
            }
        }
    }
    if (result == 1) {
        // The placeholder form: callers discard a store whose setting failed.
        m_type = kPicTypeRGB;
        m_size = {128, 128};
    }
    return result;
}

bool GSMemPicData::IsCompressedAsPNG(std::int32_t variant) const
{
    std::int16_t kind = GetCompressedKind();
    if (kind != kPicCompressedPNG && kind != kPicCompressedPNGFast)
        return false;
    // Variant 0 asks for the level 9 kind, 1 for the level 1 kind, and any other value takes
    // either.
    if (variant == 0)
        return kind == kPicCompressedPNG;
    if (variant == 1)
        return kind == kPicCompressedPNGFast;
    return true;
}

bool GSMemPicData::IsCompressedAsJPEG(std::int32_t variant, std::int32_t process, bool skipLosslessTest) const
{
    std::int16_t kind = GetCompressedKind();
    if (kind != kPicCompressedJPEG && kind != kPicCompressedJPEGPlain)
        return false;
    // The two JPEG kinds differ only in how CMYK samples are stored, so variant is ignored for
    // other models. For CMYK, 1 requires inverted samples, 0 plain ones and 2 accepts both.
    if (ColorModelOfType(m_type) == kPicTypeCMYK && variant != 2) {
        if (variant == 1 && kind != kPicCompressedJPEG)
            return false;
        if (variant == 0 && kind != kPicCompressedJPEGPlain)
            return false;
    }
    GSFile reader(m_compressed);
    // Process 2 accepts any frame kind; another value must equal what JPEGFrameKind reports for
    // the stream.
    if (process != 2) {
        if (JPEGHeaderTest(&reader) != 0 || JPEGFrameKind(&reader) != process)
            return false;
    }
    if (!skipLosslessTest && JPEGStreamIsLossless(&reader))
        return false;
    return true;
}

// ==== making a copy
// ==========================================================================================

GSStatus GSMemPicData::Compress(std::int32_t kind, std::int32_t quality)
{
    if (m_type < 0)
        return 1;
    std::int16_t present = GetCompressedKind();
    // An existing copy that already serves the request is kept, which avoids another encoding pass
    // and, for JPEG, another loss of quality.
    if (m_compressed.Count() > 0 && present >= 2) {
        bool presentJPEG = present == kPicCompressedJPEG || present == kPicCompressedJPEGPlain;
        bool presentPNG = present == kPicCompressedPNG || present == kPicCompressedPNGFast;
        if (kind == kPicCompressedJPEG || kind == kPicCompressedJPEGPlain) {
            // For CMYK the exact kind must match because the samples are inverted in one and not
            // in the other. For other models either JPEG kind will do.
            bool sameKind = ColorModelOfType(m_type) == kPicTypeCMYK ? present == kind : presentJPEG;
            if (sameKind) {
                GSFile reader(m_compressed);
                // A lossless JPEG stream does not count as the JPEG asked for and is encoded
                // again.
                if (!JPEGStreamIsLossless(&reader))
                    return 0;
            }
        } else if (kind == kPicCompressedPNG || kind == kPicCompressedPNGFast) {
            // Any PNG satisfies either PNG request, so a level 1 copy stays when level 9 is asked
            // for. A copy marked to be kept also stays, even a JPEG; callers that need the actual
            // kind must read GetCompressedKind.
            if (presentPNG || m_keepCompressed)
                return 0;
        } else if (kind == kPicCompressSmallest) {
            return 0;
        }
    }
    // Re-encode from the raw pixels.
    if (!EnsurePixels())
        return 1;
    // Must follow EnsurePixels, as the copy is dropped only when raw pixels exist. If encoding
    // fails after this point, the store still has its pixels but no copy.
    DropCompressedCopy();
    if (GetCompressedKind() != 0)
        return 1;
    // Lab rows are handed to the encoders as RGB of the same depth, with the bytes unchanged.
    // DecodedTypeFits accepts that pairing when the copy is decoded again.
    std::int32_t rowsType = m_type;
    if (ColorModelOfType(m_type) == kPicTypeLab && (m_type & kPicMarkerBit) == 0)
        rowsType = BitDepthFlagsOfType(m_type) | kPicTypeRGB;
    PIC rows;
    std::int64_t initial = static_cast<std::int64_t>(m_size.y) * m_rowBytes / 4;
    if (rows.CreateWithBuffer(rowsType, m_size, m_rowBytes, m_pixels.load(std::memory_order_acquire), 0) != 0)
        return 1;
    // Any quality outside 1 to 100, such as 0 or -1, selects the default.
    if (quality < 1 || quality > 100)
        quality = GetDefaultJPEGQuality();

    GSDynaArray<unsigned char> bytes;
    std::int16_t madeKind = 0;
    if (kind == kPicCompressedJPEG || kind == kPicCompressedJPEGPlain) {
        GSFile file(100, initial);
        if (WritePICAsJPEG(rows, &file, quality, kind == kPicCompressedJPEG) != 0)
            return 1;
        bytes = file.GetMemoryData();
        madeKind = static_cast<std::int16_t>(kind);
    } else if (kind == kPicCompressedPNG || kind == kPicCompressedPNGFast) {
        GSFile file(-100, initial);
        if (WritePICAsPNG(rows, &file, kind == kPicCompressedPNG ? 9 : 1) != 0)
            return 1;
        bytes = file.GetMemoryData();
        madeKind = static_cast<std::int16_t>(kind);
    } else if (kind == kPicCompressSmallest) {
        GSDynaArray<unsigned char> jpeg;
        GSDynaArray<unsigned char> png;
        bool haveJPEG = false;
        // Bitmap stores are tried only as PNG.
        if (m_type != kPicTypeBitmap) {
            GSFile file(100, initial);
            if (WritePICAsJPEG(rows, &file, quality, true) == 0) {
                jpeg = file.GetMemoryData();
                haveJPEG = true;
            }
        }
        GSFile pngFile(-100, initial);
        bool havePNG = WritePICAsPNG(rows, &pngFile, 1) == 0;
        if (havePNG)
            png = pngFile.GetMemoryData();
        // JPEG wins only when strictly smaller, so equal sizes give the lossless PNG. If one
        // encoder fails, the other's result is taken.
        if (haveJPEG && (!havePNG || jpeg.Count() < png.Count())) {
            bytes = jpeg;
            madeKind = kPicCompressedJPEG;
        } else if (havePNG) {
            bytes = png;
            madeKind = kPicCompressedPNG;
        } else {
            return 1;
        }
    } else {
        return 1;
    }
    // An empty result counts as failure, so a kind is never installed without bytes.
    if (bytes.Count() == 0)
        return 1;
    // Locked only for the installation, since DropCompressedCopy above takes the same mutex. The
    // kind is stored last, after the bytes it describes.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_compressed = bytes;
    m_compressedKind.store(madeKind, std::memory_order_release);
    return 0;
}
