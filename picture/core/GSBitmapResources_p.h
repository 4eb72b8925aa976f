#pragma once
// The program's bitmap resources: BMP files of resources/bitmaps/, named by their resource number
// ("130.bmp"), compiled into the program, and the reader that turns one into a picture.

#include "picture/core/PIC.h"

#include <cstddef>
#include <cstdint>

struct GSBitmapResourceEntry
{
    std::int32_t number;
    const unsigned char* data;
    std::size_t size;
};

// The bytes of the bitmap resource of a number; false when the program has none.
bool FindBitmapResource(std::int32_t number, const unsigned char*& data, std::size_t& size);

// Makes the picture (in an OS-bitmap store) from the bytes of a BMP file: type 3 for a bitmap of
// one plane and one bit a pixel (dark colours set bits), else RGB. 0, or 1 for bytes that are no
// BMP this reader knows, for a picture that gets no OS bitmap, or when the picture cannot be made.
[[nodiscard]] GSStatus LoadBitmapFromBMP(PIC& picture, const unsigned char* data, std::size_t size);
