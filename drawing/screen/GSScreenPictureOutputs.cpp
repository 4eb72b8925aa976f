// The picture outputs of the screen formats: dithered 15/16-bit and palette rows through shared
// tables, and the layouts of the BGR and XRGB pictures.

#include "drawing/screen/GSScreenPictureOutputs.h"

#include "colour/conversion/PixelRowConversion.h"
#include "colour/conversion/SampleDepthConversion.h"
#include "picture/core/GSMemPicData.h"

#include <algorithm>
#include <new>

// An 8 x 8 ordered-dither matrix holding the values 0 to 63 once each. The comparisons against it
// are strict (fraction > threshold), so a fraction of 0 steps up nowhere and the cell holding 63
// steps up for no fraction.
const std::uint8_t kScreenDitherRed[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},    {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},   {63, 31, 55, 23, 61, 29, 53, 21},
};

namespace {

// Green and blue use the red matrix shifted by (2, 3) and (5, 5) cells.
struct ShiftedMatrices
{
    std::uint8_t green[8][8];
    std::uint8_t blue[8][8];
    ShiftedMatrices()
    {
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // The & 7 wraps the shift round the matrix, so green and blue keep the same 64
                // thresholds in other places. At cell (0, 0) red has 0, green takes red[2][3] = 36
                // and blue takes red[5][5] = 17. The three channels of a grey therefore step up at
                // different pixels.
                green[r][c] = kScreenDitherRed[(r + 2) & 7][(c + 3) & 7];
                blue[r][c] = kScreenDitherRed[(r + 5) & 7][(c + 5) & 7];
            }
    }
};
const ShiftedMatrices g_shifted;

// Entries of one cell: red, green and blue tables of 256 entries each.
constexpr std::int32_t kCellEntries = 768;
// One cell for each of the 64 matrix positions, stored row by row: cell (r, c) starts at (r * 8 +
// c) * kCellEntries. That makes 49152 entries.
constexpr std::int32_t kTableEntries = 64 * kCellEntries;
// Deep rows are narrowed to bytes in chunks of this many pixels.
constexpr std::int32_t kChunk = 4096;

// Shared by the live 15/16-bit outputs: the first instance builds the table and the last one frees
// it. It is null when the allocation failed, and its readers check for that.
std::uint16_t* g_table16 = nullptr;
std::int32_t g_instances16 = 0;
std::uint8_t* g_table8 = nullptr;
std::int32_t g_instances8 = 0;
// Copied into the red entries when the 8-bit table is built; a later change does not reach a table
// that already exists.
std::int32_t g_paletteBase = 0;

// Fills the table for a 6 x 6 x 6 colour cube whose index is base + 36 * red + 6 * green + blue,
// with levels 0 to 5. Each channel's entries are already multiplied by its weight, so a pixel
// takes three lookups and two additions. The base is put into the red entries alone, so that the
// sum contains it once. The last index is base + 215, so the base must not exceed 40 if the
// indices are to fit a byte.
void Build8BitTable(std::uint8_t* table, std::int32_t base)
{
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            std::uint8_t* cell = table + (r * 8 + c) * kCellEntries;
            for (int v = 0; v < 256; ++v) {
                // Levels lie 51 apart (255 / 5). The value 255 gives level 5 with remainder 0, so
                // the step up below cannot reach a sixth level.
                const int level = v / 51;
                // Stretches the remainder 0..50 to 0..63, the range of the thresholds. For v = 100
                // the level is 1 and the remainder 49, giving 49 * 63 / 50 = 61: the pixel gets
                // level 2 in cells with a threshold below 61 and level 1 in the others.
                const int fraction = ((v % 51) * 63) / 50;
                cell[v] = std::uint8_t(base + 36 * (level + (fraction > kScreenDitherRed[r][c] ? 1 : 0)));
                cell[256 + v] = std::uint8_t(6 * (level + (fraction > g_shifted.green[r][c] ? 1 : 0)));
                cell[512 + v] = std::uint8_t(level + (fraction > g_shifted.blue[r][c] ? 1 : 0));
            }
        }
}

