#pragma once
// What kind of picture or layer something is, as one integer code, and its user-interface label:
// an image layer's code is the type of its colour picture (colour model and depth flags), other
// layers have codes of their own, 300 stands for no layer. Also the depth flags of a number of
// bits and the label of a depth.
//
// The layer model and the document sit above the pictures: they answer the two small interfaces
// here, through which the codes of layers and of a document's active layer are found.

#include "foundation/string/GSString.h"

#include <cstdint>

class PIC;

// A layer as far as its kind code needs it.
class GSLayerKindSource
{
public:
    virtual ~GSLayerKindSource() = default;
    // Image 1, vector 2, text 4, group 8, virtual 16, placeholder 32, vector Boolean group 64,
    // mesh gradient 128.
    virtual std::int32_t GetLayerKind() const = 0;
    // The colour picture of an image layer (null for other layers).
    virtual const PIC* GetColourPicture() const = 0;
};

// A document as far as the label of its active layer needs it.
class GSActiveLayerSource
{
public:
    virtual ~GSActiveLayerSource() = default;
    // The active layer of the active page, or null.
    virtual const GSLayerKindSource* GetActiveLayer() const = 0;
};

constexpr std::int32_t kNoLayerKindCode = 300;

// The kind code of a layer kind (and, for an image layer, its colour picture's type); -1 for a
// kind without a code.
std::int32_t LayerKindCodeOf(std::int32_t layerKind, std::int32_t pictureType);
// The same for a layer; -1 for no layer.
std::int32_t LayerKindCode(const GSLayerKindSource* layer);
// The short label of the document's active layer, or of "no layer" without a document or layer.
void ActiveLayerKindLabel(GSString& out, const GSActiveLayerSource* document);
// The label of a kind code (short or long form); empty for codes without one.
void PictureKindLabel(GSString& out, std::int32_t code, bool longForm);
// The label of depth flags: float, 16 bit, else 8 bit.
void BitDepthLabel(GSString& out, std::int32_t depth);
// 8 -> 0, 16 -> 0x2000, 32 -> 0x1000, 64 -> 0x800, else -1.
std::int32_t DepthFlagsOfBits(std::int32_t bits);
// The two text numbers of a picture type's colour model (-1 and -1 for models without texts).
std::int32_t ColorModelTextNumbers(std::int32_t type, std::int32_t* first, std::int32_t* second);
// The text number of a kind code's label (short or long form), or -1.
std::int32_t PictureKindTextNumber(std::int32_t code, bool longForm);
