// Unpacking of file samples into picture sample depths, and palette expansion.

#include "picture/conversion/GSRawSamples.h"

#include "foundation/containers/GSBitReader.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns rows of file samples into bytes, 16-bit words or floats, and palette indices into RGB.
// UnpackSampleRow first decides from the sample size and options whether a row goes back as it is,
// is refused or needs converting; only then does it reserve the caller's scratch buffer and fill
// it. Half floats go through a 65536-entry table that a static object fills during initialisation.
// The pointer returned may be the source or the scratch data, so it is good only until that memory
// is reused or freed.
float gHalfToFloat[65536];

// Rebuilds the bit pattern as a 32-bit float: the sign moves up 16 bits, the mantissa 13, and the
// exponent bias changes from 15 to 127. For example 0x3C00 has exponent 15, which becomes 127, so
// the result is 1.0.
float HalfBitsToFloat(std::uint16_t h)
{
    std::uint32_t sign = std::uint32_t{h & 0x8000u} << 16;
    std::uint32_t exponent = (h >> 10) & 0x1F;
    std::uint32_t mantissa = h & 0x3FF;
    std::uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // Subnormal: normalise the mantissa into the float's wider exponent range.
            std::int32_t e = -1;
            // Shifts until the implicit leading bit appears at 0x400, with e counting the shifts
            // less one. Pattern 0x0001 needs ten shifts, so e is 9 and the exponent field 103,
            // which is 2 to the power -24. A zero mantissa would never end this loop, so it is
            // handled before.
            do {
                ++e;
                mantissa <<= 1;
            } while ((mantissa & 0x400) == 0);
            bits = sign | (std::uint32_t(127 - 15 - e) << 23) | ((mantissa & 0x3FF) << 13);
        }
    } else if (exponent == 31) {
        // Infinity has mantissa 0 and stays infinity; a NaN keeps its mantissa bits and stays NaN.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent + 127 - 15) << 23) | (mantissa << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Filled while the library loads; only read afterwards.
struct HalfTableBuilder
{
    HalfTableBuilder()
    {
        // The counter is wider than 16 bits because it must reach 65536 to end the loop.
        for (std::uint32_t i = 0; i < 65536; ++i)
            gHalfToFloat[i] = HalfBitsToFloat(static_cast<std::uint16_t>(i));
    }
} gHalfTableBuilder;

// Sample i of a row of samples of `bits` bits (1, 2, 4 or 6), most significant bits first.
inline std::uint32_t SmallSample(const std::uint8_t* source, std::int64_t i, std::int32_t bits)
{
    // Sample 1 of a 6-bit row starts at bit 6: byte 0, shift 6. As 6 + 6 exceeds 8, the next byte
    // is read too, and a right shift by 4 brings the sample to the bottom.
    std::int64_t bit = i * bits;
    std::int64_t byte = bit >> 3;
    std::int32_t shift = static_cast<std::int32_t>(bit & 7);
    // A 6-bit sample may span two bytes; the second is read only when the sample reaches into it.
    std::uint32_t v = std::uint32_t{source[byte]} << 8;
    if (shift + bits > 8)
        v |= source[byte + 1];
    return (v >> (16 - shift - bits)) & ((1u << bits) - 1);
}

// The largest value must reach 255: 3 x 85, 15 x 17, and for 6 bits 63 gives 252 | 3. One-bit
// samples are inverted, a set bit being 0.
inline std::uint8_t ScaleSmall(std::uint32_t v, std::int32_t bits)
{
    switch (bits) {
    case 1:
        return v ? 0 : 255;
    case 2:
        return static_cast<std::uint8_t>(v * 85);
    case 4:
        return static_cast<std::uint8_t>(v * 17);
    default:
        return static_cast<std::uint8_t>((v << 2) | (v >> 4));
    }
}

// Repeats the top bits in the freed low bits so that the full range is reached: the 10-bit value
// 1023 gives 65472 | 63 = 65535.
inline std::uint16_t ScaleWide(std::uint32_t v, std::int32_t bits)
{
    switch (bits) {
    case 10:
        return static_cast<std::uint16_t>((v << 6) | (v >> 4));
    case 12:
        return static_cast<std::uint16_t>((v << 4) | (v >> 8));
    default:
        return static_cast<std::uint16_t>((v << 2) | (v >> 12));
    }
}

template <class Index>
[[nodiscard]] GSStatus ExpandPalette(std::int32_t count, const Index* indices, std::int32_t entryCount,
                                     const std::uint8_t* palette, std::uint8_t* rgb, std::uint8_t* alpha)
{
    if (entryCount <= 0 || !palette)
        return 1;
    std::uint32_t last = static_cast<std::uint32_t>(entryCount - 1);
    std::int32_t entryBytes = alpha ? 4 : 3;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t index = indices[i];
        // Indices past the end take the last entry: with 16 entries, index 200 reads entry 15. The
        // stride is 4 bytes only when alpha is wanted, so the palette layout must match the alpha
        // argument.
        const std::uint8_t* entry =
            palette + static_cast<std::int64_t>(index < last ? index : last) * entryBytes;
        rgb[3 * static_cast<std::int64_t>(i)] = entry[0];
        rgb[3 * static_cast<std::int64_t>(i) + 1] = entry[1];
        rgb[3 * static_cast<std::int64_t>(i) + 2] = entry[2];
        if (alpha)
            alpha[i] = entry[3];
    }
    return 0;
}

} // namespace