// The level of an 8-bit value on a field of levels + 1 steps, one step up where the fraction
// passes the threshold.
int DitheredLevel(int v, int levels, int threshold)
{
    // v x levels x 64 / 255, rounded to the nearest integer (halves up).
    const int t = (v * levels * 64 * 2 + 255) / 510;
    // t counts in 64ths of a level: the high part is the level, the low six bits the fraction.
    // With v = 100 and levels = 31, t is 778, which is level 12 and fraction 10, so thresholds 0
    // to 9 give 13 and the rest 12. For v = 255, t is exactly levels * 64, so the result stays
    // within the field.
    return (t >> 6) + ((t & 63) > threshold ? 1 : 0);
}

// Chooses the samples per pixel, the mask threshold and whether a row must first be converted: Lab
// rows become RGB before the table lookup.
enum class RowKind { Grey, RGB, Lab };

// The 8-bit writers' body: a row of 8-bit values (one grey sample or three RGB samples a pixel)
// through the table from the cell (row, column) on; a pixel is written where the mask byte is at
// least `threshold` (no mask: everywhere).
template <class Entry, bool Sum, bool Grey>
void WriteThroughTable(Entry* target, const Entry* table, std::int32_t cellRow, std::int32_t column,
                       const std::uint8_t* values, std::int32_t count, const std::uint8_t* mask,
                       std::uint8_t threshold)
{
    const Entry* rowCells = table + cellRow * 8 * kCellEntries;
    // The column advances in the loop header, so a pixel skipped by the mask still uses up its
    // dither cell and the pattern stays tied to the position.
    for (std::int32_t i = 0; i < count; ++i, column = (column + 1) & 7) {
        if (mask && mask[i] < threshold)
            continue;
        const Entry* cell = rowCells + column * kCellEntries;
        const std::uint8_t r = Grey ? values[i] : values[3 * i];
        const std::uint8_t g = Grey ? values[i] : values[3 * i + 1];
        const std::uint8_t b = Grey ? values[i] : values[3 * i + 2];
        // Cube indices are weighted digits and have to be added; 15/16-bit entries are already
        // shifted into separate bit fields, so OR joins them.
        if constexpr (Sum)
            target[i] = Entry(cell[r] + cell[256 + g] + cell[512 + b]);
        else
            target[i] = Entry(cell[r] | cell[256 + g] | cell[512 + b]);
    }
}

// Narrows `n` samples of the depth (0, 0x2000 or 0x1000) to bytes: 16-bit samples by their high
// byte, floats as the converter rounds them.
void NarrowToBytes(std::int32_t depth, const void* source, std::uint8_t* out, std::int32_t n)
{
    if (depth == kPicDepth16) {
        const auto* s = static_cast<const std::uint16_t*>(source);
        for (std::int32_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(s[i] >> 8);
    } else if (depth == kPicDepthFloat) {
        FloatRowTo8(static_cast<const float*>(source), out, n);
    } else {
        std::copy_n(static_cast<const std::uint8_t*>(source), n, out);
    }
}

} // namespace

