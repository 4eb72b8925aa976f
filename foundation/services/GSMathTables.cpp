// The start-up lookup tables.

#include "foundation/services/GSMathTables.h"

#include "foundation/services/GSMathHelpers.h"

#include <cmath>

// Fills every lookup table from one builder, which a namespace-scope constant runs while the
// library loads. The fill order matters: the unit tables come first, because the square root
// tables are computed from their entries. The cubic weights go through their own helper, which
// builds each float row and then derives the integer row from it.
alignas(16) float AtanTable[512];
alignas(16) float CubicWeightTable[256][4];
alignas(16) std::int32_t CubicWeightTableInt[256][4];
alignas(16) float ByteToUnitTable[257];
alignas(16) float ByteToUnitInverseTable[257];
alignas(16) float RampTable[257];
alignas(16) float WordToUnitTable[65536];
alignas(16) std::int32_t Sqrt16Table[65536];
alignas(16) std::int32_t Sqrt8Table[256];
alignas(16) std::uint8_t ScaleByteTable[256][512];
alignas(16) std::uint8_t ByteClampTableStorage[1024];

namespace {

constexpr float kByteToUnit = 0.003921569f;             // 1/255
constexpr float kWordToUnit = 65537.0f / 4294967296.0f; // about 1/65535, exact in float
constexpr float kAtanStep = 0.0019569471f;              // 1/511

void BuildCubicWeights()
{
    for (int i = 0; i < 256; ++i) {
        float t = (static_cast<float>(i) + 0.5f) / 256.0f;
        float* w = CubicWeightTable[i];
        CatmullRomWeights(t, w);
        // The rounding of the weights is put into w1, so that each row sums to 1.
        w[1] = 1.0f - (w[0] + w[1] + w[2] + w[3]) + w[1];
        std::int32_t* wi = CubicWeightTableInt[i];
        std::int32_t sum = 0;
        for (int k = 0; k < 4; ++k) {
            wi[k] = static_cast<std::int32_t>(w[k] * 256.49f);
            sum += wi[k];
        }
        // Truncation can lose a unit, and w1 takes it back. For i = 64 the products truncate to
        // -18, 221, 58 and -6, sum 255, so w1 becomes 222.
        wi[1] += 256 - sum;
    }
}

} // namespace

GSStatus BuildMathTables()
{
    for (int i = 0; i < 512; ++i)
        AtanTable[i] = std::atan(static_cast<float>(i) * kAtanStep);
    BuildCubicWeights();
    for (int j = 0; j <= 256; ++j) {
        RampTable[j] = static_cast<float>(j);
        ByteToUnitTable[j] = static_cast<float>(j) * kByteToUnit;
        ByteToUnitInverseTable[j] = static_cast<float>(255 - j) * kByteToUnit;
    }
    // The last entry is 1 - 2^-32, which float rounds to exactly 1.
    for (int i = 0; i < 65536; ++i)
        WordToUnitTable[i] = static_cast<float>(i) * kWordToUnit;
    for (int i = 0; i < 65536; ++i)
        Sqrt16Table[i] =
            static_cast<std::int32_t>(std::floor(std::sqrt(WordToUnitTable[i]) * 65535.0f + 0.49f));
    for (int j = 0; j < 256; ++j)
        Sqrt8Table[j] = static_cast<std::int32_t>(std::floor(std::sqrt(ByteToUnitTable[j]) * 255.0f + 0.49f));
    for (int l = 0; l < 256; ++l) {
        for (int a = -255; a <= 255; ++a) {
            // With l = 128 and a = -3, floor(-1.506 + 0.49) is -2, stored as 254. Blending onto d
            // = 10 gives 264, which is 8 modulo 256.
            auto product =
                static_cast<std::int32_t>(std::floor(static_cast<float>(a * l) * kByteToUnit + 0.49f));
            // Negative products are kept in two's complement.
            ScaleByteTable[l][a + 255] = static_cast<std::uint8_t>(product & 0xFF);
        }
        ScaleByteTable[l][511] = 0;
    }
    // ByteClampTable points 256 bytes into its storage, so v = -256 writes the first byte and 767
    // the last.
    for (int v = -256; v < 768; ++v)
        ByteClampTable[v] = static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    return 0;
}

namespace {

// The tables are filled while the library loads, before any code (the program, a test, a tool)
// can read them.
const GSStatus g_mathTablesBuilt = BuildMathTables();

} // namespace
