// Resampling kernels and contribution tables: kernel values, the mode and quality selections,
// tap counts, and whole tables in every regime (identity, enlarging, reducing with folded edges,
// area integration) against weights worked out independently, stride, explicit scale and offset,
// refused arguments and the float row operations.

#include "picture/geometry/ResampleKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// A NaN compares unequal to every number, itself included, so a comparison with 0.0 fails if a
// kernel passes its NaN argument through. The same constant serves as a bad radius, scale and
// offset in the tests of the tap counts and of the refused arguments.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One kernel evaluated at one point. The name is printed on a failure, since a function pointer
// would say nothing about which kernel was wrong.
struct KernelCase
{
    const char* name;
    ResampleKernel kernel;
    double x;
    double expected;
};

TEST(ResampleKernels, ValuesAtWorkedPoints)
{
    // The points sit on the centres, the support edges and both signs. The box is half open: -0.5
    // weighs 1 and 0.5 weighs 0, so boxes laid side by side cover a point on their common edge
    // once, not twice. Half way between samples the four cubic weights sum to one: for spline16, 2
    // x (0.575 - 0.075) = 1, and for Catmull-Rom, 2 x (0.5625 - 0.0625) = 1.
    const KernelCase cases[] = {
        {"box -0.5", BoxKernel, -0.5, 1.0},
        {"box 0.5", BoxKernel, 0.5, 0.0},
        {"box 0.4999", BoxKernel, 0.4999, 1.0},
        {"box -0.5001", BoxKernel, -0.5001, 0.0},
        {"spline16 0", Spline16Kernel, 0.0, 1.0},
        {"spline16 0.5", Spline16Kernel, 0.5, 0.575},
        {"spline16 -0.5", Spline16Kernel, -0.5, 0.575},
        {"spline16 1", Spline16Kernel, 1.0, 0.0},
        {"spline16 1.5", Spline16Kernel, 1.5, -0.075},
        {"spline16 2", Spline16Kernel, 2.0, 0.0},
        {"lanczos3 0", Lanczos3Kernel, 0.0, 1.0},
        {"lanczos3 0.5", Lanczos3Kernel, 0.5, 0.6079271018540267},
        {"lanczos3 -1.5", Lanczos3Kernel, -1.5, -0.13509491152311703},
        {"lanczos3 1", Lanczos3Kernel, 1.0, 0.0},
        {"lanczos3 2.999", Lanczos3Kernel, 2.999, 1.1118501902509386e-07},
        {"lanczos3 3", Lanczos3Kernel, 3.0, 0.0},
        {"lanczos3 7", Lanczos3Kernel, 7.0, 0.0},
        {"lanczos8 0.5", Lanczos8Kernel, 0.5, 0.6325370350028462},
        {"lanczos8 -7.5", Lanczos8Kernel, -7.5, -0.0028112757111237664},
        {"lanczos8 8", Lanczos8Kernel, 8.0, 0.0},
        {"mitchell 0", MitchellNetravaliKernel, 0.0, 0.8888888888888888},
        {"mitchell 0.5", MitchellNetravaliKernel, 0.5, 0.5347222222222221},
        {"mitchell 1", MitchellNetravaliKernel, 1.0, 0.0555555555555558},
        {"mitchell -1.5", MitchellNetravaliKernel, -1.5, -0.03472222222222232},
        {"mitchell 2", MitchellNetravaliKernel, 2.0, 0.0},
        {"catmull-rom 0", CatmullRomKernel, 0.0, 1.0},
        {"catmull-rom 0.5", CatmullRomKernel, 0.5, 0.5625},
        {"catmull-rom 1", CatmullRomKernel, 1.0, 0.0},
        {"catmull-rom -1.5", CatmullRomKernel, -1.5, -0.0625},
        {"catmull-rom 2", CatmullRomKernel, 2.0, 0.0},
        {"cubic spline 0", CubicSplineKernel, 0.0, 0.6666666666666666},
        {"cubic spline 0.5", CubicSplineKernel, 0.5, 0.47916666666666663},
        {"cubic spline -1", CubicSplineKernel, -1.0, 0.16666666666666666},
        {"cubic spline 1.5", CubicSplineKernel, 1.5, 0.020833333333333332},
        {"cubic spline 2", CubicSplineKernel, 2.0, 0.0},
    };
    // The tolerance is absolute and leaves room for the last bits alone. Mitchell at 1 is 1/18,
    // and the listed 0.0555555555555558 already differs from it in the sixteenth decimal, so an
    // exact comparison would tie the test to one order of evaluation.
    for (const KernelCase& c : cases)
        EXPECT_NEAR(c.kernel(c.x), c.expected, 1e-15) << c.name;
    // Not a number weighs nothing.
    for (ResampleKernel k : {BoxKernel, Spline16Kernel, Lanczos3Kernel, Lanczos8Kernel,
                             MitchellNetravaliKernel, CatmullRomKernel, CubicSplineKernel})
        EXPECT_EQ(k(kNaN), 0.0);
}

