// The picture output's targets, row path and factory.

#include "drawing/output/GSPictureOutput.h"

#include "drawing/output/WeighedCopy_p.h"
#include "picture/core/GSMemPicData.h"

#include "colour/conversion/PixelRowConversion.h"
#include "drawing/output/GSPictureOutput_p.h"
#include "drawing/screen/GSScreenPictureOutputs.h"
#include "picture/blend/GSRasterOperation.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

using gs::CopyLerp8;
using gs::Div255;

// The size of the stack buffers of the row path: a chunk of the widest sample fits.
constexpr std::int32_t kWorkBytes = 1024;
// Chunk of rows converted into a bitmap target, and the room of their mask values as bytes.
constexpr std::int32_t kBitmapChunk = 8192;

// The grey type at a depth (depth flags 0, 0x2000 or 0x1000).
constexpr std::int32_t GreyTypeOfDepth(std::int32_t depth)
{
    // Mask and alpha rows are converted as grey rows of this type, one sample per pixel.
    return kPicTypeGrey | depth;
}

// The depth flags of a source type's samples (a bitmap's mask rows hold bytes).
std::int32_t SourceDepthOf(std::int32_t type)
{
    return type == kPicTypeBitmap ? 0 : BitDepthFlagsOfType(type);
}

// The weighed copy with the pixel layout known at compile time where it is common; a source step
// of 0 is one colour for every pixel.
template <std::int32_t Channels, std::int32_t Step>
void CopyWeighed8(const std::uint8_t* colour, std::int32_t sourceStep, std::int32_t channels,
                  std::uint8_t alpha, const std::uint8_t* coverage, std::uint8_t* target, std::int32_t step,
                  std::int32_t count)
{
    // A template argument of 0 means that the value is known only at run time and comes from the
    // parameters.
    const std::int32_t c = Channels > 0 ? Channels : channels;
    const std::int32_t stride = Step > 0 ? Step : step;
    std::int32_t i = 0;
    if (Channels == 1 && Step == 1 && sourceStep == 0) {
        // Grey coverage rows are mostly runs of empty and full pixels: eight coverage bytes that
        // are all empty leave the target, all full at an opaque colour set it.
        if (coverage) {
            // Handles whole groups of eight; the up to seven pixels left over fall through to the
            // general loop below.
            for (; i + 8 <= count; i += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, coverage + i, sizeof eight);
                if (eight == 0)
                    continue;
                // A full group can be set outright only when the colour is opaque too; otherwise
                // each pixel still needs its weight.
                if (eight == ~std::uint64_t{0} && alpha == 255) {
                    std::memset(target + i, colour[0], 8);
                    continue;
                }
                for (std::int32_t j = i; j < i + 8; ++j) {
                    // The weight is the coverage scaled by the alpha: coverage 128 at alpha 128
                    // gives 16384 / 255, about 64.
                    std::uint32_t w = coverage[j];
                    if (alpha != 255)
                        w = Div255(w * alpha);
                    target[j] = CopyLerp8(target[j], colour[0], static_cast<std::int32_t>(w));
                }
            }
            // The general loop indexes the coverage by i but steps the target pointer, so the
            // pointer has to catch up with the pixels already done. The colour has a step of 0
            // here and stays put.
            target += i;
        }
    }
    for (; i < count; ++i, target += stride, colour += sourceStep) {
        std::uint32_t w = alpha;
        if (coverage) {
            w = coverage[i];
            if (alpha != 255)
                w = Div255(w * alpha);
        }
        for (std::int32_t k = 0; k < c; ++k)
            target[k] = CopyLerp8(target[k], colour[k], static_cast<std::int32_t>(w));
    }
}

} // namespace

