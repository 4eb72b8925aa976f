// Placeholders of conversion entry points whose bodies are being written.

#include "picture/conversion/ColorModelRowKernels.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/conversion/PixelRowConversion.h"
#include "picture/conversion/SampleDepthConversion.h"




// The functions here neither read nor change any pixel, rectangle or profile handed to them.
// ConvertPICRect answers 1, the value other conversion code returns for failure, and ClipRectPair
// answers false. ClipRectToPicture returns a value-initialised point and does not narrow the
// rectangle. The three PIC functions return the very result reference they were given, so no new
// picture is created.
const std::uint16_t DitherMatrixTable[9][64] = {};
GSStatus ConvertPICRect(const PIC&, const GSPixelRect*, PIC&, const GSPixelRect*, std::int32_t, const GSTransformHandle*) { return 1; }
void ConvertPICRectWithProfiles(const PIC&, const GSPixelRect*, PIC&, const GSPixelRect*, std::int32_t, GSICCProfile*, GSICCProfile*, std::int16_t) {}
void BlendPICRect(const PIC&, const GSPixelRect*, PIC&, const GSPixelRect*, std::int32_t, float, const PIC*) {}
bool ClipRectPair(const PIC&, GSPixelRect&, const PIC&, GSPixelRect&) { return false; }
GSPixelPoint ClipRectToPicture(const PIC&, GSPixelRect&) { return {}; }
PIC& PIC::CreateConverted(const PIC&, PIC& result, std::int32_t, GSICCProfile*, GSICCProfile*, std::int32_t, std::int16_t) { return result; }
PIC& PIC::ToGreyOfDepth(const PIC&, PIC& result, std::int32_t, std::int16_t) { return result; }
PIC& PIC::ToGrey(const PIC&, PIC& result, std::int16_t) { return result; }
