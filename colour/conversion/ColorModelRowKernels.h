#pragma once
// Colour model row kernels: the arithmetic of pixel row conversion without colour management. One
// kernel per source model and depth converts count pixels into a destination type of the same
// depth (the destination type carries its depth bits; its colour model selects the formula). A
// destination the kernel does not handle is left unchanged.
//
// The formulas are the program's fixed colour model:
//   grey      from RGB (77 R + 153 G + 26 B) >> 8 for 8 and 16-bit samples, 0.3 R + 0.59 G + 0.11 B
//             for floats; from CMYK the same of R' = clamp(max - C - K) etc.
//   bitmap    black (set bit) when 77 R + 153 G + 26 B is below 32768, grey below 128 (8-bit only)
//   CMYK      the colour separation's formulas (GSColorSeparation); grey g gives (0, 0, 0, max - g)
//   HIS, HSV  the HIS and HSV conversions; grey g gives (0, g, 0) and (0, 0, g)
//   Lab       grey g gives (g, neutral, neutral); Lab to grey or bitmap takes L; RGB and Lab are never
//             converted into each other here
// Rows: samples interleaved (G; R, G, B; C, M, Y, K; H, I, S; H, S, V; L, a, b), with the alpha flag
// one more sample per pixel after the colour samples, which every kernel copies. Bitmap rows: most
// significant bit first from a bit offset, a set bit black; only the addressed bits change. Bitmap
// destinations are written only when the alpha flag is clear; bitmap sources carry no alpha.
//
// Kernels whose destination pixel is larger than the source pixel walk from the last pixel to the
// first, so source and destination may be the same row.
//
// The CMYK separation argument: the pair whose transforms convert RGB and CMYK; null means the
// calibrated (main) pair.

#include <cstdint>

class GSColorSeparation;

void BitmapRowKernel(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                     std::int16_t alpha, std::int32_t sourceBitOffset, std::int32_t destinationBitOffset);

void GreyRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, std::int32_t destinationBitOffset);
void GreyRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                     std::int16_t alpha);
void GreyRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                        std::int32_t count, std::int16_t alpha);

void RGBRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                   std::int16_t alpha, std::int32_t destinationBitOffset,
                   const GSColorSeparation* separation);
void RGBRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, const GSColorSeparation* separation);
void RGBRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                       std::int32_t count, std::int16_t alpha, const GSColorSeparation* separation);

void CMYKRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, std::int32_t destinationBitOffset,
                    const GSColorSeparation* separation);
void CMYKRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                     std::int16_t alpha, const GSColorSeparation* separation);
void CMYKRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                        std::int32_t count, std::int16_t alpha, const GSColorSeparation* separation);

void HISRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                   std::int16_t alpha, std::int32_t destinationBitOffset,
                   const GSColorSeparation* separation);
void HISRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, const GSColorSeparation* separation);
void HISRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                       std::int32_t count, std::int16_t alpha, const GSColorSeparation* separation);

void HSVRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                   std::int16_t alpha, std::int32_t destinationBitOffset,
                   const GSColorSeparation* separation);
void HSVRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha, const GSColorSeparation* separation);
void HSVRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                       std::int32_t count, std::int16_t alpha, const GSColorSeparation* separation);

void LabRowKernel8(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                   std::int16_t alpha, std::int32_t destinationBitOffset);
void LabRowKernel16(const void* source, std::int32_t destinationType, void* destination, std::int32_t count,
                    std::int16_t alpha);
void LabRowKernelFloat(const void* source, std::int32_t destinationType, void* destination,
                       std::int32_t count, std::int16_t alpha);

// Converts a row of the given model and depth (grey, RGB, CMYK, HIS, HSV or Lab at 8-bit, 16-bit or
// float) to grey of the same depth, no alpha. Other types (bitmap included) write nothing.
void ConvertRowToGrey(std::int32_t type, const void* source, void* destination, std::int32_t count);
