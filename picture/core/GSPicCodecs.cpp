// JPEG (libjpeg-turbo) and PNG (libpng) streams of pictures. Both libraries report errors by a
// long jump: the functions that call them keep every object with a destructor outside the span
// between the jump target and the library calls.

#include "picture/core/GSPicCodecs.h"

#include "foundation/file/GSFile.h"
#include "picture/core/GSMemPicData.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

// The largest side a decoder accepts (JPEG cannot exceed 65535 anyway).
constexpr std::uint32_t kMaxDecodedSide = 1u << 20;

// Both sides are limited before they are multiplied, so the product is at most 2^40 and cannot
// overflow 64 bits. A picture of 2^20 by 1 passes the side test and is then held to the pixel
// limit like the others.
bool DecodedSizeAcceptable(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
           width * height <= static_cast<std::uint64_t>(kPicMaxOutsidePixels);
}

// Reads the decoder's input (at most `length` bytes from the position; the rest of the file when
// length is 0 or less) into a buffer. False when nothing can be read.
[[nodiscard]] bool ReadInput(GSFile* file, std::int64_t length, std::vector<unsigned char>& out)
{
    std::int64_t left = file->GetBytesLeft();
    if (left < 0)
        return false;
    // The length is cut to what the file holds before the buffer is sized, so a false length
    // cannot cause a large allocation. With 500 bytes left, a length of 0 or 800 reads 500 and a
    // length of 200 reads 200.
    if (length <= 0 || length > left)
        length = left;
    if (length <= 0)
        return false;
    try {
        out.resize(static_cast<std::size_t>(length));
    } catch (...) {
        return false;
    }
    return file->ReadBytes(out.data(), length) == 0;
}

// 8-bit samples of one picture row for an encoder: 16-bit rows by their high byte, float rows by
// truncating f x 256 into 0..255 (NaN 0), bitmap rows as grey levels.
void RowTo8Bit(const std::uint8_t* row, std::int32_t type, std::int32_t width, std::int32_t channels,
               std::int32_t keepChannels, std::uint8_t* out)
{
    if (type == kPicTypeBitmap) {
        // The leftmost pixel is the highest bit. Pixel 10 is in byte 1 under mask 0x20; a set bit
        // gives black (0), a clear one white (255).
        for (std::int32_t x = 0; x < width; ++x)
            out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
        return;
    }
    for (std::int32_t x = 0; x < width; ++x) {
        for (std::int32_t c = 0; c < keepChannels; ++c) {
            // The source steps by all its channels and the output by the kept ones, which drops
            // trailing channels. With 4 channels and 3 kept, sample 1 of pixel 2 is read at 9 and
            // written at 7.
            std::int64_t i = static_cast<std::int64_t>(x) * channels + c;
            std::uint8_t v;
            if (Is16BitType(type)) {
                std::uint16_t w;
                std::memcpy(&w, row + 2 * i, 2);
                v = static_cast<std::uint8_t>(w >> 8);
            } else if (IsFloatType(type) || IsDoubleType(type)) {
                double f;
                if (IsFloatType(type)) {
                    float g;
                    std::memcpy(&g, row + 4 * i, 4);
                    f = g;
                } else {
                    std::memcpy(&f, row + 8 * i, 8);
                }
                double s = f * 256.0;
                // The negated test also catches NaN, which fails every comparison. The upper limit
                // comes before the cast because converting a double outside the range of the
                // target type is undefined. For example 0.5 gives 128, and 1.0 gives 256, cut to
                // 255.
                v = !(s > 0.0) ? 0 : (s >= 255.0 ? 255 : static_cast<std::uint8_t>(s));
            } else {
                v = row[i];
            }
            out[static_cast<std::int64_t>(x) * keepChannels + c] = v;
        }
    }
}

// ==== JPEG
// ===================================================================================================