// The row machinery both dithering outputs share (a friend of both).
template <class Output> struct GSScreenRowWriting
{
    // Writes one row through the table and moves on to the next. Source and mask are handled in
    // chunks so that the byte copies fit fixed stack buffers. The mask has the same sample depth
    // as the source and is narrowed in the same way before it is compared.
    template <class Entry, bool Sum>
    static void Write(Output& out, const Entry* table, RowKind kind, std::int32_t depth, const void* source,
                      std::int32_t count, const void* mask, std::uint8_t greyThreshold,
                      std::uint8_t colorThreshold)
    {
        std::uint8_t* target = nullptr;
        std::uint8_t* targetMask = nullptr;
        // A missing table, source or target leaves the row unpainted, but the position and cell
        // row below still advance, so later rows land where they should.
        if (table && count > 0 && source && out.TargetAddresses(target, targetMask) && target) {
            auto* pixels = reinterpret_cast<Entry*>(out.GetPixelAddress(out.m_position));
            const std::int32_t channels = kind == RowKind::Grey ? 1 : 3;
            const std::int32_t sampleBytes = depth == kPicDepth16 ? 2 : depth == kPicDepthFloat ? 4 : 1;
            const auto* src = static_cast<const std::uint8_t*>(source);
            const auto* m = static_cast<const std::uint8_t*>(mask);
            alignas(16) std::uint8_t values[kChunk * 3];
            alignas(16) std::uint8_t maskBytes[kChunk];
            std::int32_t column = out.m_cellColumn;
            for (std::int32_t done = 0; done < count;) {
                const std::int32_t n = std::min(kChunk, count - done);
                const std::uint8_t* v = src;
                // 8-bit grey and RGB rows are read straight from the caller's memory. Lab rows are
                // copied even at 8 bits, because the conversion to RGB works in place and must not
                // alter the source.
                if (depth != 0 || kind == RowKind::Lab) {
                    NarrowToBytes(depth, src, values, n * channels);
                    if (kind == RowKind::Lab)
                        ConvertPixelRow(kPicTypeLab, values, kPicTypeRGB, values, n, 0, 0, 0, nullptr);
                    v = values;
                }
                const std::uint8_t* mb = m;
                if (m && depth != 0) {
                    NarrowToBytes(depth, m, maskBytes, n);
                    mb = maskBytes;
                }
                if (kind == RowKind::Grey)
                    WriteThroughTable<Entry, Sum, true>(pixels, table, out.m_cellRow, column, v, n, mb,
                                                        greyThreshold);
                else
                    WriteThroughTable<Entry, Sum, false>(pixels, table, out.m_cellRow, column, v, n, mb,
                                                         colorThreshold);
                // Carries the dither phase into the next chunk. kChunk is a multiple of 8, so a
                // full chunk leaves the column as it was.
                column = (column + n) & 7;
                done += n;
                pixels += n;
                // Steps in bytes of the original depth, not of the narrowed copy: a full chunk of
                // 16-bit RGB moves the source by 4096 * 3 * 2 = 24576 bytes and its mask, with one
                // sample a pixel, by 8192.
                src += std::int64_t(n) * channels * sampleBytes;
                if (m)
                    m += std::int64_t(n) * sampleBytes;
            }
        }
        ++out.m_position.y;
        out.m_cellRow = (out.m_cellRow + 1) & 7;
    }

    // A set bit gives `black`, a clear bit `white`; mask bytes below the threshold leave pixels.
    template <class Entry>
    static void WriteBits(Output& out, const std::uint8_t* source, std::int32_t startBit, std::int32_t count,
                          const void* mask, Entry black, Entry white, std::uint8_t threshold)
    {
        std::uint8_t* target = nullptr;
        std::uint8_t* targetMask = nullptr;
        if (count > 0 && source && out.TargetAddresses(target, targetMask) && target) {
            auto* pixels = reinterpret_cast<Entry*>(out.GetPixelAddress(out.m_position));
            const auto* m = static_cast<const std::uint8_t*>(mask);
            for (std::int32_t i = 0; i < count; ++i) {
                if (m && m[i] < threshold)
                    continue;
                // Bits are read from the highest of each byte down: bit 10 is in byte 1 under the
                // mask 0x80 >> 2 = 0x20.
                const std::int32_t bit = startBit + i;
                pixels[i] = (source[bit >> 3] & (0x80 >> (bit & 7))) ? black : white;
            }
        }
        ++out.m_position.y;
    }

    static void Begin(Output& out, GSTPoint<std::int32_t> point)
    {
        // The cell depends on the distance from the dither origin, so areas painted separately
        // with the same origin join without a seam. The & 7 also gives 0..7 left of or above the
        // origin: a distance of -3 becomes 5.
        out.m_cellColumn = (point.x - out.m_origin.x) & 7;
        out.m_cellRow = (point.y - out.m_origin.y) & 7;
    }
};