// Lays a row, or one colour when sourceStep is 0, over the target with weights from alpha and the
// optional coverage. An empty row or a channel count of 0 writes nothing.
void WeighedCopyRow8(const std::uint8_t* source, std::int32_t sourceStep, std::int32_t channels,
                     std::uint8_t alpha, const std::uint8_t* coverage, std::uint8_t* target,
                     std::int32_t targetStep, std::int32_t count)
{
    if (count <= 0 || channels <= 0)
        return;
    // One opaque colour without coverage needs no look at the target. The pixels must be packed,
    // because a fill would also overwrite any bytes lying between wider pixels.
    if (sourceStep == 0 && !coverage && alpha == 255 && targetStep == channels) {
        FillRepeatedPixel(target, source, static_cast<std::size_t>(channels), count);
        return;
    }
    // The three common packed layouts get loops with a fixed channel count; any other layout takes
    // the run-time form.
    if (channels == 1 && targetStep == 1)
        CopyWeighed8<1, 1>(source, sourceStep, channels, alpha, coverage, target, targetStep, count);
    else if (channels == 3 && targetStep == 3)
        CopyWeighed8<3, 3>(source, sourceStep, channels, alpha, coverage, target, targetStep, count);
    else if (channels == 4 && targetStep == 4)
        CopyWeighed8<4, 4>(source, sourceStep, channels, alpha, coverage, target, targetStep, count);
    else
        CopyWeighed8<0, 0>(source, sourceStep, channels, alpha, coverage, target, targetStep, count);
}

// Tells whether a blend comes down to a copy weighted by coverage alone, so that WeighedCopyRow8
// may stand in for the raster operation. A target alpha, an opacity other than exactly 1, a mode
// number above 1 or a channel selection rules it out.
bool IsWeighedCopy8(std::int32_t channels, std::int32_t targetStep, const void* targetAlpha, float opacity,
                    std::uint32_t mode)
{
    const std::uint32_t effective = GSMirrorROPMode(mode);
    // The keep-zero flag matters only to four-channel pixels here; with fewer channels it does not
    // prevent the copy.
    const bool keepsZero = (effective & ROPFlagKeepZero) && channels == 4;
    return !targetAlpha && opacity == 1.0f && ROPModeNumber(effective) <= 1 &&
           !(effective & ROPChannelSelect) && !keepsZero && channels >= 1 && channels <= 4 &&
           targetStep >= channels;
}

// Picks the raster operation for the depth flags. The steps count samples, not bytes, since the
// pointers are cast to the sample type: packed 16-bit RGB has a step of 3, not 6. An unknown depth
// draws nothing.
void BlendRowAtDepth(std::int32_t depth, std::int32_t channels, const void* source, const void* sourceAlpha,
                     std::int32_t sourceStep, std::int32_t sourceAlphaStep, void* target, void* targetAlpha,
                     std::int32_t targetStep, std::int16_t writeAlpha, std::int32_t count, float opacity,
                     std::uint32_t mode)
{
    switch (depth) {
    case 0:
        // Copy and normal mode at opacity 1 without a target alpha weigh grey sources straight;
        // wider pixels go to the raster operation, whose vector copy of them is faster.
        if (channels == 1 && IsWeighedCopy8(channels, targetStep, targetAlpha, opacity, mode) &&
            (sourceStep == 0 || sourceStep >= channels) && (!sourceAlpha || sourceAlphaStep == 1)) {
            // The opacity is known to be 1 at this point, so alpha is 255 and the source alpha
            // serves as the coverage.
            WeighedCopyRow8(static_cast<const std::uint8_t*>(source), sourceStep, channels, 255,
                            static_cast<const std::uint8_t*>(sourceAlpha), static_cast<std::uint8_t*>(target),
                            targetStep, count);
            break;
        }
        GSRasterOperation8(channels, static_cast<const std::uint8_t*>(source),
                           static_cast<const std::uint8_t*>(sourceAlpha), sourceStep, sourceAlphaStep,
                           static_cast<std::uint8_t*>(target), static_cast<std::uint8_t*>(targetAlpha),
                           targetStep, 1, writeAlpha, count, opacity, mode);
        break;
    case kPicDepth16:
        GSRasterOperation16(channels, static_cast<const std::uint16_t*>(source),
                            static_cast<const std::uint16_t*>(sourceAlpha), sourceStep, sourceAlphaStep,
                            static_cast<std::uint16_t*>(target), static_cast<std::uint16_t*>(targetAlpha),
                            targetStep, 1, writeAlpha, count, opacity, mode);
        break;
    case kPicDepthFloat:
        GSRasterOperationFloat(channels, static_cast<const float*>(source),
                               static_cast<const float*>(sourceAlpha), sourceStep, sourceAlphaStep,
                               static_cast<float*>(target), static_cast<float*>(targetAlpha), targetStep, 1,
                               writeAlpha, count, opacity, mode);
        break;
    default:
        break;
    }
}

