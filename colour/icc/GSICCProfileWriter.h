#pragma once
// The program's ICC profile writer (ICC.1, big-endian): the writer primitives (header, tag table,
// tag data in any order, sizes and table patched at the end), the curve, XYZ and LUT tag writers,
// and the profile builders: matrix/tone-curve display profiles, profiles described by a parameter
// record (tone curves or LUTs computed by a caller's sample functions) and the standard colour
// space profiles (grey, sRGB, Lab, XYZ).
//
// Profiles are written into a GSFile at its current position; tag offsets count from the profile's
// start. Every operation returns 0 on success and 1 on a write error or on values that cannot be
// written; builders stop at the first failure.

#include "colour/icc/GSICCProfileReader.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <string>

class GSCurve;
class GSFile;

// Computes count grid points: input holds count vectors of input-channel floats in 0..1 (grid index
// / (grid points - 1) per axis), output receives count vectors of output-channel floats (device
// values 0..1, connection-space values 0..1 in the encoding of the LUT). Must be callable from
// several threads at once when the grid is computed threaded.
using GSICCSampleFunction = void (*)(std::int32_t count, const float* input, float* output, void* userData);

// Directions of a LUT tag.
enum : std::int32_t { kICCDeviceToPCS = 0, kICCPCSToDevice = 1 };

// The description of a profile for WriteProfileFromParameters (defaults: InitProfileParameters).
struct GSICCProfileParameters
{
    GSICCHeader header;
    float mediaWhite[3] = {};
    // (0, 0, 0) means none.
    float mediaBlack[3] = {};
    GSString description;
    GSString notice;
    // Gamma of the tone curves when no curve is given.
    float gamma = 1.0f;
    // 1, or 3 for one curve per RGB channel.
    std::int32_t curveCount = 1;
    // curveCount tone curves, or null.
    const GSCurve* curves = nullptr;
    // Grid points per axis of the A2B0 table; 0 makes a matrix/tone-curve profile.
    std::int32_t deviceToPCSGridPoints = 0;
    // Grid points per axis of the B2A0 table.
    std::int32_t pcsToDeviceGridPoints = 0;
    void* userData = nullptr;
    GSICCSampleFunction deviceToPCS = nullptr;
    GSICCSampleFunction pcsToDevice = nullptr;
    std::int16_t threaded = 0;
    float red[3] = {};
    float green[3] = {};
    float blue[3] = {};
};

// Fills the record with the defaults of a new profile (version 4.2 display RGB profile with a Lab
// connection, current date, the program as manufacturer and creator, D50 illuminant, D65 media
// white, sRGB colorants, gamma 1).
void InitProfileParameters(GSICCProfileParameters& parameters);

// The odometer over the grid indices of a LUT worker (at most five input axes).
struct GSLutGridCounter
{
    std::int32_t lastIndex = 0;
    float coordinates[5] = {};
    std::int32_t indices[5] = {};
    std::int32_t gridPoints = 0;
    std::int32_t lastAxis = 0;
};

// The start state of a counter over first-axis indices first..last (last -1: grid - 1).
void InitLutGridCounter(GSLutGridCounter& counter, std::int32_t inputs, std::int32_t grid, std::int32_t first,
                        std::int32_t last);

class GSICCProfileWriter
{
public:
    GSICCProfileWriter() = default;
    GSICCProfileWriter(const GSICCProfileWriter&) = delete;
    GSICCProfileWriter& operator=(const GSICCProfileWriter&) = delete;

    // Remembers the file and its position as the profile's start.
    [[nodiscard]] GSStatus Begin(GSFile& file);
    // Copies the header and writes its 128 bytes (size 0, patched by Finish), then a tag count of 0.
    [[nodiscard]] GSStatus WriteHeader(const GSICCHeader& header);
    // Appends the entry (signature, 0, 0) and writes its 12-byte placeholder. All tags are added
    // before the first tag's data.
    [[nodiscard]] GSStatus AddTag(std::uint32_t signature);
    // Zero bytes until the position is a multiple of 4.
    [[nodiscard]] GSStatus Pad();
    // Offset and size of the last entry with the signature (nothing when absent).
    void SetTag(std::uint32_t signature, std::uint32_t offset, std::uint32_t size);
    // The tag's data begins here: its offset becomes the position minus the start. 1 when the
    // signature was not added.
    [[nodiscard]] GSStatus StartTag(std::uint32_t signature);
    // The tag's data ends here: size := position - start - offset, then Pad. 1 when the signature
    // was not added (nothing padded).
    [[nodiscard]] GSStatus EndTag(std::uint32_t signature);
    // Points a tag at the data block of another (shared data). 1 when either is not listed.
    [[nodiscard]] GSStatus ShareTag(std::uint32_t signature, std::uint32_t sameAs);
    // Writes the profile size and the tag table and returns to the end. 1 when a listed tag has no
    // data.
    [[nodiscard]] GSStatus Finish();

