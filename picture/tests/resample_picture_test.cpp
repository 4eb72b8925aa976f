// Picture resampling: whole pictures against results worked out independently (both passes with
// the quantised intermediate rows, masked and unmasked, 8-bit, 16-bit and float, 1 to 5 channels),
// every kernel variant against the reference on odd widths, identity at equal sizes, bands and
// threads, masks of another depth, clamping, cancelling and refused pictures.

#include "foundation/services/GSMathTables.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSThreadActionObject.h"
#include "picture/core/PIC.h"
#include "picture/geometry/PICResample.h"
#include "picture/geometry/ResampleKernels.h"
#include "picture/geometry/ResampleRows_p.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- picture helpers -----------------------------------------------------------------------------

template <class T> void WriteSamples(PIC& pic, const std::vector<double>& values)
{
    // Samples in a row, all channels counted. The width is widened to 64 bits before the
    // multiplication, so the product cannot overflow 32 bits.
    const std::int64_t rowSamples =
        static_cast<std::int64_t>(pic.GetWidth()) * ChannelCountOfType(pic.GetType());
    for (std::int32_t y = 0; y < pic.GetHeight(); ++y) {
        // The row pointer is fetched anew for each row, because the rows of a picture need not
        // follow each other without a gap. The value list has no gaps: sample i of row y is at y x
        // rowSamples + i.
        T* row = reinterpret_cast<T*>(pic.GetWritableRow(y));
        for (std::int64_t i = 0; i < rowSamples; ++i)
            row[i] = static_cast<T>(values[static_cast<std::size_t>(y * rowSamples + i)]);
    }
}

// Reads a picture into doubles, which hold every 8-bit, 16-bit and single precision value exactly.
// Comparing two such lists is therefore as strict as comparing the samples themselves.
template <class T> std::vector<double> ReadSamples(const PIC& pic)
{
    std::vector<double> out;
    const std::int64_t rowSamples =
        static_cast<std::int64_t>(pic.GetWidth()) * ChannelCountOfType(pic.GetType());
    for (std::int32_t y = 0; y < pic.GetHeight(); ++y) {
        const T* row = reinterpret_cast<const T*>(pic.GetRow(y));
        for (std::int64_t i = 0; i < rowSamples; ++i)
            out.push_back(static_cast<double>(row[i]));
    }
    return out;
}

void Write(PIC& pic, const std::vector<double>& values)
{
    // The depth flags of the type pick the sample type, and whatever is neither 16-bit nor float
    // is taken as bytes. The values are cast, not clamped, so they must lie in the range of the
    // depth.
    switch (BitDepthFlagsOfType(pic.GetType())) {
    case kPicDepth16:
        WriteSamples<std::uint16_t>(pic, values);
        break;
    case kPicDepthFloat:
        WriteSamples<float>(pic, values);
        break;
    default:
        WriteSamples<std::uint8_t>(pic, values);
        break;
    }
}

std::vector<double> Read(const PIC& pic)
{
    switch (BitDepthFlagsOfType(pic.GetType())) {
    case kPicDepth16:
        return ReadSamples<std::uint16_t>(pic);
    case kPicDepthFloat:
        return ReadSamples<float>(pic);
    default:
        return ReadSamples<std::uint8_t>(pic);
    }
}

PIC Make(std::int32_t type, std::int32_t w, std::int32_t h, const std::vector<double>& values = {})
{
    PIC pic;
    // EXPECT and not ASSERT, as ASSERT can be used in functions that return void and this one
    // returns the picture. With an empty value list nothing is written, which is how the
    // destinations are made.
    EXPECT_EQ(pic.Create(type, GSPixelPoint{w, h}, 0, 0), 0);
    if (!values.empty())
        Write(pic, values);
    return pic;
}

// Random samples for a picture type: bytes, words or floats in -0.5..1.5.
std::vector<double> RandomSamples(std::int32_t type, std::int32_t w, std::int32_t h, std::uint32_t seed)
{
    // The generator's sequence is fixed by the C++ standard, so a seed gives the same picture on
    // every platform and a failure can be repeated.
    std::mt19937 rng(seed);
    // The width is turned into size_t first, so that the whole product is computed in that type
    // and not in 32 bits.
    std::vector<double> v(static_cast<std::size_t>(w) * h * ChannelCountOfType(type));
    for (double& x : v) {
        switch (BitDepthFlagsOfType(type)) {
        case kPicDepth16:
            x = rng() % 65536;
            break;
        case kPicDepthFloat:
            // Steps of 0.0001 from -0.5 to 1.5, so a float picture also holds samples below 0 and
            // above 1. The cast to float rounds the value before it is kept: what is read back
            // from a picture then equals the list exactly.
            x = static_cast<float>(static_cast<double>(rng() % 20001) / 10000.0 - 0.5);
            break;
        default:
            x = rng() % 256;
            break;
        }
    }
    return v;
}

// ---- pictures worked out independently -----------------------------------------------------------

struct PictureCase
{
    const char* name;
    // The depth flags are taken out of this type to make the mask's type, so a mask has the depth
    // of its picture and one sample for each pixel.
    std::int32_t type;
    std::int32_t sourceWidth;
    std::int32_t sourceHeight;
    std::int32_t width;
    std::int32_t height;
    ResampleKernel kernel;
    double radius;
    // When false, the two mask lists are empty and null masks are passed to the call.
    bool masked;
    std::vector<double> source;
    std::vector<double> mask;
    std::vector<double> expected;
    std::vector<double> expectedMask;
};