struct JPEGErrorManager
{
    // Must stay the first member: libjpeg holds a pointer to this part, and JPEGErrorExit casts it
    // back to the whole structure to reach the jump buffer.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that this handler does not return. The jump lands in the setjmp branch of
// DecodeJPEGMemory or EncodeJPEGMemory, which destroys the codec object and answers 1.
void JPEGErrorExit(j_common_ptr info)
{
    auto* manager = reinterpret_cast<JPEGErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

// These two replace the library's default output of messages to stderr; a fatal error still
// arrives through JPEGErrorExit.
void JPEGSilentMessage(j_common_ptr, int) {}
void JPEGSilentOutput(j_common_ptr) {}

// jpeg_std_error fills in the whole table, so the three replacements have to come after it.
void SetUpJPEGErrors(JPEGErrorManager& manager)
{
    jpeg_std_error(&manager.base);
    manager.base.error_exit = JPEGErrorExit;
    manager.base.emit_message = JPEGSilentMessage;
    manager.base.output_message = JPEGSilentOutput;
}

// Decodes a JPEG stream in memory; with pixels null only the header. 0 on success.
[[nodiscard]] int DecodeJPEGMemory(const unsigned char* data, unsigned long length, bool invertedCMYK,
                                   std::uint8_t* pixels, std::int64_t rowBytes, std::int32_t* type,
                                   std::int32_t* width, std::int32_t* height)
{
    jpeg_decompress_struct info;
    JPEGErrorManager errors;
    SetUpJPEGErrors(errors);
    // The error table must be in place before jpeg_create_decompress, which can itself report an
    // error.
    info.err = &errors.base;
    // Assigned again after setjmp and read after the jump; without volatile its value would then
    // be indeterminate.
    volatile int result = 1;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return result;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, length);
    jpeg_read_header(&info, TRUE);
    std::int32_t decodedType;
    // The component count alone picks the picture type, and libjpeg converts the stream's own
    // colour space to the one asked for here. Counts other than 1, 3 and 4 are refused.
    if (info.num_components == 1) {
        decodedType = kPicTypeGrey;
        info.out_color_space = JCS_GRAYSCALE;
    } else if (info.num_components == 3) {
        decodedType = kPicTypeRGB;
        info.out_color_space = JCS_RGB;
    } else if (info.num_components == 4) {
        decodedType = kPicTypeCMYK;
        info.out_color_space = JCS_CMYK;
    } else {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    if (!DecodedSizeAcceptable(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    *type = decodedType;
    *width = static_cast<std::int32_t>(info.image_width);
    *height = static_cast<std::int32_t>(info.image_height);
    // A header-only call ends here with type and size already filled in, so a caller can allocate
    // rows before it asks for pixels.
    if (!pixels) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    // From here a failure leaves the rows decoded so far.
    result = 1;
    jpeg_start_decompress(&info);
    // The rows were sized from the header, so decoding stops if the library would deliver another
    // width or sample count.
    if (static_cast<std::int32_t>(info.output_width) != *width ||
        info.output_components != ChannelCountOfType(decodedType)) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    std::int64_t packed = static_cast<std::int64_t>(info.output_width) * info.output_components;
    // output_scanline advances with each row read and so gives the row's place as well as the end
    // of the loop. Rows are rowBytes apart, which must be at least the packed length; any padding
    // after the samples is left alone.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels + static_cast<std::int64_t>(info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
        // Inverted CMYK is turned around in place, row by row, over the packed samples: 0 becomes
        // 255 and 200 becomes 55.
        if (decodedType == kPicTypeCMYK && invertedCMYK)
            for (std::int64_t i = 0; i < packed; ++i)
                row[i] = static_cast<JSAMPLE>(255 - row[i]);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return 0;
}

// Encodes height rows of 8-bit samples (1, 3 or 4 channels) into a JPEG stream in memory.
[[nodiscard]] int EncodeJPEGMemory(const std::uint8_t* samples, std::int32_t width, std::int32_t height,
                                   std::int32_t channels, std::int32_t quality, unsigned char** out,
                                   unsigned long* outLength)
{
    jpeg_compress_struct info;
    JPEGErrorManager errors;
    SetUpJPEGErrors(errors);
    info.err = &errors.base;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        return 1;
    }
    jpeg_create_compress(&info);
    // The caller passes a null buffer, so libjpeg allocates one with malloc and enlarges it as
    // needed. It belongs to the caller, who releases it with free.
    jpeg_mem_dest(&info, out, outLength);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : (channels == 3 ? JCS_RGB : JCS_CMYK);
    // The defaults depend on in_color_space, so that is set first. They also set a quality of
    // their own, so the caller's quality has to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::int64_t stride = static_cast<std::int64_t>(width) * channels;
    while (info.next_scanline < info.image_height) {
        // The library's row type is not const, though the encoder just reads the samples. Rows lie
        // one after another without padding, width * channels bytes apart.
        JSAMPROW row = const_cast<JSAMPROW>(samples + static_cast<std::int64_t>(info.next_scanline) * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Finishing writes out the remaining data and sets the final buffer pointer and length, so
    // neither is valid for the caller before this.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

// ==== PNG
// ====================================================================================================

struct PNGMemoryReader
{
    const unsigned char* data;
    std::size_t length;
    // Stays at or below length, which keeps the subtraction in PNGReadFromMemory from wrapping.
    std::size_t position;
};

void PNGReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* reader = static_cast<PNGMemoryReader*>(png_get_io_ptr(png));
    // The request is compared with what remains, not added to the position, so a huge count cannot
    // overflow. With length 100 and position 90, a request for 20 is an error; png_error does not
    // return, so nothing is copied.
    if (count > reader->length - reader->position)
        png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->position, count);
    reader->position += count;
}

// libpng requires that this handler does not return. It jumps to the setjmp of the function that
// owns the png structure, which frees it and answers 1.
void PNGErrorHandler(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void PNGWarningHandler(png_structp, png_const_charp) {}

// Decodes a PNG stream in memory; with pixels null only the header. 0 on success.
[[nodiscard]] int DecodePNGMemory(const unsigned char* data, std::size_t length, std::uint8_t* pixels,
                                  std::int64_t rowBytes, std::int32_t* type, std::int32_t* width,
                                  std::int32_t* height)
{
    PNGMemoryReader reader{data, length, 0};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGErrorHandler, PNGWarningHandler);
    if (!png)
        return 1;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 1;
    }
    // Set before the first call that parses input. The png and info pointers do not change between
    // here and a jump, so they are still valid for the cleanup.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    png_set_read_fn(png, &reader, PNGReadFromMemory);
    png_set_user_limits(png, kMaxDecodedSide, kMaxDecodedSide);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);
    if (!DecodedSizeAcceptable(w, h)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    std::int32_t decodedType;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        // One-bit grey keeps its packed form as a bitmap picture. Depths 2 and 4 are scaled up to
        // whole bytes, so a 4-bit 15 becomes 255.
        if (depth == 1) {
            decodedType = kPicTypeBitmap;
        } else {
            decodedType = depth == 16 ? kPicDepth16 | kPicTypeGrey : kPicTypeGrey;
            if (depth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        // Grey with alpha has two samples per pixel and takes the type one past kPicTypeNChannel1,
        // with the 16-bit flag where the stream is that deep.
        decodedType = (depth == 16 ? kPicDepth16 : 0) | (kPicTypeNChannel1 + 1);
        break;
    case PNG_COLOR_TYPE_PALETTE:
        // Palette indices are replaced by their colours. A tRNS chunk adds a fourth sample per
        // pixel, so the type must change with it or the row length check below would fail.
        png_set_palette_to_rgb(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
            decodedType = kPicTypeRGBX;
        } else {
            decodedType = kPicTypeRGB;
        }
        break;
    case PNG_COLOR_TYPE_RGB:
        decodedType = depth == 16 ? kPicDepth16 | kPicTypeRGB : kPicTypeRGB;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        decodedType = depth == 16 ? kPicDepth16 | kPicTypeRGBX : kPicTypeRGBX;
        break;
    default:
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    // Colour keys of grey and RGB streams are not carried into pictures.
    if (colorType != PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_strip_alpha(png);
    *type = decodedType;
    *width = static_cast<std::int32_t>(w);
    *height = static_cast<std::int32_t>(h);
    if (!pixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    // PNG carries 16-bit samples high byte first; pictures hold them low byte first. WritePICAsPNG
    // makes the opposite swap.
    if (depth == 16)
        png_set_swap(png);
    // Gives 7 passes for an interlaced stream and 1 otherwise. It must be called before
    // png_read_update_info, which settles the row layout with all the conversions asked for above.
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    std::int64_t packed = PackedRowBytesOfType(decodedType, w);
    // png_read_row writes a full converted row without knowing the room behind the pointer, so the
    // row must match the picture type exactly and fit in rowBytes. An RGB row of 10 pixels must be
    // 30 bytes.
    if (static_cast<std::int64_t>(png_get_rowbytes(png, info)) != packed || packed > rowBytes) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    // Each pass fills in more pixels of the same rows, so all passes must go over the same memory.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(png, pixels + static_cast<std::int64_t>(y) * rowBytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // In a PNG a clear bit is black; in a bitmap picture a set bit is.
    // The bits past the width stay clear.
    if (decodedType == kPicTypeBitmap) {
        // Keeps the used bits of the last byte. Width 10 uses 2 bits: 0xFF00 >> 2 is 0x3FC0, whose
        // low byte is 0xC0. Width 8 gives 0xFF, which keeps the whole byte.
        std::uint8_t lastMask = static_cast<std::uint8_t>(0xFF00 >> (((w - 1) & 7) + 1));
        for (png_uint_32 y = 0; y < h; ++y) {
            std::uint8_t* row = pixels + static_cast<std::int64_t>(y) * rowBytes;
            for (std::int64_t i = 0; i < packed; ++i)
                row[i] ^= 0xFF;
            row[packed - 1] &= lastMask;
        }
    }
    return 0;
}

// libpng expects no status from a write function, so a failed write is turned into png_error,
// which ends the encoding through the jump in EncodePNG.
void PNGWriteToFile(png_structp png, png_bytep data, png_size_t count)
{
    auto* file = static_cast<GSFile*>(png_get_io_ptr(png));
    if (file->WriteBytes(data, static_cast<std::int64_t>(count)) != 0)
        png_error(png, "write failed");
}

// Has to exist although it does nothing: given null, libpng would use its default flush, which
// treats the GSFile pointer as a stdio FILE.
void PNGFlushFile(png_structp) {}

// The PNG description of one stream to write.
struct PNGLayout
{
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Bytes from one prepared row to the next in the buffer handed to EncodePNG.
    std::int64_t stride = 0;
    // Borrowed from the caller, and must live until EncodePNG returns. Null means that no PLTE
    // chunk is written.
    const png_color* palette = nullptr;
    int paletteCount = 0;
};

// Writes prepared rows (already in the stream's byte layout, 16-bit samples big-endian).
[[nodiscard]] int EncodePNG(GSFile* file, const PNGLayout& layout, const std::uint8_t* rows, int level)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PNGErrorHandler, PNGWarningHandler);
    if (!png)
        return 1;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return 1;
    }
    // A failure from here on frees the structures, but bytes already passed to the file are not
    // taken back.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return 1;
    }
    png_set_write_fn(png, file, PNGWriteToFile, PNGFlushFile);
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, static_cast<png_uint_32>(layout.width), static_cast<png_uint_32>(layout.height),
                 layout.bitDepth, layout.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette must be set before png_write_info, which writes the chunks that precede the
    // image data.
    if (layout.palette)
        png_set_PLTE(png, info, layout.palette, layout.paletteCount);
    png_write_info(png, info);
    for (std::int32_t y = 0; y < layout.height; ++y)
        png_write_row(png, rows + static_cast<std::int64_t>(y) * layout.stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 0;
}

} // namespace

// ==== decoders
// ===============================================================================================

GSStatus GSJPEGDecode::Decode(GSFile* file, std::uint8_t* pixels, void*)
{
    // The buffer lives here and not in DecodeJPEGMemory, so that a long jump does not pass over
    // its destructor.
    std::vector<unsigned char> input;
    if (!file || !ReadInput(file, m_inputLength, input))
        return 1;
    std::int32_t type = 0, width = 0, height = 0;
    int result = DecodeJPEGMemory(input.data(), static_cast<unsigned long>(input.size()), m_invertedCMYK,
                                  pixels, m_outputRowBytes, &type, &width, &height);
    // Decoding takes two calls: one with null pixels records type and size, then one with rows
    // m_outputRowBytes apart fills them. Each call reads the stream again and does not restore the
    // position, so the caller must set it back between them.
    if (!pixels && result == 0) {
        m_type = type;
        m_size = {width, height};
    }
    return result == 0 ? 0 : 1;
}

// Follows the same two calls as the JPEG decoder. A pixel call fails if m_outputRowBytes is less
// than the packed row.
GSStatus GSPNGDecode::Decode(GSFile* file, std::uint8_t* pixels, void*)
{
    std::vector<unsigned char> input;
    if (!file || !ReadInput(file, m_inputLength, input))
        return 1;
    std::int32_t type = 0, width = 0, height = 0;
    int result =
        DecodePNGMemory(input.data(), input.size(), pixels, m_outputRowBytes, &type, &width, &height);
    if (!pixels && result == 0) {
        m_type = type;
        m_size = {width, height};
    }
    return result == 0 ? 0 : 1;
}

// ==== encoders
// ===============================================================================================

GSStatus WritePICAsJPEG(const PIC& picture, GSFile* file, std::int32_t quality, bool invertedCMYK)
{
    std::int32_t type = picture.GetType();
    if (!picture.HasStore() || type < 0 || !file)
        return 1;
    std::int32_t model = ColorModelOfType(type);
    std::int32_t channels;
    if (model == kPicTypeBitmap || model == kPicTypeGrey)
        channels = 1;
    else if (model == kPicTypeRGB)
        channels = 3;
    else if (model == kPicTypeCMYK)
        channels = 4;
    else
        return 1;
    std::int32_t width = picture.GetWidth();
    std::int32_t height = picture.GetHeight();
    // libjpeg's own limit on a side is 65500, a little below the 65535 that the format can
    // express.
    if (width > 65500 || height > 65500)
        return 1;
    std::vector<std::uint8_t> samples;
    try {
        // The first factor is widened to size_t so that the product is not computed in 32 bits. A
        // CMYK picture of 30000 by 30000 needs 3,600,000,000 bytes, more than an int32 can hold.
        samples.resize(static_cast<std::size_t>(width) * height * channels);
    } catch (...) {
        return 1;
    }
    std::int32_t sourceChannels = model == kPicTypeBitmap ? 1 : ChannelCountOfType(type);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = picture.GetRow(y);
        if (!row)
            return 1;
        std::uint8_t* out = samples.data() + static_cast<std::int64_t>(y) * width * channels;
        // RowTo8Bit compares for exactly kPicTypeBitmap, so the bare value is passed for the
        // bitmap model. Channels of the source beyond those JPEG takes are dropped there.
        RowTo8Bit(row, model == kPicTypeBitmap ? kPicTypeBitmap : type, width, sourceChannels, channels, out);
        if (channels == 4 && invertedCMYK)
            for (std::int64_t i = 0; i < static_cast<std::int64_t>(width) * 4; ++i)
                out[i] = static_cast<std::uint8_t>(255 - out[i]);
    }
    unsigned char* encoded = nullptr;
    unsigned long length = 0;
    int result = EncodeJPEGMemory(samples.data(), width, height, channels, quality, &encoded, &length);
    GSStatus status = 1;
    if (result == 0 && encoded)
        status = file->WriteBytes(encoded, static_cast<std::int64_t>(length));
    // The buffer came from libjpeg's malloc and is released whether or not the write succeeded;
    // free accepts null.
    std::free(encoded);
    return status;
}

// Compares the complete type value, so a listed model with other flags set has no PNG form. CMYK
// is absent because PNG has no such colour type.
bool HasPNGForm(std::int32_t type)
{
    switch (type) {
    case kPicTypeBitmap:
    case kPicTypeGrey:
    case kPicDepth16 | kPicTypeGrey:
    case kPicTypeRGB:
    case kPicDepth16 | kPicTypeRGB:
    case kPicTypeRGBX:
    case kPicDepth16 | kPicTypeRGBX:
    case kPicTypeLab:
    case kPicDepth16 | kPicTypeLab:
        return true;
    default:
        return false;
    }
}

GSStatus WritePICAsPNG(const PIC& picture, GSFile* file, std::int32_t level)
{
    std::int32_t type = picture.GetType();
    if (!picture.HasStore() || !file || !HasPNGForm(type))
        return 1;
    // Lab samples are written unchanged under the RGB label. On reading,
    // GSMemPicData::ReadCompressedCopy restores the Lab type if the store was declared as Lab of
    // the same depth.
    if (ColorModelOfType(type) == kPicTypeLab)
        type = BitDepthFlagsOfType(type) | kPicTypeRGB;
    PNGLayout layout;
    layout.width = picture.GetWidth();
    layout.height = picture.GetHeight();
    bool deep = Is16BitType(type);
    layout.bitDepth = type == kPicTypeBitmap ? 1 : (deep ? 16 : 8);
    std::int32_t model = ColorModelOfType(type);
    layout.colorType = model == kPicTypeBitmap || model == kPicTypeGrey
                           ? PNG_COLOR_TYPE_GRAY
                           : (model == kPicTypeRGB ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA);
    std::int64_t packed = PackedRowBytesOfType(type, layout.width);
    layout.stride = packed;

    // An 8-bit RGB picture of at most 256 colours is written with a palette.
    std::vector<png_color> palette;
    std::unordered_map<std::uint32_t, std::uint8_t> indices;
    bool usePalette = type == kPicTypeRGB;
    if (usePalette) {
        for (std::int32_t y = 0; y < layout.height && usePalette; ++y) {
            const std::uint8_t* row = picture.GetRow(y);
            if (!row)
                return 1;
            for (std::int32_t x = 0; x < layout.width; ++x) {
                // Packs the three samples into one number: 255, 128, 0 gives 0xFF8000.
                std::uint32_t key = row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2];
                if (indices.count(key))
                    continue;
                // A new colour with 256 already listed is the 257th, which a one-byte index cannot
                // name. The break leaves the row, and the cleared flag ends the outer loop.
                if (palette.size() == 256) {
                    usePalette = false;
                    break;
                }
                indices.emplace(key, static_cast<std::uint8_t>(palette.size()));
                palette.push_back(png_color{row[3 * x], row[3 * x + 1], row[3 * x + 2]});
            }
        }
    }
    if (usePalette) {
        layout.colorType = PNG_COLOR_TYPE_PALETTE;
        layout.palette = palette.data();
        layout.paletteCount = static_cast<int>(palette.size());
        // With a palette each pixel is one index byte, so a row shrinks from 3 * width to width;
        // bitDepth stays 8.
        layout.stride = layout.width;
    }
    std::vector<std::uint8_t> rows;
    try {
        rows.resize(static_cast<std::size_t>(layout.stride) * layout.height);
    } catch (...) {
        return 1;
    }
    for (std::int32_t y = 0; y < layout.height; ++y) {
        const std::uint8_t* row = picture.GetRow(y);
        if (!row)
            return 1;
        std::uint8_t* out = rows.data() + static_cast<std::int64_t>(y) * layout.stride;
        if (usePalette) {
            // Every colour was entered by the scan above, so this lookup finds its index and adds
            // nothing.
            for (std::int32_t x = 0; x < layout.width; ++x)
                out[x] = indices[row[3 * x] << 16 | row[3 * x + 1] << 8 | row[3 * x + 2]];
        } else if (type == kPicTypeBitmap) {
            // Bitmap pictures mark black with a set bit and PNG with a clear one, so all bits are
            // flipped, the reverse of what DecodePNGMemory does.
            for (std::int64_t i = 0; i < packed; ++i)
                out[i] = static_cast<std::uint8_t>(~row[i]);
        } else if (deep) {
            // Swaps each 16-bit sample to high byte first: 0x1234, held as 34 12, goes out as 12
            // 34.
            for (std::int64_t i = 0; i + 1 < packed; i += 2) {
                out[i] = row[i + 1];
                out[i + 1] = row[i];
            }
        } else {
            std::memcpy(out, row, static_cast<std::size_t>(packed));
        }
    }
    return EncodePNG(file, layout, rows.data(), level) == 0 ? 0 : 1;
}

// ==== JPEG stream helpers
// ====================================================================================

namespace {

// The stream's bytes from the position (which is restored); empty when they cannot be read.
std::vector<unsigned char> PeekAll(GSFile* file)
{
    std::vector<unsigned char> bytes;
    std::int64_t position = file->Tell();
    // A length of 0 makes ReadInput take the rest of the file.
    if (position < 0 || !ReadInput(file, 0, bytes))
        bytes.clear();
    if (file->Seek(position, 0) != 0)
        bytes.clear(); // the position could not be restored: as if nothing could be read
    return bytes;
}

// Walks the marker segments before the first scan; calls visit(marker, segment length).
template <class Visit> void WalkJPEGMarkers(const std::vector<unsigned char>& b, Visit visit)
{
    // Starts past the two-byte start marker, which both callers have checked. Four bytes must
    // remain at each step, for the marker and its length.
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) {
            ++i;
            continue;
        }
        unsigned marker = b[i + 1];
        // Repeated 0xFF bytes are allowed as fill before a marker, so one is skipped and the next
        // is tried as the prefix.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone, without a length field; reading one would skip over real
        // segments.
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        std::size_t length = static_cast<std::size_t>(b[i + 2]) << 8 | b[i + 3];
        if (!visit(marker, length) || marker == 0xDA || marker == 0xD9)
            return;
        // The length counts its own two bytes but not the marker. A segment at 2 with length 16
        // ends at 20, where the next marker is expected.
        i += 2 + length;
    }
}

} // namespace

