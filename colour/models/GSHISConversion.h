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

// 8-bit and 16-bit rows of n pixels: levels read as v / 255 and v / 65535 (the shared unit tables),
// written as the integer part of x x 256 (x x 65536) clamped to 0..255 (0..65535). Grey is
// 0.3 R + 0.59 G + 0.11 B of the RGB result (76.8, 151.04, 28.16 for 8-bit levels; 19660.8,
// 38666.24, 7208.96 for 16-bit ones). With alpha the alpha level is copied. Every kernel may run in
// place; the grey to HIS kernel works backwards into a buffer of 3n (4n) values.
void ConvertRGB8ToHIS8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha);
void ConvertRGB16ToHIS16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha);
void ConvertHIS8ToRGB8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha);
void ConvertHIS16ToRGB16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha);
void ConvertHIS8ToGrey8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha);
void ConvertHIS16ToGrey16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n,
                          bool alpha);
void ConvertGrey16ToHIS16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n,
                          bool alpha);