// The colour pass and, with an alpha row, the pass that copies the source's alpha into the target
// mask through the coverage (left out when the mode word leaves the target mask alone).
static void BlendRowWithAlpha(std::int32_t depth, std::int32_t channels, const void* source,
                              std::int32_t sourceStep, const void* mask, const void* alpha, void* target,
                              std::int32_t targetStep, void* targetMask, std::int32_t count, float opacity,
                              std::uint32_t mode)
{
    // Without an alpha row one pass does it all: writeAlpha is 1, and the target mask goes along
    // with the colour.
    if (!alpha) {
        BlendRowAtDepth(depth, channels, source, mask, sourceStep, 1, target, targetMask, targetStep, 1,
                        count, opacity, mode);
        return;
    }
    // With an alpha row the colour pass runs with writeAlpha 0 and comes first, so it is given the
    // target mask as it stood before this row. The pass below then fills the mask.
    BlendRowAtDepth(depth, channels, source, mask, sourceStep, 1, target, targetMask, targetStep, 0, count,
                    opacity, mode);
    // The alpha row is now the source, as a one-channel picture, and the target mask is the
    // target. Mode 0 is used whatever the mode of the colour pass.
    if (targetMask && (mode & ROPFlagIgnoreMask) == 0)
        BlendRowAtDepth(depth, 1, alpha, mask, 1, 1, targetMask, nullptr, 1, 0, count, opacity, 0);
}

// ==== construction and targets ===================================================================

GSPictureOutput::GSPictureOutput()
{
    InitDitherState(m_dither);
}

GSPictureOutput::~GSPictureOutput() = default;

// Attaches the targets and derives from them the layout values that the row path works with.
// Either picture may be null, and one without a store counts as null. Call it before BeginRow and
// SetColor, as both depend on the target type set here.
void GSPictureOutput::SetPictures(PIC* colour, PIC* mask)
{
    m_colorPicture = colour && colour->HasStore() ? colour : nullptr;
    m_maskPicture = mask && mask->HasStore() ? mask : nullptr;
    m_reversedChannels = 0;
    // Attaching makes the pixels the output's own; pixels that cannot be made writable are no
    // target (nothing is ever written into pixels another picture shares).
    m_colorWriter = m_colorPicture ? PICWriter(m_colorPicture) : PICWriter();
    if (m_colorPicture && !m_colorWriter.HasStore())
        m_colorPicture = nullptr;
    m_maskWriter = m_maskPicture ? PICWriter(m_maskPicture) : PICWriter();
    if (m_maskPicture && !m_maskWriter.HasStore())
        m_maskPicture = nullptr;

    if (m_colorPicture) {
        m_targetType = m_colorPicture->GetType();
        m_channelCount = ChannelCountOfType(m_targetType);
        m_bytesPerChannel = BytesPerChannelOfType(m_targetType);
        m_depthFlags = BitDepthFlagsOfType(m_targetType);
        // 16-bit RGB takes 3 * 2 = 6 bytes; at 8 bits the channel count is the byte count.
        m_bytesPerPixel = m_depthFlags != 0 ? m_channelCount * m_bytesPerChannel : m_channelCount;
        m_dither.SetTargetType(m_targetType);
    } else {
        m_targetType = 0;
        m_channelCount = 0;
        m_bytesPerChannel = 0;
        m_depthFlags = 0;
        m_bytesPerPixel = 0;
        // This value marks the absence of a colour target; BeginRow tests for it before it
        // positions the matrix.
        m_dither.targetType = -1000;
    }
    // One depth drives the blending of colour and mask, and the mask's depth wins. For an output
    // with a mask alone this is the only place the depth comes from.
    if (m_maskPicture) {
        m_depthFlags = BitDepthFlagsOfType(m_maskPicture->GetType());
        m_bytesPerChannel = BytesPerChannelOfType(m_maskPicture->GetType());
    }
}

void GSPictureOutput::SetDitherOrigin(GSTPoint<std::int32_t> origin)
{
    m_dither.originX = origin.x;
    m_dither.originY = origin.y;
}

// FinishRow steps the matrix only while matrixRow is set, so after a change of matrix BeginRow has
// to place it again.
void GSPictureOutput::SetDitherMatrix(const std::uint16_t* table)
{
    m_dither.SetMatrix(table);
    // A run of rows stepping through the old matrix would read freed or foreign thresholds.
    m_dither.matrixRow = nullptr;
    m_dither.matrixPosition = nullptr;
}