TEST(ResampleKernels, InterpolationModesSelectKernelAndRadius)
{
    // Mode -1 selects the same pair as IMLanczos3. The next-pixel and liquid modes, and numbers
    // outside the known range, give a null kernel with radius 0, which a caller has to test for
    // before it builds a table. Bilinear maps to the box of radius 0.5: the mixing of neighbours
    // comes from integrating the box over the source samples, not from the kernel's shape.
    const struct
    {
        std::int32_t mode;
        ResampleKernel kernel;
        double radius;
    } cases[] = {
        {-1, Lanczos3Kernel, 3.0},
        {IMNextPixel, nullptr, 0.0},
        {IMBilinear, BoxKernel, 0.5},
        {IMBicubic, Spline16Kernel, 2.0},
        {IMLanczos3, Lanczos3Kernel, 3.0},
        {IMLanczos8, Lanczos8Kernel, 8.0},
        {IMMitchellNetravali, MitchellNetravaliKernel, 2.0},
        {IMCatmullRom, CatmullRomKernel, 2.0},
        {IMCubicSpline, CubicSplineKernel, 2.0},
        {IMLiquid, nullptr, 0.0},
        {9, nullptr, 0.0},
        {-2, nullptr, 0.0},
        {1000, nullptr, 0.0},
    };
    for (const auto& c : cases) {
        // Both outputs start with values that no case expects as a pair, so an output that is left
        // unwritten shows up. For the cubic spline mode the preset kernel equals the expected one,
        // and there the radius of 99 does the work.
        ResampleKernel kernel = CubicSplineKernel;
        double radius = 99.0;
        GetInterpolationKernel(c.mode, &kernel, &radius);
        EXPECT_EQ(kernel, c.kernel) << "mode " << c.mode;
        EXPECT_EQ(radius, c.radius) << "mode " << c.mode;
    }
}

TEST(ResampleKernels, QualityKernelLeavesTheRadiusForQualityZero)
{
    ResampleKernel kernel = nullptr;
    double radius = 0.0;
    GetQualityKernel(2, &kernel, &radius);
    EXPECT_EQ(kernel, Lanczos3Kernel);
    EXPECT_EQ(radius, 3.0);
    GetQualityKernel(-1, &kernel, &radius);
    EXPECT_EQ(kernel, BoxKernel);
    EXPECT_EQ(radius, 0.5);
    // The radius is set to 42 because the call before left 0.5 in it, and a kept value could not
    // be told from a rewritten one. For quality 0 the kernel becomes null and the radius stays as
    // the caller had it, so a caller may not read the radius without looking at the kernel first.
    radius = 42.0;
    GetQualityKernel(0, &kernel, &radius);
    EXPECT_EQ(kernel, nullptr);
    EXPECT_EQ(radius, 42.0);
}

