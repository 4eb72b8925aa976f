// The nearest pixel source and the weighted interpolation of one channel.

#include "picture/sampling/NearestPixelSource.h"

#include "foundation/services/GSMathTables.h"
#include "picture/core/GSMemPicData.h"
#include "pixel/types/GSPictureTypes.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

// Everything Sample needs is worked out here once: bounds as floats, row tables and ready-made
// outside bytes. An unreadable picture needs no flag of its own, because a width and height of 0
// make every bounds test in Sample fail.
void NearestPixelSource::Setup(const PIC& pic, const PIC* mask, const GSColor& outside)
{
    const std::int32_t type = pic.GetType();
    picture = PICReader(&pic);
    channels = ChannelCountOfType(type);
    bytesPerChannel = BytesPerChannelOfType(type);
    m_pixelBytes = StoredBytesPerPixelOfType(type);
    m_rows = picture.HasStore() ? picture.GetStore()->GetRowTable() : nullptr;
    // Bitmaps are excluded because Sample addresses pixels by whole bytes per pixel. A null row
    // table also ends here, so Sample never reaches m_rows without one.
    const bool readable = m_rows && type != kPicTypeBitmap && channels >= 1 && channels <= 5;
    width = readable ? static_cast<float>(pic.GetWidth()) : 0.0f;
    height = readable ? static_cast<float>(pic.GetHeight()) : 0.0f;
    // A mask of another size or sample width would be read outside its rows: it is not used.
    const bool maskFits = mask && mask->GetSize() == pic.GetSize() &&
                          StoredBytesPerPixelOfType(mask->GetType()) == bytesPerChannel;
    maskReader = PICReader(maskFits ? mask : nullptr);
    m_maskRows = maskReader.HasStore() ? maskReader.GetStore()->GetRowTable() : nullptr;
    // Clearing comes before the early return below, so with a mask the outside pixel is all zero
    // bytes, which also reads as 0 in 16-bit and float samples.
    std::memset(m_outside, 0, sizeof m_outside);
    if (m_maskRows)
        return; // outside the picture the mask is 0
    // The clamp keeps the component calls within the five-entry arrays below and the 20 bytes of
    // m_outside.
    const int n = channels < 1 ? 0 : (channels > 5 ? 5 : channels);
    if (Is16BitType(type)) {
        std::uint16_t words[5] = {};
        outside.GetComponentWords(n, words);
        // The words are stored as raw bytes, so Sample can copy them out without knowing the
        // sample type.
        std::memcpy(m_outside, words, sizeof words);
    } else if (IsFloatType(type)) {
        float floats[5] = {};
        outside.GetComponents(n, floats);
        std::memcpy(m_outside, floats, sizeof floats);
    } else {
        outside.GetComponentBytes(n, m_outside);
    }
}

void NearestPixelSource::Sample(GSTPoint<float> position, void* pixel, void* mask) const
{
    // The upper bounds are exclusive: in a picture 4 wide, x = 3.9 reads column 3 and x = 4.0 is
    // outside. A NaN coordinate fails the comparisons and also counts as outside.
    if (position.x >= 0.0f && position.x < width && position.y >= 0.0f && position.y < height) {
        // Truncation equals rounding down here, since negative positions were ruled out above.
        const auto x = static_cast<std::int32_t>(position.x);
        const auto y = static_cast<std::int32_t>(position.y);
        std::memcpy(pixel, m_rows[y] + static_cast<std::size_t>(x) * static_cast<std::size_t>(m_pixelBytes),
                    static_cast<std::size_t>(m_pixelBytes));
        if (mask && m_maskRows)
            std::memcpy(
                mask, m_maskRows[y] + static_cast<std::size_t>(x) * static_cast<std::size_t>(bytesPerChannel),
                static_cast<std::size_t>(bytesPerChannel));
        return;
    }
    // This test must come before the copy of the outside values, because with a mask output the
    // caller's pixel has to stay untouched.
    if (mask && m_maskRows) {
        std::memset(mask, 0, static_cast<std::size_t>(bytesPerChannel));
        return;
    }
    std::memcpy(pixel, m_outside,
                static_cast<std::size_t>(channels) * static_cast<std::size_t>(bytesPerChannel));
}

