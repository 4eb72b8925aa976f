/*
 * Reads the header, tag table and single tags of an ICC profile from one stream, which comes from
 * a profile object, a file or a byte array. Setting a new source drops the old stream and all that
 * was learnt from it. ReadHeader parses the header and tag table on first need and keeps them; a
 * header size of 0 means that no valid profile is there. The tag readers call it first, then let
 * SeekTag check the tag's bounds and place the stream, and read on from there. They share one
 * stream position, so two reads must not overlap in time.
 */
#include "colour/icc/GSICCProfileReader.h"

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfile_p.h"
#include "colour/icc/GSICCSignatures_p.h"
#include "foundation/file/GSFile.h"
#include "geometry/curves/GSCurve.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using namespace gs::icc;

// At most n bytes from the stream's position, up to a NUL, as a text (UTF-8 when the bytes are
// valid UTF-8, else 8-bit).
GSString ReadNulEndedText(GSFile& file, std::int64_t n)
{
    // The whole of n is allocated up front, so callers must pass a positive n already bounded by
    // the tag. A failed read ends the text just as a NUL does, keeping the characters read so far.
    std::vector<char> bytes(static_cast<std::size_t>(n));
    std::int64_t used = 0;
    for (; used < n; ++used) {
        std::uint8_t byte = 0;
        if (file.ReadChar(byte) != 0 || byte == 0)
            break;
        bytes[static_cast<std::size_t>(used)] = static_cast<char>(byte);
    }
    return used > 0 ? GSString(bytes.data(), used, -2) : GSString();
}

// Header (128 bytes) plus the tag count.
constexpr std::int64_t kTableStart = 132;
// Signature, offset and size, four bytes each.
constexpr std::int64_t kTagEntrySize = 12;

// A signed number with 16 fraction bits: raw 98304 gives 1.5 and raw -32768 gives -0.5. The value
// is written only on success.
[[nodiscard]] GSStatus ReadS15Fixed16(GSFile& file, float& value)
{
    std::int32_t raw = 0;
    if (file.ReadLong(raw) != 0)
        return 1;
    value = static_cast<float>(raw / 65536.0);
    return 0;
}

// The points of a parametric curve of function type 1 to 4, sampled into a curve of straight
// segments: y = f(x) as ICC.1 defines the types, clamped to 0..1.
void SampleParametricCurve(std::uint16_t type, const double p[7], GSCurve& curve)
{
    const double g = p[0], a = p[1], b = p[2], c = p[3], d = p[4], e = p[5], f = p[6];
    // Dividing by kSamples - 1 puts the first sample at exactly 0 and the last, 1023 / 1023, at
    // exactly 1.
    constexpr std::int32_t kSamples = 1024;
    curve.MakeEmpty();
    curve.SetTypeValue(GSCurve::CurveLinear);
    for (std::int32_t i = 0; i < kSamples; ++i) {
        double x = static_cast<double>(i) / (kSamples - 1);
        double y = 0.0;
        // A negative base with a fractional exponent would give NaN, so bases up to 0 yield 0.
        auto power = [g](double base) { return base > 0.0 ? std::pow(base, g) : 0.0; };
        switch (type) {
        case 1:
            // The break point is where a * x + b reaches 0. With a = 2, b = -1 and g = 2 it lies
            // at 0.5: x = 0.75 gives 0.5 squared, 0.25, and x below 0.5 gives 0.
            y = x >= -b / a ? power(a * x + b) : 0.0;
            break;
        case 2:
            y = x >= -b / a ? power(a * x + b) + c : c;
            break;
        case 3:
            // From here on the break point d is stored in the profile. With the sRGB values d =
            // 0.04045 and c = 1 / 12.92, x = 0.04 is on the straight part and gives about 0.0031.
            y = x >= d ? power(a * x + b) : c * x;
            break;
        default:
            // Type 4 only, as ReadCurve handles type 0 itself and refuses types above 4.
            y = x >= d ? power(a * x + b) + e : c * x + f;
            break;
        }
        // Written as a negation so that NaN also becomes 0; a plain y < 0.0 would let it through.
        if (!(y >= 0.0))
            y = 0.0;
        if (y > 1.0)
            y = 1.0;
        curve.AppendPoint(GSCurve::Point{static_cast<float>(x), static_cast<float>(y)});
    }
}

} // namespace

GSICCProfileReader::GSICCProfileReader() = default;

