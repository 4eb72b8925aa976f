#pragma once
// Picture outputs for pictures in the display's own pixel formats: the back buffers of the screen
// drawing and the four-channel RGB pictures.
//
// GSScreen16PictureOutput (15 and 16 bits per pixel) and GSScreen8PictureOutput (8 bits per pixel,
// an index into the screen palette's 6 x 6 x 6 colour cube) turn 8-bit grey and RGB values into
// screen pixels through an ordered-dither table of 8 x 8 cells, one table per class shared by all
// live instances. Their row writers write opaquely: opacity, blend mode and alpha rows play no
// part, the mask row only decides whether a pixel is written. CMYK rows and lines keep the base's
// blending.
//
// GSScreenBGRPictureOutput (24 and 32 bits per pixel, and type 8) and GSScreenXRGBPictureOutput
// (type 9) blend like the base and only describe their pixel layout.
//
// Outputs of these classes are made and destroyed on one thread (the screen drawing's set-up);
// several may read the shared tables at once.

#include "drawing/output/GSPictureOutput.h"

#include <cstdint>

// The three 8 x 8 ordered-dither index matrices (0..63) of red, green and blue.
extern const std::uint8_t kScreenDitherRed[8][8];
extern const std::uint8_t kScreenDitherGreen[8][8];
extern const std::uint8_t kScreenDitherBlue[8][8];

class GSScreen16PictureOutput : public GSPictureOutput
{
public:
    GSScreen16PictureOutput();
    ~GSScreen16PictureOutput() override;

    // Fills the shared table: 5-6-5 when the display has 16 bits per pixel, else 5-5-5.
    static void BuildTable();
    // The pixel of cell (row, column) for an 8-bit RGB value (0 without a table).
    static std::uint16_t TablePixel(std::int32_t row, std::int32_t column, std::uint8_t r, std::uint8_t g,
                                    std::uint8_t b);

    void SetDitherOrigin(GSTPoint<std::int32_t> origin) override;
    void BeginRow(const PIC* source, GSTPoint<std::int32_t> point) override;
    void WriteGreyRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                       const void* alpha) override;
    void WriteRGBRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                      const void* alpha) override;
    void WriteLabRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                      const void* alpha) override;
    void WriteGreyRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                        const void* alpha) override;
    void WriteRGBRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                       const void* alpha) override;
    void WriteLabRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                       const void* alpha) override;
    void WriteGreyRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                           const void* alpha) override;
    void WriteRGBRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                          const void* alpha) override;
    void WriteLabRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                          const void* alpha) override;
    void WriteBitRow(const std::uint8_t* source, std::int32_t startBit, std::int32_t count, const void* mask,
                     float opacity, const void* alpha) override;

    // The matrix cell of the next pixel written (row, column).
    std::int32_t GetCellRow() const { return m_cellRow; }
    std::int32_t GetCellColumn() const { return m_cellColumn; }

private:
    template <class Source> friend struct GSScreenRowWriting;
    GSTPoint<std::int32_t> m_origin{};
    std::int32_t m_cellRow = 0;
    std::int32_t m_cellColumn = 0;
};

class GSScreen8PictureOutput : public GSPictureOutput
{
public:
    GSScreen8PictureOutput();
    ~GSScreen8PictureOutput() override;

    // The palette index of the cube's first entry; a table built afterwards uses it (the table of
    // live instances keeps the base it was built with).
    static void SetPaletteBase(std::int32_t index);
    static std::int32_t GetPaletteBase();
    // The palette index of cell (row, column) for an 8-bit RGB value (0 without a table).
    static std::uint8_t TablePixel(std::int32_t row, std::int32_t column, std::uint8_t r, std::uint8_t g,
                                   std::uint8_t b);

    void SetDitherOrigin(GSTPoint<std::int32_t> origin) override;
    void BeginRow(const PIC* source, GSTPoint<std::int32_t> point) override;
    void WriteGreyRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                       const void* alpha) override;
    void WriteRGBRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                      const void* alpha) override;
    void WriteLabRow8(const void* source, std::int32_t count, const void* mask, float opacity,
                      const void* alpha) override;
    void WriteGreyRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                        const void* alpha) override;
    void WriteRGBRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                       const void* alpha) override;
    void WriteLabRow16(const void* source, std::int32_t count, const void* mask, float opacity,
                       const void* alpha) override;
    void WriteGreyRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                           const void* alpha) override;
    void WriteRGBRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                          const void* alpha) override;
    void WriteLabRowFloat(const void* source, std::int32_t count, const void* mask, float opacity,
                          const void* alpha) override;
    void WriteBitRow(const std::uint8_t* source, std::int32_t startBit, std::int32_t count, const void* mask,
                     float opacity, const void* alpha) override;

private:
    template <class Source> friend struct GSScreenRowWriting;
    GSTPoint<std::int32_t> m_origin{};
    std::int32_t m_cellRow = 0;
    std::int32_t m_cellColumn = 0;
};

class GSScreenBGRPictureOutput : public GSPictureOutput
{
public:
    // The base's, then with a colour picture: reversed channel order, 3 channels, 3 bytes a pixel
    // for -24 pictures and 4 for every other.
    void SetPictures(PIC* colour, PIC* mask) override;
    // The line colour in RGB with red and blue exchanged (the pixels' blue-green-red order).
    void SetColor(const GSColor& color, float opacity) override;
    std::uint8_t* GetPixelAddress(GSTPoint<std::int32_t> point) override;
    std::uint8_t* const* GetByteRowTable() const override { return nullptr; }
};

class GSScreenXRGBPictureOutput : public GSPictureOutput
{
public:
    // The base's, then with a colour picture: 3 channels of 4 bytes a pixel; -32 pictures are
    // written in their own blue-first order (reversed channels, as by the BGR output). A -64
    // picture (16-bit samples) is written as RGB 16-bit, 8 bytes a pixel.
    void SetPictures(PIC* colour, PIC* mask) override;
    // The base's; for a -32 picture in RGB with red and blue exchanged, as the pixels are.
    void SetColor(const GSColor& color, float opacity) override;
    std::uint8_t* GetPixelAddress(GSTPoint<std::int32_t> point) override;
    std::uint8_t* const* GetByteRowTable() const override { return nullptr; }
};

// The output of a screen type (-1 by the display's bits per pixel, -8 .. -64) or of the
// four-channel RGB types 8 and 9; null for other types and when it cannot be allocated.
GSPictureOutput* CreateScreenPictureOutput(std::int32_t type);
