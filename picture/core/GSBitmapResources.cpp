/*
 * Looks up a BMP file in the table compiled into the program and decodes such bytes into a
 * picture. The two steps are separate: the lookup yields a pointer and a length, and the reader
 * takes any bytes of that form. It checks header, colour table and pixel extent against the length
 * before it creates the picture, then fills it row by row, either as set bits for dark pixels or
 * as red, green, blue bytes.
 */
#include "picture/core/GSBitmapResources_p.h"

#include "picture/core/GSMemPicData.h"

#include <cstring>

// The table generated from resources/bitmaps/ at build time.
extern const GSBitmapResourceEntry gsEmbeddedBitmaps[];
extern const std::size_t gsEmbeddedBitmapCount;

// A linear scan in which the first entry of the number wins. The pointer leads into the table
// itself, so nothing is to be freed; on false both outputs keep their old values.
bool FindBitmapResource(std::int32_t number, const unsigned char*& data, std::size_t& size)
{
    for (std::size_t i = 0; i < gsEmbeddedBitmapCount; ++i) {
        if (gsEmbeddedBitmaps[i].number == number) {
            data = gsEmbeddedBitmaps[i].data;
            size = gsEmbeddedBitmaps[i].size;
            return true;
        }
    }
    return false;
}

namespace {

std::uint32_t Little32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t Little16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

} // namespace

GSStatus LoadBitmapFromBMP(PIC& picture, const unsigned char* data, std::size_t size)
{
    if (!data || size < 26 || data[0] != 'B' || data[1] != 'M')
        return 1;
    std::uint32_t pixelOffset = Little32(data + 10);
    std::uint32_t headerSize = Little32(data + 14);
    // At least 40 header bytes within the data mean 54 bytes in all, which covers the fixed reads
    // below, up to offset 49.
    if (headerSize < 40 || headerSize > size - 14)
        return 1;
    std::int32_t width = static_cast<std::int32_t>(Little32(data + 18));
    std::int32_t rawHeight = static_cast<std::int32_t>(Little32(data + 22));
    std::uint16_t planes = Little16(data + 26);
    std::uint16_t bitCount = Little16(data + 28);
    std::uint32_t compression = Little32(data + 30);
    std::uint32_t colorsUsed = Little32(data + 46);
    bool topDown = rawHeight < 0;
    // INT32_MIN has no positive counterpart, so it must go before the negation below.
    if (rawHeight == INT32_MIN || width <= 0 || rawHeight == 0)
        return 1;
    std::int32_t height = topDown ? -rawHeight : rawHeight;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return 1;
    if (compression != 0 && !(compression == 3 && bitCount == 32))
        return 1;
    // The colour table of the palette depths.
    const unsigned char* table = data + 14 + headerSize;
    std::uint32_t tableEntries = 0;
    if (bitCount <= 8) {
        // Zero stands for a full table, 16 entries at 4 bits.
        tableEntries = colorsUsed != 0 ? colorsUsed : (1u << bitCount);
        if (tableEntries > (1u << bitCount) ||
            table + 4 * static_cast<std::size_t>(tableEntries) > data + size)
            return 1;
    }
    // File rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes.
    std::int64_t stride = ((static_cast<std::int64_t>(bitCount) * width + 31) / 32) * 4;
    if (pixelOffset > size || static_cast<std::uint64_t>(stride) * height > size - pixelOffset)
        return 1;

    std::int32_t type = planes == 1 && bitCount == 1 ? kPicTypeBitmap : kPicTypeRGB;
    if (GSStatus status = picture.Create(type, {width, height}, 1, 1); status != 0)
        return status;
    GSSystemPicData* store = picture.GetSystemStore();
    if (!store || !store->HasBitmap()) {
        picture.Release();
        return 1;
    }
    // An index past a shortened table gives black instead of a read beyond it: with 10 entries,
    // index 12 is black.
    auto colourOf = [&](std::uint32_t index, std::uint8_t rgb[3]) {
        if (index >= tableEntries) {
            rgb[0] = rgb[1] = rgb[2] = 0;
            return;
        }
        const unsigned char* entry = table + 4 * index; // blue, green, red, reserved
        rgb[0] = entry[2];
        rgb[1] = entry[1];
        rgb[2] = entry[0];
    };
    for (std::int32_t y = 0; y < height; ++y) {
        // A positive height stores the bottom row first: of 3 rows, y = 0 reads file row 2.
        const unsigned char* in = data + pixelOffset + stride * (topDown ? y : height - 1 - y);
        std::uint8_t* out = picture.GetWritableRow(y);
        if (!out)
            return 1;
        if (type == kPicTypeBitmap) {
            // The loop only sets bits, so the row must start cleared. The weights add up to 256:
            // pure red gives 255 * 77 = 19635, below 32768, and is set; pure green gives 39015 and
            // stays clear.
            std::memset(out, 0, static_cast<std::size_t>((width + 7) / 8));
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint8_t rgb[3];
                colourOf((in[x >> 3] >> (7 - (x & 7))) & 1, rgb);
                // A dark colour is black: a set bit.
                if (rgb[0] * 77 + rgb[1] * 153 + rgb[2] * 26 < 128 * 256)
                    out[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
            }
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x) {
            std::uint8_t* pixel = out + 3 * x;
            switch (bitCount) {
            case 1:
                colourOf((in[x >> 3] >> (7 - (x & 7))) & 1, pixel);
                break;
            case 4:
                // The left pixel of a pair is in the high four bits.
                colourOf((in[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF, pixel);
                break;
            case 8:
                colourOf(in[x], pixel);
                break;
            case 24:
                // The file has blue first, the picture red first.
                pixel[0] = in[3 * x + 2];
                pixel[1] = in[3 * x + 1];
                pixel[2] = in[3 * x];
                break;
            default:
                pixel[0] = in[4 * x + 2];
                pixel[1] = in[4 * x + 1];
                pixel[2] = in[4 * x];
                break;
            }
        }
    }
    return 0;
}