// The pointer itself is constant-initialised, but the values behind it are zero until the builder
// has run. Static initialisers in other translation units must not rely on them.
const float* const HalfToFloatTable = gHalfToFloat;

SampleScratchBuffer::~SampleScratchBuffer()
{
    if (owns)
        std::free(data);
}

GSStatus SampleScratchBuffer::Reserve(std::int64_t bytes)
{
    // An empty row still gets one byte, since malloc(0) may return null and would look like a
    // failure.
    if (bytes < 1)
        bytes = 1;
    if (data && capacity >= bytes)
        return 0;
    // The old contents are not copied, so pointers from an earlier row become invalid here.
    if (owns)
        std::free(data);
    data = std::malloc(static_cast<std::size_t>(bytes));
    if (!data) {
        capacity = 0;
        owns = 0;
        return 1;
    }
    capacity = bytes;
    owns = 1;
    return 0;
}

void UnpackSmallSamples(std::int32_t bits, const std::uint8_t* source, std::uint8_t* destination,
                        std::int32_t count, std::int16_t scale)
{
    if (bits != 1 && bits != 2 && bits != 4 && bits != 6)
        return;
    std::int64_t i = 0;
    if (bits == 6) {
        // Whole groups of four samples from three bytes.
        for (; i + 4 <= count; i += 4) {
            const std::uint8_t* s = source + (i / 4) * 3;
            // Bytes 0x04 0x20 0xC4 give the samples 1, 2, 3 and 4.
            std::uint32_t v[4] = {std::uint32_t{s[0]} >> 2u, ((s[0] & 0x03u) << 4) | (s[1] >> 4),
                                  ((s[1] & 0x0Fu) << 2) | (s[2] >> 6), s[2] & 0x3Fu};
            for (int k = 0; k < 4; ++k)
                destination[i + k] = scale ? ScaleSmall(v[k], 6) : static_cast<std::uint8_t>(v[k]);
        }
    }
    // Continues where the 6-bit groups stopped, and handles whole rows of the other sizes. With
    // six 6-bit samples, only 4 and 5 are done here.
    for (; i < count; ++i) {
        std::uint32_t v = SmallSample(source, i, bits);
        destination[i] = scale ? ScaleSmall(v, bits) : static_cast<std::uint8_t>(v);
    }
}

void UnpackWideSamples(std::int32_t bits, const std::uint8_t* source, std::uint16_t* destination,
                       std::int32_t count, std::int16_t scale)
{
    if ((bits != 10 && bits != 12 && bits != 14) || count <= 0)
        return;
    // The byte count is rounded up: three 10-bit samples take 30 bits, so 4 bytes.
    GSBitReaderMemory reader(source, (static_cast<std::int64_t>(count) * bits + 7) / 8);
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t v = 0;
        // A failed read ends the row, leaving the remaining destination samples as they were.
        if (reader.ReadBits(bits, v) != 0)
            return;
        destination[i] = scale ? ScaleWide(v, bits) : static_cast<std::uint16_t>(v);
    }
}

