// The ICC profile writer: tag encodings, layout, the builders, and that Little CMS opens every
// profile the writer makes and colours round-trip through them.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfileReader.h"
#include "colour/icc/GSICCProfileWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "geometry/curves/GSCurve.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The parameter takes an array of exactly five characters, so a literal that is not four
// characters plus its terminator does not compile. Signatures shorter than four are padded with a
// space, as in "XYZ " and "Lab " below.
constexpr std::uint32_t Sig(const char (&text)[5])
{
    return ICCSignature(text);
}

// The bytes a writer call leaves in a memory stream.
template <class Write> GSDynaArray<unsigned char> Written(Write write, GSStatus* status = nullptr)
{
    GSFile file(-100, 2048);
    // The bytes are returned even when the call fails, and without a status pointer its result is
    // dropped. A test that needs a complete profile therefore asks for the status, or checks the
    // byte count first.
    GSStatus result = write(file);
    if (status)
        *status = result;
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();
    return bytes;
}

// ICC numbers are big-endian, so the bytes are put together by hand, whatever the byte order of
// the machine. The caller has to know that at + 3 lies inside the array, which is why the tests
// assert a count before they read.
std::uint32_t U32(const GSDynaArray<unsigned char>& b, std::int64_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) | (std::uint32_t(b[at + 2]) << 8) |
           std::uint32_t(b[at + 3]);
}

// Big-endian as well: the bytes 0x02 0x33 give 2 x 256 + 51 = 563, the stored form of gamma 2.2.
std::uint16_t U16(const GSDynaArray<unsigned char>& b, std::int64_t at)
{
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// The tag table entry of a signature in written profile bytes (offset, size); false when absent.
bool FindTag(const GSDynaArray<unsigned char>& b, std::uint32_t signature, std::uint32_t& offset,
             std::uint32_t& size, std::int64_t start = 0)
{
    // The tag count follows the 128-byte header, and the 12-byte entries (signature, offset, size)
    // begin at 132, so the third entry is at start + 156.
    std::uint32_t count = U32(b, start + 128);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::int64_t entry = start + 132 + 12 * i;
        if (U32(b, entry) == signature) {
            // The offset is handed out as stored, counted from the start of the profile. A caller
            // whose profile sits further into the stream has to add its own start before reading
            // the data.
            offset = U32(b, entry + 4);
            size = U32(b, entry + 8);
            return true;
        }
    }
    // The two outputs keep their old values here, so the callers assert the result before they use
    // them.
    return false;
}

// Owns a Little CMS handle for the length of a scope. The handle is null when Little CMS refuses
// the bytes, so each test checks it before use. Keep it a plain local: a copy would close the same
// handle a second time.
struct LcmsProfile
{
    explicit LcmsProfile(const GSDynaArray<unsigned char>& bytes)
        : handle(cmsOpenProfileFromMem(bytes.Elements(), static_cast<cmsUInt32Number>(bytes.Count())))
    {
    }
    ~LcmsProfile()
    {
        if (handle)
            cmsCloseProfile(handle);
    }
    cmsHPROFILE handle;
};

// Converts colours through two profiles with Little CMS (doubles, relative colorimetric).
std::vector<double> Convert(cmsHPROFILE from, cmsUInt32Number fromFormat, cmsHPROFILE to,
                            cmsUInt32Number toFormat, const std::vector<double>& input, int outChannels)
{
    cmsHTRANSFORM transform =
        cmsCreateTransform(from, fromFormat, to, toFormat, INTENT_RELATIVE_COLORIMETRIC, 0);
    // EXPECT and not ASSERT, because the fatal form returns without a value and only compiles in a
    // function returning void. The null case is therefore also handled by the branch below, and
    // the caller then gets -1 in each channel.
    EXPECT_NE(transform, nullptr);
    std::vector<double> output(outChannels, -1.0);
    if (transform) {
        // One pixel is converted. Little CMS writes as many doubles as toFormat has channels, so
        // outChannels must be at least that number (3 for Lab and RGB, 4 for CMYK) or the write
        // runs past the vector.
        cmsDoTransform(transform, input.data(), output.data(), 1);
        cmsDeleteTransform(transform);
    }
    return output;
}

} // namespace

// ---- tag encodings
// ------------------------------------------------------------------------------------------

TEST(ICCWriter, GammaCurveEncodings)
{
    // A 'curv' tag with count 0 stands for the identity, and one with count 1 holds a gamma in 8.8
    // fixed point. 2.2 x 256 = 563.2 is stored as 563 and 1.8 x 256 = 460.8 as 461, so the value
    // is rounded, not cut off. A gamma of 0 and one within a hair of 1 are both expected as the
    // identity.
    struct Case
    {
        float gamma;
        std::uint32_t count;
        std::uint16_t value;
    } cases[] = {{1.0f, 0, 0}, {0.0f, 0, 0}, {1.000001f, 0, 0}, {2.2f, 1, 563}, {1.8f, 1, 461}};
    for (const Case& c : cases) {
        GSDynaArray<unsigned char> b = Written([&](GSFile& file) {
            GSICCProfileWriter writer;
            EXPECT_EQ(writer.Begin(file), 0);
            return writer.WriteGammaCurve(c.gamma);
        });
        ASSERT_GE(b.Count(), 12) << c.gamma;
        EXPECT_EQ(U32(b, 0), Sig("curv"));
        EXPECT_EQ(U32(b, 8), c.count) << c.gamma;
        if (c.count == 1) {
            EXPECT_EQ(U16(b, 12), c.value) << c.gamma;
        }
        // Type, reserved word and count take 12 bytes and a single gamma two more. No padding is
        // expected, as the curve is written here outside StartTag and EndTag.
        EXPECT_EQ(b.Count(), c.count == 1 ? 14 : 12);
    }
}

