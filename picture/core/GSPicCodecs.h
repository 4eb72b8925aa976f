#pragma once
// Decoders and encoders of the compressed copies that pixel stores keep: JPEG through
// libjpeg-turbo and PNG through libpng. A decoder reads a stream's header (type and size) or
// decodes its pixels into rows of a picture of that type; the format importers share them.

#include "foundation/object/GSObject.h"
#include "picture/core/PIC.h"

#include <cstdint>

class GSFile;

// A decoder of one compressed stream: tell it the input length and the output row length, then
// Decode with no pixels reads the header only (type and size afterwards), Decode with pixels
// fills height rows of rowBytes bytes from `pixels`.
class GSPicDecoder
{
public:
    virtual ~GSPicDecoder() = default;

    void SetInputLength(std::int64_t length) { m_inputLength = length; }
    void SetOutputRowBytes(std::int64_t rowBytes) { m_outputRowBytes = rowBytes; }
    // Reads from the file's position. Nonzero on error (the pixels then hold what could be decoded).
    [[nodiscard]] virtual GSStatus Decode(GSFile* file, std::uint8_t* pixels, void* context) = 0;

    std::int32_t GetType() const { return m_type; }
    const GSPixelPoint& GetSize() const { return m_size; }

protected:
    std::int64_t m_inputLength = 0;
    std::int64_t m_outputRowBytes = 0;
    std::int32_t m_type = kPicTypeRGB;
    GSPixelPoint m_size{};
};

// JPEG: grey gives type 0, colour type 1, four components type 2 (CMYK, inverted back when the
// option is set).
class GSJPEGDecode : public GSPicDecoder
{
public:
    explicit GSJPEGDecode(bool invertedCMYK = false) : m_invertedCMYK(invertedCMYK) {}
    void SetInvertedCMYK(bool on) { m_invertedCMYK = on; }
    [[nodiscard]] GSStatus Decode(GSFile* file, std::uint8_t* pixels, void* context) override;

private:
    bool m_invertedCMYK;
};

// PNG: one-bit grey gives type 3, grey 0 (16-bit 0x2000), grey with alpha 17, RGB and palette 1
// (a palette with transparency 8), RGB with alpha 8, each 16-bit form with 0x2000. Colour keys of
// grey and RGB streams are not carried over.
class GSPNGDecode : public GSPicDecoder
{
public:
    [[nodiscard]] GSStatus Decode(GSFile* file, std::uint8_t* pixels, void* context) override;
};

// Writes a grey, RGB, CMYK or bitmap picture as a JPEG stream (bitmap pictures as grey, deeper
// samples at 8 bits: 16-bit by their high byte, floats as truncate(clamp(256 v))). Quality 1..100;
// with invertedCMYK CMYK samples are written inverted. 0 on success; 1 for a picture of another
// model or a write error.
[[nodiscard]] GSStatus WritePICAsJPEG(const PIC& picture, GSFile* file, std::int32_t quality,
                                      bool invertedCMYK);
// Writes the picture as a PNG stream at a zlib level; an 8-bit RGB picture of at most 256 colours
// is written with a palette. Grey, RGB, RGB with a fourth sample (as alpha) and bitmap pictures of
// 8 or 16 bits have a PNG form; 1 for any other.
[[nodiscard]] GSStatus WritePICAsPNG(const PIC& picture, GSFile* file, std::int32_t level);
// True when the picture's type has a PNG form for WritePICAsPNG (Lab is written as RGB).
bool HasPNGForm(std::int32_t type);

// JPEG stream helpers on the bytes at the file's position (the position is kept).
// True when a JPEG-LS frame marker (0xF8) with a segment longer than 3 bytes precedes the first scan.
bool JPEGStreamIsLossless(GSFile* file);
// 0 when the stream begins with the start-of-image marker, else 1.
[[nodiscard]] GSStatus JPEGHeaderTest(GSFile* file);
// 0 for a sequential frame (0xC0, 0xC1), 1 for a progressive one (0xC2), -1 for none found.
std::int32_t JPEGFrameKind(GSFile* file);
