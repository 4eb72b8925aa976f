#pragma once
// Conversions between the HSV colour model (hue, saturation, value; all 0..1, hue 1 a full turn)
// and RGB or grey: single colours and rows of float pixels. Hues below 0 wrap into 0..1, a hue of 1
// or more and a hue that is not a number count as 0.

#include <cstdint>

void HSVToRGB(float h, float s, float v, float& r, float& g, float& b);
void RGBToHSV(float r, float g, float b, float& h, float& s, float& v);
// Three 8-bit levels in, three levels 0..255 out (x 256, clamped, truncated).
void HSVBytesToRGBBytes(const std::uint8_t in[3], std::uint16_t out[3]);
void RGBBytesToHSVBytes(const std::uint8_t in[3], std::uint16_t out[3]);

// Float rows of n pixels; with alpha each pixel carries a fourth value that is copied. The grey to
// HSV kernel works backwards, so that it may run in place into a buffer of 3n (4n) values.
void HSVToRGBRowFloat(const float* source, float* destination, std::int32_t n, bool alpha);
void RGBToHSVRowFloat(const float* source, float* destination, std::int32_t n, bool alpha);
void HSVToGreyRowFloat(const float* source, float* destination, std::int32_t n, bool alpha);
void GreyToHSVRowFloat(const float* source, float* destination, std::int32_t n, bool alpha);

// 8-bit and 16-bit rows of n pixels: levels read as v / 255 and v / 65535 (the shared unit tables),
// written as the integer part of x x 256 (x x 65536) clamped to 0..255 (0..65535). Grey is
// 0.3 R + 0.59 G + 0.11 B of the RGB result, scaled the same way. With alpha the alpha level is
// copied. Every kernel may run in place; the grey to HSV kernel works backwards into a buffer of 3n
// (4n) values.
void RGBToHSVRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha);
void RGBToHSVRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha);
void HSVToRGBRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha);
void HSVToRGBRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha);
void HSVToGreyRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha);
void HSVToGreyRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha);
void GreyToHSVRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha);