// WriteDescription is given no version: it goes by the header written earlier through the same
// writer. That is why both halves write a header first, although only the bytes of the description
// are looked at.
TEST(ICCWriter, DescriptionTypesFollowTheHeaderVersion)
{
    GSDynaArray<unsigned char> v2 = Written([](GSFile& file) {
        GSICCProfileWriter writer;
        EXPECT_EQ(writer.Begin(file), 0);
        GSICCHeader header;
        header.version = 0x02100000;
        EXPECT_EQ(writer.WriteHeader(header), 0);
        // Drops the header bytes from the stream, so that the offsets checked below count from the
        // first byte of the description, while the writer still knows the version.
        file.ClearMemory();
        return writer.WriteDescription(GSString("abc"));
    });
    // 'desc', reserved, ASCII count 4, "abc\0", language, Unicode count 4, 4 units, script code
    // (2 + 1 bytes), 67 zero bytes.
    ASSERT_EQ(v2.Count(), 12 + 4 + 8 + 8 + 3 + 67);
    EXPECT_EQ(U32(v2, 0), Sig("desc"));
    EXPECT_EQ(U32(v2, 8), 4u);
    // Four bytes are compared, so the terminator is checked too. The Unicode part follows:
    // language at 16, count at 20, the units from 24, which puts its terminating unit at 24 + 3 x
    // 2 = 30.
    EXPECT_EQ(std::memcmp(v2.Elements() + 12, "abc", 4), 0);
    EXPECT_EQ(U32(v2, 20), 4u);
    EXPECT_EQ(U16(v2, 24), u'a');
    EXPECT_EQ(U16(v2, 30), 0);

    GSDynaArray<unsigned char> v4 = Written([](GSFile& file) {
        GSICCProfileWriter writer;
        EXPECT_EQ(writer.Begin(file), 0);
        GSICCHeader header;
        header.version = 0x04200000;
        EXPECT_EQ(writer.WriteHeader(header), 0);
        file.ClearMemory();
        return writer.WriteDescription(GSString("abc"));
    });
    // 'mluc' has 16 bytes of type, reserved word, record count and record size, then one 12-byte
    // record, which makes 28. The text follows as three 16-bit units without a terminator, which
    // adds 6.
    ASSERT_EQ(v4.Count(), 28 + 6);
    EXPECT_EQ(U32(v4, 0), Sig("mluc"));
    EXPECT_EQ(U32(v4, 8), 1u);
    EXPECT_EQ(U32(v4, 12), 12u);
    // The language code of the record, the ASCII letters "en".
    EXPECT_EQ(U16(v4, 16), 0x656E);
    EXPECT_EQ(U32(v4, 20), 6u);
    // The text offset in a record counts from the start of the tag, so with a single record it
    // equals the 28 bytes in front of the text.
    EXPECT_EQ(U32(v4, 24), 28u);
    EXPECT_EQ(U16(v4, 32), u'c');
}

TEST(ICCWriter, MatrixProfileLayout)
{
    // The profile starts behind 6 bytes of other data: sizes and offsets count from its start.
    GSDynaArray<unsigned char> b = Written([](GSFile& file) {
        // Six is not a multiple of four, so a writer that aligned its tags or counted its offsets
        // from the start of the file instead of the profile would fail the checks below.
        EXPECT_EQ(file.WriteBytes("prefix", 6), 0);
        return WriteMatrixProfile(file, 1, GSString(), nullptr, nullptr, 2.2f, nullptr, nullptr);
    });
    const std::int64_t start = 6;
    ASSERT_GT(b.Count(), start + 132);
    // The size field in the first four bytes of the header must cover the profile alone, without
    // the prefix.
    EXPECT_EQ(U32(b, start), b.Count() - start);
    EXPECT_EQ(U32(b, start + 36), Sig("acsp"));
    EXPECT_EQ(U32(b, start + 8), 0x02200000u);
    std::uint32_t offset = 0, size = 0;
    ASSERT_TRUE(FindTag(b, Sig("desc"), offset, size, start));
    EXPECT_EQ(offset % 4, 0u);
    EXPECT_EQ(U32(b, start + offset), Sig("desc"));
    // The call passes no description of its own, and the profile is then expected to be named
    // "RGB". The ASCII text of a 'desc' tag starts 12 bytes in, after type, reserved word and
    // count.
    EXPECT_EQ(std::memcmp(b.Elements() + start + offset + 12, "RGB", 4), 0);
    // The three tone tags share one block.
    std::uint32_t r = 0, g = 0, bl = 0, rs = 0, gs = 0, bs = 0;
    ASSERT_TRUE(FindTag(b, Sig("rTRC"), r, rs, start));
    ASSERT_TRUE(FindTag(b, Sig("gTRC"), g, gs, start));
    ASSERT_TRUE(FindTag(b, Sig("bTRC"), bl, bs, start));
    EXPECT_EQ(r, g);
    EXPECT_EQ(r, bl);
    // 14 bytes are the 12 of an empty curve plus one gamma value, so 2.2 was stored as a gamma and
    // not sampled into a table.
    EXPECT_EQ(rs, 14u);
    // Every listed tag has data inside the profile (the copyright tag included).
    std::uint32_t count = U32(b, start + 128);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t o = U32(b, start + 132 + 12 * i + 4), s = U32(b, start + 132 + 12 * i + 8);
        EXPECT_GT(s, 0u) << i;
        // Offset and size both count from the start of the profile, so the limit is the profile's
        // length and not that of the stream.
        EXPECT_LE(o + s, b.Count() - start) << i;
    }
    ASSERT_TRUE(FindTag(b, Sig("cprt"), offset, size, start));
    EXPECT_EQ(U32(b, start + offset), Sig("text"));
}