GSICCProfileReader::GSICCProfileReader(GSICCProfile* profile)
{
    SetProfile(profile);
}

GSICCProfileReader::GSICCProfileReader(const GSFileSpec& spec)
{
    SetFile(spec);
}

GSICCProfileReader::GSICCProfileReader(const GSDynaArray<unsigned char>& bytes)
{
    SetBytes(bytes);
}

GSICCProfileReader::~GSICCProfileReader()
{
    Detach();
}

// Returns the reader to its empty state: no stream, no profile and no header. The release pairs
// with the Retain in SetProfile.
void GSICCProfileReader::Detach()
{
    if (m_file) {
        (void)m_file->Close(); // a stream only read: nothing to lose
        m_file.reset();
    }
    ReleaseObjectField(m_profile);
    ForgetHeader();
}

// Needed at each change of source, because a header size other than 0 makes ReadHeader answer from
// its stored copy.
void GSICCProfileReader::ForgetHeader()
{
    m_header = GSICCHeader();
    m_tags.ReleaseStorage();
    m_dataLength = 0;
}

void GSICCProfileReader::SetProfile(GSICCProfile* profile)
{
    // Retained before Detach, since the reader may already hold this same profile and its
    // reference may be the last one.
    if (profile)
        profile->Retain();
    Detach();
    m_profile = profile;
    if (!profile)
        return;
    // Bytes held in memory take precedence over the file. With neither, the reader has no stream
    // and its tag reads fail.
    GSDynaArray<unsigned char> bytes = profile->BytesField();
    if (bytes.Count() > 0) {
        m_file = std::make_unique<GSFile>(bytes);
        return;
    }
    GSFileSpec spec = profile->GetFileSpec();
    if (spec.IsSet())
        m_file = gs::icc::OpenProfileFile(spec);
}

void GSICCProfileReader::SetFile(const GSFileSpec& spec)
{
    Detach();
    m_file = gs::icc::OpenProfileFile(spec);
}

// An empty array leaves the reader without a stream, as if nothing had been set.
void GSICCProfileReader::SetBytes(const GSDynaArray<unsigned char>& bytes)
{
    Detach();
    if (bytes.Count() > 0)
        m_file = std::make_unique<GSFile>(bytes);
}

const GSICCHeader& GSICCProfileReader::ReadHeader()
{
    // Only a successful parse is remembered. After a failure the size is still 0, so the next call
    // tries again.
    if (m_header.size != 0 || !m_file)
        return m_header;
    GSFile& file = *m_file;
    // Fields are read into a local copy, so m_header never shows a half-read header.
    GSICCHeader h;
    m_tags.ReleaseStorage();
    // Kept for ValidTag, which checks each tag against the real length of the data and not the
    // size the header claims.
    m_dataLength = file.GetLength();
    bool ok = m_dataLength >= kTableStart && file.Seek(0, 0) == 0;
    // The reads must follow the stored order without gaps, because each one moves the stream.
    // Together they take the 128 header bytes, which leaves the stream at the tag count. The first
    // failure stops all later reads.
    ok = ok && file.ReadULong(h.size) == 0 && file.ReadULong(h.cmmType) == 0 &&
         file.ReadULong(h.version) == 0 && file.ReadULong(h.deviceClass) == 0 &&
         file.ReadULong(h.colorSpace) == 0 && file.ReadULong(h.connectionSpace) == 0;
    for (int i = 0; ok && i < 6; ++i)
        ok = file.ReadUShort(h.dateTime[i]) == 0;
    ok = ok && file.ReadULong(h.fileSignature) == 0 && file.ReadULong(h.platform) == 0 &&
         file.ReadULong(h.flags) == 0 && file.ReadULong(h.manufacturer) == 0 &&
         file.ReadULong(h.model) == 0 && file.ReadULong(h.attributes[0]) == 0 &&
         file.ReadULong(h.attributes[1]) == 0 && file.ReadULong(h.renderingIntent) == 0 &&
         ReadXYZNumber(h.illuminant) == 0 && file.ReadULong(h.creator) == 0 &&
         file.ReadBytes(h.profileID, 16) == 0 && file.ReadBytes(h.reserved, 28) == 0;
    ok = ok && h.fileSignature == kSigAcsp;
    std::uint32_t count = 0;
    ok = ok && file.ReadULong(count) == 0;
    // The table must lie inside both the profile as its header sizes it and the data at hand, so
    // that a damaged count never makes the reader allocate or read beyond the data.
    std::int64_t limit = std::min<std::int64_t>(h.size, m_dataLength);
    // With a limit of 156 there is room for (156 - 132) / 12 = 2 entries, so a count of 3 is
    // refused. A header size of 0 gives a limit of 0 and -11 entries, which refuses even a count
    // of 0; a header that passes therefore never has size 0.
    ok = ok && static_cast<std::int64_t>(count) <= (limit - kTableStart) / kTagEntrySize;
    if (ok && m_tags.Reserve(count) != 0)
        ok = false;
    for (std::uint32_t i = 0; ok && i < count; ++i) {
        _GSICCTag tag;
        ok = file.ReadULong(tag.signature) == 0 && file.ReadULong(tag.offset) == 0 &&
             file.ReadULong(tag.size) == 0;
        if (ok)
            ok = m_tags.Append(tag) == 0;
    }
    // The table is filled in place, so a failure part way must clear it again, or FindTag would
    // find entries of a refused profile.
    if (!ok) {
        m_tags.ReleaseStorage();
        m_header = GSICCHeader();
        return m_header;
    }
    m_header = h;
    return m_header;
}