// Each horizontal pass stores its rows in the picture's sample type, so that the vertical pass
// reads quantised rows; masked cases weight colour by the mask.
const PictureCase kPictureCases[] = {
    {"RGB8Lanczos3",
     1,
     5,
     4,
     3,
     7,
     Lanczos3Kernel,
     3.0,
     false,
     {126, 223, 44, 245, 138, 251, 24,  113, 86,  215, 196, 173, 226, 115, 48,  169, 46,  207, 92,  101,
      58,  235, 72, 225, 6,   199, 244, 29,  146, 99,  96,  25,  222, 191, 140, 213, 234, 219, 120, 81,
      182, 183, 36, 141, 66,  83,  144, 137, 142, 175, 188, 69,  154, 203, 168, 193, 102, 167, 84,  253},
     {},
     {179, 200, 129, 112, 140, 159, 242, 148, 78,  166, 150, 123, 121, 120, 176, 158,
      158, 118, 145, 71,  132, 147, 109, 195, 30,  170, 166, 141, 34,  187, 200, 162,
      180, 0,   171, 140, 136, 74,  218, 203, 211, 159, 57,  154, 113, 115, 130, 186,
      141, 195, 166, 137, 135, 161, 101, 163, 155, 95,  171, 175, 181, 124, 200},
     {}},
    {"Grey16CatmullRom",
     8192,
     7,
     5,
     12,
     2,
     CatmullRomKernel,
     2.0,
     false,
     {51186, 3651, 44224, 15865, 28990, 19359, 54508, 49333, 25418, 699,   21464, 45873,
      27158, 3991, 54660, 20845, 4514,  3635,  50672, 38761, 42478, 23183, 20764, 16677,
      13050, 4267, 25352, 51873, 33990, 3207,  42932, 28637, 10066, 59939, 35616},
     {},
     {53895, 39981, 17328, 15326, 17219, 13564, 21375, 39121, 35015, 25120, 29727, 33379,
      35633, 27503, 14938, 18413, 22748, 18920, 16058, 15884, 28505, 42940, 43088, 41802},
     {}},
    {"GreyFloatSpline16",
     4096,
     6,
     3,
     4,
     8,
     Spline16Kernel,
     2.0,
     false,
     {0.07769999653100967f, 0.18310000002384186f, 0.9039000272750854f, 1.3508000373840332f,
      0.573199987411499f, 0.6463000178337097f, -0.4154999852180481f, 1.0648000240325928f,
      0.28040000796318054f, 0.6162999868392944f, 0.6965000033378601f, 0.7893000245094299f,
      -0.44269999861717224f, -0.1777999997138977f, 0.9020000100135803f, 0.8756999969482422f,
      0.43709999322891235f, 0.12630000710487366f},
     {},
     {0.05969645828008652f,  0.7495421171188354f, 1.159013271331787f,  0.5670854449272156f,
      0.07089366763830185f,  0.7342011332511902f, 1.0768225193023682f, 0.6000027060508728f,
      0.11471383273601532f,  0.7008019089698792f, 0.8803818821907043f, 0.6951568126678467f,
      0.13091664016246796f,  0.656916081905365f,  0.6595085859298706f, 0.7701987624168396f,
      0.01576393097639084f,  0.6196863651275635f, 0.5881666541099548f, 0.6781296730041504f,
      -0.20563678443431854f, 0.5972305536270142f, 0.6819114685058594f, 0.43902403116226196f,
      -0.3918851613998413f,  0.5845818519592285f, 0.7901118993759155f, 0.2299930453300476f,
      -0.47239890694618225f, 0.5775123238563538f, 0.8293582797050476f, 0.14165452122688293f},
     {}},
    {"ShortSourceLanczos3",
     0,
     4,
     3,
     4,
     9,
     Lanczos3Kernel,
     3.0,
     false,
     {111, 124, 5, 90, 139, 104, 129, 38, 103, 20, 189, 178},
     {},
     {105, 124, 0,   105, 111, 124, 5,   90, 121, 126, 32,  64, 134, 123, 75, 37, 139, 104,
      129, 38,  130, 70,  168, 82,  115, 40, 184, 137, 103, 20, 189, 178, 96, 7,  194, 204},
     {}},
    {"CMYK8Mitchell",
     2,
     9,
     2,
     5,
     5,
     MitchellNetravaliKernel,
     2.0,
     false,
     {3,   128, 185, 254, 95,  172, 117, 10,  123, 152, 241, 214, 87,  68,  45,  98,  243, 176,
      41,  174, 79,  220, 229, 186, 107, 200, 97,  134, 71,  116, 157, 18,  227, 224, 153, 94,
      63,  12,  85,  106, 91,  248, 209, 54,  55,  164, 13,  194, 211, 16,  9,   14,  47,  60,
      197, 26,  75,  40,  65,  230, 39,  212, 125, 114, 195, 64,  121, 190, 31,  108, 53,  202},
     {},
     {45, 149, 167, 161, 112, 128, 151, 136, 165, 165, 89,  165, 93, 195, 153, 131, 163, 184, 152, 59,
      49, 144, 161, 150, 112, 129, 136, 131, 154, 146, 93,  151, 91, 184, 146, 136, 152, 170, 141, 80,
      58, 132, 148, 125, 112, 131, 100, 119, 129, 101, 101, 118, 85, 160, 131, 149, 128, 140, 117, 128,
      67, 120, 134, 101, 113, 132, 64,  107, 103, 56,  110, 85,  80, 135, 115, 161, 103, 109, 93,  176,
      71, 115, 129, 90,  113, 133, 49,  102, 92,  37,  114, 71,  77, 124, 108, 167, 92,  95,  82,  197},
     {}},
    {"FiveChannel16CubicSpline",
     8212,
     3,
     3,
     5,
     4,
     CubicSplineKernel,
     2.0,
     false,
     {33339, 40280, 65201, 36758, 1815,  14084, 54509, 3874,  64947, 49008, 53993, 64366,
      49679, 25244, 46245, 24698, 28715, 3208,  63009, 2630,  58375, 26932, 54109, 34002,
      47523, 58528, 18521, 7198,  19711, 43724, 4373,  56362, 47643, 42936, 43409, 37110,
      56567, 34660, 19917, 50818, 20883, 46544, 63945, 51406, 29679},
     {},
     {30703, 40006, 50784, 42959, 7518,  27372, 43914, 36675, 48945, 22576, 28162, 49693, 24080, 51121, 40496,
      39740, 54361, 29736, 40094, 46644, 50593, 56806, 39625, 28724, 46224, 28810, 35059, 30313, 50952, 9253,
      32967, 36569, 31272, 48837, 23468, 40225, 38246, 31509, 43048, 40193, 48208, 38535, 29442, 33278, 45477,
      53320, 38220, 27370, 25930, 44648, 20599, 40255, 26059, 50979, 22542, 30570, 40058, 32566, 43201, 32063,
      42029, 38636, 38713, 34167, 42132, 44993, 35328, 37022, 31589, 42585, 43794, 32648, 33224, 32304, 39464,
      11263, 52309, 40712, 43023, 38983, 21697, 52174, 39740, 35602, 42928, 32434, 50617, 41135, 30092, 45087,
      32126, 46766, 47683, 36096, 39798, 28036, 43614, 53486, 43817, 33949},
     {}},
    {"MaskedRGB8Bilinear",
     1,
     6,
     5,
     4,
     3,
     BoxKernel,
     0.5,
     true,
     {252, 133, 218, 11,  232, 1,   166, 231, 148, 61,  50,  131, 0,   57,  126, 223, 44,  245,
      138, 251, 24,  113, 86,  215, 196, 173, 226, 115, 48,  169, 46,  207, 92,  101, 58,  235,
      72,  225, 6,   199, 244, 29,  146, 99,  96,  25,  222, 191, 140, 213, 234, 219, 120, 81,
      182, 183, 36,  141, 66,  83,  144, 137, 142, 175, 188, 69,  154, 203, 168, 193, 102, 167,
      84,  253, 242, 67,  192, 249, 62,  159, 236, 181, 74,  187, 216, 49,  22,  151, 132, 109},
     {51, 0,  143, 0,   171, 0,   135, 0,   35, 0, 127, 0,  155, 0,   119,
      0,  19, 0,   111, 0,   139, 0,   103, 0,  3, 0,   95, 0,   123, 0},
     {179, 209, 94,  170, 223, 159, 15,  106, 115, 15, 106, 115, 98,  221, 13, 147, 112, 113,
      119, 207, 163, 119, 207, 163, 175, 188, 51,  89, 152, 205, 203, 82,  53, 203, 82,  53},
     {56, 66, 51, 51, 95, 76, 16, 16, 20, 70, 39, 39}},
    {"MaskedRGBFloatLanczos3",
     4097,
     5,
     4,
     7,
     3,
     Lanczos3Kernel,
     3.0,
     true,
     {1.1031999588012695f,   1.2583999633789062f,  -0.3752000033855438f,  0.26190000772476196f,
      0.48100000619888306f,  0.43709999322891235f, 0.3783000111579895f,   1.2375999689102173f,
      -0.02590000070631504f, 0.8776999711990356f,  0.5597000122070312f,   1.0609999895095825f,
      0.38850000500679016f,  0.8884999752044678f,  -0.21739999949932098f, -0.1071000024676323f,
      0.32710000872612f,     0.18000000715255737f, -0.32749998569488525f, -0.22910000383853912f,
      -0.09910000115633011f, -0.2167000025510788f, 0.49320000410079956f,  0.7192000150680542f,
      0.11739999800920486f,  1.31850004196167f,    0.41370001435279846f,  -0.040800001472234726f,
      0.482699990272522f,    0.9573000073432922f,  -0.45489999651908875f, 0.08910000324249268f,
      0.028300000354647636f, 0.8906000256538391f,  0.5274999737739563f,   1.0988999605178833f,
      -0.11990000307559967f, 0.7598999738693237f,  0.3077000081539154f,   0.7874000072479248f,
      0.16169999539852142f,  1.4917000532150269f,  -0.3197000026702881f,  0.35580000281333923f,
      1.1638000011444092f,   0.13410000503063202f, 0.5338000059127808f,   0.2542000114917755f,
      -0.42829999327659607f, 1.2039999961853027f,  0.0714000016450882f,   0.7773000001907349f,
      -0.13050000369548798f, 0.864300012588501f,   1.0200999975204468f,   0.11389999836683273f,
      -0.24240000545978546f, 0.2313999980688095f,  -0.48579999804496765f, 0.3930000066757202f},
     {0.13500000536441803f, 0.0f, 0.45899999141693115f, 0.0f, 0.8650000095367432f, 0.0f,
      0.5979999899864197f,  0.0f, 0.47099998593330383f, 0.0f, 0.6990000009536743f, 0.0f,
      0.6029999852180481f,  0.0f, 0.3330000042915344f,  0.0f, 0.4320000112056732f, 0.0f,
      0.7009999752044678f,  0.0f},
     {4.692958831787109f,    4.064150810241699f,     -1.281668782234192f,   0.07870244979858398f,
      -0.10288318991661072f, -0.23570546507835388f,  -0.13399003446102142f, 0.24521027505397797f,
      -0.10440466552972794f, 0.4953210651874542f,    1.3498058319091797f,   -0.10425855219364166f,
      0.30497899651527405f,  1.7077314853668213f,    0.5431509613990784f,   0.3400190770626068f,
      0.9513487815856934f,   -0.1218310296535492f,   0.43098676204681396f,  0.9244573712348938f,
      -0.2968869209289551f,  -0.48940691351890564f,  0.07064486294984818f,  0.04432770609855652f,
      -0.4245494306087494f,  -0.24460309743881226f,  -0.07847590744495392f, -0.250333696603775f,
      -0.21002517640590668f, -0.023238100111484528f, -0.1749422252178192f,  0.7071226239204407f,
      0.34455686807632446f,  -0.07303955405950546f,  1.532046914100647f,    0.4483126699924469f,
      -0.3009176254272461f,  1.1923037767410278f,    1.0605050325393677f,   -0.6560478806495667f,
      0.1159980446100235f,   1.7905551195144653f,    -0.43287479877471924f, 0.11420822143554688f,
      0.02986300364136696f,  -0.4095778167247772f,   0.9654102325439453f,   0.03790993243455887f,
      -0.6204870343208313f,  1.8114866018295288f,    0.25843527913093567f,  -0.10131949186325073f,
      0.7777159810066223f,   0.2952582836151123f,    1.0572038888931274f,   0.010287834331393242f,
      -0.293542742729187f,   0.9560544490814209f,    0.02526809461414814f,  -0.13280802965164185f,
      -0.23194730281829834f, 0.43141400814056396f,   0.9761511087417603f},
     {0.03508256375789642f, 0.10925210267305374f, 0.2634422481060028f, 0.28430140018463135f,
      0.13440585136413574f, 0.3660431504249573f,  0.6820300221443176f, 0.4312097430229187f,
      0.3465110659599304f,  0.30587679147720337f, 0.3123255670070648f, 0.25650233030319214f,
      0.16534844040870667f, 0.14452160894870758f, 0.2561427652835846f, 0.26267296075820923f,
      0.23044919967651367f, 0.20614376664161682f, 0.4605579972267151f, 0.347007691860199f,
      0.13923096656799316f}},
    {"MaskedGrey16Lanczos8",
     8192,
     11,
     9,
     4,
     5,
     Lanczos8Kernel,
     8.0,
     true,
     {16770, 45203, 10448, 61641, 62414, 49903, 508,   53381, 32474, 40715, 16872, 61441, 44710, 8423,  38036,
      35645, 3890,  58499, 26112, 40505, 60542, 17887, 57900, 58613, 21130, 24827, 62744, 56177, 3414,  4567,
      19140, 48557, 43234, 62579, 20272, 34729, 28974, 25807, 11868, 62821, 29242, 32491, 54344, 33505, 30726,
      7879,  60660, 27677, 3730,  57443, 58464, 44313, 33246, 8127,  59020, 469,   56810, 63707, 57208, 58961,
      61110, 18359, 31524, 38541, 16450, 43091, 9616,  3721,  7822,  30383, 2748,  2629,  38298, 52939, 5800,
      1473,  29030, 36007, 62804, 15613, 15858, 19523, 4800,  44025, 18238, 27039, 39660, 3765,  39242, 187,
      31192, 57649, 22,    60823, 23428, 24429, 1954,  52275, 44016},
     {65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0,
      65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0,
      65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0,
      65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0,
      65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535, 0, 65535},
     {28262, 39057, 16628, 34247, 39118, 27221, 13635, 47459, 40652, 38380,
      38841, 42643, 30249, 30337, 29733, 19091, 39441, 5689,  8887,  32290},
     {34099, 32553, 32553, 34099, 32149, 32867, 32867, 32149, 33279, 32685,
      32685, 33279, 32149, 32867, 32867, 32149, 34099, 32553, 32553, 34099}},
};

