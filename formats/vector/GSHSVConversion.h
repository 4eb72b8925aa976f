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