// ==== 15 and 16 bits per pixel ==========================================================================

GSScreen16PictureOutput::GSScreen16PictureOutput()
{
    // Only the step from no instances to one builds the table. If that allocation fails, further
    // instances do not try again until the count has returned to zero.
    if (g_instances16++ == 0)
        BuildTable();
}

GSScreen16PictureOutput::~GSScreen16PictureOutput()
{
    if (--g_instances16 == 0) {
        delete[] g_table16;
        g_table16 = nullptr;
    }
}

// Fills the table with red, green and blue entries already shifted into their fields. An existing
// allocation is filled again rather than replaced.
void GSScreen16PictureOutput::BuildTable()
{
    if (!g_table16)
        g_table16 = new (std::nothrow) std::uint16_t[kTableEntries];
    if (!g_table16)
        return;
    // The display's depth at this moment fixes the layout for all instances sharing the table:
    // 5-6-5 at 16 bits, otherwise 5-5-5. Green starts at bit 5 in both; red moves from bit 11 to
    // bit 10.
    const bool sixBitGreen = GetScreenBitsPerPixel() == 16;
    const int redShift = sixBitGreen ? 11 : 10;
    const int greenLevels = sixBitGreen ? 63 : 31;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            std::uint16_t* cell = g_table16 + (r * 8 + c) * kCellEntries;
            // With five-bit green, red and green have equal level counts and share the threshold,
            // so equal red and green values step up together; six-bit green takes the shifted
            // matrix.
            const int greenThreshold = sixBitGreen ? g_shifted.green[r][c] : kScreenDitherRed[r][c];
            for (int v = 0; v < 256; ++v) {
                cell[v] = std::uint16_t(DitheredLevel(v, 31, kScreenDitherRed[r][c]) << redShift);
                cell[256 + v] = std::uint16_t(DitheredLevel(v, greenLevels, greenThreshold) << 5);
                cell[512 + v] = std::uint16_t(DitheredLevel(v, 31, g_shifted.blue[r][c]));
            }
        }
}

// The pixel the row writers would store for a colour at a cell; row and column may be any
// integers, as they are wrapped to 0..7. On a 16-bit display (100, 100, 100) at cell (0, 0) gives
// levels 13, 25 and 12, so the pixel is 13 << 11 | 25 << 5 | 12 = 27436. Without a table the
// result is 0.
std::uint16_t GSScreen16PictureOutput::TablePixel(std::int32_t row, std::int32_t column, std::uint8_t r,
                                                  std::uint8_t g, std::uint8_t b)
{
    if (!g_table16)
        return 0;
    const std::uint16_t* cell = g_table16 + ((row & 7) * 8 + (column & 7)) * kCellEntries;
    return std::uint16_t(cell[r] | cell[256 + g] | cell[512 + b]);
}

void GSScreen16PictureOutput::SetDitherOrigin(GSTPoint<std::int32_t> origin)
{
    // Takes effect at the next BeginRow, which works out the cell from it; a row already begun
    // keeps its phase.
    m_origin = origin;
}

void GSScreen16PictureOutput::BeginRow(const PIC* source, GSTPoint<std::int32_t> point)
{
    GSPictureOutput::BeginRow(source, point);
    GSScreenRowWriting<GSScreen16PictureOutput>::Begin(*this, point);
}