TEST(ICCWriter, FinishRefusesTagsWithoutData)
{
    GSStatus status = 0;
    Written(
        [](GSFile& file) {
            GSICCProfileWriter writer;
            GSICCHeader header;
            // The tags are listed right after the header, before the first StartTag, as the table
            // comes before the tag data. The chain stops at the first failure and returns 2, which
            // keeps a failed setup apart from the 1 expected of Finish for the 'cprt' tag that is
            // listed but never filled.
            if (writer.Begin(file) || writer.WriteHeader(header) || writer.AddTag(Sig("desc")) ||
                writer.AddTag(Sig("cprt")))
                return GSStatus(2);
            EXPECT_EQ(writer.StartTag(Sig("desc")), 0);
            EXPECT_EQ(writer.WriteDescription(GSString("x")), 0);
            EXPECT_EQ(writer.EndTag(Sig("desc")), 0);
            return writer.Finish();
        },
        &status);
    EXPECT_EQ(status, 1);
    GSFile file(-100, 64);
    GSICCProfileWriter writer;
    EXPECT_EQ(writer.Begin(file), 0);
    // Ending a tag that was never listed must fail without leaving anything in the stream, hence
    // the check that the position is still 0.
    EXPECT_EQ(writer.EndTag(Sig("none")), 1);
    EXPECT_EQ(file.Tell(), 0);
}

// ---- LUT tags
// ------------------------------------------------------------------------------------------------

namespace {

// Points come packed, three floats in and three out for each. The constant 0.5 is the encoded form
// of a* = b* = 0, which makes each grid point neutral, whatever the second and third input are.
void HalfGrey(std::int32_t count, const float* input, float* output, void*)
{
    // Device to Lab: L follows the first input, a and b neutral.
    for (std::int32_t i = 0; i < count; ++i) {
        output[3 * i] = input[3 * i];
        output[3 * i + 1] = 0.5f;
        output[3 * i + 2] = 0.5f;
    }
}

} // namespace

TEST(ICCWriter, LabLutEncodesNeutralAxisAt32768)
{
    GSCurve identity;
    GSDynaArray<unsigned char> b = Written([&](GSFile& file) {
        return WriteLutTag(file, true, false, 1, kICCDeviceToPCS, identity, 2, HalfGrey, nullptr, false);
    });
    // mft2 header 48 bytes, entry counts 4, input tables 3 x 2 x 2, grid 8 x 3 x 2, output 3 x 2 x 2.
    ASSERT_EQ(b.Count(), 48 + 4 + 12 + 48 + 12);
    EXPECT_EQ(U32(b, 0), Sig("mft2"));
    // The numbers of input and output table entries. Two entries, the ends of a straight line, are
    // enough for an identity curve.
    EXPECT_EQ(U16(b, 48), 2);
    EXPECT_EQ(U16(b, 50), 2);
    std::int64_t grid = 48 + 4 + 12;
    // First corner (0, 0, 0): L 0; last corner (1, 1, 1): L 65280; a and b 32768 everywhere.
    EXPECT_EQ(U16(b, grid), 0);
    EXPECT_EQ(U16(b, grid + 2), 32768);
    EXPECT_EQ(U16(b, grid + 4), 32768);
    // The last of the eight corners starts at 7 x 3 x 2 = 42 bytes. L* 100 is stored as 65280
    // (0xFF00), while 0.5 in a and b must give 32768. Scaling them like L would give 32640 and
    // tint each grey.
    EXPECT_EQ(U16(b, grid + 42), 65280);
    EXPECT_EQ(U16(b, grid + 44), 32768);
    EXPECT_EQ(U16(b, grid + 46), 32768);

    // The grid-less grey table with a Lab connection is neutral too.
    GSDynaArray<unsigned char> g = Written([&](GSFile& file) {
        // With neither grid size nor sample function, the writer is expected to fill a table of
        // two points by itself, black and white. One input channel needs one input table of 2 x 2
        // bytes, which is why the grid starts at 56 here and not at 64.
        return WriteLutTag(file, true, false, 0, kICCDeviceToPCS, identity, 0, nullptr, nullptr, false);
    });
    grid = 48 + 4 + 4;
    ASSERT_EQ(g.Count(), grid + 12 + 12);
    const std::uint16_t expected[6] = {0, 32768, 32768, 65280, 32768, 32768};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(U16(g, grid + 2 * i), expected[i]) << i;
}

TEST(ICCWriter, LutGridSizeIsChecked)
{
    GSCurve identity;
    // The table stores its grid size in a single byte, so 256 does not fit, and interpolation
    // needs at least two points on an axis. A sample function is passed here, unlike in the grey
    // case above, where a grid size of 0 is accepted.
    for (std::int32_t grid : {1, -3, 256}) {
        GSStatus status = 0;
        Written(
            [&](GSFile& file) {
                return WriteLutTag(file, true, false, 1, kICCDeviceToPCS, identity, grid, HalfGrey, nullptr,
                                   false);
            },
            &status);
        EXPECT_EQ(status, 1) << grid;
    }
    GSLutGridCounter counter;
    // A grid of one point has the last index 0, so index divided by last index would be 0 / 0. The
    // coordinate has to come out as 0 and not as NaN.
    InitLutGridCounter(counter, 3, 1, 0, -1);
    EXPECT_EQ(counter.coordinates[0], 0.0f);
    // Seventeen points have the last index 16, so the start index 4 on the first axis becomes 4 /
    // 16 = 0.25. The last argument, -1, ends up as the index of the last axis, one before its
    // first point.
    InitLutGridCounter(counter, 3, 17, 4, -1);
    EXPECT_EQ(counter.lastIndex, 16);
    EXPECT_EQ(counter.indices[0], 4);
    EXPECT_EQ(counter.indices[1], 0);
    EXPECT_EQ(counter.indices[2], -1);
    EXPECT_FLOAT_EQ(counter.coordinates[0], 0.25f);
    EXPECT_EQ(counter.gridPoints, 17);
    EXPECT_EQ(counter.lastAxis, 2);
}