// The comparison is exact for floats too. It holds as long as the sums are taken in the same order
// and precision as in the worked results, and a change to either shows up here first.
TEST(ResamplePicture, MatchesWorkedPictures)
{
    for (const PictureCase& c : kPictureCases) {
        SCOPED_TRACE(c.name);
        // The depth flags alone are used as a picture type: a single channel of that depth.
        const std::int32_t maskType = BitDepthFlagsOfType(c.type);
        PIC source = Make(c.type, c.sourceWidth, c.sourceHeight, c.source);
        PIC destination = Make(c.type, c.width, c.height);
        PIC mask;
        PIC destinationMask;
        if (c.masked) {
            mask = Make(maskType, c.sourceWidth, c.sourceHeight, c.mask);
            destinationMask = Make(maskType, c.width, c.height);
        }
        // A zero and a null pool come last: no progress flags, and the whole picture made as one
        // band on the calling thread. The destination sets the size to scale to, so it has to
        // exist beforehand.
        ASSERT_EQ(source.Resample(c.masked ? &mask : nullptr, &destination,
                                  c.masked ? &destinationMask : nullptr, c.kernel, c.radius, 0, nullptr),
                  0);
        const std::vector<double> got = Read(destination);
        // The sizes are asserted first, since the loop indexes both lists with the size of the
        // result.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], c.expected[i]) << "sample " << i;
        // Worked for the first pixel of MaskedRGB8Bilinear. Across, its box takes 2/3 of pixel 0
        // and 1/3 of pixel 1, so the mask gives 51 x 2/3 = 34 in row 0 and 135 x 2/3 = 90 in row
        // 1. Down, 0.6 x 34 + 0.4 x 90 = 56.4, stored as 56. Red is (252 x 20.4 + 138 x 36) / 56.4
        // = 179; the pixels under mask 0 have no say in it.
        if (c.masked) {
            const std::vector<double> gotMask = Read(destinationMask);
            ASSERT_EQ(gotMask.size(), c.expectedMask.size());
            for (std::size_t i = 0; i < gotMask.size(); ++i)
                ASSERT_EQ(gotMask[i], c.expectedMask[i]) << "mask sample " << i;
        }
    }
}

// ---- kernel variants -----------------------------------------------------------------------------

std::vector<const ResampleRowKernelTable*> Variants()
{
    // The baseline kernels are in the list on every machine, the AVX2 ones when their getter gives
    // a table. The reference is left out, since the comparisons take it as their own argument.
    std::vector<const ResampleRowKernelTable*> v{&GetBaselineResampleRowKernels()};
    if (const ResampleRowKernelTable* avx2 = GetAVX2ResampleRowKernels())
        v.push_back(avx2);
    return v;
}