namespace {

// Shared body of the three depth variants. Offsets count values of T, not bytes, and the weight
// plane has steps of its own because its layout can differ from that of the pixels.
template <class T>
T InterpolateWeighted(float fx, float fy, const T* a, std::int32_t right, std::int32_t down, const T* w,
                      std::int32_t wRight, std::int32_t wDown)
{
    constexpr bool kInteger = std::numeric_limits<T>::is_integer;
    // Skipping a neighbour is more than a shortcut: at the last column or row with a zero
    // fraction, the neighbour may not exist in memory.
    const bool hasX = std::fabs(fx) >= 1e-5f;
    const bool hasY = std::fabs(fy) >= 1e-5f;
    if (!w) {
        // Each step truncated toward zero and kept in the value type.
        auto step = [](T from, T to, float f) -> T {
            // The difference is taken in float so that a falling step stays negative for unsigned
            // types. From 20 to 10 at 0.25 the delta is -2.5, truncated to -2, giving 18; from 10
            // to 20 it gives 12.
            const float delta = (static_cast<float>(to) - static_cast<float>(from)) * f;
            if constexpr (kInteger)
                return static_cast<T>(static_cast<std::int32_t>(from) + static_cast<std::int32_t>(delta));
            else
                return from + delta;
        };
        // Columns are blended first, then rows. For integers the top and bottom values are already
        // truncated when the last step uses them, so swapping the order could change results.
        const T top = hasX ? step(a[0], a[right], fx) : a[0];
        if (!hasY)
            return top;
        const T* c = a + down;
        const T bottom = hasX ? step(c[0], c[right], fx) : c[0];
        return step(top, bottom, fy);
    }
    // Bilinear weights times the values' own weights; the lower row enters by fy.
    const float topShare = hasY ? 1.0f - fy : 1.0f;
    float sum = 0.0f;
    float total = 0.0f;
    auto add = [&](T value, T weight, float share) {
        // The weight is scaled by UnitOfSample before the share is applied; total collects the
        // same factors as sum, so the division below normalises them.
        const float k = UnitOfSample(weight) * share;
        sum += k * static_cast<float>(value);
        total += k;
    };
    // With unit weights 1 and 0, values 100 and 200, fx = 0.25 and no vertical part, sum is 75 and
    // total 0.75, so the result is 100: the zero-weighted neighbour does not bleed in.
    add(a[0], w[0], topShare * (hasX ? 1.0f - fx : 1.0f));
    if (hasX)
        add(a[right], w[wRight], topShare * fx);
    if (hasY) {
        add(a[down], w[wDown], fy * (hasX ? 1.0f - fx : 1.0f));
        if (hasX)
            add(a[down + right], w[wDown + wRight], fy * fx);
    }
    // Guards the division when the contributing weights are all practically zero.
    if (std::fabs(total) < 1e-5f)
        return T(0);
    const float v = sum / total;
    // An exact half goes down: 2.5 + 0.49 floors to 2, while 2.6 + 0.49 floors to 3.
    if constexpr (kInteger)
        return static_cast<T>(std::floor(v + 0.49f));
    else
        return v;
}

} // namespace

std::uint8_t InterpolateWeighted8(float fx, float fy, const std::uint8_t* topLeft, std::int32_t stepRight,
                                  std::int32_t stepDown, const std::uint8_t* weights,
                                  std::int32_t weightStepRight, std::int32_t weightStepDown)
{
    return InterpolateWeighted(fx, fy, topLeft, stepRight, stepDown, weights, weightStepRight,
                               weightStepDown);
}

std::uint16_t InterpolateWeighted16(float fx, float fy, const std::uint16_t* topLeft, std::int32_t stepRight,
                                    std::int32_t stepDown, const std::uint16_t* weights,
                                    std::int32_t weightStepRight, std::int32_t weightStepDown)
{
    return InterpolateWeighted(fx, fy, topLeft, stepRight, stepDown, weights, weightStepRight,
                               weightStepDown);
}

float InterpolateWeightedFloat(float fx, float fy, const float* topLeft, std::int32_t stepRight,
                               std::int32_t stepDown, const float* weights, std::int32_t weightStepRight,
                               std::int32_t weightStepDown)
{
    return InterpolateWeighted(fx, fy, topLeft, stepRight, stepDown, weights, weightStepRight,
                               weightStepDown);
}