// Starts a run of rows at a target point. Each typed writer then draws one row and moves down by
// itself; EndRows closes the run. The source picture is of no use here, but the bitmap output
// chooses its thresholds by it.
void GSPictureOutput::BeginRow(const PIC*, GSTPoint<std::int32_t> point)
{
    m_position = point;
    if (m_dither.matrix && m_dither.targetType != -1000)
        m_dither.SetPosition(point);
}

void GSPictureOutput::EndRows()
{
    m_dither.EndRows();
}

// True for 8-bit CMYK only: the deeper CMYK types carry depth flags and compare unequal.
bool GSPictureOutput::IsCMYKTarget() const
{
    return m_targetType == kPicTypeCMYK;
}

// Null without a colour picture. The point is not checked here against the picture's bounds, so
// callers have to do that first.
std::uint8_t* GSPictureOutput::GetPixelAddress(GSTPoint<std::int32_t> point)
{
    if (!m_colorPicture)
        return nullptr;
    return m_colorWriter.GetPixelAddress({point.x, point.y});
}

// Offers the rows for direct access only when a pixel is one byte; for any other target the answer
// is null.
std::uint8_t* const* GSPictureOutput::GetByteRowTable() const
{
    if (!m_colorPicture || m_bytesPerPixel != 1 || !m_colorWriter.GetStore())
        return nullptr;
    return m_colorWriter.GetStore()->GetRowTable();
}

// Gives a caller the address where it may store a row itself instead of going through a writer, or
// null when the row must be blended or converted. It neither moves the position nor steps the
// dither matrix.
std::uint8_t* GSPictureOutput::DirectRowTarget(std::int32_t sourceType, GSTPoint<std::int32_t> point,
                                               std::int32_t count, float opacity)
{
    // Same 8-bit grey or three-channel type with pixels packed channel after channel: the blend
    // with full coverage in copy or normal mode at opacity 1 writes each source pixel as it is.
    const std::uint32_t mode = ModeWord();
    // The whole run has to lie inside the picture: at width 100, x = 90 passes with 10 pixels and
    // fails with 11. The sum is taken in 64 bits so that a large x cannot overflow.
    if (!m_colorPicture || m_maskPicture || sourceType != m_targetType || sourceType < 0 ||
        sourceType == kPicTypeBitmap || m_depthFlags != 0 || SourceDepthOf(sourceType) != 0 ||
        m_bytesPerPixel != m_channelCount || (m_channelCount != 1 && m_channelCount != 3) ||
        opacity != 1.0f || (mode != 0 && mode != 1) || count <= 0 || point.x < 0 || point.y < 0 ||
        point.y >= m_colorPicture->GetHeight() || std::int64_t{point.x} + count > m_colorPicture->GetWidth())
        return nullptr;
    return GetPixelAddress(point);
}

// ==== typed writers ===============================================================================

#define QM_TYPED_WRITER(name, type, bytes)                                                                   \
    void GSPictureOutput::name(const void* source, std::int32_t count, const void* mask, float opacity,      \
                               const void* alpha)                                                            \
    {                                                                                                        \
        WriteRow(type, bytes, source, count, mask, opacity, alpha);                                          \
    }

// The last argument is the size of a source pixel in bytes, channels times sample size: 4 * 2 = 8
// for 16-bit CMYK. WriteRow uses it to step through the source.
QM_TYPED_WRITER(WriteLabRow8, kPicTypeLab, 3)
QM_TYPED_WRITER(WriteCMYKRow8, kPicTypeCMYK, 4)
QM_TYPED_WRITER(WriteRGBRow8, kPicTypeRGB, 3)
QM_TYPED_WRITER(WriteGreyRow8, kPicTypeGrey, 1)
QM_TYPED_WRITER(WriteLabRow16, kPicDepth16 | kPicTypeLab, 6)
QM_TYPED_WRITER(WriteCMYKRow16, kPicDepth16 | kPicTypeCMYK, 8)
QM_TYPED_WRITER(WriteRGBRow16, kPicDepth16 | kPicTypeRGB, 6)
QM_TYPED_WRITER(WriteGreyRow16, kPicDepth16 | kPicTypeGrey, 2)
QM_TYPED_WRITER(WriteLabRowFloat, kPicDepthFloat | kPicTypeLab, 12)
QM_TYPED_WRITER(WriteCMYKRowFloat, kPicDepthFloat | kPicTypeCMYK, 16)
QM_TYPED_WRITER(WriteRGBRowFloat, kPicDepthFloat | kPicTypeRGB, 12)
QM_TYPED_WRITER(WriteGreyRowFloat, kPicDepthFloat | kPicTypeGrey, 4)