bool JPEGStreamIsLossless(GSFile* file)
{
    std::vector<unsigned char> bytes = PeekAll(file);
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    bool lossless = false;
    // The visitor returns false to end the walk at a match and true to go on; a walk that reaches
    // the scan data without a match leaves the answer false.
    WalkJPEGMarkers(bytes, [&](unsigned marker, std::size_t length) {
        if (marker == 0xF8 && length > 3) {
            lossless = true;
            return false;
        }
        return true;
    });
    return lossless;
}

// Answers 0 when the two start bytes are there. The position is put back even after a failed read,
// and a failed seek counts as no match.
GSStatus JPEGHeaderTest(GSFile* file)
{
    std::int64_t position = file->Tell();
    unsigned char head[2] = {0, 0};
    GSStatus read = file->ReadBytes(head, 2);
    GSStatus moved = file->Seek(position, 0);
    return read == 0 && moved == 0 && head[0] == 0xFF && head[1] == 0xD8 ? 0 : 1;
}

// Answers 0 for a baseline or extended sequential frame, 1 for a progressive one, and -1 if the
// stream is no JPEG or neither kind of frame header comes before the first scan.
std::int32_t JPEGFrameKind(GSFile* file)
{
    std::vector<unsigned char> bytes = PeekAll(file);
    if (bytes.size() < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return -1;
    std::int32_t kind = -1;
    WalkJPEGMarkers(bytes, [&](unsigned marker, std::size_t) {
        if (marker == 0xC0 || marker == 0xC1) {
            kind = 0;
            return false;
        }
        if (marker == 0xC2) {
            kind = 1;
            return false;
        }
        return true;
    });
    return kind;
}