// ---- profiles through Little CMS
// ------------------------------------------------------------------------------

TEST(ICCWriter, LittleCMSOpensEveryStandardProfile)
{
    for (std::int32_t type : {0, 1, 12, 14}) {
        // Starts as a failure, so the assertion below passes only if the writer's own result of 0
        // was stored here.
        GSStatus status = 1;
        GSDynaArray<unsigned char> b = Written(
            [&](GSFile& file) { return WriteStandardProfile(file, type, nullptr, nullptr, 0.0f, nullptr); },
            &status);
        ASSERT_EQ(status, 0) << type;
        LcmsProfile profile(b);
        EXPECT_NE(profile.handle, nullptr) << type;
    }
    for (std::int32_t kind : {0, 1}) {
        GSStatus status = 1;
        GSDynaArray<unsigned char> b = Written(
            [&](GSFile& file) {
                return WriteMatrixProfile(file, kind, GSString("x"), nullptr, nullptr, 1.8f, nullptr,
                                          nullptr);
            },
            &status);
        ASSERT_EQ(status, 0);
        LcmsProfile profile(b);
        EXPECT_NE(profile.handle, nullptr) << kind;
    }
}

TEST(ICCWriter, SRGBToLabAndBack)
{
    GSDynaArray<unsigned char> b =
        Written([](GSFile& file) { return WriteStandardProfile(file, 1, nullptr, nullptr, 0.0f, nullptr); });
    LcmsProfile srgb(b);
    ASSERT_NE(srgb.handle, nullptr);
    // Without a white point Little CMS uses D50, the white that the expected values are based on.
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // Expected Lab (D50) of sRGB colours, computed independently (sRGB decoding, the IEC matrix,
    // Bradford to D50, CIE Lab).
    struct Case
    {
        double rgb[3];
        double lab[3];
    } cases[] = {
        {{1, 1, 1}, {100.0, 0.0, 0.0}},       {{1, 0, 0}, {54.29, 80.82, 69.89}},
        {{0, 1, 0}, {87.82, -79.28, 80.99}},  {{0, 0, 1}, {29.56, 68.29, -112.03}},
        {{0.5, 0.5, 0.5}, {53.39, 0.0, 0.0}},
    };
    // The grey case by hand: sRGB 0.5 decodes to about 0.214 of linear light, and 116 x
    // cbrt(0.214) - 16 = 53.39. For equal channels a and b are 0.
    for (const Case& c : cases) {
        std::vector<double> in(c.rgb, c.rgb + 3);
        std::vector<double> labValues = Convert(srgb.handle, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, in, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(labValues[i], c.lab[i], 0.6) << i << " of " << c.rgb[0] << c.rgb[1] << c.rgb[2];
        // The way back starts from the Lab values just computed and not from the expected ones. An
        // error within the 0.6 allowed above therefore does not count against the much tighter
        // limit on the returned RGB.
        std::vector<double> back = Convert(lab, TYPE_Lab_DBL, srgb.handle, TYPE_RGB_DBL, labValues, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], c.rgb[i], 0.002) << i;
    }
    cmsCloseProfile(lab);
}

// ---- a CMYK printer profile written from sample functions
// ------------------------------------------------------

namespace {

// Each row of the matrix below adds up to nearly the same value as here (0.43607 + 0.38515 +
// 0.14307 = 0.96429), so equal RGB amounts give a and b close to 0. If one of the two is changed,
// the other has to follow, or greys take on a tint.
const double kD50[3] = {0.9642, 1.0, 0.8249};
// sRGB (linear) to XYZ, adapted to D50.
const double kRGBToXYZ[3][3] = {
    {0.43607, 0.38515, 0.14307}, {0.22249, 0.71687, 0.06061}, {0.01392, 0.09708, 0.7141}};

// The CIE Lab function: a cube root with a straight line near black, where the root would be too
// steep. The two meet at 216 / 24389, about 0.00886. At 0 the line gives 16 / 116, which makes L*
// exactly 0 for Y = 0.
double LabF(double t)
{
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

// Changes branch at 6 / 29, the cube root of 216 / 24389, so it matches LabF on both sides of the
// joint. Below 16 / 116 the result is negative, which happens for Lab values that no real colour
// has.
double LabFInverse(double f)
{
    return f > 6.0 / 29.0 ? f * f * f : (116.0 * f - 16.0) * 27.0 / 24389.0;
}

// Expects linear light, not gamma-encoded values. The colours are divided by D50 before LabF, so
// full RGB comes out close to L* 100 with a and b near 0.
void LinearRGBToLab(const double rgb[3], double lab[3])
{
    double xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = kRGBToXYZ[i][0] * rgb[0] + kRGBToXYZ[i][1] * rgb[1] + kRGBToXYZ[i][2] * rgb[2];
    double fx = LabF(xyz[0] / kD50[0]), fy = LabF(xyz[1] / kD50[1]), fz = LabF(xyz[2] / kD50[2]);
    lab[0] = 116.0 * fy - 16.0;
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
}

// Undoes LinearRGBToLab: fy comes from L* alone, then fx = fy + a / 500 and fz = fy - b / 200.
// Nothing is clipped here, so a Lab value outside the RGB range gives components below 0 or above
// 1, and the caller has to deal with them.
void LabToLinearRGB(const double lab[3], double rgb[3])
{
    double fy = (lab[0] + 16.0) / 116.0;
    double xyz[3] = {LabFInverse(fy + lab[1] / 500.0) * kD50[0], LabFInverse(fy) * kD50[1],
                     LabFInverse(fy - lab[2] / 200.0) * kD50[2]};
    // The inverse of kRGBToXYZ.
    static const double kXYZToRGB[3][3] = {{3.1338561, -1.6168667, -0.4906146},
                                           {-0.9787684, 1.9161415, 0.0334540},
                                           {0.0719453, -0.2289914, 1.4052427}};
    for (int i = 0; i < 3; ++i)
        rgb[i] = kXYZToRGB[i][0] * xyz[0] + kXYZToRGB[i][1] * xyz[1] + kXYZToRGB[i][2] * xyz[2];
}

// CMYK to Lab: a simple subtractive device whose inks mix like sRGB primaries.
void CMYKToLab(std::int32_t count, const float* input, float* output, void*)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const float* c = input + 4 * i;
        double rgb[3];
        // Black dims all three channels by the same factor. Black ink of 0.5 alone gives 0.5 in
        // each channel, which is L* 76.07 with a and b near 0, and goes out as about 0.76, 0.5,
        // 0.5.
        for (int k = 0; k < 3; ++k)
            rgb[k] = (1.0 - c[k]) * (1.0 - c[3]);
        double lab[3];
        LinearRGBToLab(rgb, lab);
        // Lab in the encoding of a 16-bit table: L / 100, (a + 128) / 256, (b + 128) / 256.
        output[3 * i] = static_cast<float>(lab[0] / 100.0);
        output[3 * i + 1] = static_cast<float>((lab[1] + 128.0) / 256.0);
        output[3 * i + 2] = static_cast<float>((lab[2] + 128.0) / 256.0);
    }
}