#undef QM_TYPED_WRITER

void GSPictureOutput::WriteBitRow(const std::uint8_t* source, std::int32_t startBit, std::int32_t count,
                                  const void* mask, float opacity, const void* alpha)
{
    // Bits have no pixel size in bytes, so the same argument carries the first bit's position
    // instead.
    WriteRow(kPicTypeBitmap, startBit, source, count, mask, opacity, alpha);
}

// Maps the type in which a caller prepares its rows to the matching writer. A type not listed
// gives null, which the caller has to handle.
GSPictureRowWriter GSPictureOutput::TypedRowWriter(std::int32_t workingType)
{
    switch (workingType) {
    case kPicTypeLab:
        return &GSPictureOutput::WriteLabRow8;
    case kPicTypeCMYK:
        return &GSPictureOutput::WriteCMYKRow8;
    // Types 8, 9, -1, -24 and -32 have no writer of their own: their rows have to be supplied as
    // plain three-byte RGB.
    case kPicTypeRGB:
    case 8:
    case 9:
    case -1:
    case -24:
    case -32:
        return &GSPictureOutput::WriteRGBRow8;
    // A bitmap working type gets the grey writer, so its rows must arrive as one byte per pixel
    // and not as packed bits.
    case kPicTypeGrey:
    case kPicTypeBitmap:
        return &GSPictureOutput::WriteGreyRow8;
    case kPicDepth16 | kPicTypeLab:
        return &GSPictureOutput::WriteLabRow16;
    case kPicDepth16 | kPicTypeCMYK:
        return &GSPictureOutput::WriteCMYKRow16;
    case kPicDepth16 | kPicTypeRGB:
    // The one negative type served at 16 bits; its rows are supplied as three 16-bit samples per
    // pixel.
    case -64:
        return &GSPictureOutput::WriteRGBRow16;
    case kPicDepth16 | kPicTypeGrey:
        return &GSPictureOutput::WriteGreyRow16;
    case kPicDepthFloat | kPicTypeLab:
        return &GSPictureOutput::WriteLabRowFloat;
    case kPicDepthFloat | kPicTypeCMYK:
        return &GSPictureOutput::WriteCMYKRowFloat;
    case kPicDepthFloat | kPicTypeRGB:
        return &GSPictureOutput::WriteRGBRowFloat;
    case kPicDepthFloat | kPicTypeGrey:
        return &GSPictureOutput::WriteGreyRowFloat;
    default:
        return nullptr;
    }
}

// ==== the row path ================================================================================

bool GSPictureOutput::TargetAddresses(std::uint8_t*& target, std::uint8_t*& targetMask)
{
    // Both addresses are cleared first, so a refused row leaves none behind. Only y is checked,
    // against each attached picture; the caller must have clipped the columns. Without any picture
    // the answer is true with two null addresses, which WriteRow tests for.
    target = nullptr;
    targetMask = nullptr;
    const GSTPoint<std::int32_t> p = m_position;
    if (m_maskPicture) {
        if (p.y < 0 || p.y >= m_maskPicture->GetHeight())
            return false;
        targetMask = m_maskWriter.GetPixelAddress({p.x, p.y});
    }
    if (m_colorPicture) {
        if (p.y < 0 || p.y >= m_colorPicture->GetHeight())
            return false;
        target = GetPixelAddress(p);
    }
    return true;
}

// Runs after skipped rows as well, so that the position and the matrix row stay in step with a
// caller that feeds rows from above the picture.
void GSPictureOutput::FinishRow()
{
    ++m_position.y;
    if (m_dither.matrixRow)
        m_dither.NextRow();
}

