/*
 * Turns layers, picture types and sample depths into integer codes and the numbers of their
 * user-interface texts. A layer is first reduced to a kind code, the code is looked up in one
 * table, and the number found there makes the label. Codes without an entry end as -1 or an empty
 * string, so callers need no check beforehand.
 */
#include "picture/core/GSPictureKinds.h"

#include "picture/core/PIC.h"

namespace {

struct KindText
{
    std::int32_t code;
    std::int32_t shortText;
    std::int32_t longText;
};

// Codes of image layers are picture types, a colour model plus depth flags: 4108 is 0x1000 (float)
// + 12, and 8194 is 0x2000 (16 bit) + 2. A new type needs its own row here, or its label stays
// empty.
constexpr KindText kKindTexts[] = {
    {0, 38011, 38016},    {1, 38012, 38015},    {2, 38013, 38018},    {3, 38010, 19450},
    {12, 38117, 38119},   {4096, 38124, 38124}, {4097, 38125, 38125}, {4098, 38126, 38126},
    {4108, 38127, 38127}, {8192, 38075, 38075}, {8193, 38074, 38074}, {8194, 38076, 38076},
    {8204, 38118, 38118}, {100, 38002, 38002},  {200, 38001, 38001},  {201, 38004, 38004},
    {202, 38116, 38116},  {203, 38033, 38033},  {204, 38034, 38034},  {205, 38035, 38035},
    {300, 38005, 38005},
};

} // namespace

std::int32_t LayerKindCodeOf(std::int32_t layerKind, std::int32_t pictureType)
{
    switch (layerKind) {
    case 1:
        return pictureType;
    case 2:
        return 100;
    case 8:
        return 200;
    case 4:
        return 201;
    case 16:
        return 202;
    case 32:
        return 203;
    case 64:
        return 204;
    case 128:
        return 205;
    default:
        return -1;
    }
}

std::int32_t LayerKindCode(const GSLayerKindSource* layer)
{
    if (!layer)
        return -1;
    const std::int32_t kind = layer->GetLayerKind();
    const PIC* colour = layer->GetColourPicture();
    // Without this test a missing picture would pass on type 0, which is a valid code with a
    // label.
    if (kind == 1 && !colour)
        return -1;
    return LayerKindCodeOf(kind, colour ? colour->GetType() : 0);
}

void ActiveLayerKindLabel(GSString& out, const GSActiveLayerSource* document)
{
    const GSLayerKindSource* layer = document ? document->GetActiveLayer() : nullptr;
    // LayerKindCode answers -1 for null, which has no label, so the code for "no layer" is chosen
    // here instead.
    PictureKindLabel(out, layer ? LayerKindCode(layer) : kNoLayerKindCode, false);
}

std::int32_t PictureKindTextNumber(std::int32_t code, bool longForm)
{
    for (const KindText& entry : kKindTexts)
        if (entry.code == code)
            return longForm ? entry.longText : entry.shortText;
    return -1;
}

void PictureKindLabel(GSString& out, std::int32_t code, bool longForm)
{
    const std::int32_t number = PictureKindTextNumber(code, longForm);
    out = number >= 0 ? GSString(number) : GSString();
}

void BitDepthLabel(GSString& out, std::int32_t depth)
{
    out = GSString(depth == kPicDepthFloat ? 19060 : depth == kPicDepth16 ? 19059 : 19058);
}

std::int32_t DepthFlagsOfBits(std::int32_t bits)
{
    switch (bits) {
    case 8:
        return 0;
    case 16:
        return kPicDepth16;
    case 32:
        return kPicDepthFloat;
    case 64:
        return kPicDepthDouble;
    default:
        return -1;
    }
}

std::int32_t ColorModelTextNumbers(std::int32_t type, std::int32_t* first, std::int32_t* second)
{
    std::int32_t a = -1, b = -1;
    switch (ColorModelOfType(type)) {
    case kPicTypeGrey:
    case kPicTypeBitmap:
        a = b = 38016;
        break;
    case kPicTypeRGB:
        a = 38025;
        b = 38017;
        break;
    case kPicTypeCMYK:
        a = 38021;
        b = 38018;
        break;
    case kPicTypeLab:
        a = 38120;
        b = 38119;
        break;
    default:
        break;
    }
    // Either pointer may be null. The outputs are written on failure too, both as -1.
    if (first)
        *first = a;
    if (second)
        *second = b;
    return a >= 0 ? 0 : 1;
}