// Defines one row writer per kind and depth. The opacity and the last pointer are ignored: a pixel
// is either replaced or left alone, with no blending. `grey` and `color` are the lowest mask bytes
// that let a pixel through.
#define QM_SCREEN16_WRITER(name, kind, depth, grey, color)                                                   \
    void GSScreen16PictureOutput::name(const void* source, std::int32_t count, const void* mask, float,      \
                                       const void*)                                                          \
    {                                                                                                        \
        GSScreenRowWriting<GSScreen16PictureOutput>::Write<std::uint16_t, false>(                            \
            *this, g_table16, kind, depth, source, count, mask, grey, color);                                \
    }

// Grey rows need a mask byte of at least 128, while RGB and Lab rows are written wherever it is
// not zero. Deeper masks are narrowed first, so a 16-bit mask sample of 0x00FF counts as 0 and
// leaves the pixel.
QM_SCREEN16_WRITER(WriteGreyRow8, RowKind::Grey, 0, 128, 1)
QM_SCREEN16_WRITER(WriteRGBRow8, RowKind::RGB, 0, 128, 1)
QM_SCREEN16_WRITER(WriteLabRow8, RowKind::Lab, 0, 128, 1)
QM_SCREEN16_WRITER(WriteGreyRow16, RowKind::Grey, kPicDepth16, 128, 1)
QM_SCREEN16_WRITER(WriteRGBRow16, RowKind::RGB, kPicDepth16, 128, 1)
QM_SCREEN16_WRITER(WriteLabRow16, RowKind::Lab, kPicDepth16, 128, 1)
QM_SCREEN16_WRITER(WriteGreyRowFloat, RowKind::Grey, kPicDepthFloat, 128, 1)
QM_SCREEN16_WRITER(WriteRGBRowFloat, RowKind::RGB, kPicDepthFloat, 128, 1)
QM_SCREEN16_WRITER(WriteLabRowFloat, RowKind::Lab, kPicDepthFloat, 128, 1)

#undef QM_SCREEN16_WRITER

void GSScreen16PictureOutput::WriteBitRow(const std::uint8_t* source, std::int32_t startBit,
                                          std::int32_t count, const void* mask, float, const void*)
{
    // Black and white need no dithering, so the pixel values are given directly and the row is
    // written even when the table could not be allocated.
    GSScreenRowWriting<GSScreen16PictureOutput>::WriteBits<std::uint16_t>(*this, source, startBit, count,
                                                                          mask, 0, 0xFFFF, 1);
}

// ==== 8 bits per pixel ==================================================================================

GSScreen8PictureOutput::GSScreen8PictureOutput()
{
    // The table takes the palette base as it stands when the first instance is made, so
    // SetPaletteBase has to be called before that.
    if (g_instances8++ == 0) {
        g_table8 = new (std::nothrow) std::uint8_t[kTableEntries];
        if (g_table8)
            Build8BitTable(g_table8, g_paletteBase);
    }
}

GSScreen8PictureOutput::~GSScreen8PictureOutput()
{
    if (--g_instances8 == 0) {
        delete[] g_table8;
        g_table8 = nullptr;
    }
}

void GSScreen8PictureOutput::SetPaletteBase(std::int32_t index)
{
    // Stores the base without rebuilding a live table; it counts from the next time a first
    // instance is made.
    g_paletteBase = index;
}

std::int32_t GSScreen8PictureOutput::GetPaletteBase()
{
    return g_paletteBase;
}

std::uint8_t GSScreen8PictureOutput::TablePixel(std::int32_t row, std::int32_t column, std::uint8_t r,
                                                std::uint8_t g, std::uint8_t b)
{
    if (!g_table8)
        return 0;
    const std::uint8_t* cell = g_table8 + ((row & 7) * 8 + (column & 7)) * kCellEntries;
    // With base 10, (100, 100, 100) at cell (0, 0) steps up to level 2 in all three channels: 10 +
    // 72 + 12 + 2 = 96.
    return std::uint8_t(cell[r] + cell[256 + g] + cell[512 + b]);
}

void GSScreen8PictureOutput::SetDitherOrigin(GSTPoint<std::int32_t> origin)
{
    m_origin = origin;
}