TEST(ResampleKernels, TapCounts)
{
    // The accepted rows equal 2 x radius / min(scale, 1), rounded up, plus one. Radius 2 at scale
    // 0.5 gives 8 + 1 = 9, and radius 0.5 at scale 1/3 gives 3 + 1 = 4. Enlarging does not narrow
    // the kernel, so radius 3 at scale 4 stays at 7. A count of 0 means refusal: a negative or NaN
    // radius, a scale that is not positive, or a count beyond 32 bits, as with radius 3 at 1e-12,
    // which would need about 6e12 taps.
    const struct
    {
        double radius;
        double scale;
        std::int32_t taps;
    } cases[] = {{3.0, 1.0, 7},  {2.0, 1.0, 5},   {8.0, 1.0, 17},  {0.5, 1.0, 2},  {3.0, 4.0, 7},
                 {2.0, 0.5, 9},  {0.5, 0.5, 3},   {3.0, 0.25, 25}, {3.0, 0.3, 21}, {0.5, 1.0 / 3, 4},
                 {0.0, 1.0, 1},  {-1.0, 1.0, 0},  {kNaN, 1.0, 0},  {3.0, 0.0, 0},  {3.0, -1.0, 0},
                 {3.0, kNaN, 0}, {3.0, 1e-12, 0}, {1e300, 1.0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ResampleTapCount(c.radius, c.scale), c.taps) << c.radius << " at " << c.scale;
}

// ---- whole tables --------------------------------------------------------------------------------

struct EntryCase
{
    // The first and last source index that a destination sample reads, both inclusive and written
    // for a stride of 1. The comparison multiplies them by the stride of the table under test.
    std::int32_t first;
    std::int32_t last;
    // One weight for each source from first to last. Zeros at the ends of a window are listed too,
    // because they are part of the entry's count.
    std::vector<float> weights;
};

// One call of the table builder with the whole table it must give. The scale is not listed, as it
// follows from the two counts: 9 to 4 is a scale of 4/9.
struct TableCase
{
    const char* name;
    ResampleKernel kernel;
    double radius;
    std::int32_t sourceCount;
    std::int32_t destinationCount;
    // The width of the whole table, which is an upper bound for its entries. Lanczos3_9to4 has 2 x
    // 3 x 9/4 = 13.5, rounded up to 14, plus one = 15 slots, while its longest entry uses 9
    // because the source has no more samples.
    std::int32_t taps;
    // One entry for each destination sample, in order. ExpectTable indexes this list by the
    // destination without a bounds check, so its length must equal destinationCount.
    std::vector<EntryCase> entries;
};

// Worked out with an independent implementation in double precision, weights rounded to single
// precision, summed and normalised in single precision.
const TableCase kTables[] = {
    {"Bilinear2to4",
     BoxKernel,
     0.5,
     2,
     4,
     2,
     {
         {0, 0, {1.0f}},
         {0, 1, {0.7500075101852417f, 0.2499925047159195f}},
         {0, 1, {0.25000250339508057f, 0.7499974966049194f}},
         {1, 1, {1.0f}},
     }},
    {"Bilinear4to2",
     BoxKernel,
     0.5,
     4,
     2,
     3,
     {
         {0, 1, {0.5000025033950806f, 0.49999749660491943f}},
         {2, 3, {0.5000025033950806f, 0.49999749660491943f}},
     }},
    {"Bilinear3to1",
     BoxKernel,
     0.5,
     3,
     1,
     4,
     {
         {0, 2, {0.33333444595336914f, 0.33333444595336914f, 0.3333311080932617f}},
     }},
    {"Bilinear5to3",
     BoxKernel,
     0.5,
     5,
     3,
     3,
     {
         {0, 1, {0.6000036001205444f, 0.3999963700771332f}},
         {1, 3, {0.11111185699701309f, 0.6666711568832397f, 0.22221703827381134f}},
         {3, 4, {0.2500018775463104f, 0.749998152256012f}},
     }},
    {"Lanczos3_4to8",
     Lanczos3Kernel,
     3.0,
     4,
     8,
     7,
     {
         {0, 3, {1.1306500434875488f, -0.16878573596477509f, 0.038135722279548645f, 0.0f}},
         {0, 3, {0.8092832565307617f, 0.2456669956445694f, -0.061638493090867996f, 0.00668829120695591f}},
         {0, 3, {0.25552114844322205f, 0.8417450189590454f, -0.12565740942955017f, 0.028391238301992416f}},
         {0, 3, {-0.1384657919406891f, 0.9275449514389038f, 0.28156667947769165f, -0.07064581662416458f}},
         {0, 3, {-0.07064581662416458f, 0.28156667947769165f, 0.9275449514389038f, -0.1384657919406891f}},
         {0, 3, {0.028391238301992416f, -0.12565740942955017f, 0.8417450189590454f, 0.25552114844322205f}},
         {0, 3, {0.00668829120695591f, -0.061638493090867996f, 0.2456669956445694f, 0.8092832565307617f}},
         {0, 3, {0.0f, 0.03813571855425835f, -0.1687857210636139f, 1.1306499242782593f}},
     }},
    {"Lanczos3_9to4",
     Lanczos3Kernel,
     3.0,
     9,
     4,
     15,
     {
         {0,
          7,
          {0.44262492656707764f, 0.42361506819725037f, 0.20364032685756683f, -0.018875380977988243f,
           -0.060234613716602325f, -0.005562459118664265f, 0.013326381333172321f, 0.0014657960273325443f}},
         {0,
          8,
          {-0.07743777334690094f, 0.07471322268247604f, 0.33337143063545227f, 0.4431363046169281f,
           0.27091994881629944f, 0.022032739594578743f, -0.0655413344502449f, -0.018935810774564743f,
           0.01774129457771778f}},
         {0,
          8,
          {0.01774129457771778f, -0.018935810774564743f, -0.0655413344502449f, 0.022032739594578743f,
           0.27091994881629944f, 0.4431363046169281f, 0.33337143063545227f, 0.07471322268247604f,
           -0.07743777334690094f}},
         {1,
          8,
          {0.0014657960273325443f, 0.013326381333172321f, -0.005562459118664265f, -0.060234613716602325f,
           -0.018875380977988243f, 0.20364032685756683f, 0.42361506819725037f, 0.44262492656707764f}},
     }},
    {"CatmullRom6to3",
     CatmullRomKernel,
     2.0,
     6,
     3,
     9,
     {
         {0, 4, {0.5f, 0.43359375f, 0.11328125f, -0.03515625f, -0.01171875f}},
         {0, 5, {-0.046875f, 0.11328125f, 0.43359375f, 0.43359375f, 0.11328125f, -0.046875f}},
         {1, 5, {-0.01171875f, -0.03515625f, 0.11328125f, 0.43359375f, 0.5f}},
     }},
    {"Spline16_3to5",
     Spline16Kernel,
     2.0,
     3,
     5,
     5,
     {
         {0, 2, {1.0769230127334595f, -0.07692307978868484f, 0.0f}},
         {0, 2, {0.6444444060325623f, 0.414814829826355f, -0.059259261935949326f}},
         {0, 2, {-0.0f, 1.0f, -0.0f}},
         {0, 2, {-0.059259265661239624f, 0.41481485962867737f, 0.644444465637207f}},
         {0, 2, {0.0f, -0.07692307978868484f, 1.0769230127334595f}},
     }},
    {"Mitchell7to3",
     MitchellNetravaliKernel,
     2.0,
     7,
     3,
     11,
     {
         {0,
          5,
          {0.43516263365745544f, 0.36474013328552246f, 0.19426904618740082f, 0.023797957226634026f,
           -0.015541523694992065f, -0.0024283630773425102f}},
         {0,
          6,
          {-0.019941633567214012f, 0.06614785641431808f, 0.2631322741508484f, 0.3813229501247406f,
           0.2631322741508484f, 0.06614785641431808f, -0.019941633567214012f}},
         {1,
          6,
          {-0.002428363310173154f, -0.015541525557637215f, 0.023797960951924324f, 0.194269061088562f,
           0.36474016308784485f, 0.4351626932621002f}},
     }},
    {"CubicSpline4to7",
     CubicSplineKernel,
     2.0,
     4,
     7,
     5,
     {
         {0, 2, {0.8855743408203125f, 0.11442573368549347f, 0.0f}},
         {0, 2, {0.5879249572753906f, 0.40413087606430054f, 0.007944073528051376f}},
         {0, 3, {0.20476219058036804f, 0.6617870330810547f, 0.13345076143741608f, 0.0f}},
         {0, 3, {0.0208333358168602f, 0.479166716337204f, 0.479166716337204f, 0.0208333358168602f}},
         {0, 3, {0.0f, 0.13345077633857727f, 0.6617870926856995f, 0.20476220548152924f}},
         {1, 3, {0.007944073528051376f, 0.40413087606430054f, 0.5879249572753906f}},
         {1, 3, {0.0f, 0.11442573368549347f, 0.8855743408203125f}},
     }},
    {"Lanczos8_5to11",
     Lanczos8Kernel,
     8.0,
     5,
     11,
     17,
     {
         {0,
          4,
          {1.1433980464935303f, -0.2353895604610443f, 0.11993326246738434f, -0.07127198576927185f,
           0.04333021491765976f}},
         {0,
          4,
          {0.8716282248497009f, 0.19054153561592102f, -0.08001144230365753f, 0.045476462692022324f,
           -0.027634818106889725f}},
         {0,
          4,
          {0.41538509726524353f, 0.7320514917373657f, -0.18665044009685516f, 0.09746494889259338f,
           -0.0582510381937027f}},
         {0,
          4,
          {-0.08093148469924927f, 1.0013196468353271f, 0.09803936630487442f, -0.04334837198257446f,
           0.024920891970396042f}},
         {0,
          4,
          {-0.19639714062213898f, 0.5876277089118958f, 0.7068070769309998f, -0.21017509698867798f,
           0.11213741451501846f}},
         {0,
          4,
          {-2.8962968142380715e-16f, 4.512456324027366e-16f, 1.0f, -3.752705886822885e-16f,
           2.194379272043052e-16f}},
         {0,
          4,
          {0.11213741451501846f, -0.21017509698867798f, 0.7068070769309998f, 0.5876277089118958f,
           -0.19639714062213898f}},
         {0,
          4,
          {0.024920891970396042f, -0.04334837198257446f, 0.09803936630487442f, 1.0013196468353271f,
           -0.08093148469924927f}},
         {0,
          4,
          {-0.0582510381937027f, 0.09746494889259338f, -0.18665044009685516f, 0.7320514917373657f,
           0.41538509726524353f}},
         {0,
          4,
          {-0.027634818106889725f, 0.045476462692022324f, -0.08001144230365753f, 0.19054153561592102f,
           0.8716282248497009f}},
         {0,
          4,
          {0.04333021491765976f, -0.07127198576927185f, 0.11993326246738434f, -0.2353895604610443f,
           1.1433980464935303f}},
     }},
    {"Lanczos8_20to3",
     Lanczos8Kernel,
     8.0,
     20,
     3,
     108,
     {
         {0,
          19,
          {0.17208127677440643f,    0.1317468136548996f,    0.14609219133853912f,   0.14981941878795624f,
           0.14242194592952728f,    0.12490349262952805f,   0.09961298108100891f,   0.0698615238070488f,
           0.039390306919813156f,   0.011784800328314304f,  -0.010061707347631454f, -0.024344373494386673f,
           -0.030540194362401962f,  -0.029375430196523666f, -0.022586094215512276f, -0.012527331709861755f,
           -0.0017119859112426639f, 0.007633492350578308f,  0.013916956260800362f,  0.02188185043632984f}},
         {0,
          19,
          {-0.04342932626605034f, -0.02729659155011177f,  -0.015715915709733963f, 0.003748418763279915f,
           0.02970844693481922f,  0.05959874391555786f,   0.09001020342111588f,   0.11718880385160446f,
           0.13761618733406067f,  0.14857101440429688f,   0.14857101440429688f,   0.13761618733406067f,
           0.11718880385160446f,  0.09001020342111588f,   0.05959874391555786f,   0.02970844693481922f,
           0.003748418763279915f, -0.015715915709733963f, -0.02729659155011177f,  -0.04342932626605034f}},
         {0,
          19,
          {0.02188185229897499f,   0.013916956260800362f,  0.007633492350578308f,  -0.0017119859112426639f,
           -0.012527331709861755f, -0.022586094215512276f, -0.029375430196523666f, -0.030540194362401962f,
           -0.024344373494386673f, -0.010061707347631454f, 0.011784800328314304f,  0.039390306919813156f,
           0.0698615238070488f,    0.09961298108100891f,   0.12490349262952805f,   0.14242194592952728f,
           0.14981941878795624f,   0.14609219133853912f,   0.1317468136548996f,    0.17208130657672882f}},
     }},
};

// Compares a whole table with its worked entries. A failed ASSERT in a helper leaves the helper
// alone, so the calling loop goes on to its next table; the case name in every message tells them
// apart.
void ExpectTable(const ContributionTable* table, const TableCase& c, std::int32_t stride)
{
    ASSERT_NE(table, nullptr) << c.name;
    ASSERT_EQ(table->destinationCount, c.destinationCount) << c.name;
    EXPECT_EQ(table->tapCount, c.taps) << c.name;
    // The loop runs over the expected count. The assertion above made sure the table has the same
    // number of entries, so neither side is indexed past its end.
    for (std::int32_t i = 0; i < c.destinationCount; ++i) {
        const ContributionEntry& e = (*table)[i];
        const EntryCase& x = c.entries[static_cast<std::size_t>(i)];
        const std::string where = std::string(c.name) + " entry " + std::to_string(i);
        // The indexes in a table are already multiplied by the stride. Bilinear5to3 entry 1 reads
        // sources 1 to 3, which are stored as 3 and 9 with a stride of 3, while the count stays at
        // three weights.
        EXPECT_EQ(e.first, x.first * stride) << where;
        EXPECT_EQ(e.last, x.last * stride) << where;
        // This one is an ASSERT because the loop over the weights uses the table's count to index
        // the worked list.
        ASSERT_EQ(e.count, static_cast<std::int32_t>(x.weights.size())) << where;
        // Dividing by the stride turns the stored indexes back into source positions: 9/3 - 3/3 +
        // 1 = 3. An entry may not hold more weights than the sources it spans.
        EXPECT_LE(e.count, e.last / stride - e.first / stride + 1) << where;
        // The step between single precision numbers just above 1 is about 1.2e-7, so 2e-7 lets a
        // weight near 1 be off by one such step and no more.
        for (std::int32_t k = 0; k < e.count; ++k)
            EXPECT_NEAR(e.weights[k], x.weights[static_cast<std::size_t>(k)], 2e-7)
                << where << " weight " << k;
        // The slots behind an entry's own weights must be zero up to the table's width. Code that
        // runs over the full tap count then adds nothing for them, which would break if they held
        // leftovers.
        for (std::int32_t k = e.count; k < table->tapCount; ++k)
            EXPECT_EQ(e.weights[k], 0.0f) << where << " slot " << k;
    }
}

// Worked for Bilinear2to4: destination 1 is centred at (1 + 0.5) / 2 = 0.75 and its box covers
// 0.25 to 1.25, less 1e-5 at the end. That takes 0.75 of source 0 and 0.24999 of source 1, and
// dividing by the sum 0.99999 gives 0.7500075 and 0.2499925.
TEST(ContributionTables, MatchWorkedWeightsInEveryRegime)
{
    // Edges in the kernel regimes are folded onto the border sample. In CatmullRom6to3,
    // destination 0 is centred at 1.0, and sources -1, -2 and -3 would weigh 0.1133, -0.0352 and
    // -0.0117. All three are added to source 0's own 0.4336, which gives the listed 0.5; the sum
    // of the entry stays one without reading outside the source.
    for (const TableCase& c : kTables) {
        ContributionTablePtr table(
            CreateContributionTable(c.kernel, c.radius, c.sourceCount, c.destinationCount, 1));
        ExpectTable(table.get(), c, 1);
    }
}

// The stride is the distance between neighbouring pixels counted in samples. It must change the
// positions and nothing else, hence the same worked weights and counts are used again.
TEST(ContributionTables, StrideMultipliesFirstAndLast)
{
    for (const TableCase& c : kTables) {
        ContributionTablePtr table(
            CreateContributionTable(c.kernel, c.radius, c.sourceCount, c.destinationCount, 3));
        ExpectTable(table.get(), c, 3);
    }
}

// Equal counts must not evaluate the kernel at all. Mitchell weighs its centre 0.889 and the cubic
// spline 0.667, so running them at distance 0 and 1 would blur a picture that is not resized. The
// radius of 3 is not the box's own, which shows that it plays no part here either.
TEST(ContributionTables, EqualCountsGiveTheIdentityForEveryKernel)
{
    for (ResampleKernel k : {BoxKernel, Spline16Kernel, Lanczos3Kernel, Lanczos8Kernel,
                             MitchellNetravaliKernel, CatmullRomKernel, CubicSplineKernel}) {
        ContributionTablePtr table(CreateContributionTable(k, 3.0, 9, 9, 4));
        ASSERT_NE(table, nullptr);
        for (std::int32_t i = 0; i < 9; ++i) {
            const ContributionEntry& e = (*table)[i];
            EXPECT_EQ(e.count, 1);
            EXPECT_EQ(e.first, i * 4);
            EXPECT_EQ(e.last, i * 4);
            // An exact comparison: with a weight of precisely 1 the samples come through a pass
            // unchanged.
            EXPECT_EQ(e.weights[0], 1.0f);
        }
    }
}

// With a single source sample every window folds or clips onto it, so an entry is one weight of
// one whatever the kernel and the enlargement. The sizes start at 1, where the counts are equal,
// and go up to 64.
TEST(ContributionTables, OneSourceSampleFeedsEveryDestination)
{
    const struct
    {
        ResampleKernel kernel;
        double radius;
    } kernels[] = {{BoxKernel, 0.5}, {Lanczos3Kernel, 3.0}, {CatmullRomKernel, 2.0}, {Lanczos8Kernel, 8.0}};
    for (const auto& k : kernels) {
        for (std::int32_t n : {1, 2, 5, 64}) {
            ContributionTablePtr table(CreateContributionTable(k.kernel, k.radius, 1, n, 1));
            ASSERT_NE(table, nullptr);
            for (std::int32_t i = 0; i < n; ++i) {
                const ContributionEntry& e = (*table)[i];
                EXPECT_EQ(e.count, 1);
                EXPECT_EQ(e.first, 0);
                EXPECT_EQ(e.last, 0);
                EXPECT_FLOAT_EQ(e.weights[0], 1.0f);
            }
        }
    }
}

TEST(ContributionTables, ReductionsSumToOneAndStayInsideTheSource)
{
    // Strong reductions: every entry's weights are normalised and its sources lie in the source.
    const struct
    {
        // The rows reach from a 10000 to 1 average to 300 to 299, where the scale is close to 1
        // but the identity does not apply. The last two enlarge, so the same limits are checked on
        // short sources with wide kernels as well.
        ResampleKernel kernel;
        double radius;
        std::int32_t from;
        std::int32_t to;
    } cases[] = {{Lanczos3Kernel, 3.0, 1000, 7},    {BoxKernel, 0.5, 997, 13},
                 {Lanczos8Kernel, 8.0, 300, 299},   {CatmullRomKernel, 2.0, 5, 4},
                 {BoxKernel, 0.5, 10000, 1},        {Spline16Kernel, 2.0, 31, 1},
                 {CubicSplineKernel, 2.0, 7, 1000}, {MitchellNetravaliKernel, 2.0, 2, 3}};
    for (const auto& c : cases) {
        ContributionTablePtr table(CreateContributionTable(c.kernel, c.radius, c.from, c.to, 1));
        ASSERT_NE(table, nullptr);
        for (std::int32_t i = 0; i < c.to; ++i) {
            const ContributionEntry& e = (*table)[i];
            ASSERT_GE(e.count, 1);
            // The count has to stay within the tap count, since the weights of an entry have no
            // more slots than that.
            ASSERT_LE(e.count, table->tapCount);
            EXPECT_GE(e.first, 0);
            // The sources of an entry are contiguous, so first + count - 1 is the highest one
            // read. With a stride of 1 it is a plain index and must not pass the last source
            // sample.
            EXPECT_LE(e.first + e.count - 1, c.from - 1);
            EXPECT_LE(e.last, c.from - 1);
            float sum = 0.0f;
            for (std::int32_t k = 0; k < e.count; ++k)
                sum += e.weights[k];
            // The sum is taken in single precision, and for 10000 to 1 it adds ten thousand
            // weights of about 0.0001. The rounding of so many additions needs a wider tolerance
            // than the 2e-7 used for single weights.
            EXPECT_NEAR(sum, 1.0f, 1e-4f) << c.from << " to " << c.to << " entry " << i;
        }
    }
}

// The offset is counted in source samples and added after the division by the scale. Destination 0
// is centred at 0.5 / 0.5 + 1.25 = 2.25, and source 2, whose centre is 2.5, is nearest and gets
// the largest weight, 0.487. Each further destination moves by two sources, so the same inner
// weights return two positions later.
TEST(ContributionTables, ExplicitScaleAndOffset)
{
    // Lanczos 3 at scale 0.5 shifted by 1.25 source samples (worked values).
    ContributionTablePtr table(CreateContributionTableAt(Lanczos3Kernel, 3.0, 0.5, 1.25, 10, 4, 1));
    ASSERT_NE(table, nullptr);
    // 2 x 3 / 0.5 + 1 = 13: the scale passed in sets the width, not the ratio of the counts, which
    // would be 10 to 4 here.
    EXPECT_EQ(table->tapCount, 13);
    const EntryCase expected[] = {
        {0,
         7,
         {-0.012614302337169647f, 0.3832363188266754f, 0.487294465303421f, 0.21947073936462402f,
          -0.042581815272569656f, -0.05287512019276619f, 0.01024855487048626f, 0.007821149192750454f}},
        {0,
         9,
         {0.0007905123638920486f, -0.07385037839412689f, 0.06044555827975273f, 0.3832363188266754f,
          0.487294465303421f, 0.21947073936462402f, -0.042581815272569656f, -0.05287512019276619f,
          0.01024855487048626f, 0.007821149192750454f}},
        {0,
         9,
         {0.00092116161249578f, 0.015198804438114166f, -0.01532945316284895f, -0.07385037839412689f,
          0.06044555827975273f, 0.3832363188266754f, 0.487294465303421f, 0.21947073936462402f,
          -0.042581815272569656f, -0.03480541706085205f}},
        {2,
         9,
         {0.00092116161249578f, 0.015198804438114166f, -0.01532945316284895f, -0.07385037839412689f,
          0.06044555827975273f, 0.3832363188266754f, 0.487294465303421f, 0.14208351075649261f}},
    };
    for (std::int32_t i = 0; i < 4; ++i) {
        const ContributionEntry& e = (*table)[i];
        EXPECT_EQ(e.first, expected[i].first);
        EXPECT_EQ(e.last, expected[i].last);
        ASSERT_EQ(e.count, static_cast<std::int32_t>(expected[i].weights.size()));
        for (std::int32_t k = 0; k < e.count; ++k)
            EXPECT_NEAR(e.weights[k], expected[i].weights[static_cast<std::size_t>(k)], 2e-7);
    }

    // Catmull-Rom enlarging by 1.5 shifted by -0.4.
    table.reset(CreateContributionTableAt(CatmullRomKernel, 2.0, 1.5, -0.4, 5, 6, 1));
    ASSERT_NE(table, nullptr);
    // Destination 4 is centred at 4.5 / 1.5 - 0.4 = 2.6. Source 2 lies 0.1 away and weighs 0.9765,
    // source 1 lies 1.1 away and weighs -0.0405. Source 0 lies 2.1 away, outside the kernel, and
    // yet keeps its slot with weight 0, so a count may include sources that add nothing.
    const EntryCase zoom[] = {
        {0, 1, {1.1275981664657593f, -0.12759815156459808f}},
        {0, 2, {0.93849116563797f, 0.06583373993635178f, -0.004324844107031822f}},
        {0, 3, {0.20227837562561035f, 0.8648938536643982f, -0.06717216223478317f, 0.0f}},
        {0, 3, {-0.06957407295703888f, 0.6526111364364624f, 0.4701666533946991f, -0.053203701972961426f}},
        {0,
         4,
         {0.0f, -0.04050000011920929f, 0.9764999747276306f, 0.06849999725818634f, -0.0044999998062849045f}},
        {1, 4, {-0.020870370790362358f, 0.20649999380111694f, 0.8829444646835327f, -0.06857407093048096f}},
    };
    for (std::int32_t i = 0; i < 6; ++i) {
        const ContributionEntry& e = (*table)[i];
        EXPECT_EQ(e.first, zoom[i].first);
        EXPECT_EQ(e.last, zoom[i].last);
        ASSERT_EQ(e.count, static_cast<std::int32_t>(zoom[i].weights.size()));
        for (std::int32_t k = 0; k < e.count; ++k)
            EXPECT_NEAR(e.weights[k], zoom[i].weights[static_cast<std::size_t>(k)], 2e-7);
    }

    // Equal counts at scale 1 are the identity whatever the offset.
    table.reset(CreateContributionTableAt(BoxKernel, 0.5, 1.0, 0.3, 6, 6, 1));
    ASSERT_NE(table, nullptr);
    // Without the identity rule the shift by 0.3 would split each box over two sources and the
    // counts would be 2.
    for (std::int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ((*table)[i].first, i);
        EXPECT_EQ((*table)[i].count, 1);
    }
}

TEST(ContributionTables, WindowsBeyondTheSourceStayInside)
{
    // Offsets that put windows wholly outside the source: nothing is read outside it.
    const struct
    {
        ResampleKernel kernel;
        double radius;
        double scale;
        double offset;
    } cases[] = {{BoxKernel, 0.5, 2.0, 100.0},     {BoxKernel, 0.5, 0.5, -100.0},
                 {Lanczos3Kernel, 3.0, 0.5, 50.0}, {Lanczos3Kernel, 3.0, 0.5, -50.0},
                 {Lanczos3Kernel, 3.0, 2.0, 40.0}, {Lanczos3Kernel, 3.0, 2.0, -40.0},
                 {BoxKernel, 0.5, 1.5, 1e12},      {CatmullRomKernel, 2.0, 0.7, -1e12}};
    for (const auto& c : cases) {
        // An offset out of reach is not an error: the table is made all the same. The offsets of
        // 1e12 do not fit 32 bits, so a position has to be limited to the source before it becomes
        // an index.
        ContributionTablePtr table(CreateContributionTableAt(c.kernel, c.radius, c.scale, c.offset, 8, 5, 1));
        ASSERT_NE(table, nullptr);
        for (std::int32_t i = 0; i < 5; ++i) {
            const ContributionEntry& e = (*table)[i];
            ASSERT_LE(e.count, table->tapCount);
            // An entry may be empty when its window misses the source, so code that walks a table
            // has to cope with a count of 0. The limits are checked for entries that do have
            // weights.
            if (e.count > 0) {
                EXPECT_GE(e.first, 0);
                EXPECT_LE(e.first + e.count - 1, 7);
            }
        }
    }
}

// A tent of radius 0.7, for a footprint that the rounded tap count does not cover.
double Tent07(double x)
{
    // The tent falls to 0 at a distance of 0.7 and is 0 beyond, so its footprint is 1.4 samples
    // wide. That is more than one sample, and it can touch three of them.
    const double a = std::fabs(x);
    return a < 0.7 ? 1.0 - a / 0.7 : 0.0;
}

// Destination 3 is centred at 3.5 / 2.5 = 1.4 and covers 0.7 to 2.1, which touches sources 0, 1
// and 2. A table with two slots an entry would have to drop one of these weights or write past its
// row.
TEST(ContributionTables, AreaFootprintsKeepEveryWeight)
{
    // Enlarging by 2.5 with radius 0.7: footprints of 1.4 samples reach three sources.
    ContributionTablePtr table(CreateContributionTableAt(Tent07, 0.7, 2.5, 0.0, 4, 10, 1));
    ASSERT_NE(table, nullptr);
    EXPECT_GE(table->tapCount, 3);
    // Remembers whether an entry with three weights came up at all. Without it the loop would also
    // pass on a table in which the case under test does not occur.
    bool three = false;
    for (std::int32_t i = 0; i < 10; ++i) {
        const ContributionEntry& e = (*table)[i];
        ASSERT_LE(e.count, table->tapCount);
        three = three || e.count == 3;
        // The weights are the trapezoid integrals of the tent over each source sample: recompute
        // them independently and compare after normalising.
        const double t = i / 2.5 + 0.5 / 2.5;
        const double start = std::max(t - 0.7, 0.0);
        // The end is pulled in by 1e-5, both at the window's end and at the source's end. A window
        // that stops exactly on a sample boundary then does not open the next sample for a strip
        // of zero width. The recomputation has to use the same figure, or the weights would differ
        // in the last places.
        const double end = std::min(t + 0.7 - 1e-5, 4.0 - 1e-5);
        std::vector<double> expected;
        for (std::int32_t k = e.first; k < e.first + e.count; ++k) {
            const double a = std::max<double>(k, start);
            const double b = std::min<double>(k + 1, end);
            // The trapezoid rule takes the mean of the kernel at the two ends of the covered
            // piece, times its width. For the centre 1.4 this gives 0.5 x 0.4286 x 0.3 = 0.0643
            // for source 0, 0.5 x (0.4286 + 0.1429) = 0.2857 for source 1 and 0.0071 for source 2.
            // The peak inside source 1 is not seen, so an exact integral would not match.
            expected.push_back(b > a ? 0.5 * (Tent07(a - t) + Tent07(b - t)) * (b - a) : 0.0);
        }
        double sum = 0.0;
        for (double w : expected)
            sum += w;
        // Divided by their sum of about 0.3571, the three pieces above become 0.18, 0.8 and 0.02.
        for (std::int32_t k = 0; k < e.count; ++k)
            EXPECT_NEAR(e.weights[k], expected[static_cast<std::size_t>(k)] / sum, 1e-5) << i << " " << k;
    }
    EXPECT_TRUE(three);
}

TEST(ContributionTables, RefusedArguments)
{
    // A refusal is a null table, so callers have to test the pointer. The cases change one
    // argument at a time, so no row can pass because of a second bad value. In the stride case
    // below, the taps alone would be fine: 2 x 0.5 / 0.5 + 1 = 3; it is 2^30 x 4 that exceeds 32
    // bits.
    EXPECT_EQ(CreateContributionTable(nullptr, 3.0, 10, 5, 1), nullptr);
    EXPECT_EQ(CreateContributionTable(Lanczos3Kernel, 3.0, 0, 5, 1), nullptr);
    EXPECT_EQ(CreateContributionTable(Lanczos3Kernel, 3.0, 10, 0, 1), nullptr);
    EXPECT_EQ(CreateContributionTable(Lanczos3Kernel, 3.0, -4, 5, 1), nullptr);
    EXPECT_EQ(CreateContributionTable(Lanczos3Kernel, 3.0, 10, 5, 0), nullptr);
    EXPECT_EQ(CreateContributionTable(Lanczos3Kernel, kNaN, 10, 5, 1), nullptr);
    EXPECT_EQ(CreateContributionTable(Lanczos3Kernel, -3.0, 10, 5, 1), nullptr);
    EXPECT_EQ(CreateContributionTableAt(Lanczos3Kernel, 3.0, 0.0, 0.0, 10, 5, 1), nullptr);
    EXPECT_EQ(CreateContributionTableAt(Lanczos3Kernel, 3.0, 0.5, kNaN, 10, 5, 1), nullptr);
    // Indexes times the stride would not fit 32 bits.
    EXPECT_EQ(CreateContributionTable(BoxKernel, 0.5, 1 << 30, 1 << 29, 4), nullptr);
    // Taps that cannot be counted in 32 bits.
    EXPECT_EQ(CreateContributionTable(Lanczos8Kernel, 8.0, 2000000000, 1, 1), nullptr);
}

// ---- float rows ----------------------------------------------------------------------------------

TEST(ResampleFloatRows, PlainAndWeighted)
{
    // 4 to 2 by area: each destination averages two sources (weights 0.5000025, 0.4999975).
    ContributionTablePtr table(CreateContributionTable(BoxKernel, 0.5, 4, 2, 1));
    ASSERT_NE(table, nullptr);
    const float values[4] = {1.0f, 3.0f, -2.0f, 10.0f};
    float out[2] = {};
    // The last argument counts destination samples. By the weights above, the results are about
    // 2.0 and 4.0, just off the plain averages because of the 1e-5 taken from the window's end.
    ResampleFloatRow(values, out, table.get(), 2);
    EXPECT_FLOAT_EQ(out[0], 0.5000025f * 1.0f + 0.4999975f * 3.0f);
    EXPECT_FLOAT_EQ(out[1], 0.5000025f * -2.0f + 0.4999975f * 10.0f);

    // With weights: the values are averaged by weight, the weights resampled.
    const float weights[4] = {1.0f, 0.0f, 0.25f, 0.75f};
    // The preset -7 is no possible result of these inputs, so a value that was not written would
    // be noticed.
    float outValues[2] = {-7.0f, -7.0f};
    float outWeights[2] = {};
    ResampleWeightedFloatRow(values, weights, outValues, outWeights, table.get(), 2);
    EXPECT_FLOAT_EQ(outWeights[0], 0.5000025f);
    EXPECT_FLOAT_EQ(outValues[0], 1.0f);
    // A weighted value is sum(weight x mask x value) / sum(weight x mask). For destination 1 the
    // products are about 0.125 and 0.375, and (-2 x 0.125 + 10 x 0.375) / 0.5 = 7, where the
    // unweighted row gave 4. In destination 0 the value 3 has weight 0 and drops out, which leaves
    // exactly 1.
    const float b0 = 0.5000025f * 0.25f;
    const float b1 = 0.4999975f * 0.75f;
    EXPECT_FLOAT_EQ(outWeights[1], b0 + b1);
    EXPECT_FLOAT_EQ(outValues[1], (-2.0f * b0 + 10.0f * b1) / (b0 + b1));

    // A null weights row is the plain operation.
    float plain[2] = {};
    // With a null weights row the output weights may be null too. The results are compared
    // exactly, because both calls must run the same sums.
    ResampleWeightedFloatRow(values, nullptr, plain, nullptr, table.get(), 2);
    EXPECT_EQ(plain[0], out[0]);
    EXPECT_EQ(plain[1], out[1]);
}

// With all weights 0 the divisor is 0 as well, so no average exists. The row function then writes
// the weight 0 and leaves the value alone, and a caller that needs a defined value there has to
// fill the row beforehand.
TEST(ResampleFloatRows, ZeroWeightsLeaveValuesUntouched)
{
    ContributionTablePtr table(CreateContributionTable(Lanczos3Kernel, 3.0, 9, 4, 1));
    ASSERT_NE(table, nullptr);
    const float values[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const float weights[9] = {};
    // Four different presets, so that a value written to the wrong place would show as well as one
    // overwritten.
    float outValues[4] = {11, 12, 13, 14};
    float outWeights[4] = {5, 5, 5, 5};
    ResampleWeightedFloatRow(values, weights, outValues, outWeights, table.get(), 4);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(outWeights[i], 0.0f);
        EXPECT_EQ(outValues[i], 11.0f + static_cast<float>(i));
    }
}

} // namespace