// Every writer of this class ends here. Rows already in the target's form are blended as they are,
// all others go through WriteConvertedRow. An empty or null row, or one above or below the target,
// draws nothing but still counts as a row.
void GSPictureOutput::WriteRow(std::int32_t sourceType, std::int32_t sizeOrStartBit, const void* source,
                               std::int32_t count, const void* mask, float opacity, const void* alpha)
{
    std::uint8_t* target = nullptr;
    std::uint8_t* targetMask = nullptr;
    if (count > 0 && source && TargetAddresses(target, targetMask) && (target || targetMask)) {
        const std::uint32_t mode = ModeWord();
        const auto* src = static_cast<const std::uint8_t*>(source);
        const auto* m = static_cast<const std::uint8_t*>(mask);
        const auto* a = static_cast<const std::uint8_t*>(alpha);
        // Equal types are not enough: m_depthFlags follows the mask picture when there is one, and
        // may then differ from the depth of the source.
        if (sourceType == m_targetType && SourceDepthOf(sourceType) == m_depthFlags) {
            if (sourceType == kPicTypeBitmap) {
                // Source and target may begin at different bits within their bytes; at x = 13 the
                // target starts at bit 5.
                GSRasterOperationBits(src, m, sizeOrStartBit, target, targetMask, m_position.x & 7, 1, count,
                                      opacity, mode);
            } else {
                // Rows of the negative 8-bit types are laid out like the target's pixels, so the
                // source steps by the target's pixel size.
                const std::int32_t step =
                    m_depthFlags == 0 && m_targetType < 0 ? m_bytesPerPixel : m_channelCount;
                BlendRowWithAlpha(m_depthFlags, m_channelCount, src, step, m, a, target,
                                  m_bytesPerPixel / SampleBytesOfDepth(m_depthFlags), targetMask, count,
                                  opacity, mode);
            }
        } else {
            // Dithering is tied to quality -1 or 1, and also needs a source that the dither state
            // accepts and a matrix placed by BeginRow.
            bool dither = (m_quality == -1 || m_quality == 1) && m_dither.BeginSource(sourceType) != 0 &&
                          m_dither.matrixPosition != nullptr;
            WriteConvertedRow(sourceType, sizeOrStartBit, src, count, m, opacity, a, target, targetMask,
                              dither);
        }
    }
    FinishRow();
}