void GSScreen8PictureOutput::BeginRow(const PIC* source, GSTPoint<std::int32_t> point)
{
    GSPictureOutput::BeginRow(source, point);
    GSScreenRowWriting<GSScreen8PictureOutput>::Begin(*this, point);
}

// Unlike the 15/16-bit writers, these use the mask threshold 128 for colour rows as well as grey
// ones.
#define QM_SCREEN8_WRITER(name, kind, depth)                                                                 \
    void GSScreen8PictureOutput::name(const void* source, std::int32_t count, const void* mask, float,       \
                                      const void*)                                                           \
    {                                                                                                        \
        GSScreenRowWriting<GSScreen8PictureOutput>::Write<std::uint8_t, true>(                               \
            *this, g_table8, kind, depth, source, count, mask, 128, 128);                                    \
    }

QM_SCREEN8_WRITER(WriteGreyRow8, RowKind::Grey, 0)
QM_SCREEN8_WRITER(WriteRGBRow8, RowKind::RGB, 0)
QM_SCREEN8_WRITER(WriteLabRow8, RowKind::Lab, 0)
QM_SCREEN8_WRITER(WriteGreyRow16, RowKind::Grey, kPicDepth16)
QM_SCREEN8_WRITER(WriteRGBRow16, RowKind::RGB, kPicDepth16)
QM_SCREEN8_WRITER(WriteLabRow16, RowKind::Lab, kPicDepth16)
QM_SCREEN8_WRITER(WriteGreyRowFloat, RowKind::Grey, kPicDepthFloat)
QM_SCREEN8_WRITER(WriteRGBRowFloat, RowKind::RGB, kPicDepthFloat)
QM_SCREEN8_WRITER(WriteLabRowFloat, RowKind::Lab, kPicDepthFloat)

#undef QM_SCREEN8_WRITER

void GSScreen8PictureOutput::WriteBitRow(const std::uint8_t* source, std::int32_t startBit,
                                         std::int32_t count, const void* mask, float, const void*)
{
    // The cube's black and white of the table's palette.
    const std::uint8_t black = g_table8 ? TablePixel(0, 0, 0, 0, 0) : std::uint8_t(g_paletteBase);
    // White is the cube's last entry, 5 * 36 + 5 * 6 + 5 = 215 after black. Black is read from the
    // table where there is one, so both match the base the table was built with even if
    // g_paletteBase has changed since.
    const std::uint8_t white = std::uint8_t(black + 215);
    GSScreenRowWriting<GSScreen8PictureOutput>::WriteBits<std::uint8_t>(*this, source, startBit, count, mask,
                                                                        black, white, 128);
}

// ==== BGR and XRGB layouts ==============================================================================

void GSScreenBGRPictureOutput::SetPictures(PIC* colour, PIC* mask)
{
    // The base class runs first and sets m_colorPicture; the fields below then replace its layout.
    // Without a colour picture they are left as the base class set them.
    GSPictureOutput::SetPictures(colour, mask);
    if (!m_colorPicture)
        return;
    m_reversedChannels = 1;
    m_targetType = m_colorPicture->GetType();
    // The 24-bit screen type packs three bytes a pixel; the other types here step by four, with
    // three channels written.
    m_bytesPerPixel = m_targetType == kPicTypeScreen24 ? 3 : 4;
    m_channelCount = 3;
}

void GSScreenBGRPictureOutput::SetColor(const GSColor& color, float opacity)
{
    m_lineColor = color.ConvertedCopy(kPicTypeRGB, true);
    // Exchanges red and blue so that the components stand in the order of the bytes in the
    // picture.
    m_lineColor.SwapComponents(0, 2);
    m_lineOpacity = opacity;
}

