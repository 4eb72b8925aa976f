#include "colour/icc/GSICCProfile.h"

GS_IMPLEMENT_RUNTIME_CLASS(GSICCProfile, GSObject)

std::int32_t ColorModeFromICCColorSpace(std::uint32_t signature)
{
    switch (signature) {
    case kICCColorSpaceCMYK:
        return 2;
    case kICCColorSpaceGrey:
        return 0;
    case kICCColorSpaceLab:
        return 12;
    case kICCColorSpaceRGB:
        return 1;
    case kICCColorSpaceXYZ:
        return 14;
    default:
        return -1;
    }
}