// Lab to CMYK with full black generation.
void LabToCMYK(std::int32_t count, const float* input, float* output, void*)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const float* v = input + 3 * i;
        // Grid coordinates of a 16-bit Lab table: encoded value / 65535; L* = value x 100 / 65280.
        double lab[3] = {v[0] * 65535.0 * 100.0 / 65280.0, v[1] * 65535.0 / 256.0 - 128.0,
                         v[2] * 65535.0 / 256.0 - 128.0};
        double rgb[3];
        // The grid spans the whole Lab encoding, from L* 0 to 65535 x 100 / 65280 = 100.39 and
        // from -128 to almost 128 in a and b, so many of its points lie outside what the device
        // can show.
        LabToLinearRGB(lab, rgb);
        // Brings those points to the nearest limits channel by channel. Without this the black
        // amount and the inks could leave the range 0 to 1.
        for (double& x : rgb)
            x = std::min(1.0, std::max(0.0, x));
        // Black takes the part that all three inks have in common. RGB (0.5, 0.25, 0.25) gives k =
        // 0.5, cyan 0, magenta and yellow 0.5, and CMYKToLab turns that back into 0.5 and (1 -
        // 0.5) x (1 - 0.5) = 0.25.
        double k = 1.0 - std::max(rgb[0], std::max(rgb[1], rgb[2]));
        float* out = output + 4 * i;
        // For pure black k is 1 and the division would be 0 / 0, so the three colour inks are set
        // to 0 and black carries the colour alone.
        for (int j = 0; j < 3; ++j)
            out[j] = static_cast<float>(k < 1.0 ? (1.0 - rgb[j] - k) / (1.0 - k) : 0.0);
        out[3] = static_cast<float>(k);
    }
}

GSDynaArray<unsigned char> WriteTestCMYKProfile(std::int32_t grid, bool threaded, GSStatus& status)
{
    return Written(
        [&](GSFile& file) {
            GSICCProfileParameters p;
            // Fills the record with defaults, so it has to come before the assignments. The
            // connection space is left at its default, which a later test expects to be Lab, and
            // both sample functions use Lab accordingly.
            InitProfileParameters(p);
            p.header.deviceClass = Sig("prtr");
            p.header.colorSpace = kICCColorSpaceCMYK;
            p.description = GSString("Test CMYK");
            p.deviceToPCSGridPoints = grid;
            p.pcsToDeviceGridPoints = grid;
            // The two functions undo each other for colours the device can show. The round-trip
            // test rests on this, so a change to the ink model in one needs the matching change in
            // the other.
            p.deviceToPCS = CMYKToLab;
            p.pcsToDevice = LabToCMYK;
            // Changes only how the grid is computed. The bytes of the tables must come out the
            // same either way.
            p.threaded = threaded ? 1 : 0;
            return WriteProfileFromParameters(file, p);
        },
        &status);
}

} // namespace

TEST(ICCWriter, CMYKProfileRoundTripsThroughLittleCMS)
{
    GSStatus status = 1;
    GSDynaArray<unsigned char> b = WriteTestCMYKProfile(17, false, status);
    ASSERT_EQ(status, 0);
    LcmsProfile cmyk(b);
    ASSERT_NE(cmyk.handle, nullptr);
    EXPECT_EQ(cmsGetColorSpace(cmyk.handle), cmsSigCmykData);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    // The colours have to stay within the range of the test device. One outside it would be
    // clipped in LabToCMYK and come back as a different colour, however good the tables are.
    const double colours[][3] = {{50, 0, 0}, {70, 20, -30}, {40, 30, 20}, {85, -10, 40}, {30, 5, -20}};
    for (const auto& colour : colours) {
        std::vector<double> in(colour, colour + 3);
        std::vector<double> ink = Convert(lab, TYPE_Lab_DBL, cmyk.handle, TYPE_CMYK_DBL, in, 4);
        std::vector<double> back = Convert(cmyk.handle, TYPE_CMYK_DBL, lab, TYPE_Lab_DBL, ink, 3);
        // The plain Euclidean distance in Lab. The limit of 2 leaves room for interpolation
        // between the 17 grid points of each axis.
        double dE = std::sqrt((back[0] - in[0]) * (back[0] - in[0]) + (back[1] - in[1]) * (back[1] - in[1]) +
                              (back[2] - in[2]) * (back[2] - in[2]));
        EXPECT_LT(dE, 2.0) << colour[0] << " " << colour[1] << " " << colour[2];
    }
    // A neutral grey is put on black ink alone.
    std::vector<double> grey = {50, 0, 0};
    std::vector<double> ink = Convert(lab, TYPE_Lab_DBL, cmyk.handle, TYPE_CMYK_DBL, grey, 4);
    // Little CMS gives ink amounts as doubles in percent, so this allows 3 % of the colour inks in
    // total. L* 50 is a luminance of (66 / 116)^3 = 0.184, so the black ink should be near 82 %,
    // well above the 50 asked for below.
    EXPECT_LT(ink[0] + ink[1] + ink[2], 3.0);
    EXPECT_GT(ink[3], 50.0);
    cmsCloseProfile(lab);
}

