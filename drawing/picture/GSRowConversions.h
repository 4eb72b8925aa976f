#pragma once
// The conversions that bring a painting operation's colour rows to its working type before they
// are written: all with the arguments (source type, source row, destination type, destination
// row, pixel count, colour transform or null). Rows may be converted in place.

#include <cstdint>

class GSTransformHandle;

// 3-byte blue, green, red pixels reordered into red, green, blue.
void RowBGRToRGB(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
                 std::int32_t count, const GSTransformHandle* transform);
// CMYK rows of any depth to the destination's RGB type through the transform when it is valid,
// else through the program's standard CMYK and RGB profiles.
void RowCMYKToRGB(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                  void* destination, std::int32_t count, const GSTransformHandle* transform);
// Through the colour transform: the row is first brought to the destination's depth in the
// source's model when the depths differ (in a buffer of its own when those pixels are larger than
// the destination's). Without a valid transform, or when it refuses the row, the row converter
// converts it.
void RowTransform(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                  void* destination, std::int32_t count, const GSTransformHandle* transform);
// The row converter without calibration (no profiles asked for).
void RowConvert(std::int32_t sourceType, const void* source, std::int32_t destinationType, void* destination,
                std::int32_t count, const GSTransformHandle* transform);