// Tries the cheapest route first: converting straight into the target, dithering straight into it,
// the bitmap route, and last converting in chunks on the stack and blending each chunk. The order
// matters, since the later routes assume nothing about mask, opacity or mode.
void GSPictureOutput::WriteConvertedRow(std::int32_t sourceType, std::int32_t sizeOrStartBit,
                                        const std::uint8_t* source, std::int32_t count,
                                        const std::uint8_t* mask, float opacity, const std::uint8_t* alpha,
                                        std::uint8_t* target, std::uint8_t* targetMask, bool dither)
{
    const std::uint32_t mode = ModeWord();
    const bool bitmapSource = sourceType == kPicTypeBitmap;
    const std::int32_t startBit = bitmapSource ? sizeOrStartBit : 0;
    const std::int32_t targetBit = m_position.x & 7;

    // Rows that need no blending go straight into the target.
    if (!dither && !mask && !alpha && !targetMask && target && opacity == 1.0f && (mode == 0 || mode == 1) &&
        m_bytesPerPixel == m_channelCount) {
        // Writing past the blend is right only because nothing would weigh the pixels: there is no
        // mask, alpha row or target mask, and the opacity is 1. The equal byte and channel counts
        // limit this to one byte per channel.
        ConvertPixelRow(sourceType, source, m_targetType, target, count, 0, startBit, targetBit, nullptr);
        return;
    }
    // Dithered rows of the target's own model that need no blending are dithered straight into it.
    if (dither && !mask && !alpha && !targetMask && target && opacity == 1.0f && (mode == 0 || mode == 1) &&
        m_bytesPerPixel == m_channelCount && ColorModelOfType(sourceType) == m_targetType) {
        // Dithering lowers the depth but keeps the colour model, so it can write the target
        // directly only if the models agree.
        m_dither.DitherRow(m_channelCount, false, source, target, count);
        return;
    }
    if (m_targetType == kPicTypeBitmap) {
        WriteRowIntoBitmap(sourceType, sizeOrStartBit, source, count, mask, opacity, target, targetMask);
        return;
    }

    const std::int32_t sourceDepth = SourceDepthOf(sourceType);
    const std::int32_t targetDepth = m_depthFlags;
    const std::int32_t sourceSample = SampleBytesOfDepth(sourceDepth);
    const std::int32_t targetSample = SampleBytesOfDepth(targetDepth);
    const std::int32_t sourceChannels = bitmapSource ? 1 : ChannelCountOfType(sourceType);
    const std::int32_t sourcePixel = bitmapSource ? 1 : sizeOrStartBit;
    // The converter may hold the pixels in the source's model at the target's depth (or the
    // reverse) before it reaches the target type: a chunk is sized so that the widest of these
    // forms fits the work buffer.
    const std::int32_t widest =
        std::max({sourcePixel, m_bytesPerPixel, targetSample,
                  std::max(sourceChannels, m_channelCount) * std::max(sourceSample, targetSample), 1});
    // For 8-bit CMYK into 16-bit RGB the pixels take 4 and 6 bytes, but CMYK at 16 bits takes 8,
    // so a chunk is 1024 / 8 = 128 pixels. Sizing by 6 would allow 170 pixels, and that form would
    // need 1360 bytes.
    std::int32_t chunk = kWorkBytes / widest;
    // Whole source bytes per chunk keep startBit valid for every chunk. For an 8-bit RGB target
    // 1024 / 3 = 341 becomes 336 pixels, or 42 source bytes.
    if (bitmapSource)
        chunk &= ~7;

    alignas(16) std::uint8_t work[kWorkBytes];
    // Masks need one target sample per pixel, which is never wider than `widest`, so a chunk fits
    // these buffers too.
    alignas(16) std::uint8_t maskWork[kWorkBytes];
    alignas(16) std::uint8_t alphaWork[kWorkBytes];
    // Mask and alpha rows come at the source's depth, while the blend reads them at the target's.
    const bool convertMasks = sourceDepth != targetDepth;
    // Rows are converted into the target type's own layout, whose pixels may hold more samples than
    // are composed (the fourth byte of -32 and of the four-channel RGB types).
    const std::int32_t workStep =
        std::max(m_channelCount, StoredBytesPerPixelOfType(m_targetType) / std::max(targetSample, 1));
    // In samples, as BlendRowAtDepth expects: 6 / 2 = 3 for 16-bit RGB.
    const std::int32_t targetStep = m_bytesPerPixel / targetSample;
    const std::int32_t ditheredType = ColorModelOfType(sourceType);

    for (std::int32_t done = 0; done < count;) {
        const std::int32_t n = std::min(chunk, count - done);
        const std::uint8_t* m = mask;
        const std::uint8_t* a = alpha;
        if (convertMasks) {
            if (mask) {
                ConvertPixelRow(GreyTypeOfDepth(sourceDepth), mask, GreyTypeOfDepth(targetDepth), maskWork, n,
                                0, -1, -1, nullptr);
                m = maskWork;
            }
            if (alpha) {
                ConvertPixelRow(GreyTypeOfDepth(sourceDepth), alpha, GreyTypeOfDepth(targetDepth), alphaWork,
                                n, 0, -1, -1, nullptr);
                a = alphaWork;
            }
        }
        // An output with a mask alone has no channels: nothing is converted, and the blend below
        // deals with the mask only.
        if (m_channelCount > 0) {
            if (dither) {
                // Dithering happens in the source's own model; a different target model is then
                // reached by converting the work buffer in place.
                m_dither.DitherRow(sourceChannels, false, source, work, n);
                if (ditheredType != m_targetType)
                    ConvertPixelRow(ditheredType, work, m_targetType, work, n, 0, 0, targetBit, nullptr);
            } else {
                ConvertPixelRow(sourceType, source, m_targetType, work, n, 0, startBit, targetBit, nullptr);
            }
        }
        BlendRowWithAlpha(targetDepth, m_channelCount, work, workStep, m, a, target, targetStep, targetMask,
                          n, opacity, mode);

        done += n;
        // Only the last chunk of a bitmap can have a length that is not a multiple of 8, and the
        // source pointer is not used after it.
        source += bitmapSource ? n / 8 : static_cast<std::int64_t>(n) * sourcePixel;
        if (mask)
            mask += static_cast<std::int64_t>(n) * sourceSample;
        if (alpha)
            alpha += static_cast<std::int64_t>(n) * sourceSample;
        if (target)
            target += static_cast<std::int64_t>(n) * m_bytesPerPixel;
        if (targetMask)
            targetMask += static_cast<std::int64_t>(n) * targetSample;
    }
}