TEST(ResampleRowKernels, UnitFactorsMatchTheSharedTables)
{
    // The vector variants multiply by a factor instead of looking the tables up.
    std::vector<std::uint8_t> bytes(256);
    // One element for each possible value, so the check covers the full range and not a sample of
    // it.
    std::vector<std::uint16_t> words(65536);
    for (std::int32_t i = 0; i < 256; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    for (std::int32_t i = 0; i < 65536; ++i)
        words[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(i);
    // Large enough for the word test; the byte test fills its first 256 places.
    std::vector<float> a(65536);
    for (const ResampleRowKernelTable* k : Variants()) {
        // The comparison is exact because the whole-row tests demand identical bytes: a unit value
        // off by one bit could tip a sum over a rounding step and change a stored sample.
        k->unitFrom8(bytes.data(), a.data(), 256);
        for (std::int32_t i = 0; i < 256; ++i)
            ASSERT_EQ(a[static_cast<std::size_t>(i)], ByteToUnitTable[i]) << k->name << " byte " << i;
        k->unitFrom16(words.data(), a.data(), 65536);
        for (std::int32_t i = 0; i < 65536; ++i)
            ASSERT_EQ(a[static_cast<std::size_t>(i)], WordToUnitTable[i]) << k->name << " word " << i;
    }
}

// What a contribution table is built from, without the stride, since each test sets that to suit
// its kernels.
struct TableSpec
{
    ResampleKernel kernel;
    double radius;
    std::int32_t from;
    std::int32_t to;
};

// The tables mix strong and slight reductions, enlargements, a single source sample, equal counts
// (5 to 5) and a single destination. Most of the counts are odd, so that a vector loop has a rest
// to deal with at the end of a row.
const TableSpec kRowTables[] = {
    {Lanczos3Kernel, 3.0, 31, 13},  {Lanczos3Kernel, 3.0, 13, 37},
    {BoxKernel, 0.5, 33, 7},        {BoxKernel, 0.5, 7, 33},
    {CatmullRomKernel, 2.0, 1, 9},  {Lanczos8Kernel, 8.0, 100, 17},
    {Spline16Kernel, 2.0, 5, 5},    {MitchellNetravaliKernel, 2.0, 257, 255},
    {CubicSplineKernel, 2.0, 3, 1},
};

template <class T> std::vector<T> RandomRow(std::size_t n, std::mt19937& rng)
{
    std::vector<T> v(n);
    for (T& x : v) {
        // The two branches are chosen at compile time. Floats run from -1 to 2 in steps of 0.0001,
        // so sums leave the 0 to 1 range on both sides; integers keep the low bits of the
        // generator, which covers their full range.
        if constexpr (std::is_same_v<T, float>)
            x = static_cast<float>(static_cast<double>(rng() % 30001) / 10000.0 - 1.0);
        else
            x = static_cast<T>(rng());
    }
    return v;
}

// Rows of random samples.
template <class T> struct RowSet
{
    // The input rows. The two pointer lists point into this member and into the outputs, so a
    // copied set would still point at the original's rows; the tests use each set where it was
    // made.
    std::vector<std::vector<T>> data;
    std::vector<const T*> in;
    std::vector<T*> out;
    RowSet(std::int32_t rows, std::size_t inCount, std::size_t outCount, std::mt19937& rng)
    {
        // All rows are made before any pointer is collected, so that a growing list cannot leave
        // the pointers behind.
        for (std::int32_t r = 0; r < rows; ++r)
            data.push_back(RandomRow<T>(inCount, rng));
        for (auto& d : data)
            in.push_back(d.data());
        // The outputs start as zeros in each set, so a sample that one kernel skips differs from
        // the other's result unless that is zero as well.
        outputs.assign(static_cast<std::size_t>(rows), std::vector<T>(outCount));
        for (auto& o : outputs)
            out.push_back(o.data());
    }
    std::vector<std::vector<T>> outputs;
};

template <class T, class Fn>
void CompareHorizontal(const ResampleRowKernelTable& ref, const ResampleRowKernelTable& k, Fn pick,
                       std::int32_t C, const ContributionTable* table, std::int32_t from, std::int32_t to,
                       std::int32_t rows, std::mt19937& rng)
{
    // Samples, not pixels: the horizontal kernels take the input width with the channels counted
    // in, while the destination width goes in as pixels.
    const std::size_t n = static_cast<std::size_t>(from) * C;
    const std::size_t outCount = static_cast<std::size_t>(to) * C;
    RowSet<T> a(rows, n, outCount, rng);
    // The second set is made with empty input rows, and the next line lends it those of the first.
    // Both kernels then read the same samples and write to rows of their own, and the first set
    // has to live as long as the second.
    RowSet<T> b(rows, 0, outCount, rng);
    b.in = a.in;
    // The scratch size depends on the row length, the tap count and the channels. One buffer of
    // that size serves both runs, one after the other.
    std::vector<float> scratch(static_cast<std::size_t>(
        ResampleHorizontalScratchFloats(static_cast<std::int64_t>(n), table->tapCount, C)));
    pick(ref)(C, a.in.data(), rows, static_cast<std::int64_t>(n), a.out.data(), table, to, scratch.data());
    // The variant gets a scratch full of stale values.
    std::fill(scratch.begin(), scratch.end(), 1234.5f);
    // The reference has used this buffer before. A kernel that relied on zeroed scratch, or read a
    // place before writing it, would pick up 1234.5 and give other bytes.
    pick(k)(C, b.in.data(), rows, static_cast<std::int64_t>(n), b.out.data(), table, to, scratch.data());
    // The rows are compared by their bytes, which also tells -0 from 0 and compares NaN by its
    // bits, where == would call the first pair equal and the second different. A failure ends this
    // one comparison and the loops go on.
    for (std::int32_t r = 0; r < rows; ++r)
        ASSERT_EQ(0, std::memcmp(a.outputs[static_cast<std::size_t>(r)].data(),
                                 b.outputs[static_cast<std::size_t>(r)].data(), outCount * sizeof(T)))
            << "row " << r << " of " << rows;
}

TEST(ResampleRowKernels, HorizontalVariantsMatchTheReference)
{
    const ResampleRowKernelTable& ref = GetReferenceResampleRowKernels();
    std::mt19937 rng(7);
    std::vector<TableSpec> specs(std::begin(kRowTables), std::end(kRowTables));
    // Rows wider than one pass of the side-by-side scratch, and an entry wider than all of it.
    const std::size_t wide = specs.size();
    specs.push_back({Lanczos3Kernel, 3.0, 3001, 1111});
    specs.push_back({BoxKernel, 0.5, 20000, 3});
    for (const ResampleRowKernelTable* k : Variants()) {
        for (std::size_t i = 0; i < specs.size(); ++i) {
            const TableSpec& t = specs[i];
            // Channel counts with and without likely special treatment, up to 9, which leaves a
            // rest whether a kernel works in groups of 2, 4 or 8.
            const std::vector<std::int32_t> channels =
                i < wide ? std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 9} : std::vector<std::int32_t>{1, 3};
            for (std::int32_t C : channels) {
                // The stride is the channel count: the horizontal kernels read interleaved rows,
                // and the table's indexes then point straight at the first channel of a pixel.
                // This is why a new table is built for each channel count.
                ContributionTablePtr table(CreateContributionTable(t.kernel, t.radius, t.from, t.to, C));
                ASSERT_NE(table, nullptr);
                // The kernels take several rows in one call. One row, three and eight go through
                // the paths for a single row, a partial group and a larger batch.
                for (std::int32_t rows : {1, 3, 8}) {
                    SCOPED_TRACE(std::string(k->name) + " C " + std::to_string(C) + " " +
                                 std::to_string(t.from) + " to " + std::to_string(t.to) + " rows " +
                                 std::to_string(rows));
                    // The lambda picks the function of this depth out of a kernel table. It is
                    // applied to the reference and to the variant alike, so both calls are sure to
                    // use the same member.
                    CompareHorizontal<std::uint8_t>(
                        ref, *k, [](const ResampleRowKernelTable& x) { return x.horizontal8; }, C,
                        table.get(), t.from, t.to, rows, rng);
                    CompareHorizontal<std::uint16_t>(
                        ref, *k, [](const ResampleRowKernelTable& x) { return x.horizontal16; }, C,
                        table.get(), t.from, t.to, rows, rng);
                    CompareHorizontal<float>(
                        ref, *k, [](const ResampleRowKernelTable& x) { return x.horizontalFloat; }, C,
                        table.get(), t.from, t.to, rows, rng);
                }
            }
        }
    }
}

// Mask rows: runs of 0, of full scale and of random values.
template <class T> std::vector<T> RandomMask(std::size_t n, std::mt19937& rng)
{
    std::vector<T> v = RandomRow<T>(n, rng);
    // The value that counts as fully visible: 1 for floats, all bits set for integers, thus 255 or
    // 65535. The inversion is computed as an int and cut back to the sample type.
    T full;
    if constexpr (std::is_same_v<T, float>)
        full = 1.0f;
    else
        full = static_cast<T>(~T(0));
    for (std::size_t i = 0; i < n; ++i) {
        // Runs of five: samples 0 to 4 are 0, 5 to 9 are full scale, 10 to 14 stay random, and 15
        // starts over. Five does not divide a vector of 4, 8 or 16 samples, so the changes fall at
        // different places inside the vectors. Random floats lose their sign, which keeps the mask
        // from being negative.
        const std::size_t run = (i / 5) % 3;
        if (run == 0)
            v[i] = T(0);
        else if (run == 1)
            v[i] = full;
        else if constexpr (std::is_same_v<T, float>)
            v[i] = std::fabs(v[i]);
    }
    return v;
}

template <class T>
void CompareMasked(const ResampleRowKernelTable& ref, const ResampleRowKernelTable& k,
                   const MaskedRowKernels<T>& (*pick)(const ResampleRowKernelTable&), std::int32_t C,
                   const ContributionTable* table, std::int32_t from, std::int32_t to, std::int32_t rows,
                   std::mt19937& rng)
{
    // The colour rows hold all channels of a pixel while the mask rows hold one sample for each,
    // so this length applies to the colour alone.
    const std::size_t n = static_cast<std::size_t>(from) * C;
    const std::size_t outCount = static_cast<std::size_t>(to) * C;
    std::vector<std::vector<T>> colour, mask;
    std::vector<const T*> colourIn, maskIn;
    for (std::int32_t r = 0; r < rows; ++r) {
        colour.push_back(RandomRow<T>(n, rng));
        mask.push_back(RandomMask<T>(static_cast<std::size_t>(from), rng));
    }
    // The pointers are taken in a loop of their own, after both lists have stopped growing.
    for (std::int32_t r = 0; r < rows; ++r) {
        colourIn.push_back(colour[static_cast<std::size_t>(r)].data());
        maskIn.push_back(mask[static_cast<std::size_t>(r)].data());
    }
    // Sized by the destination width and the channels. The horizontal and the vertical calls below
    // share this buffer, so it must not be needed from one call to the next.
    std::vector<float> scratch(static_cast<std::size_t>(ResampleMaskedScratchFloats(to, C)));
    std::vector<std::vector<T>> outA(static_cast<std::size_t>(rows), std::vector<T>(outCount, T(7)));
    // All outputs are filled with 7, so a sample written by one kernel and skipped by the other
    // differs. The mask outputs are as long as the colour outputs, because the horizontal pass
    // repeats each mask value once for every channel.
    std::vector<std::vector<T>> outB = outA, maskA = outA, maskB = outA;
    std::vector<T*> pa, pb, pma, pmb;
    for (std::int32_t r = 0; r < rows; ++r) {
        pa.push_back(outA[static_cast<std::size_t>(r)].data());
        pb.push_back(outB[static_cast<std::size_t>(r)].data());
        pma.push_back(maskA[static_cast<std::size_t>(r)].data());
        pmb.push_back(maskB[static_cast<std::size_t>(r)].data());
    }
    // Here the input width is given in pixels, unlike in the unmasked kernels, as colour and mask
    // have different sample counts for the same width.
    pick(ref).horizontal(C, colourIn.data(), maskIn.data(), rows, from, pa.data(), pma.data(), table, to,
                         scratch.data());
    std::fill(scratch.begin(), scratch.end(), 1234.5f);
    pick(k).horizontal(C, colourIn.data(), maskIn.data(), rows, from, pb.data(), pmb.data(), table, to,
                       scratch.data());
    // The mask rows are compared over their full length, which checks the repeated values of all
    // channels and not just one for each pixel.
    for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
        ASSERT_EQ(0, std::memcmp(outA[r].data(), outB[r].data(), outCount * sizeof(T))) << "colour row " << r;
        ASSERT_EQ(0, std::memcmp(maskA[r].data(), maskB[r].data(), outCount * sizeof(T))) << "mask row " << r;
    }

    // The vertical pass over the spread rows just made (as many taps as rows).
    std::vector<float> weights(static_cast<std::size_t>(rows));
    for (std::int32_t r = 0; r < rows; ++r)
        weights[static_cast<std::size_t>(r)] = static_cast<float>(rng() % 2001) / 1000.0f - 0.5f;
    // Both vertical calls read the rows the reference made, so a difference found below comes from
    // the vertical pass itself and not from its input.
    std::vector<const T*> ringColour, ringMask;
    for (std::int32_t r = 0; r < rows; ++r) {
        ringColour.push_back(outA[static_cast<std::size_t>(r)].data());
        ringMask.push_back(maskA[static_cast<std::size_t>(r)].data());
    }
    // The vertical pass gathers the repeated mask back into one sample for each pixel, so its mask
    // rows are as long as the width in pixels.
    std::vector<T> va(outCount), vb(outCount), vma(static_cast<std::size_t>(to)),
        vmb(static_cast<std::size_t>(to));
    pick(ref).vertical(C, ringColour.data(), ringMask.data(), weights.data(), rows, va.data(), vma.data(), to,
                       scratch.data());
    pick(k).vertical(C, ringColour.data(), ringMask.data(), weights.data(), rows, vb.data(), vmb.data(), to,
                     scratch.data());
    ASSERT_EQ(0, std::memcmp(va.data(), vb.data(), outCount * sizeof(T))) << "vertical colour";
    ASSERT_EQ(0, std::memcmp(vma.data(), vmb.data(), static_cast<std::size_t>(to) * sizeof(T)))
        << "vertical mask";
}

