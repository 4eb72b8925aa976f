// Kind codes of layers and pictures, their label text numbers, and depth flags by bits.

#include "picture/core/GSPictureKinds.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

namespace {

class Layer : public GSLayerKindSource
{
public:
    Layer(std::int32_t kind, const PIC* colour) : m_kind(kind), m_colour(colour) {}
    std::int32_t GetLayerKind() const override { return m_kind; }
    const PIC* GetColourPicture() const override { return m_colour; }

private:
    std::int32_t m_kind;
    const PIC* m_colour;
};

class Document : public GSActiveLayerSource
{
public:
    const GSLayerKindSource* GetActiveLayer() const override { return active; }
    // Null by default, which means a document without an active layer.
    const GSLayerKindSource* active = nullptr;
};

} // namespace

TEST(PictureKinds, CodesAndTextNumbers)
{
    PIC deep;
    ASSERT_EQ(deep.Create(kPicTypeRGB | kPicDepth16, {2, 2}, 0, 0), 0);
    PIC plain;
    ASSERT_EQ(plain.Create(kPicTypeRGB, {2, 2}, 0, 0), 0);
    const Layer deepLayer(1, &deep), plainLayer(1, &plain), text(4, nullptr), unknown(512, nullptr);
    // For this kind the code is the picture's own type: 0x2000 + 1 = 8193.
    EXPECT_EQ(LayerKindCode(&deepLayer), 8193);
    EXPECT_EQ(PictureKindTextNumber(8193, false), 38074);
    EXPECT_EQ(LayerKindCode(&plainLayer), 1);
    EXPECT_EQ(PictureKindTextNumber(1, false), 38012);
    // The flag picks another text for the same code.
    EXPECT_EQ(PictureKindTextNumber(1, true), 38015);
    // Kind 4 has a fixed code and needs no picture.
    EXPECT_EQ(LayerKindCode(&text), 201);
    EXPECT_EQ(LayerKindCode(&unknown), -1);
    EXPECT_EQ(LayerKindCode(nullptr), -1);
    // Other models and the marker bit have no label.
    EXPECT_EQ(PictureKindTextNumber(kPicTypeHSV, false), -1);
    EXPECT_EQ(PictureKindTextNumber(kPicTypeRGB | kPicMarkerBit, false), -1);
    GSString label;
    PictureKindLabel(label, kPicTypeHSV, false);
    EXPECT_EQ(label.Length(), 0);

    // Without a document or active layer the code is that of "no layer".
    Document document;
    GSString none, some;
    ActiveLayerKindLabel(none, nullptr);
    ActiveLayerKindLabel(some, &document);
    EXPECT_EQ(none.Compare(GSString(38005)), 0);
    // A missing document and a missing layer give the same text.
    EXPECT_EQ(some.Compare(none), 0);

    EXPECT_EQ(DepthFlagsOfBits(8), 0);
    EXPECT_EQ(DepthFlagsOfBits(16), kPicDepth16);
    EXPECT_EQ(DepthFlagsOfBits(32), kPicDepthFloat);
    EXPECT_EQ(DepthFlagsOfBits(24), -1);
    std::int32_t first = 0, second = 0;
    ColorModelTextNumbers(kPicTypeLab | kPicDepth16, &first, &second);
    EXPECT_EQ(first, 38120);
    EXPECT_EQ(second, 38119);
    ColorModelTextNumbers(kPicTypeHSV, &first, &second);
    // Unknown models overwrite the outputs with -1 and do not leave the zeros in place.
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
}