std::uint8_t* GSScreenBGRPictureOutput::GetPixelAddress(GSTPoint<std::int32_t> point)
{
    if (!m_colorPicture)
        return nullptr;
    // A row the writer cannot supply gives null, which callers must check. The offset is widened
    // to 64 bits before the multiplication.
    std::uint8_t* row = m_colorWriter.GetRow(point.y);
    return row ? row + std::int64_t(point.x) * m_bytesPerPixel : nullptr;
}

void GSScreenXRGBPictureOutput::SetPictures(PIC* colour, PIC* mask)
{
    GSPictureOutput::SetPictures(colour, mask);
    if (!m_colorPicture)
        return;
    // The defaults for a four-byte pixel with three written channels; the two screen types below
    // replace what differs.
    m_channelCount = 3;
    m_bytesPerPixel = 4;
    if (m_colorPicture->GetType() == kPicTypeScreen32) {
        // The 32-bit screen layout holds blue, green and red in this order, whichever output
        // writes it: rows are converted to it and blended in reversed order, as by the BGR output.
        m_reversedChannels = 1;
        m_targetType = kPicTypeScreen32;
    } else if (m_colorPicture->GetType() == kPicTypeScreen64) {
        // Four 16-bit samples a pixel: three written, the fourth stepped over.
        m_targetType = kPicDepth16 | kPicTypeRGB;
        m_depthFlags = kPicDepth16;
        m_bytesPerChannel = 2;
        m_bytesPerPixel = 8;
    }
}

void GSScreenXRGBPictureOutput::SetColor(const GSColor& color, float opacity)
{
    // The base class handles the colour first, then the line colour is replaced for reversed
    // layouts. SetPictures has to come before this call, since it sets the m_reversedChannels read
    // here.
    GSPictureOutput::SetColor(color, opacity);
    if (m_reversedChannels) {
        m_lineColor = color.ConvertedCopy(kPicTypeRGB, true);
        m_lineColor.SwapComponents(0, 2);
    }
}

std::uint8_t* GSScreenXRGBPictureOutput::GetPixelAddress(GSTPoint<std::int32_t> point)
{
    if (!m_colorPicture)
        return nullptr;
    std::uint8_t* row = m_colorWriter.GetRow(point.y);
    // The pixel step is taken from the picture's own type rather than from m_bytesPerPixel.
    return row ? row + std::int64_t(point.x) * BytesPerPixelOfType(m_colorPicture->GetType()) : nullptr;
}

// ==== factory ===========================================================================================

GSPictureOutput* CreateScreenPictureOutput(std::int32_t type)
{
    // Stays 0 only on paths that return early; the screen types set it, and it then selects the
    // output below the switch.
    std::int32_t bits = 0;
    switch (type) {
    case kPicTypeRGBX:
        return new (std::nothrow) GSScreenBGRPictureOutput();
    case kPicTypeRGBX2:
        return new (std::nothrow) GSScreenXRGBPictureOutput();
    case kPicTypeScreen:
        // The generic screen type follows the depth of the running display at the time of the
        // call.
        bits = GetScreenBitsPerPixel();
        break;
    case kPicTypeScreen8:
    case kPicTypeScreen15:
    case kPicTypeScreen16:
    case kPicTypeScreen24:
    case kPicTypeScreen32:
    case kPicTypeScreen64:
        // The screen type constants are the negated depths, so negating one gives its bits per
        // pixel; a new screen type must keep to this.
        bits = -type;
        break;
    default:
        // Null stands for an unsupported type here and for a failed allocation elsewhere in this
        // function, so callers cannot tell the two apart.
        return nullptr;
    }
    // Depths of 8 bits and less use the palette cube, 15 and 16 the bit-field table, and the
    // remaining ones the undithered BGR output.
    if (bits <= 8)
        return new (std::nothrow) GSScreen8PictureOutput();
    if (bits == 15 || bits == 16)
        return new (std::nothrow) GSScreen16PictureOutput();
    return new (std::nothrow) GSScreenBGRPictureOutput();
}