void GSPictureOutput::WriteRowIntoBitmap(std::int32_t sourceType, std::int32_t sizeOrStartBit,
                                         const std::uint8_t* source, std::int32_t count,
                                         const std::uint8_t* mask, float opacity, std::uint8_t* target,
                                         std::uint8_t* targetMask)
{
    const std::uint32_t mode = ModeWord();
    const std::int32_t sourceDepth = SourceDepthOf(sourceType);
    const std::int32_t sourceSample = SampleBytesOfDepth(sourceDepth);
    const std::int32_t sourcePixel = sizeOrStartBit;
    // This offset stays the same for every chunk, because a full chunk is a multiple of 8 pixels.
    // At an offset of 7 a full chunk reaches over 8192 + 7 bits, or 1025 bytes, which the two
    // spare bytes of `bits` allow for.
    const std::int32_t bit = m_position.x & 7;

    // Bits of a chunk from bit `bit` on, and the chunk's mask values as bytes.
    std::uint8_t bits[kBitmapChunk / 8 + 2];
    std::uint8_t maskBytes[kBitmapChunk];
    for (std::int32_t done = 0; done < count;) {
        const std::int32_t n = std::min(kBitmapChunk, count - done);
        const std::uint8_t* m = mask;
        // The bit operation takes its mask as bytes, so deeper mask rows are narrowed first; byte
        // masks are used in place.
        if (mask && sourceDepth != 0) {
            ConvertPixelRow(GreyTypeOfDepth(sourceDepth), mask, kPicTypeGrey, maskBytes, n, 0, -1, -1,
                            nullptr);
            m = maskBytes;
        }
        // The bits are placed at the target's own offset, so source and target line up bit for bit
        // in the operation that follows.
        ConvertPixelRow(sourceType, source, kPicTypeBitmap, bits, n, 0, 0, bit, nullptr);
        if (target)
            GSRasterOperationBits(bits, m, bit, target, targetMask, bit, 1, n, opacity, mode);
        else
            BlendRowAtDepth(0, 0, nullptr, m, 0, 1, nullptr, targetMask, 0, 1, n, opacity, mode);

        done += n;
        source += static_cast<std::int64_t>(n) * sourcePixel;
        if (mask)
            mask += static_cast<std::int64_t>(n) * sourceSample;
        if (target)
            target += n / 8;
        // The target mask advances by one byte per pixel, while the bits advance by one byte for
        // eight.
        if (targetMask)
            targetMask += n;
    }
}

// ==== lines =======================================================================================

void GSPictureOutput::SetColor(const GSColor& color, float opacity)
{
    // The colour is converted once, here, so that line drawing can use its components as they are.
    // The pictures must therefore be attached first, and the colour set again after a change to a
    // target of another type.
    m_lineOpacity = opacity;
    m_lineColor = color;
    m_lineColor.Convert(m_targetType, 0);
}

// ==== factory =====================================================================================

GSPictureOutput* CreatePictureOutput(std::int32_t type)
{
    // The factory chooses a class by type alone and attaches nothing: SetPictures still has to be
    // called on the result. Null means an unsupported type or a failed allocation.
    if (type == kPicTypeBitmap)
        return new (std::nothrow) GSBitmapPictureOutput();
    // This has to come before the depth test: the bits of a negative type are not depth flags.
    if (type < 0 || type == kPicTypeRGBX || type == kPicTypeRGBX2)
        return CreateScreenPictureOutput(type);
    const std::int32_t depth = type & kPicDepthMask;
    if (depth != 0 && depth != kPicDepth16 && depth != kPicDepthFloat)
        return nullptr;
    // One class serves all these models at all three depths, because SetPictures derives the
    // layout from the picture itself.
    switch (ColorModelOfType(type)) {
    case kPicTypeGrey:
    case kPicTypeRGB:
    case kPicTypeCMYK:
    case kPicTypeHIS:
    case kPicTypeHSV:
    case kPicTypeLab:
        return new (std::nothrow) GSPictureOutput();
    default:
        return nullptr;
    }
}

// A null picture, or one without a store, gets an output for 8-bit grey. The picture is only asked
// for its type and is not attached.
GSPictureOutput* CreatePictureOutputForPicture(const PIC* picture)
{
    return CreatePictureOutput(picture && picture->HasStore() ? picture->GetType() : kPicTypeGrey);
}