TEST(ICCWriter, ThreadedGridEqualsTheSingleThreadedOne)
{
    EnableThreadPool();
    GSStatus a = 1, b = 1;
    GSDynaArray<unsigned char> single = WriteTestCMYKProfile(33, false, a);
    // With 33 points on each of the four ink axes the device table has 33^4 = 1185921 points, and
    // the result must not depend on which thread computed which of them.
    GSDynaArray<unsigned char> threaded = WriteTestCMYKProfile(33, true, b);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 0);
    // Has to hold before the comparison below, which takes its length from the single-threaded
    // profile and reads both arrays.
    ASSERT_EQ(single.Count(), threaded.Count());
    // The headers carry the same date unless a minute boundary passed in between.
    EXPECT_EQ(std::memcmp(single.Elements() + 128, threaded.Elements() + 128, single.Count() - 128), 0);
}

TEST(ICCWriter, ParameterProfilesWithDefaultTexts)
{
    GSStatus status = 1;
    GSDynaArray<unsigned char> b = Written(
        [](GSFile& file) {
            GSICCProfileParameters p;
            InitProfileParameters(p);
            p.header.version = 0x02100000;
            p.notice = GSString();
            p.gamma = 2.2f;
            return WriteProfileFromParameters(file, p);
        },
        &status);
    ASSERT_EQ(status, 0);
    std::uint32_t offset = 0, size = 0;
    ASSERT_TRUE(FindTag(b, Sig("desc"), offset, size));
    // The record sets no description, and "Dummy" is expected in its place. Six bytes include the
    // terminator, so a longer text that merely starts this way would fail.
    EXPECT_EQ(std::memcmp(b.Elements() + offset + 12, "Dummy", 6), 0);
    ASSERT_TRUE(FindTag(b, Sig("cprt"), offset, size));
    // A 'text' tag has only type and reserved word in front of its characters, so the text starts
    // at 8 and not at 12 as in 'desc'.
    EXPECT_EQ(std::memcmp(b.Elements() + offset + 8, "No", 3), 0);
    LcmsProfile profile(b);
    EXPECT_NE(profile.handle, nullptr);

    // Device links and other combinations are not written.
    for (std::uint32_t deviceClass : {Sig("link"), Sig("prtr")}) {
        Written(
            [&](GSFile& file) {
                GSICCProfileParameters p;
                InitProfileParameters(p);
                // The printer class with CMYK is written without trouble by WriteTestCMYKProfile,
                // which also sets grid sizes and sample functions. Here those fields stay as
                // InitProfileParameters left them, and the record must be refused.
                p.header.deviceClass = deviceClass;
                p.header.colorSpace = kICCColorSpaceCMYK;
                return WriteProfileFromParameters(file, p);
            },
            &status);
        EXPECT_EQ(status, 1);
    }
}

