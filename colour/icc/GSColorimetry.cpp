/*
 * Converts between white points, chromaticities and colour temperatures in arrays the caller owns;
 * nothing is kept between calls. Adaptation goes into Bradford cone space, scales there and comes
 * back. The temperature lookup walks a fixed table of isotemperature lines until the chromaticity
 * changes sides, then interpolates between the two neighbours. The way back evaluates polynomials
 * for x and y and hands the pair to ChromaticityToXYZ, which also settles the cases where y is
 * zero.
 */
#include "colour/icc/GSColorimetry.h"

#include <cmath>

namespace {

// The Bradford cone response matrix and its inverse, row by row.
constexpr float kBradford[9] = {0.8951f, 0.2664f, -0.1614f, -0.7502f, 1.7135f,
                                0.0367f, 0.0389f, -0.0685f, 1.0296f};
constexpr float kBradfordInverse[9] = {0.986993f, -0.147054f, 0.159963f, 0.432305f, 0.51836f,
                                       0.049291f, -0.008529f, 0.040043f, 0.968487f};

// out = a x b for row-major 3x3 float matrices (out may not alias the inputs).
void MultiplyMatrix3x3(const float a[9], const float b[9], float out[9])
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[3 * r + c] = a[3 * r] * b[c] + a[3 * r + 1] * b[3 + c] + a[3 * r + 2] * b[6 + c];
}

// Robertson's isotemperature lines: inverse temperature in mireds, u and v of the 1960 uniform
// chromaticity scale, and the slope of the line.
struct IsotemperatureLine
{
    double mired;
    double u;
    double v;
    double t;
};

// Rows must stay in ascending mired order, since CorrelatedColorTemperature interpolates between a
// row and the one before it. Mired is 1000000 / kelvin, so the last row, 600, ends the table near
// 1667 K.
constexpr IsotemperatureLine kRobertson[31] = {
    {0, 0.18006, 0.26352, -0.24341},   {10, 0.18066, 0.26589, -0.25479},  {20, 0.18133, 0.26846, -0.26876},
    {30, 0.18208, 0.27119, -0.28539},  {40, 0.18293, 0.27407, -0.30470},  {50, 0.18388, 0.27709, -0.32675},
    {60, 0.18494, 0.28021, -0.35156},  {70, 0.18611, 0.28342, -0.37915},  {80, 0.18740, 0.28668, -0.40955},
    {90, 0.18880, 0.28997, -0.44278},  {100, 0.19032, 0.29326, -0.47888}, {125, 0.19462, 0.30141, -0.58204},
    {150, 0.19962, 0.30921, -0.70471}, {175, 0.20525, 0.31647, -0.84901}, {200, 0.21142, 0.32312, -1.0182},
    {225, 0.21807, 0.32909, -1.2168},  {250, 0.22511, 0.33439, -1.4512},  {275, 0.23247, 0.33904, -1.7298},
    {300, 0.24010, 0.34308, -2.0637},  {325, 0.24792, 0.34655, -2.4681},  {350, 0.25591, 0.34951, -2.9641},
    {375, 0.26400, 0.35200, -3.5814},  {400, 0.27218, 0.35407, -4.3633},  {425, 0.28039, 0.35577, -5.3762},
    {450, 0.28863, 0.35714, -6.7262},  {475, 0.29685, 0.35823, -8.5955},  {500, 0.30505, 0.35907, -11.324},
    {525, 0.31320, 0.35968, -15.628},  {550, 0.32129, 0.36011, -23.325},  {575, 0.32931, 0.36038, -40.770},
    {600, 0.33724, 0.36051, -116.45},
};

} // namespace

void BradfordAdaptationMatrix(const float source[3], const float destination[3], float matrix[9],
                              float* ratio)
{
    // The ratio is source over destination, while the cone factors below are destination over
    // source.
    if (ratio) {
        for (int i = 0; i < 3; ++i)
            ratio[i] = source[i] / destination[i];
    }
    float diagonal[9] = {};
    for (int i = 0; i < 3; ++i) {
        const float* row = kBradford + 3 * i;
        float d = row[0] * destination[0] + row[1] * destination[1] + row[2] * destination[2];
        float s = row[0] * source[0] + row[1] * source[1] + row[2] * source[2];
        // Indices 0, 4 and 8 form the diagonal. The source must have a nonzero response in all
        // three cones, as it is the divisor.
        diagonal[4 * i] = d / s;
    }
    float scaled[9];
    MultiplyMatrix3x3(diagonal, kBradford, scaled);
    // Applied to a column (X, Y, Z), the product works from right to left: into cone space,
    // scaled, and back. The source white thus lands on the destination white, up to the rounding
    // of the constants.
    MultiplyMatrix3x3(kBradfordInverse, scaled, matrix);
}