    // A 'desc' (version 2 headers) or 'mluc' tag body.
    [[nodiscard]] GSStatus WriteDescription(const GSString& text);
    // 'curv' with no entry (gamma within 1e-5 of 0 or 1) or one u8Fixed8Number.
    [[nodiscard]] GSStatus WriteGammaCurve(float gamma);
    // 'curv' with 1024 entries sampled from the curve.
    [[nodiscard]] GSStatus WriteCurveTable(const GSCurve& curve);
    // 'text' with the text's bytes and a terminating 0.
    [[nodiscard]] GSStatus WriteText(const GSString& text);
    // A copyright tag body: 'text' for version 2 headers, 'mluc' (as WriteDescription writes it)
    // from version 4, which has no 'text' type.
    [[nodiscard]] GSStatus WriteCopyright(const GSString& text);
    // 'XYZ ' with one XYZ number.
    [[nodiscard]] GSStatus WriteXYZType(const float xyz[3]);

    const GSICCHeader& GetHeader() const { return m_header; }
    GSFile* GetFile() const { return m_file; }
    std::int64_t GetStart() const { return m_start; }
    const GSICCTagTable& GetTags() const { return m_tags; }

private:
    _GSICCTag* LastTag(std::uint32_t signature);
    // 'mluc' with one English record holding the units.
    GSStatus WriteMultiLocalized(const std::u16string& units);

    GSICCHeader m_header;
    GSFile* m_file = nullptr;
    std::int64_t m_start = 0;
    GSICCTagTable m_tags;
};

// An identity curve: tables times the entries 0 and 65535; else the curve sampled at 1024 points
// into 0..65535, tables times.
[[nodiscard]] GSStatus WriteCurveSamples16(GSFile& file, std::int32_t tables, const GSCurve& curve);
// The curve sampled at 256 points into 0..255, tables times.
[[nodiscard]] GSStatus WriteCurveSamples8(GSFile& file, std::int32_t tables, const GSCurve& curve);
// Three s15Fixed16Number values, each floor(v x 65536 + 0.49).
[[nodiscard]] GSStatus WriteXYZNumber(GSFile& file, const float xyz[3]);
[[nodiscard]] GSStatus WriteS15Fixed16(GSFile& file, float value);
// A lut8Type ('mft1') or lut16Type ('mft2') tag body between a device of the picture type and the
// connection space (XYZ or Lab). grid 0 writes a fixed two-point table; otherwise grid (2..255)
// points per axis are computed by the sample function.
[[nodiscard]] GSStatus WriteLutTag(GSFile& file, bool sixteen, bool xyzConnection, std::int32_t deviceType,
                                   std::int32_t direction, const GSCurve& curve, std::int32_t grid,
                                   GSICCSampleFunction function, void* userData, bool threaded);
// A grid-less LUT whose device tables carry an L* tone curve with the gamma.
[[nodiscard]] GSStatus WriteLabToneLut(GSFile& file, bool sixteen, std::int32_t deviceType, float gamma,
                                       std::int32_t direction);

// A version 2.2 display profile (kind 0 grey, 1 RGB) with tone curves and, for RGB, colorants
// (nine values: red, green, blue XYZ). white, black, curve and colorants may be null.
[[nodiscard]] GSStatus WriteMatrixProfile(GSFile& file, std::int32_t kind, const GSString& description,
                                          const float* white, const float* black, float gamma,
                                          const GSCurve* curve, const float* colorants);
// The same from chromaticities: white xy, black xy (may be null), primaries (red, green, blue xy;
// six values, may be null).
[[nodiscard]] GSStatus WriteMatrixProfileFromChromaticities(GSFile& file, std::int32_t kind,
                                                            const GSString& description, const float* whiteXY,
                                                            const float* blackXY, float gamma,
                                                            const GSCurve* curve, const float* primariesXY);
// A profile described by the record: tone curves (display RGB or grey) or A2B0/B2A0 LUTs.
[[nodiscard]] GSStatus WriteProfileFromParameters(GSFile& file, const GSICCProfileParameters& parameters);
// A version 2.2 colour-space profile of the type: 0 grey, 1 sRGB, 12 Lab, 14 XYZ.
[[nodiscard]] GSStatus WriteStandardProfile(GSFile& file, std::int32_t type, const float* white,
                                            const float* black, float gamma, const GSCurve* curve);