// Searches from the end, so the last entry wins when a signature occurs twice.
std::int64_t GSICCProfileReader::FindTag(std::uint32_t signature) const
{
    for (std::int64_t i = m_tags.Count() - 1; i >= 0; --i)
        if (m_tags[i].signature == signature)
            return i;
    return -1;
}

// The pointer goes into m_tags and is good only until the table is refilled or released.
const _GSICCTag* GSICCProfileReader::ValidTag(std::uint32_t signature) const
{
    std::int64_t index = FindTag(signature);
    if (index < 0)
        return nullptr;
    const _GSICCTag& tag = m_tags[index];
    // Offsets and sizes are 32-bit, so their sum cannot overflow in 64 bits.
    if (static_cast<std::int64_t>(tag.offset) + static_cast<std::int64_t>(tag.size) > m_dataLength)
        return nullptr;
    return &tag;
}

// ReadHeader must have run before, as it fills the tag table. On success the stream is at the
// tag's first byte and the size is returned; -1 means failure, while 0 is a possible size, so
// callers check for the least they need.
std::int64_t GSICCProfileReader::SeekTag(std::uint32_t signature)
{
    const _GSICCTag* tag = ValidTag(signature);
    if (!tag || !m_file || m_file->Seek(tag->offset, 0) != 0)
        return -1;
    return tag->size;
}

// Reads 12 bytes from the current position without seeking. After a failure some of the three
// values may already be overwritten.
GSStatus GSICCProfileReader::ReadXYZNumber(float xyz[3])
{
    if (!m_file)
        return 1;
    for (int i = 0; i < 3; ++i)
        if (ReadS15Fixed16(*m_file, xyz[i]) != 0)
            return 1;
    return 0;
}

GSString GSICCProfileReader::ReadDescription()
{
    return ReadTextTag(kSigDesc, false);
}

GSString GSICCProfileReader::ReadCopyright()
{
    return ReadTextTag(kSigCprt, true);
}

