#pragma once
// GSICCProfileReader: reads the parts of an ICC profile that the program needs (the 128-byte
// header, the tag table, the description, tone curves, XYZ tags and the raw data of any tag) from
// the profile's bytes, from the file of a named profile or from any file. All numbers are
// big-endian. A short-lived value: make one, read what is needed, drop it.
//
// Profile bytes come from files and documents, so nothing in them is trusted: the tag table must
// fit inside the profile, every tag must lie inside the data before anything is read or allocated
// for it, texts are bounded by their tag and curves by their tag and a point limit.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <memory>

class GSCurve;
class GSFile;
class GSFileSpec;
class GSICCProfile;

// Four-character ICC signature as a 32-bit value whose big-endian bytes are the characters.
constexpr std::uint32_t ICCSignature(const char (&text)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3]));
}

// The in-memory form of the ICC header (header byte offsets in brackets).
struct GSICCHeader
{
    std::uint32_t size = 0;            // [0..3]; 0 marks a header that is not (validly) read
    std::uint32_t cmmType = 0;         // [4..7]
    std::uint32_t version = 0;         // [8..11]
    std::uint32_t deviceClass = 0;     // [12..15]
    std::uint32_t colorSpace = 0;      // [16..19]
    std::uint32_t connectionSpace = 0; // [20..23]
    std::uint16_t dateTime[6] = {};    // [24..35] year, month, day, hours, minutes, seconds
    std::uint32_t fileSignature = 0;   // [36..39] 'acsp'
    std::uint32_t platform = 0;        // [40..43]
    std::uint32_t flags = 0;           // [44..47]
    std::uint32_t manufacturer = 0;    // [48..51]
    std::uint32_t model = 0;           // [52..55]
    std::uint32_t attributes[2] = {};  // [56..63] high word first
    std::uint32_t renderingIntent = 0; // [64..67]
    float illuminant[3] = {};          // [68..79] X, Y, Z
    std::uint32_t creator = 0;         // [80..83]
    std::uint8_t profileID[16] = {};   // [84..99]
    std::uint8_t reserved[28] = {};    // [100..127]
};

// One tag table entry: signature, offset from the start of the profile, size in bytes.
struct _GSICCTag
{
    std::uint32_t signature = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

using GSICCTagTable = GSFixArray<_GSICCTag, 32>;

class GSICCProfileReader
{
public:
    // The most points a sampled tone curve keeps; longer tables are thinned evenly (first and last
    // entries kept).
    static constexpr std::int32_t kMaxCurvePoints = 4096;

    GSICCProfileReader();
    // Over a profile: its bytes when the bytes field is not empty, else its file (the bytes are not
    // loaded into the profile).
    explicit GSICCProfileReader(GSICCProfile* profile);
    explicit GSICCProfileReader(const GSFileSpec& spec);
    explicit GSICCProfileReader(const GSDynaArray<unsigned char>& bytes);
    ~GSICCProfileReader();
    GSICCProfileReader(const GSICCProfileReader&) = delete;
    GSICCProfileReader& operator=(const GSICCProfileReader&) = delete;

    // Attach the reader to a new source: the previous profile is released, the previous stream
    // closed, header and tag table forgotten. An empty byte array leaves the reader without a
    // stream.
    void SetProfile(GSICCProfile* profile);
    void SetFile(const GSFileSpec& spec);
    void SetBytes(const GSDynaArray<unsigned char>& bytes);

    // The header (read once). Its size field is 0 when the source holds no valid profile header
    // and tag table; the next call then reads again.
    const GSICCHeader& ReadHeader();
    bool HasValidHeader() const { return m_header.size != 0; }

    // Index of the last entry with the signature, -1 when absent.
    std::int64_t FindTag(std::uint32_t signature) const;
    // The size of the tag's data with the stream placed at its start; -1 when the tag is absent,
    // lies outside the data or the seek fails.
    std::int64_t SeekTag(std::uint32_t signature);
    std::int64_t CountTags() const { return m_tags.Count(); }
    const _GSICCTag& TagAt(std::int64_t index) const { return m_tags[index]; }

    // The description text ('desc' or the first record of 'mluc'); empty when there is none.
    GSString ReadDescription();
    // The copyright text: 'text' as version 2 profiles (and earlier version 4 profiles of this
    // program) hold it, 'mluc' (first record) as version 4 profiles do, or 'desc'; empty when
    // there is none.
    GSString ReadCopyright();
    // A tone curve: 0 read, 1 absent or read error, 2 another tag type. gamma receives -1 when the
    // tag is absent, the exponent of a plain gamma, 1 for the identity and 0 for a sampled or
    // parametric curve, which then goes into the curve (needed for those). A given curve is
    // first made empty.
    [[nodiscard]] GSStatus ReadCurve(std::uint32_t signature, float& gamma, GSCurve* curve);
    // 0 read, 1 absent, not of type 'XYZ ' or a read error.
    [[nodiscard]] GSStatus ReadXYZTag(std::uint32_t signature, float xyz[3]);
    // The header's illuminant, replaced by the 'wtpt' tag when that reads.
    void ReadWhitePoint(float xyz[3]);
    // The 'bkpt' tag, else 0, 0, 0.
    void ReadBlackPoint(float xyz[3]);
    // The tag's raw data; empty when absent or unreadable.
    GSDynaArray<unsigned char> ReadTagBytes(std::uint32_t signature);
    // True when both readers hold the same data for the tag (both absent counts as the same).
    bool IsSameTag(GSICCProfileReader& other, std::uint32_t signature);

    // Three s15Fixed16Number values at the current position (value / 65536).
    [[nodiscard]] GSStatus ReadXYZNumber(float xyz[3]);
    // The stream (null without one).
    GSFile* GetFile() const { return m_file.get(); }
    GSICCProfile* GetProfile() const { return m_profile; }

private:
    void Detach();
    void ForgetHeader();
    // The text of a 'desc' or 'mluc' tag (the first record), with plainText also of a 'text' tag;
    // empty when the tag is absent, of another type or unreadable.
    GSString ReadTextTag(std::uint32_t signature, bool plainText);
    // The tag's entry when it lies wholly inside the data; null otherwise.
    const _GSICCTag* ValidTag(std::uint32_t signature) const;

    GSICCProfile* m_profile = nullptr;
    std::unique_ptr<GSFile> m_file;
    GSICCHeader m_header;
    GSICCTagTable m_tags;
    // Bytes in the stream, fixed when the header is read.
    std::int64_t m_dataLength = 0;
};
