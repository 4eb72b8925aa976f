#pragma once
// The process-wide lookup tables that pixel code reads: byte and word to unit float, square
// roots, cubic interpolation weights, arc tangents and rounded products for byte blending.
// BuildMathTables fills them while the library loads, before the application starts; they are
// only read afterwards, from any thread.

#include "foundation/object/GSObject.h"

#include <cstdint>

// atan(i / 511), i = 0..511.
extern float AtanTable[512];
// Catmull-Rom weights (w0, w1, w2, w3) of t = (i + 0.5) / 256, with w1 corrected so that each
// row sums to 1.
extern float CubicWeightTable[256][4];
// Each float weight times 256.49, truncated; w1 corrected so that each row sums to 256.
extern std::int32_t CubicWeightTableInt[256][4];
// j / 255, j = 0..256.
extern float ByteToUnitTable[257];
// (255 - j) / 255, j = 0..256 (the last element is -1/255).
extern float ByteToUnitInverseTable[257];
// j, j = 0..256.
extern float RampTable[257];
// i x 65537/2^32 (about i / 65535), i = 0..65535.
extern float WordToUnitTable[65536];
// floor(sqrt(WordToUnitTable[i]) x 65535 + 0.49).
extern std::int32_t Sqrt16Table[65536];
// floor(sqrt(ByteToUnitTable[j]) x 255 + 0.49), j = 0..255.
extern std::int32_t Sqrt8Table[256];
// Row l, column a + 255 (a = -255..255): floor(a x l / 255 + 0.49) modulo 256, so that a byte
// blend d + (s - d) l / 255 is d + ScaleByteTable[l][s - d + 255] in byte arithmetic. The last
// column of each row is not used.
extern std::uint8_t ScaleByteTable[256][512];

// Bytes of integer results -256..767, read as ByteClampTable[v]: 0 below 0, v for 0..255, 255
// above; it turns an overshooting interpolation into a byte without branches.
extern std::uint8_t ByteClampTableStorage[1024];
inline std::uint8_t* const ByteClampTable = ByteClampTableStorage + 256;

// The unit value of a stored sample: a byte b is ByteToUnitTable[b] (b / 255), a 16-bit sample v
// WordToUnitTable[v] (about v / 65535), a float is taken as it is. Static, so that kernel files
// built for different instruction sets each keep their own copy instead of sharing one that the
// linker picked from either.
static inline float UnitOfSample(std::uint8_t v)
{
    return ByteToUnitTable[v];
}
static inline float UnitOfSample(std::uint16_t v)
{
    return WordToUnitTable[v];
}
static inline float UnitOfSample(float v)
{
    return v;
}

// Fills every table; answers 0. Running it again rebuilds the same contents (start-up only: no
// other thread may read the tables meanwhile).
[[nodiscard]] GSStatus BuildMathTables();