// Each failure gives an empty text, the same as a tag with no text. The type stored in the tag
// selects the layout, and plainText says whether textType is accepted as well.
GSString GSICCProfileReader::ReadTextTag(std::uint32_t signature, bool plainText)
{
    GSString text;
    ReadHeader();
    std::int64_t size = SeekTag(signature);
    if (size <= 0)
        return text;
    GSFile& file = *m_file;
    std::uint32_t type = 0, reserved = 0;
    if (file.ReadULong(type) != 0)
        return text;
    if (type == kSigText && plainText) {
        // textType: reserved word, then the characters up to a NUL, bounded by the tag.
        if (file.ReadULong(reserved) != 0)
            return text;
        // The tag size includes the 8 bytes of type and reserved word already read.
        std::int64_t n = size - 8;
        if (n <= 0)
            return text;
        return ReadNulEndedText(file, n);
    }
    if (type == kSigDesc) {
        // textDescriptionType: reserved word, ASCII count, then the characters, bounded by the tag.
        std::uint32_t count = 0;
        if (file.ReadULong(reserved) != 0 || file.ReadULong(count) != 0 || count <= 1)
            return text;
        // Type, reserved word and count take 12 bytes. The count includes the closing NUL: with
        // size 30 and count 6, n is min(5, 18) = 5. A count larger than the tag is cut to the room
        // left.
        std::int64_t room = size - 12;
        std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(count) - 1, room);
        if (n <= 0)
            return text;
        return ReadNulEndedText(file, n);
    }
    if (type == kSigMluc) {
        // multiLocalizedUnicodeType: the first record's text, wherever it lies inside the tag.
        std::uint32_t records = 0, recordSize = 0, length = 0, offset = 0;
        std::uint16_t language = 0, country = 0;
        if (file.ReadULong(reserved) != 0 || file.ReadULong(records) != 0 ||
            file.ReadULong(recordSize) != 0 || records == 0 || file.ReadUShort(language) != 0 ||
            file.ReadUShort(country) != 0 || file.ReadULong(length) != 0 || file.ReadULong(offset) != 0)
            return text;
        // Offset and length are relative to the tag's start, so they are checked against the tag
        // size. The first 16 bytes are the type, reserved word, record count and record size,
        // where no text can lie.
        if (static_cast<std::int64_t>(offset) + static_cast<std::int64_t>(length) > size || offset < 16)
            return text;
        // Exactly 28 bytes have been read since the tag began: four 4-byte words, two 2-byte
        // codes, then length and offset. Reading another field above would change this number.
        std::int64_t tagStart = file.Tell() - 28;
        if (file.Seek(tagStart + offset, 0) != 0)
            return text;
        // The length is in bytes and a UTF-16 unit takes two, so an odd last byte is dropped.
        std::int64_t units = length / 2;
        std::vector<char16_t> wide(static_cast<std::size_t>(units) + 1);
        std::int64_t used = 0;
        for (; used < units; ++used) {
            std::uint16_t unit = 0;
            if (file.ReadUShort(unit) != 0 || unit == 0)
                break;
            wide[static_cast<std::size_t>(used)] = static_cast<char16_t>(unit);
        }
        if (used > 0)
            text.SetFromUTF16(wide.data(), used);
        return text;
    }
    return text;
}

// A status of 0 with gamma above 0 means a pure power curve and leaves the curve object empty; a
// status of 0 with gamma 0 means the points are in the curve. A gamma of -1 marks a tag that could
// not be found or reached. Status 2 stands for a curve or function type that is not handled, 1 for
// other failures.
GSStatus GSICCProfileReader::ReadCurve(std::uint32_t signature, float& gamma, GSCurve* curve)
{
    if (curve)
        curve->MakeEmpty();
    gamma = -1.0f;
    ReadHeader();
    std::int64_t size = SeekTag(signature);
    if (size < 0)
        return 1;
    gamma = 0.0f;
    GSFile& file = *m_file;
    std::uint32_t type = 0, reserved = 0;
    if (file.ReadULong(type) != 0)
        return 1;
    if (type == kSigCurv) {
        std::uint32_t n = 0;
        if (file.ReadULong(reserved) != 0 || file.ReadULong(n) != 0)
            return 1;
        if (n == 1) {
            // A single entry is a gamma with 8 fraction bits: bytes 2 and 51 give 2 + 51 / 256,
            // about 2.2.
            std::uint8_t whole = 0, fraction = 0;
            if (file.ReadChar(whole) != 0 || file.ReadChar(fraction) != 0)
                return 1;
            gamma = static_cast<float>(whole + fraction / 256.0);
            return 0;
        }
        // A table without entries is the identity curve.
        if (n == 0) {
            gamma = 1.0f;
            return 0;
        }
        if (!curve)
            return 1;
        // The entries must lie inside the tag; long tables are thinned to the point limit, keeping
        // the first and the last entry, and the points are appended in x order.
        if (static_cast<std::int64_t>(n) > (size - 12) / 2)
            return 1;
        // Here n is at least 2, so the division by n - 1 below is defined, and the check above has
        // bounded the allocation by the tag size.
        std::vector<std::uint16_t> entries(n);
        for (std::uint32_t i = 0; i < n; ++i)
            if (file.ReadUShort(entries[i]) != 0)
                return 1;
        curve->SetTypeValue(GSCurve::CurveLinear);
        std::int64_t kept = std::min<std::int64_t>(n, kMaxCurvePoints);
        for (std::int64_t k = 0; k < kept; ++k) {
            // Spreads the kept points evenly over the table. With 10 entries and a limit of 4, k *
            // 9 / 3 picks entries 0, 3, 6 and 9. x comes from the original index, so thinning does
            // not shift the curve.
            std::int64_t i = kept == n ? k : (k * (static_cast<std::int64_t>(n) - 1)) / (kept - 1);
            float x = static_cast<float>(static_cast<double>(i) / (n - 1));
            // Scales 16-bit entries to 0..1; 65535 gives 1.
            float y = entries[static_cast<std::size_t>(i)] * 1.5259022e-5f;
            curve->AppendPoint(GSCurve::Point{x, y});
        }
        return 0;
    }
    if (type == kSigPara) {
        std::uint16_t function = 0, reserved16 = 0;
        double p[7] = {};
        float value = 0.0f;
        if (file.ReadULong(reserved) != 0 || file.ReadUShort(function) != 0 ||
            file.ReadUShort(reserved16) != 0 || ReadS15Fixed16(file, value) != 0)
            return 1;
        p[0] = value;
        // Must come before the table below is indexed, as it has entries for types 0 to 4 only.
        if (function > 4)
            return 2;
        // The number of parameters after g for each function type. Those a type lacks stay 0 in p.
        static constexpr int kParameterCount[5] = {0, 2, 3, 4, 6};
        for (int i = 0; i < kParameterCount[function]; ++i) {
            if (ReadS15Fixed16(file, value) != 0)
                return 1;
            p[1 + i] = value;
        }
        if (function == 0) {
            gamma = static_cast<float>(p[0]);
            return 0;
        }
        if (!curve)
            return 1;
        // Types 1 and 2 divide by a: a curve with a = 0 has no defined break point.
        if ((function == 1 || function == 2) && p[1] == 0.0)
            return 1;
        SampleParametricCurve(function, p, *curve);
        return 0;
    }
    return 2;
}

