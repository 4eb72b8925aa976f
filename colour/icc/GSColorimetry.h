#pragma once
// Small numeric helpers for white points and colour temperature: Bradford chromatic adaptation,
// correlated colour temperature (Robertson's method), the white of a temperature, and the
// conversions between XYZ and chromaticities. XYZ triples are (X, Y, Z), chromaticities (x, y).

#include <cstdint>

// The 3x3 matrix (row by row) that adapts colours from the source white to the destination white.
// ratio, when given, receives (S.X / D.X, S.Y / D.Y, S.Z / D.Z).
void BradfordAdaptationMatrix(const float source[3], const float destination[3], float matrix[9],
                              float* ratio = nullptr);
// The triple scaled so that X + Y + Z = 1 (unchanged when the sum is not above 0).
void NormalizeXYZSum(float xyz[3]);
// The colour temperature in kelvin of a chromaticity; -1 outside Robertson's table.
std::int32_t CorrelatedColorTemperature(const float xy[2]);
// XYZ (Y = 1) of the white of a temperature in kelvin (1666 at least): the daylight locus above
// 4000 K, the Planckian locus below.
void WhiteForTemperature(std::int32_t kelvin, float xyz[3]);
// (x, y) of XYZ; (0.3464, 0.3516) for black.
void XYZToChromaticity(const float xyz[3], float xy[2]);
// XYZ with Y = 1 of a chromaticity (x and y scaled down when their sum is above 1).
void ChromaticityToXYZ(const float xy[2], float xyz[3]);