TEST(ICCWriter, ChromaticitiesAndPerChannelCurves)
{
    // sRGB given by chromaticities: each colorant is written as (x, y, 1 - x - y).
    const float white[2] = {0.3127f, 0.3290f};
    // Pairs of x and y for red, green and blue in this order.
    const float primaries[6] = {0.64f, 0.33f, 0.30f, 0.60f, 0.15f, 0.06f};
    GSStatus status = 1;
    GSDynaArray<unsigned char> b = Written(
        [&](GSFile& file) {
            return WriteMatrixProfileFromChromaticities(file, 1, GSString("xy"), white, nullptr, 2.2f,
                                                        nullptr, primaries);
        },
        &status);
    ASSERT_EQ(status, 0);
    GSICCProfileReader reader(b);
    ASSERT_NE(reader.ReadHeader().size, 0u);
    float xyz[3];
    ASSERT_EQ(reader.ReadXYZTag(Sig("gXYZ"), xyz), 0);
    // Green is (0.30, 0.60), so its third value is 1 - 0.30 - 0.60 = 0.10. The white point below
    // is treated differently: it is scaled to Y = 1, which makes X = 0.3127 / 0.3290, about
    // 0.9505.
    EXPECT_NEAR(xyz[0], 0.30f, 1e-4f);
    EXPECT_NEAR(xyz[1], 0.60f, 1e-4f);
    EXPECT_NEAR(xyz[2], 0.10f, 1e-4f);
    ASSERT_EQ(reader.ReadXYZTag(Sig("wtpt"), xyz), 0);
    EXPECT_NEAR(xyz[0], 0.3127f / 0.3290f, 1e-4f);
    EXPECT_NEAR(xyz[1], 1.0f, 1e-4f);

    // Three tone curves, one block each; an identity curve is written as a gamma.
    GSCurve curves[3];
    // Cleared first, so that the curve consists of just the eleven points of y = x^2 added below.
    // The second curve of the array is left as constructed and serves as the identity.
    curves[0].MakeEmpty();
    for (int i = 0; i <= 10; ++i)
        curves[0].AppendPoint(GSCurve::Point{i / 10.0f, std::pow(i / 10.0f, 2.0f)});
    curves[2] = curves[0];
    // Moves the middle point from 0.25 to 0.3, so that the blue curve differs from the red one.
    curves[2].SetPoint(5, GSCurve::Point{0.5f, 0.3f}, false);
    b = Written(
        [&](GSFile& file) {
            GSICCProfileParameters p;
            InitProfileParameters(p);
            p.curveCount = 3;
            p.curves = curves;
            // Used for the green channel only, whose curve is the identity. The other two channels
            // have curves of their own.
            p.gamma = 1.8f;
            return WriteProfileFromParameters(file, p);
        },
        &status);
    ASSERT_EQ(status, 0);
    std::uint32_t r = 0, g = 0, bl = 0, rs = 0, gs = 0, bs = 0;
    ASSERT_TRUE(FindTag(b, Sig("rTRC"), r, rs));
    ASSERT_TRUE(FindTag(b, Sig("gTRC"), g, gs));
    ASSERT_TRUE(FindTag(b, Sig("bTRC"), bl, bs));
    EXPECT_NE(r, g);
    EXPECT_NE(g, bl);
    // A sampled curve is written as 1024 values of two bytes after the 12 bytes in front of them.
    // The green block holds one gamma value instead, 1.8 x 256 rounded to 461.
    EXPECT_EQ(rs, 12u + 2048u);
    EXPECT_EQ(gs, 14u);
    EXPECT_EQ(U16(b, g + 12), 461);
    EXPECT_EQ(U32(b, 8), 0x04200000u);
    LcmsProfile profile(b);
    ASSERT_NE(profile.handle, nullptr);
    // The curve belongs to the profile and goes away with it, so it is not freed here.
    cmsToneCurve* red = static_cast<cmsToneCurve*>(cmsReadTag(profile.handle, cmsSigRedTRCTag));
    ASSERT_NE(red, nullptr);
    EXPECT_NEAR(cmsEvalToneCurveFloat(red, 0.5f), 0.25f, 0.01f);
}

namespace {

// The text of a multi-localized or text tag as Little CMS reads it (empty when it has none).
std::string LcmsText(cmsHPROFILE profile, cmsTagSignature tag)
{
    // Little CMS hands out 'text', 'desc' and 'mluc' tags alike as a cmsMLU, so one function
    // serves both profile versions. The object stays the property of the profile and must not be
    // freed.
    auto* mlu = static_cast<cmsMLU*>(cmsReadTag(profile, tag));
    if (!mlu)
        return {};
    char text[256] = {};
    cmsMLUgetASCII(mlu, cmsNoLanguage, cmsNoCountry, text, sizeof text);
    return text;
}

std::string Std(const GSString& text)
{
    // A std::string must not be built from a null pointer, so a string without characters is
    // turned into an empty one.
    return text.CString() ? std::string(text.CString(), static_cast<std::size_t>(text.Length()))
                          : std::string();
}

// A display RGB profile described by the defaults of a parameter record (version 4.2, a Lab
// connection space in the record), gamma 2.2.
GSICCProfileParameters DisplayParameters()
{
    GSICCProfileParameters p;
    InitProfileParameters(p);
    p.gamma = 2.2f;
    p.description = GSString("Display");
    p.notice = GSString("Notice");
    return p;
}

// The profile that the writer made of such a record before: the record's header as it stood (a
// Lab connection space over a matrix and tone curves) and the copyright as 'text' in version 4.
GSDynaArray<unsigned char> EarlierDisplayProfile()
{
    return Written([](GSFile& file) {
        const GSICCProfileParameters p = DisplayParameters();
        GSICCProfileWriter w;
        // The chain yields 0 or 1, not the original status, and stops at the first failure. Every
        // later step starts with s ||, so nothing more is written after an error.
        GSStatus s = w.Begin(file) || w.WriteHeader(p.header);
        for (std::uint32_t tag : {Sig("desc"), Sig("cprt"), Sig("wtpt"), Sig("rTRC"), Sig("gTRC"),
                                  Sig("bTRC"), Sig("rXYZ"), Sig("gXYZ"), Sig("bXYZ")})
            s = s || w.AddTag(tag);
        // The green and blue tags are pointed at the red block only after EndTag, when that block
        // is complete.
        s = s || w.StartTag(Sig("rTRC")) || w.WriteGammaCurve(p.gamma) || w.EndTag(Sig("rTRC")) ||
            w.ShareTag(Sig("gTRC"), Sig("rTRC")) || w.ShareTag(Sig("bTRC"), Sig("rTRC"));
        s = s || w.StartTag(Sig("rXYZ")) || w.WriteXYZType(p.red) || w.EndTag(Sig("rXYZ"));
        s = s || w.StartTag(Sig("gXYZ")) || w.WriteXYZType(p.green) || w.EndTag(Sig("gXYZ"));
        s = s || w.StartTag(Sig("bXYZ")) || w.WriteXYZType(p.blue) || w.EndTag(Sig("bXYZ"));
        s = s || w.StartTag(Sig("wtpt")) || w.WriteXYZType(p.mediaWhite) || w.EndTag(Sig("wtpt"));
        s = s || w.StartTag(Sig("desc")) || w.WriteDescription(p.description) || w.EndTag(Sig("desc"));
        // WriteText gives the 'text' type whatever the header says, which is what sets this
        // profile apart from one made by WriteProfileFromParameters with the same version 4
        // record.
        s = s || w.StartTag(Sig("cprt")) || w.WriteText(p.notice) || w.EndTag(Sig("cprt"));
        return static_cast<GSStatus>(s || w.Finish());
    });
}

} // namespace