GSStatus GSICCProfileReader::ReadXYZTag(std::uint32_t signature, float xyz[3])
{
    ReadHeader();
    std::int64_t size = SeekTag(signature);
    // Type, reserved word and three 4-byte numbers make 20 bytes. The test also catches the -1 of
    // a missing tag.
    if (size < 20)
        return 1;
    std::uint32_t type = 0, reserved = 0;
    if (m_file->ReadULong(type) != 0 || type != kSigXYZ || m_file->ReadULong(reserved) != 0)
        return 1;
    // Read into a local array first, so xyz is unchanged on failure; ReadWhitePoint depends on
    // this.
    float value[3];
    if (ReadXYZNumber(value) != 0)
        return 1;
    for (int i = 0; i < 3; ++i)
        xyz[i] = value[i];
    return 0;
}

void GSICCProfileReader::ReadWhitePoint(float xyz[3])
{
    const GSICCHeader& header = ReadHeader();
    for (int i = 0; i < 3; ++i)
        xyz[i] = header.illuminant[i];
    // A missing or damaged tag leaves the header's illuminant, which is the answer then.
    (void)ReadXYZTag(kSigWtpt, xyz);
}

// A missing or unreadable tag counts as a black point of zero.
void GSICCProfileReader::ReadBlackPoint(float xyz[3])
{
    if (ReadXYZTag(kSigBkpt, xyz) != 0)
        xyz[0] = xyz[1] = xyz[2] = 0.0f;
}

// The result is the whole tag, its type signature included. A missing tag, an empty one and a
// failed read all give an empty array, so partly read data is never returned.
GSDynaArray<unsigned char> GSICCProfileReader::ReadTagBytes(std::uint32_t signature)
{
    GSDynaArray<unsigned char> bytes(8, -100);
    ReadHeader();
    // SeekTag refuses tags that do not lie inside the data, so the size is checked before the
    // allocation.
    std::int64_t size = SeekTag(signature);
    if (size <= 0)
        return bytes;
    GSDynaArray<unsigned char> data(size, -100);
    if (data.InsertRepeated(0, 0, size) != 0)
        return bytes;
    if (m_file->ReadBytes(data.GetWritableElements(), size) != 0)
        return bytes;
    return data;
}

// Compares stored bytes, so equal curves in different encodings count as different. A tag that
// gives no bytes in either profile counts as the same.
bool GSICCProfileReader::IsSameTag(GSICCProfileReader& other, std::uint32_t signature)
{
    GSDynaArray<unsigned char> a = ReadTagBytes(signature);
    GSDynaArray<unsigned char> b = other.ReadTagBytes(signature);
    if (a.Count() != b.Count())
        return false;
    return a.Count() == 0 ||
           std::memcmp(a.Elements(), b.Elements(), static_cast<std::size_t>(a.Count())) == 0;
}