const void* UnpackSampleRow(std::int32_t bitsPerSample, std::int32_t options, const void* source,
                            std::int32_t count, SampleScratchBuffer& scratch, std::int32_t* depth)
{
    std::int32_t resultDepth = bitsPerSample;
    if (count < 0)
        count = 0;
    bool scale = (options & kUnpackRawValues) == 0;
    const auto* bytes = static_cast<const std::uint8_t*>(source);

    // The forms handed back unchanged or refused.
    switch (bitsPerSample) {
    case 1:
        // One-bit rows stay packed unless the options ask for bytes; the raw option alone is
        // enough to ask.
        if ((options & (kUnpackRawValues | kUnpackOneBit)) == 0) {
            if (depth)
                *depth = 1;
            return source;
        }
        resultDepth = 8;
        break;
    case 2:
    case 4:
    case 6:
        resultDepth = 8;
        break;
    case 8:
        if (depth)
            *depth = 8;
        return source;
    case 10:
    case 12:
    case 14:
        resultDepth = 16;
        break;
    case 16:
        if ((options & kUnpackFloatSamples) == 0) {
            if (depth)
                *depth = 16;
            return source;
        }
        resultDepth = 32;
        break;
    case 24:
        resultDepth = 16;
        break;
    case 32:
        if (options & kUnpackFloatSamples) {
            if (depth)
                *depth = 32;
            return source;
        }
        // Integer samples are reduced to 16 bits unless float output is requested.
        resultDepth = (options & kUnpack32ToFloat) ? 32 : 16;
        break;
    case 64:
        if ((options & kUnpackFloatSamples) == 0) {
            if (depth)
                *depth = 64;
            return nullptr;
        }
        resultDepth = 32;
        break;
    default:
        if (depth)
            *depth = bitsPerSample;
        return nullptr;
    }

    // Depth is set to the converted depth only after this succeeds; on failure the caller gets the
    // file's own sample size and null.
    if (scratch.Reserve(static_cast<std::int64_t>(count) * (resultDepth / 8)) != 0) {
        if (depth)
            *depth = bitsPerSample;
        return nullptr;
    }
    if (depth)
        *depth = resultDepth;
    void* out = scratch.data;

    switch (bitsPerSample) {
    case 1:
        // 0 for a set bit, 255 for a clear one, with or without the raw option.
        UnpackSmallSamples(1, bytes, static_cast<std::uint8_t*>(out), count, 1);
        break;
    case 2:
    case 4:
    case 6:
        UnpackSmallSamples(bitsPerSample, bytes, static_cast<std::uint8_t*>(out), count, scale ? 1 : 0);
        break;
    case 10:
    case 12:
    case 14:
        UnpackWideSamples(bitsPerSample, bytes, static_cast<std::uint16_t*>(out), count, scale ? 1 : 0);
        break;
    case 16: {
        auto* f = static_cast<float*>(out);
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint16_t h;
            // Copying the bytes avoids any alignment demand on the source; the value is taken in
            // the machine's byte order.
            std::memcpy(&h, bytes + 2 * static_cast<std::int64_t>(i), 2);
            f[i] = HalfToFloatTable[h];
        }
        break;
    }
    case 24: {
        auto* w = static_cast<std::uint16_t*>(out);
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint8_t* s = bytes + 3 * static_cast<std::int64_t>(i);
            // The first byte is the most significant and the third is dropped: 0x12 0x34 0x56
            // gives 0x1234.
            w[i] = static_cast<std::uint16_t>((s[0] << 8) | s[1]);
        }
        break;
    }
    case 32: {
        bool isSigned = (options & kUnpackSigned32) != 0;
        if (resultDepth == 16) {
            auto* w = static_cast<std::uint16_t*>(out);
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint32_t v;
                std::memcpy(&v, bytes + 4 * static_cast<std::int64_t>(i), 4);
                std::uint16_t high = static_cast<std::uint16_t>(v >> 16);
                // Moves the signed range onto 0..65535: the lowest value becomes 0, zero becomes
                // 0x8000 and the highest 0xFFFF.
                w[i] = isSigned ? static_cast<std::uint16_t>(high - 0x8000u) : high;
            }
        } else {
            auto* f = static_cast<float*>(out);
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint32_t v;
                std::memcpy(&v, bytes + 4 * static_cast<std::int64_t>(i), 4);
                // The factors are 1 / (2^31 - 1) and 1 / (2^32 - 1), so the largest sample becomes
                // 1.0. Signed samples keep their sign and span -1..1, unlike the shifted 16-bit
                // form.
                double d = isSigned ? static_cast<std::int32_t>(v) * 4.656612875245797e-10
                                    : v * 2.3283064370807974e-10;
                f[i] = static_cast<float>(d);
            }
        }
        break;
    }
    case 64: {
        auto* f = static_cast<float*>(out);
        for (std::int32_t i = 0; i < count; ++i) {
            double d;
            std::memcpy(&d, bytes + 8 * static_cast<std::int64_t>(i), 8);
            f[i] = static_cast<float>(d);
        }
        break;
    }
    default:
        break;
    }
    return out;
}

GSStatus ExpandPaletteIndices8(std::int32_t count, const std::uint8_t* indices, std::int32_t entryCount,
                               const std::uint8_t* palette, std::uint8_t* rgb, std::uint8_t* alpha)
{
    return ExpandPalette(count, indices, entryCount, palette, rgb, alpha);
}

GSStatus ExpandPaletteIndices16(std::int32_t count, const std::uint16_t* indices, std::int32_t entryCount,
                                const std::uint8_t* palette, std::uint8_t* rgb, std::uint8_t* alpha)
{
    return ExpandPalette(count, indices, entryCount, palette, rgb, alpha);
}
