#pragma once
// Relief shading of height pictures: a grey picture taken as a surface whose height is the sample
// value, its slope at every pixel from the 3 x 3 neighbourhood, lit by a light from a direction
// (azimuth, elevation) or, for float height pictures, from a point. The outcome is the colour
// picture modulated by the shading, or 8-bit grey pictures of the highlights and the shadows.

#include <cstdint>

class PIC;

// Mode word: the low three bits select the outcome (1 the shaded colour picture, 2 highlights,
// 6 highlights and shadows into the second result, others shadows); flags below.
enum : std::int32_t { kReliefWrap = 0x10, kReliefHalfLevel = 0x20, kReliefPointLight = 0x40 };

// Shades the height picture (8-bit or float grey, at least 5 pixels wide) into the result (and the
// second result), created with the height picture's size. Azimuth 0 is a light from the right,
// pi/2 from the top; elevation pi/2 from straight above. The distance places the point light in
// units of the picture's larger side; a depth below 1e-5 in magnitude counts as 1. Progress flags:
// bit 0 runs the progress clock over the rows, bit 2 sets its text first. 0 done, 1 failure or
// cancel (the result is then released).
std::int32_t ReliefShadePicture(std::int32_t mode, const PIC* colour, const PIC& height, PIC& result,
                                PIC* second, double azimuth, double elevation, float distance, float depth,
                                std::int32_t flags);

// The same for float height pictures into results already made (no clock of its own).
std::int32_t ReliefShadeFloat(std::int32_t mode, bool wrap, const PIC* colour, const PIC& height, PIC& result,
                              PIC* second, double azimuth, double elevation, float distance, float depth,
                              std::int32_t flags);
std::int32_t ReliefShadePointLight(std::int32_t mode, bool wrap, const PIC* colour, const PIC& height,
                                   PIC& result, PIC* second, double azimuth, double elevation, float distance,
                                   float depth, std::int32_t flags);

// Highlight and shadow tables of `count` entries around the flat level x (a fraction; 0.5 with the
// half-level flag).
void BuildReliefTables(bool half, float x, std::int32_t count, std::uint8_t* highlight, std::uint8_t* shadow);