void NormalizeXYZSum(float xyz[3])
{
    float sum = xyz[0] + xyz[1] + xyz[2];
    if (sum > 0.0f) {
        for (int i = 0; i < 3; ++i)
            xyz[i] /= sum;
    }
}

std::int32_t CorrelatedColorTemperature(const float xy[2])
{
    double x = xy[0];
    double y = xy[1];
    double c = 1.0 / (6.0 * y - x + 1.5);
    double u = 2.0 * x * c;
    double v = 3.0 * y * c;
    double previous = 0.0;
    for (int i = 0; i < 31; ++i) {
        const IsotemperatureLine& line = kRobertson[i];
        // Signed distance of the point from the line; the sign tells the side it lies on.
        double d = ((v - line.v) - line.t * (u - line.u)) / std::sqrt(1.0 + line.t * line.t);
        if (i > 0) {
            double q = previous / d;
            if (q < 0.0 || std::isnan(q)) {
                const IsotemperatureLine& before = kRobertson[i - 1];
                // The signs differ, so the fraction lies between 0 and 1. With previous 0.003 and
                // d -0.001 it is 0.75; between 150 and 175 mired that gives 168.75 mired, returned
                // as 5925 K.
                double mired = before.mired + (line.mired - before.mired) * previous / (previous - d);
                // A chromaticity that is not a number, or a mired at or near 0, gives no
                // temperature an integer can hold.
                double kelvin = 1.0e6 / mired;
                if (!(kelvin >= 0.0 && kelvin < 2147483648.0))
                    return -1;
                return static_cast<std::int32_t>(kelvin);
            }
        }
        previous = d;
    }
    return -1;
}

void WhiteForTemperature(std::int32_t kelvin, float xyz[3])
{
    double t = kelvin < 1666 ? 1666.0 : static_cast<double>(kelvin);
    double b = 1000.0 / t;
    double x, y;
    if (t > 4000.0) {
        // At 5000 K, b is 0.2 and x comes to about 0.3457; the line for y then gives about 0.3587.
        if (t < 7000.0)
            x = ((2.9678 - 4.607 * b) * b + 0.09911) * b + 0.244063;
        else
            x = ((1.9018 - 2.0064 * b) * b + 0.24748) * b + 0.23704;
        y = (2.87 - 3.0 * x) * x - 0.275;
    } else {
        x = 0.8776956 * b - (0.2661239 * b + 0.234358) * b * b + 0.17991;
        if (t > 2222.0)
            y = 2.09137015 * x - (0.9549476 * x + 1.37418593) * x * x - 0.16748867;
        else
            y = 2.18555832 * x - (1.1063814 * x + 1.3481102) * x * x - 0.20219683;
    }
    const float xyFloat[2] = {static_cast<float>(x), static_cast<float>(y)};
    ChromaticityToXYZ(xyFloat, xyz);
}

void XYZToChromaticity(const float xyz[3], float xy[2])
{
    float sum = xyz[0] + xyz[1] + xyz[2];
    if (sum != 0.0f) {
        xy[0] = xyz[0] / sum;
        xy[1] = xyz[1] / sum;
    } else {
        xy[0] = 0.3464f;
        xy[1] = 0.3516f;
    }
}

void ChromaticityToXYZ(const float xyIn[2], float xyz[3])
{
    float x = xyIn[0];
    float y = xyIn[1];
    // Scaling to a sum of 1 leaves z at 0 instead of negative: (0.9, 0.6) becomes (0.6, 0.4),
    // hence XYZ (1.5, 1, 0).
    if (x + y > 1.0f) {
        float scale = 1.0f / (x + y);
        x *= scale;
        y *= scale;
    }
    if (y != 0.0f) {
        xyz[0] = x / y;
        xyz[1] = 1.0f;
        xyz[2] = (1.0f - x - y) / y;
    } else if (x != 0.0f) {
        // With y at 0 no scaling can reach Y = 1, so Y stays 0 here and in the next branch.
        xyz[0] = x;
        xyz[1] = 0.0f;
        xyz[2] = 0.0f;
    } else {
        xyz[0] = 0.0f;
        xyz[1] = 0.0f;
        xyz[2] = 1.0f;
    }
}