TEST(ResampleRowKernels, MaskedVariantsMatchTheReference)
{
    const ResampleRowKernelTable& ref = GetReferenceResampleRowKernels();
    std::mt19937 rng(5);
    std::vector<TableSpec> specs(std::begin(kRowTables), std::end(kRowTables));
    specs.push_back({Lanczos3Kernel, 3.0, 3001, 1111});
    specs.push_back({BoxKernel, 0.5, 20000, 3});
    for (const ResampleRowKernelTable* k : Variants()) {
        for (std::size_t i = 0; i < specs.size(); ++i) {
            const TableSpec& t = specs[i];
            // The stride is 1, unlike in the unmasked test: one table serves the mask with one
            // channel and the colour with several, so its indexes count pixels and the kernels
            // deal with the channels.
            ContributionTablePtr table(CreateContributionTable(t.kernel, t.radius, t.from, t.to, 1));
            ASSERT_NE(table, nullptr);
            const std::vector<std::int32_t> channels = i < std::size(kRowTables)
                                                           ? std::vector<std::int32_t>{1, 3, 4, 5, 9}
                                                           : std::vector<std::int32_t>{3};
            for (std::int32_t C : channels) {
                // The number of rows is also the number of taps in the vertical half of the
                // comparison, so a single tap is covered too.
                for (std::int32_t rows : {1, 5, 8}) {
                    SCOPED_TRACE(std::string(k->name) + " C " + std::to_string(C) + " " +
                                 std::to_string(t.from) + " to " + std::to_string(t.to) + " rows " +
                                 std::to_string(rows));
                    // The return type is spelled out as a reference. A lambda returns by value by
                    // default, and it would then not convert to the pointer type that
                    // CompareMasked expects.
                    CompareMasked<std::uint8_t>(
                        ref, *k, [](const ResampleRowKernelTable& x) -> const auto& { return x.masked8; }, C,
                        table.get(), t.from, t.to, rows, rng);
                    CompareMasked<std::uint16_t>(
                        ref, *k, [](const ResampleRowKernelTable& x) -> const auto& { return x.masked16; }, C,
                        table.get(), t.from, t.to, rows, rng);
                    CompareMasked<float>(
                        ref, *k, [](const ResampleRowKernelTable& x) -> const auto& { return x.maskedFloat; },
                        C, table.get(), t.from, t.to, rows, rng);
                }
            }
        }
    }
}

TEST(ResampleRowKernels, VerticalVariantsMatchTheReference)
{
    const ResampleRowKernelTable& ref = GetReferenceResampleRowKernels();
    std::mt19937 rng(11);
    // Each set has five places, and the list of counts below says how many are in use. They are a
    // plain copy, an average, a kernel with negative ends, and an edge entry whose last used
    // weight is 0.
    const float weightSets[][5] = {{1.0f, 0, 0, 0, 0},
                                   {0.5000025f, 0.4999975f, 0, 0, 0},
                                   {-0.07f, 0.3f, 0.62f, 0.21f, -0.06f},
                                   {1.13065f, -0.1687857f, 0.0381357f, 0.0f, 0.0f}};
    const std::int32_t counts[] = {1, 2, 5, 4};
    for (const ResampleRowKernelTable* k : Variants()) {
        // The lengths lie below, on and just beside 32, and just below 64 and 96, so the vector
        // loops and the rests behind them both run, also on rows too short for a vector.
        for (std::int64_t n : {1, 3, 7, 31, 32, 33, 63, 95, 257}) {
            for (std::size_t s = 0; s < 4; ++s) {
                // The trace names the variant, the length and the weight set, which is enough to
                // repeat a failing call, as the random rows follow from the fixed seed.
                SCOPED_TRACE(std::string(k->name) + " n " + std::to_string(n) + " set " + std::to_string(s));
                const std::int32_t count = counts[s];
                const std::size_t sn = static_cast<std::size_t>(n);
                std::vector<std::vector<std::uint8_t>> r8;
                std::vector<std::vector<std::uint16_t>> r16;
                std::vector<std::vector<float>> rf;
                std::vector<const std::uint8_t*> p8;
                std::vector<const std::uint16_t*> p16;
                std::vector<const float*> pf;
                for (std::int32_t i = 0; i < count; ++i) {
                    r8.push_back(RandomRow<std::uint8_t>(sn, rng));
                    r16.push_back(RandomRow<std::uint16_t>(sn, rng));
                    rf.push_back(RandomRow<float>(sn, rng));
                }
                // The three depths are filled side by side, and their pointers are collected once
                // all rows are there.
                for (std::int32_t i = 0; i < count; ++i) {
                    p8.push_back(r8[static_cast<std::size_t>(i)].data());
                    p16.push_back(r16[static_cast<std::size_t>(i)].data());
                    pf.push_back(rf[static_cast<std::size_t>(i)].data());
                }
                std::vector<std::uint8_t> a8(sn), b8(sn);
                ref.vertical8(p8.data(), weightSets[s], count, a8.data(), n);
                k->vertical8(p8.data(), weightSets[s], count, b8.data(), n);
                EXPECT_EQ(a8, b8);
                std::vector<std::uint16_t> a16(sn), b16(sn);
                ref.vertical16(p16.data(), weightSets[s], count, a16.data(), n);
                k->vertical16(p16.data(), weightSets[s], count, b16.data(), n);
                EXPECT_EQ(a16, b16);
                std::vector<float> af(sn), bf(sn);
                ref.verticalFloat(pf.data(), weightSets[s], count, af.data(), n);
                k->verticalFloat(pf.data(), weightSets[s], count, bf.data(), n);
                // The integer rows are compared as vectors, the floats by their bytes, so that
                // even the sign of a zero has to agree.
                EXPECT_EQ(0, std::memcmp(af.data(), bf.data(), sn * sizeof(float)));
            }
        }
    }
}