// A version 4 profile keeps its copyright as 'mluc' (version 4 has no 'text' type), and a
// matrix/tone-curve RGB profile names XYZ as its connection space, as its colorants are XYZ;
// Little CMS reads both as the writer meant them. Version 2 profiles keep 'text'.
TEST(ICCWriter, ParameterProfilesOtherProgramsRead)
{
    GSStatus status = 1;
    GSDynaArray<unsigned char> b =
        Written([](GSFile& file) { return WriteProfileFromParameters(file, DisplayParameters()); }, &status);
    ASSERT_EQ(status, 0);
    // Byte 20 of the header names the connection space. The record still says Lab, so the writer
    // must have replaced it for this kind of profile.
    EXPECT_EQ(U32(b, 20), Sig("XYZ "));
    std::uint32_t offset = 0, size = 0;
    ASSERT_TRUE(FindTag(b, Sig("cprt"), offset, size));
    EXPECT_EQ(U32(b, offset), Sig("mluc"));
    ASSERT_TRUE(FindTag(b, Sig("desc"), offset, size));
    EXPECT_EQ(U32(b, offset), Sig("mluc"));
    LcmsProfile profile(b);
    ASSERT_NE(profile.handle, nullptr);
    EXPECT_EQ(cmsGetEncodedICCversion(profile.handle), 0x04200000u);
    EXPECT_EQ(cmsGetPCS(profile.handle), cmsSigXYZData);
    EXPECT_EQ(LcmsText(profile.handle, cmsSigCopyrightTag), "Notice");
    EXPECT_EQ(LcmsText(profile.handle, cmsSigProfileDescriptionTag), "Display");
    GSICCProfileReader reader(b);
    EXPECT_EQ(Std(reader.ReadCopyright()), "Notice");
    EXPECT_EQ(Std(reader.ReadDescription()), "Display");

    // Grey tone-curve and LUT profiles keep the record's connection space; their copyright is
    // multi-localized as well.
    for (bool lut : {false, true}) {
        // Only the LUT case uses this result. In the other case the profile and its status are
        // overwritten just below by those of the grey one.
        GSDynaArray<unsigned char> other = WriteTestCMYKProfile(lut ? 9 : 0, false, status);
        if (!lut) {
            other = Written(
                [](GSFile& file) {
                    GSICCProfileParameters p = DisplayParameters();
                    p.header.colorSpace = kICCColorSpaceGrey;
                    return WriteProfileFromParameters(file, p);
                },
                &status);
        }
        ASSERT_EQ(status, 0) << lut;
        EXPECT_EQ(U32(other, 20), Sig("Lab ")) << lut;
        ASSERT_TRUE(FindTag(other, Sig("cprt"), offset, size)) << lut;
        EXPECT_EQ(U32(other, offset), Sig("mluc")) << lut;
        LcmsProfile opened(other);
        ASSERT_NE(opened.handle, nullptr) << lut;
        EXPECT_EQ(cmsGetPCS(opened.handle), cmsSigLabData) << lut;
        // Only asked to be non-empty, because the CMYK record sets no notice of its own, while the
        // grey one has "Notice".
        EXPECT_FALSE(LcmsText(opened.handle, cmsSigCopyrightTag).empty()) << lut;
    }

    // Version 2: 'text'.
    GSDynaArray<unsigned char> v2 = Written(
        [](GSFile& file) {
            GSICCProfileParameters p = DisplayParameters();
            p.header.version = 0x02100000;
            return WriteProfileFromParameters(file, p);
        },
        &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(FindTag(v2, Sig("cprt"), offset, size));
    EXPECT_EQ(U32(v2, offset), Sig("text"));
    LcmsProfile old(v2);
    ASSERT_NE(old.handle, nullptr);
    EXPECT_EQ(LcmsText(old.handle, cmsSigCopyrightTag), "Notice");
}

// Profiles written in the earlier form (a 'text' copyright in version 4, a Lab connection space
// over a matrix) still read: the texts through the profile reader, the colours through Little CMS,
// which give the same Lab values as the profile written now.
TEST(ICCWriter, ProfilesOfTheEarlierFormStillRead)
{
    GSDynaArray<unsigned char> earlier = EarlierDisplayProfile();
    // EarlierDisplayProfile passes on no status, so the length is the first sign that more than a
    // header and a tag count was written.
    ASSERT_GT(earlier.Count(), 132);
    EXPECT_EQ(U32(earlier, 20), Sig("Lab "));
    GSICCProfileReader reader(earlier);
    EXPECT_EQ(Std(reader.ReadCopyright()), "Notice");
    EXPECT_EQ(Std(reader.ReadDescription()), "Display");

    GSDynaArray<unsigned char> now =
        Written([](GSFile& file) { return WriteProfileFromParameters(file, DisplayParameters()); });
    LcmsProfile a(earlier);
    LcmsProfile b(now);
    ASSERT_NE(a.handle, nullptr);
    ASSERT_NE(b.handle, nullptr);
    EXPECT_EQ(LcmsText(a.handle, cmsSigCopyrightTag), "Notice");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const double colours[][3] = {{1, 1, 1}, {0.5, 0.5, 0.5}, {1, 0, 0}, {0.2, 0.6, 0.9}};
    for (const auto& colour : colours) {
        std::vector<double> in(colour, colour + 3);
        // Both profiles take gamma, colorants and white from the same record and differ in the
        // connection space named in the header. Equal Lab values show that Little CMS works from
        // the matrix and curves in both cases.
        std::vector<double> fromEarlier = Convert(a.handle, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, in, 3);
        std::vector<double> fromNow = Convert(b.handle, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, in, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(fromEarlier[i], fromNow[i], 0.05) << colour[0] << " " << colour[1] << " " << i;
    }
    cmsCloseProfile(lab);
}
