#pragma once
// Conversions between the HIS colour model (hue, lightness = (max + min) / 2, chroma = max - min of
// R, G, B; hue 0..1 over the colour circle) and RGB or grey: single colours and rows of float
// pixels. Hues below 0 wrap into 0..1, a hue of 1 or more and a hue that is not a number count as
// red (0).

#include <cstdint>

void HISToRGB(float h, float l, float c, float& r, float& g, float& b);
void RGBToHIS(float r, float g, float b, float& h, float& l, float& c);
// Three 8-bit levels in, three levels 0..255 out (x 256, clamped, truncated).
void HIS8ToRGB8Components(const std::uint8_t in[3], std::uint16_t out[3]);
void RGB8ToHIS8Components(const std::uint8_t in[3], std::uint16_t out[3]);

// Float rows of n pixels; with alpha each pixel carries a further value that is copied. The grey to
// HIS kernel works backwards, so that it may run in place into a buffer of 3n (4n) values.
void ConvertRGBFloatToHISFloat(const float* source, float* destination, std::int32_t n, bool alpha);
void ConvertHISFloatToRGBFloat(const float* source, float* destination, std::int32_t n, bool alpha);
void ConvertHISFloatToGreyFloat(const float* source, float* destination, std::int32_t n, bool alpha);
void ConvertGreyFloatToHISFloat(const float* source, float* destination, std::int32_t n, bool alpha);