TEST(ResampleRowKernels, StoresClampAndRound)
{
    // Full-scale samples times a weight: 8-bit truncation of x x 256, 16-bit x x 65535 rounded,
    // both clamped; floats unchanged, NaN included. 40 samples: vector blocks and a tail.
    const struct
    {
        // Worked for 0.5: 8 bits store 0.5 x 256 = 128, 16 bits 0.5 x 65535 = 32767.5, rounded to
        // 32768. For 0.99999 they store 255.997 cut to 255, and 65534.34 rounded to 65534. For
        // 0.00001 the byte is 0.0026 cut to 0, while the word is 0.655 rounded up to 1.
        float weight;
        std::uint8_t out8;
        std::uint16_t out16;
    } cases[] = {{-0.25f, 0, 0},         {0.0f, 0, 0},       {0.5f, 128, 32768},
                 {0.99999f, 255, 65534}, {1.5f, 255, 65535}, {0.00001f, 0, 1}};
    const std::vector<std::uint8_t> bytes(40, 255);
    const std::vector<std::uint16_t> words(40, 65535);
    const float special[3] = {-0.25f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
    std::vector<const ResampleRowKernelTable*> all = Variants();
    // The expected values are fixed here and not taken from another kernel, so the reference is
    // put to the test along with the variants.
    all.push_back(&GetReferenceResampleRowKernels());
    for (const ResampleRowKernelTable* k : all) {
        const float one[1] = {1.0f};
        // One row with a weight of 1 goes through the float store. The range is not limited there,
        // and a NaN sample stays a NaN.
        const float* floatRows[1] = {special};
        float outF[3];
        k->verticalFloat(floatRows, one, 1, outF, 3);
        EXPECT_EQ(outF[0], -0.25f) << k->name;
        EXPECT_EQ(outF[1], 1.5f) << k->name;
        EXPECT_TRUE(std::isnan(outF[2])) << k->name;
        for (const auto& c : cases) {
            const std::uint8_t* byteRows[1] = {bytes.data()};
            const std::uint16_t* wordRows[1] = {words.data()};
            // The preset 7 is not among the expected values of either depth, so an unwritten
            // sample fails, also in the last places that a vector loop may leave over.
            std::vector<std::uint8_t> out8(40, 7);
            std::vector<std::uint16_t> out16(40, 7);
            k->vertical8(byteRows, &c.weight, 1, out8.data(), 40);
            k->vertical16(wordRows, &c.weight, 1, out16.data(), 40);
            for (std::size_t i = 0; i < 40; ++i) {
                ASSERT_EQ(out8[i], c.out8) << k->name << " weight " << c.weight << " sample " << i;
                ASSERT_EQ(out16[i], c.out16) << k->name << " weight " << c.weight << " sample " << i;
            }
        }
    }
}

// ---- whole pictures ------------------------------------------------------------------------------

TEST(ResamplePicture, EqualSizesGiveBackEverySample)
{
    // Every 8-bit and every 16-bit value, and floats, come back unchanged.
    for (std::int32_t type : {kPicTypeGrey, kPicTypeRGB, kPicTypeGrey | kPicDepth16,
                              kPicTypeCMYK | kPicDepth16, kPicTypeRGB | kPicDepthFloat}) {
        SCOPED_TRACE(type);
        // A side of 16 gives 256 pixels and a side of 256 gives 65536, so counting up through the
        // samples reaches each value of the depth at least once.
        const std::int32_t side = Is16BitType(type) ? 256 : 16;
        std::vector<double> values(static_cast<std::size_t>(side) * side * ChannelCountOfType(type));
        // Floats start at -1 and rise past 1, so they also show that nothing is clamped. They are
        // rounded to single precision here, as the exact comparison below needs.
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = IsFloatType(type) ? static_cast<float>(static_cast<double>(i) / 97.0 - 1.0)
                                          : static_cast<double>(i % (Is16BitType(type) ? 65536 : 256));
        PIC source = Make(type, side, side, values);
        PIC destination = Make(type, side, side);
        // Lanczos 8 has the widest reach of the kernels used here. Any blending with neighbours in
        // a pass that should be an identity would spoil the samples.
        ASSERT_EQ(source.Resample(nullptr, &destination, nullptr, Lanczos8Kernel, 8.0, 0, nullptr), 0);
        EXPECT_EQ(Read(destination), values);
    }

    // With both masks: colour under a visible mask and the mask itself come back.
    const std::int32_t type = kPicTypeRGB;
    std::vector<double> colour = RandomSamples(type, 9, 7, 3);
    std::vector<double> maskValues = RandomSamples(kPicTypeGrey, 9, 7, 4);
    PIC source = Make(type, 9, 7, colour);
    PIC mask = Make(kPicTypeGrey, 9, 7, maskValues);
    PIC destination = Make(type, 9, 7);
    PIC destinationMask = Make(kPicTypeGrey, 9, 7);
    // The mask has the depth of the picture, so the colour is weighted by it: each sample is
    // multiplied by its mask and divided by it again. The result has to come back to the same byte
    // for every mask value above 0.
    ASSERT_EQ(source.Resample(&mask, &destination, &destinationMask, Lanczos3Kernel, 3.0, 0, nullptr), 0);
    EXPECT_EQ(Read(destinationMask), maskValues);
    const std::vector<double> got = Read(destination);
    for (std::size_t p = 0; p < maskValues.size(); ++p) {
        // Pixels under a mask of 0 are left out, since their weight is 0 and the original colour
        // cannot be found again from the sums.
        if (maskValues[p] != 0) {
            for (std::size_t c = 0; c < 3; ++c)
                EXPECT_EQ(got[p * 3 + c], colour[p * 3 + c]) << "pixel " << p;
        }
    }
}

TEST(ResamplePicture, NullKernelIsLanczos3)
{
    PIC source = Make(kPicTypeRGB, 23, 17, RandomSamples(kPicTypeRGB, 23, 17, 5));
    PIC a = Make(kPicTypeRGB, 9, 31);
    PIC b = Make(kPicTypeRGB, 9, 31);
    // The radius of 0 passed along with the null kernel has no effect; the radius of 3 comes with
    // the replacement kernel.
    ASSERT_EQ(source.Resample(nullptr, &a, nullptr, nullptr, 0.0, 0, nullptr), 0);
    ASSERT_EQ(source.Resample(nullptr, &b, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 0);
    EXPECT_EQ(Read(a), Read(b));
}

// A pool of its own, so that the bands run on workers whatever the process-wide pool does.
class ResampleBands : public ::testing::Test
{
protected:
    // Each test has a fixture object of its own, so the workers start before its body and are
    // stopped after it, before the pool is destroyed.
    void SetUp() override { m_pool.StartThreads(3); }
    void TearDown() override { m_pool.StopThreads(); }
    GSGenericThreadActionObject m_pool;
};

TEST_F(ResampleBands, ResultDoesNotDependOnTheBands)
{
    const struct
    {
        std::int32_t type;
        // Lower case is the source and upper case the destination. The cases shrink one direction
        // while enlarging the other, leave one nearly unchanged (150 to 149), and shrink both.
        std::int32_t w, h, W, H;
        ResampleKernel kernel;
        double radius;
        bool masked;
    } cases[] = {
        {kPicTypeRGB, 211, 173, 97, 301, Lanczos3Kernel, 3.0, false},
        {kPicTypeCMYK | kPicDepth16, 120, 340, 250, 61, CatmullRomKernel, 2.0, false},
        {kPicTypeRGB | kPicDepthFloat, 150, 150, 149, 500, BoxKernel, 0.5, true},
        {kPicTypeGrey, 640, 480, 100, 75, Lanczos8Kernel, 8.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const std::int32_t maskType = BitDepthFlagsOfType(c.type);
        // Picture and mask get different seeds, so that the mask does not repeat the pattern of
        // the colour.
        PIC source = Make(c.type, c.w, c.h, RandomSamples(c.type, c.w, c.h, 9));
        PIC mask = Make(maskType, c.w, c.h, RandomSamples(maskType, c.w, c.h, 10));
        PIC serial = Make(c.type, c.W, c.H);
        PIC banded = Make(c.type, c.W, c.H);
        PIC serialMask = Make(maskType, c.W, c.H);
        PIC bandedMask = Make(maskType, c.W, c.H);
        // The same call is made twice. This one has no pool and runs as one band; the next one
        // splits the destination rows over the workers.
        ASSERT_EQ(source.Resample(c.masked ? &mask : nullptr, &serial, c.masked ? &serialMask : nullptr,
                                  c.kernel, c.radius, 0, nullptr),
                  0);
        ASSERT_EQ(source.Resample(c.masked ? &mask : nullptr, &banded, c.masked ? &bandedMask : nullptr,
                                  c.kernel, c.radius, 0, &m_pool),
                  0);
        // A band that starts in the middle needs source rows above its own first row, which it has
        // to resample across by itself. The pictures match exactly only if these rows come out the
        // same as in a single pass.
        EXPECT_EQ(Read(serial), Read(banded));
        if (c.masked) {
            EXPECT_EQ(Read(serialMask), Read(bandedMask));
        }
    }
}

// Carries the pictures into the task function, which takes one untyped pointer. It lies on the
// test's stack, which holds because RunParallel returns after its tasks are done.
struct InsideWorkerData
{
    const PIC* source;
    PIC* destination;
    std::uint16_t result;
};

TEST_F(ResampleBands, JobInsideAWorkerRunsOnItsThread)
{
    PIC source = Make(kPicTypeRGB, 300, 200, RandomSamples(kPicTypeRGB, 300, 200, 12));
    PIC direct = Make(kPicTypeRGB, 170, 90);
    // Made on the test's own thread without a pool, as the picture that the worker's result is
    // held against.
    ASSERT_EQ(source.Resample(nullptr, &direct, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 0);
    PIC inside = Make(kPicTypeRGB, 170, 90);
    // The result starts at 1, the code for a failure, so a task that did not run cannot pass as a
    // success.
    InsideWorkerData data{&source, &inside, 1};
    // Task 1 runs on a worker of this pool and asks the process-wide pool, which a worker never gets.
    EXPECT_EQ(m_pool.RunParallel(
                  2,
                  [](GSGenericThreadActionObject* task, GSTRect<std::int32_t>*, void* user) -> std::uint16_t {
                      auto* d = static_cast<InsideWorkerData*>(user);
                      // The task pointer is tested before it is asked for its index. One single
                      // task writes the result, so the shared data needs no lock.
                      if (task && task->GetTaskIndex() == 1)
                          d->result = d->source->Resample(nullptr, d->destination, nullptr, Lanczos3Kernel,
                                                          3.0, 0, GetThreadPool());
                      return 0;
                  },
                  &data),
              0);
    // Read after RunParallel has returned, when the task can no longer write to it.
    EXPECT_EQ(data.result, 0);
    EXPECT_EQ(Read(inside), Read(direct));
}

TEST_F(ResampleBands, ProgressFlagsChangeNoPixel)
{
    PIC source = Make(kPicTypeRGB, 120, 90, RandomSamples(kPicTypeRGB, 120, 90, 14));
    PIC quiet = Make(kPicTypeRGB, 50, 200);
    PIC shown = Make(kPicTypeRGB, 50, 200);
    ASSERT_EQ(source.Resample(nullptr, &quiet, nullptr, Lanczos3Kernel, 3.0, 0, &m_pool), 0);
    // The progress value is the one difference between the two calls. It may alter what is
    // reported on the way but no sample of the result.
    ASSERT_EQ(source.Resample(nullptr, &shown, nullptr, Lanczos3Kernel, 3.0, 5, &m_pool), 0);
    EXPECT_EQ(Read(quiet), Read(shown));
}

TEST(ResamplePicture, MaskOfAnotherDepthIsResampledApart)
{
    const std::int32_t type = kPicTypeRGB | kPicDepth16;
    PIC source = Make(type, 19, 13, RandomSamples(type, 19, 13, 21));
    PIC mask = Make(kPicTypeGrey, 19, 13, RandomSamples(kPicTypeGrey, 19, 13, 22));
    PIC destination = Make(type, 7, 29);
    PIC destinationMask = Make(kPicTypeGrey, 7, 29);
    // With a mask of another depth the colour is not weighted by it. Both pictures are filtered
    // independently, so a pixel under mask 0 still spreads into its neighbours here, unlike with a
    // mask of the same depth.
    ASSERT_EQ(source.Resample(&mask, &destination, &destinationMask, CatmullRomKernel, 2.0, 0, nullptr), 0);
    PIC plain = Make(type, 7, 29);
    PIC plainMask = Make(kPicTypeGrey, 7, 29);
    // The two plain calls state the rule: the pair must equal a picture resampled without a mask
    // and a mask resampled as a picture.
    ASSERT_EQ(source.Resample(nullptr, &plain, nullptr, CatmullRomKernel, 2.0, 0, nullptr), 0);
    ASSERT_EQ(mask.Resample(nullptr, &plainMask, nullptr, CatmullRomKernel, 2.0, 0, nullptr), 0);
    EXPECT_EQ(Read(destination), Read(plain));
    EXPECT_EQ(Read(destinationMask), Read(plainMask));
}

TEST(ResamplePicture, OvershootClampsIntegerSamplesOnly)
{
    // A hard edge enlarged with Lanczos 3 rings on both sides.
    const std::vector<double> edge8 = {0, 0, 0, 0, 255, 255, 255, 255};
    // One row high on both sides, so the vertical pass is an identity and the ringing comes from
    // the horizontal pass alone.
    PIC source8 = Make(kPicTypeGrey, 8, 1, edge8);
    PIC out8 = Make(kPicTypeGrey, 29, 1);
    ASSERT_EQ(source8.Resample(nullptr, &out8, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 0);
    // The 8-bit limits 0 and 255 would also be met without any ringing. What these lines rule out
    // is a sum that wraps round, such as a little below 0 turning into a high byte.
    std::vector<double> got8 = Read(out8);
    EXPECT_EQ(*std::min_element(got8.begin(), got8.end()), 0);
    EXPECT_EQ(*std::max_element(got8.begin(), got8.end()), 255);

    const std::vector<double> edgeF = {0, 0, 0, 0, 1, 1, 1, 1};
    PIC sourceF = Make(kPicTypeGrey | kPicDepthFloat, 8, 1, edgeF);
    PIC outF = Make(kPicTypeGrey | kPicDepthFloat, 29, 1);
    ASSERT_EQ(sourceF.Resample(nullptr, &outF, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 0);
    std::vector<double> gotF = Read(outF);
    // The same edge as floats shows that the overshoot exists and is kept: more than 0.01 beyond
    // both ends of the range.
    EXPECT_LT(*std::min_element(gotF.begin(), gotF.end()), -0.01);
    EXPECT_GT(*std::max_element(gotF.begin(), gotF.end()), 1.01);
}

TEST(ResamplePicture, InvisiblePixelsGetZeroColourAndMask)
{
    for (std::int32_t depth : {0, kPicDepth16, kPicDepthFloat}) {
        SCOPED_TRACE(depth);
        const std::int32_t type = kPicTypeRGB | depth;
        PIC source = Make(type, 10, 6, RandomSamples(type, 10, 6, 31));
        // One zero for each of the 10 x 6 pixels. The depth alone serves as the type of the mask,
        // which gives one channel of the same depth as the colour.
        PIC mask = Make(depth, 10, 6, std::vector<double>(60, 0.0));
        PIC destination = Make(type, 4, 9);
        PIC destinationMask = Make(depth, 4, 9);
        // Stale content must not survive.
        ASSERT_EQ(destination.FillWithLevel(200), 0);
        ASSERT_EQ(destinationMask.FillWithLevel(200), 0);
        // The row function for floats leaves a value as it was when its weights sum to 0, but a
        // whole picture gets 0 written. Otherwise the level 200 filled in above would show through
        // in places that nothing covers.
        ASSERT_EQ(source.Resample(&mask, &destination, &destinationMask, Lanczos3Kernel, 3.0, 0, nullptr), 0);
        for (double v : Read(destination))
            EXPECT_EQ(v, 0.0);
        for (double v : Read(destinationMask))
            EXPECT_EQ(v, 0.0);
    }
}

TEST(ResamplePicture, ExtremeSizes)
{
    // One pixel spread over many; a long row averaged into one pixel by area.
    PIC dot = Make(kPicTypeRGB, 1, 1, {10, 20, 30});
    PIC spread = Make(kPicTypeRGB, 5, 3);
    ASSERT_EQ(dot.Resample(nullptr, &spread, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 0);
    // 5 x 3 pixels, and i x 3 is the first channel of pixel i. The kernel has one source pixel in
    // each direction, so its normalised weight is one and the colour is the same everywhere.
    for (std::size_t i = 0; i < 15; ++i)
        EXPECT_EQ(Read(spread)[i * 3], 10.0);

    // Samples alternate between 100 and 200, so their average is 150 and depends on all of the
    // row: dropping one half of the samples would give 100 or 200.
    std::vector<double> ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<double>(i % 2 == 0 ? 100 : 200);
    PIC row = Make(kPicTypeGrey, 1000, 1, ramp);
    PIC one = Make(kPicTypeGrey, 1, 1);
    ASSERT_EQ(row.Resample(nullptr, &one, nullptr, BoxKernel, 0.5, 0, nullptr), 0);
    // The tolerance of one level covers the rounding of a thousand added weights and the cut to a
    // whole byte.
    EXPECT_NEAR(Read(one)[0], 150.0, 1.0);
}

class CancelledAction : public GSThreadActionObject
{
public:
    // The action is not run here. The band receives it to ask whether it was cancelled, so there
    // is nothing to execute.
    void Execute() override {}
};

TEST(ResamplePicture, CancelledBandStopsAndKeepsUnproducedRows)
{
    PIC source = Make(kPicTypeGrey, 40, 60, RandomSamples(kPicTypeGrey, 40, 60, 41));
    PIC destination = Make(kPicTypeGrey, 20, 30);
    ASSERT_EQ(destination.FillWithLevel(77), 0);
    // A grey picture has one sample for each pixel, so the horizontal table has a stride of 1. The
    // vertical table counts rows. ResampleBand gets both tables ready made, so their counts must
    // fit the two sizes passed with them.
    ContributionTablePtr horizontal(CreateContributionTable(Lanczos3Kernel, 3.0, 40, 20, 1));
    ContributionTablePtr vertical(CreateContributionTable(Lanczos3Kernel, 3.0, 60, 30, 1));
    CancelledAction* action = new CancelledAction;
    // The test holds its own reference while the band uses the action, and gives it back with
    // Release once the band has returned. A counted object is not deleted directly.
    action->Retain();
    // Cancelled before the band starts, so the first time the band asks it gets the answer to
    // stop, and the outcome does not depend on timing.
    action->Cancel();
    EXPECT_EQ(ResampleBand(source, nullptr, source.GetSize(), &destination, nullptr, destination.GetSize(),
                           Lanczos3Kernel, 3.0, horizontal.get(), vertical.get(), 0, 30, 0, action),
              1);
    action->Release();
    // The first row of the first burst is made, then the band stops: the last rows keep 77.
    const std::vector<double> got = Read(destination);
    // The check starts at row 10 of 30, with 20 samples a row, which leaves room for the rows made
    // before the band stops. A cancelled band returns 1 and does not clear what it did not reach.
    for (std::size_t i = 20 * 10; i < got.size(); ++i)
        ASSERT_EQ(got[i], 77.0) << i;
}

TEST(ResamplePicture, SourceAsItsOwnDestination)
{
    // Same size into itself (the only size a picture can be its own destination at): every pixel
    // depends on its own source pixel alone, so the picture stays as it was, also with bands.
    const std::vector<double> values = RandomSamples(kPicTypeRGB, 40, 70, 81);
    PIC picture = Make(kPicTypeRGB, 40, 70, values);
    GSGenericThreadActionObject pool;
    pool.StartThreads(3);
    // Equal sizes give one weight of 1 for each sample, so a row can be overwritten with itself,
    // whichever band gets there first.
    ASSERT_EQ(picture.Resample(nullptr, &picture, nullptr, Lanczos3Kernel, 3.0, 0, &pool), 0);
    pool.StopThreads();
    EXPECT_EQ(Read(picture), values);
    // A destination that shares the source's pixels gets its own.
    PIC shared(picture);
    // The copy shares its pixels with the source until it is written to. The call has to give the
    // destination a store of its own first, or it would write into the picture it reads from; the
    // following lines check the separate store and the unchanged source.
    ASSERT_EQ(picture.Resample(nullptr, &shared, nullptr, CatmullRomKernel, 2.0, 0, nullptr), 0);
    EXPECT_NE(shared.GetStore(), picture.GetStore());
    EXPECT_EQ(Read(picture), values);
}

TEST(ResamplePicture, DestinationInsideTheSourceGetsWhatAnApartOneGets)
{
    // The destination is a view of the source's bottom half (so also the mask's): the vertical
    // pass writes rows that later destination rows still read, and on the pool bands write rows
    // that other bands read. The result must be the one of an apart destination.
    const std::vector<double> colour = RandomSamples(kPicTypeRGB, 40, 70, 83);
    const std::vector<double> weights = RandomSamples(kPicTypeGrey, 40, 70, 84);
    // Half the height at the same width, the size of the view used below. The horizontal pass is
    // therefore an identity, and the vertical one with Lanczos 3 at scale 0.5 reads about twelve
    // source rows for each row it writes.
    PIC expected = Make(kPicTypeRGB, 40, 35);
    PIC expectedMasked = Make(kPicTypeRGB, 40, 35);
    PIC expectedMask = Make(kPicTypeGrey, 40, 35);
    {
        // The expected pictures come from sources that share no pixels with them. The block ends
        // these sources before the overlapping ones are made.
        PIC source = Make(kPicTypeRGB, 40, 70, colour);
        PIC mask = Make(kPicTypeGrey, 40, 70, weights);
        ASSERT_EQ(source.Resample(nullptr, &expected, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 0);
        ASSERT_EQ(source.Resample(&mask, &expectedMasked, &expectedMask, Lanczos3Kernel, 3.0, 0, nullptr), 0);
    }
    GSGenericThreadActionObject pool;
    pool.StartThreads(3);
    // The null pool is cast so that both elements of the list have the same type. It stands for
    // one band on the calling thread, where the overlap matters between the rows of a single pass.
    for (GSGenericThreadActionObject* on : {static_cast<GSGenericThreadActionObject*>(nullptr), &pool}) {
        SCOPED_TRACE(on ? "pool" : "one band");
        // The source is made again in each round, because the round before has overwritten its
        // bottom half.
        PIC source = Make(kPicTypeRGB, 40, 70, colour);
        PIC mask = Make(kPicTypeGrey, 40, 70, weights);
        PIC view;
        // The rectangle holds edges, not a size: rows 35 up to but not including 70, thus 40 x 35
        // pixels. Writing to the view writes to the source's own store.
        ASSERT_EQ(PIC::CreateView(view, source, GSPixelRect{0, 35, 40, 70}), 0);
        ASSERT_EQ(source.Resample(nullptr, &view, nullptr, Lanczos3Kernel, 3.0, 0, on), 0);
        EXPECT_EQ(Read(view), Read(expected));

        // Masked: colour and mask are each written into the bottom half of their own source.
        source = Make(kPicTypeRGB, 40, 70, colour);
        // Colour and mask are both fresh again, and the views are created anew below so that they
        // refer to these pictures and not to the ones used for the unmasked call.
        mask = Make(kPicTypeGrey, 40, 70, weights);
        PIC maskView;
        ASSERT_EQ(PIC::CreateView(view, source, GSPixelRect{0, 35, 40, 70}), 0);
        ASSERT_EQ(PIC::CreateView(maskView, mask, GSPixelRect{0, 35, 40, 70}), 0);
        // The mask is read for the colour and for its own result, so both have to be protected
        // from the rows already written.
        ASSERT_EQ(source.Resample(&mask, &view, &maskView, Lanczos3Kernel, 3.0, 0, on), 0);
        EXPECT_EQ(Read(view), Read(expectedMasked));
        EXPECT_EQ(Read(maskView), Read(expectedMask));
    }
    pool.StopThreads();
}

TEST(ResamplePicture, RefusesWhatItCannotAddress)
{
    PIC source = Make(kPicTypeRGB, 8, 8, RandomSamples(kPicTypeRGB, 8, 8, 51));
    // 64-bit samples.
    PIC doubles = Make(kPicTypeGrey | kPicDepthDouble, 8, 8);
    PIC doublesOut = Make(kPicTypeGrey | kPicDepthDouble, 4, 4);
    // Refused with the return value 1. The source and the destination agree in type here, so it is
    // the depth alone that is turned down.
    EXPECT_EQ(doubles.Resample(nullptr, &doublesOut, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 1);
    // A destination of another layout.
    PIC grey = Make(kPicTypeGrey, 4, 4);
    // Source and destination must match in channels and in depth. The grey picture breaks the
    // first rule and the 16-bit one below breaks the second; resampling does not convert between
    // them.
    EXPECT_EQ(source.Resample(nullptr, &grey, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 1);
    PIC rgb16 = Make(kPicTypeRGB | kPicDepth16, 4, 4);
    EXPECT_EQ(source.Resample(nullptr, &rgb16, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 1);
    // No destination, an empty source.
    EXPECT_EQ(source.Resample(nullptr, nullptr, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 1);
    // A picture without Create has no pixels to read, and that is reported like the other refusals
    // and not treated as an empty success.
    PIC empty;
    PIC out = Make(kPicTypeRGB, 4, 4);
    EXPECT_EQ(empty.Resample(nullptr, &out, nullptr, Lanczos3Kernel, 3.0, 0, nullptr), 1);
    // Masks of the wrong size or kind.
    PIC destination = Make(kPicTypeRGB, 4, 4);
    // One column narrower than the source. Mask and source are read with the same table, so a mask
    // of another width would be read outside its rows.
    PIC smallMask = Make(kPicTypeGrey, 7, 8);
    PIC destinationMask = Make(kPicTypeGrey, 4, 4);
    EXPECT_EQ(source.Resample(&smallMask, &destination, &destinationMask, Lanczos3Kernel, 3.0, 0, nullptr),
              1);
    // Three samples for each pixel, where a mask must have one. Size and depth are right, so the
    // number of channels is what is refused.
    PIC rgbMask = Make(kPicTypeRGB, 8, 8);
    EXPECT_EQ(source.Resample(&rgbMask, &destination, &destinationMask, Lanczos3Kernel, 3.0, 0, nullptr), 1);
    PIC bitmapMask = Make(kPicTypeBitmap, 8, 8);
    EXPECT_EQ(source.Resample(&bitmapMask, &destination, &destinationMask, Lanczos3Kernel, 3.0, 0, nullptr),
              1);
}

TEST(ResamplePicture, BitmapIsConvertedAndItsMaskFiltered)
{
    // Same size: the bitmap is copied bit for bit, its mask resampled with the kernel.
    PIC bitmap = Make(kPicTypeBitmap, 13, 3);
    bitmap.GetWritableRow(1)[0] = 0xA5;
    bitmap.GetWritableRow(1)[1] = 0x38;
    PIC mask = Make(kPicTypeGrey, 13, 3, RandomSamples(kPicTypeGrey, 13, 3, 61));
    PIC destination = Make(kPicTypeBitmap, 13, 3);
    PIC destinationMask = Make(kPicTypeGrey, 13, 3);
    ASSERT_EQ(bitmap.Resample(&mask, &destination, &destinationMask, Lanczos3Kernel, 3.0, 0, nullptr), 0);
    EXPECT_EQ(destination.GetRow(1)[0], 0xA5);
    // The mask 0xF8 keeps the five high bits, the pixels 8 to 12. The three low bits are padding,
    // and the test makes no demand on them.
    EXPECT_EQ(destination.GetRow(1)[1] & 0xF8, 0x38);
    // The sizes are equal, so the kernel pass over the mask is an identity and gives back the same
    // samples.
    EXPECT_EQ(Read(destinationMask), Read(mask));
}

TEST(ResamplePicture, ResampleToSizeMakesNewPictures)
{
    PIC source = Make(kPicTypeRGB, 30, 20, RandomSamples(kPicTypeRGB, 30, 20, 71));
    PIC mask = Make(kPicTypeGrey, 30, 20, RandomSamples(kPicTypeGrey, 30, 20, 72));
    // Both outputs start as empty pictures: ResampleToSize creates them in the size asked for,
    // where Resample needs them made beforehand.
    PIC out;
    PIC outMask;
    // The kernel is chosen by its mode here. IMCatmullRom stands for the Catmull-Rom kernel with
    // radius 2, the pair that is passed directly to the comparison call below.
    ASSERT_EQ(source.ResampleToSize(mask, GSPixelPoint{12, 45}, &out, &outMask, IMCatmullRom, nullptr), 0);
    EXPECT_EQ(out.GetSize(), (GSPixelPoint{12, 45}));
    EXPECT_EQ(outMask.GetSize(), (GSPixelPoint{12, 45}));
    PIC expected = Make(kPicTypeRGB, 12, 45);
    PIC expectedMask = Make(kPicTypeGrey, 12, 45);
    ASSERT_EQ(source.Resample(&mask, &expected, &expectedMask, CatmullRomKernel, 2.0, 0, nullptr), 0);
    EXPECT_EQ(Read(out), Read(expected));
    EXPECT_EQ(Read(outMask), Read(expectedMask));
    // A size with a zero side is refused with 1, just as a table with no destination samples is.
    EXPECT_EQ(source.ResampleToSize(mask, GSPixelPoint{0, 5}, &out, &outMask, IMCatmullRom, nullptr), 1);
}

} // namespace
