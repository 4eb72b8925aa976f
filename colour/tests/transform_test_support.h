#pragma once
// What the colour transform tests share: a CMYK printer profile written by the program's own
// profile writer (no CMYK profile is installed with the system), the sRGB and Lab values computed
// independently with the sRGB -> XYZ (D50) -> Lab formulas, and a scope holding profile references.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfileWriter.h"
#include "foundation/file/GSFile.h"

#include <algorithm>
#include <cmath>

namespace transform_test {

// sRGB 8-bit colours and their Lab values (sRGB tone curve, the Bradford-adapted D50 colorants
// of the ICC sRGB profile, D50 white (0.9642, 1, 0.8249)), worked out in Python.
struct SRGBLab
{
    std::uint8_t rgb[3];
    double lab[3];
};
inline const SRGBLab kSRGBLab[] = {
    {{255, 255, 255}, {100.000, 0.003, -0.025}}, {{0, 0, 0}, {0.000, 0.000, 0.000}},
    {{128, 128, 128}, {53.585, 0.002, -0.015}},  {{255, 0, 0}, {54.292, 80.815, 69.879}},
    {{0, 255, 0}, {87.818, -79.285, 80.978}},    {{0, 0, 255}, {29.568, 68.300, -112.053}},
    {{255, 128, 0}, {67.817, 45.496, 74.827}},   {{30, 90, 200}, {39.781, 14.412, -63.858}},
    {{200, 180, 40}, {73.350, -2.930, 67.214}},
};

// A retained profile reference released at the end of the scope.
struct Held
{
    GSICCProfile* profile = nullptr;
    Held() = default;
    explicit Held(GSICCProfile* p) { AssignRetained(profile, p); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { ReleaseObjectField(profile); }
    GSICCProfile* operator->() const { return profile; }
    operator GSICCProfile*() const { return profile; }
};

namespace detail {

inline double LabF(double t)
{
    return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0;
}

inline double LabFInverse(double f)
{
    return f > 6.0 / 29.0 ? f * f * f : (116.0 * f - 16.0) * 27.0 / 24389.0;
}

// Linear sRGB to XYZ (D50) and back.
constexpr double kToXYZ[3][3] = {
    {0.43607, 0.38515, 0.14307}, {0.22249, 0.71687, 0.06061}, {0.01392, 0.09708, 0.7141}};
constexpr double kFromXYZ[3][3] = {{3.1338561, -1.6168667, -0.4906146},
                                   {-0.9787684, 1.9161415, 0.0334540},
                                   {0.0719453, -0.2289914, 1.4052427}};
constexpr double kWhite[3] = {0.9642, 1.0, 0.8249};

// A subtractive device: each ink removes its primary, black removes all.
inline void CMYKToLab(std::int32_t count, const float* input, float* output, void*)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const float* c = input + 4 * i;
        double rgb[3], xyz[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = (1.0 - c[k]) * (1.0 - c[3]);
        for (int k = 0; k < 3; ++k)
            xyz[k] = kToXYZ[k][0] * rgb[0] + kToXYZ[k][1] * rgb[1] + kToXYZ[k][2] * rgb[2];
        double fx = LabF(xyz[0] / kWhite[0]), fy = LabF(xyz[1] / kWhite[1]), fz = LabF(xyz[2] / kWhite[2]);
        // The encoding of a 16-bit table: L / 100, (a + 128) / 256, (b + 128) / 256.
        output[3 * i] = static_cast<float>((116.0 * fy - 16.0) / 100.0);
        output[3 * i + 1] = static_cast<float>((500.0 * (fx - fy) + 128.0) / 256.0);
        output[3 * i + 2] = static_cast<float>((200.0 * (fy - fz) + 128.0) / 256.0);
    }
}

// Lab to CMYK with full black generation (grey on black ink alone).
inline void LabToCMYK(std::int32_t count, const float* input, float* output, void*)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const float* v = input + 3 * i;
        double lab[3] = {v[0] * 65535.0 * 100.0 / 65280.0, v[1] * 65535.0 / 256.0 - 128.0,
                         v[2] * 65535.0 / 256.0 - 128.0};
        double fy = (lab[0] + 16.0) / 116.0;
        double xyz[3] = {LabFInverse(fy + lab[1] / 500.0) * kWhite[0], LabFInverse(fy) * kWhite[1],
                         LabFInverse(fy - lab[2] / 200.0) * kWhite[2]};
        double rgb[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = std::clamp(kFromXYZ[k][0] * xyz[0] + kFromXYZ[k][1] * xyz[1] + kFromXYZ[k][2] * xyz[2],
                                0.0, 1.0);
        double k = 1.0 - std::max(rgb[0], std::max(rgb[1], rgb[2]));
        float* out = output + 4 * i;
        for (int j = 0; j < 3; ++j)
            out[j] = static_cast<float>(k < 1.0 ? (1.0 - rgb[j] - k) / (1.0 - k) : 0.0);
        out[3] = static_cast<float>(k);
    }
}

} // namespace detail

// The bytes of a CMYK printer profile (Lab connection, 17 grid points each way) written by the
// program.
inline GSDynaArray<unsigned char> WriteCMYKProfileBytes()
{
    GSFile file(-100, 4096);
    GSICCProfileParameters p;
    InitProfileParameters(p);
    p.header.deviceClass = kICCClassOutput;
    p.header.colorSpace = kICCColorSpaceCMYK;
    p.description = GSString("Transform test CMYK");
    p.deviceToPCSGridPoints = 17;
    p.pcsToDeviceGridPoints = 17;
    p.deviceToPCS = detail::CMYKToLab;
    p.pcsToDevice = detail::LabToCMYK;
    if (WriteProfileFromParameters(file, p) != 0)
        return GSDynaArray<unsigned char>();
    return file.GetMemoryData();
}

// The shared CMYK profile of those bytes (intent 1), or null.
inline GSICCProfile* TestCMYKProfile(std::int32_t intent = 1)
{
    static const GSDynaArray<unsigned char> bytes = WriteCMYKProfileBytes();
    if (bytes.Count() == 0)
        return nullptr;
    return GSICCProfile::GetShared(bytes, intent);
}

inline GSICCProfile* SRGB()
{
    return GSICCProfile::GetSRGBLocal(-1);
}

// The standard profile of a colour model (retained into the holder).
inline GSICCProfile* Standard(std::int32_t model, Held& holder)
{
    return GSICCProfile::GetStandardProfile(model, holder.profile, -1);
}

inline double DeltaE(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

} // namespace transform_test
