// The pixel sampler: set-up, edge remap and the sample functions, written out per layout (value
// type, channel count, bilinear or bicubic, integer or float weights) from one body, so that the
// per-sample path carries no type switches.

#include "picture/sampling/PixelSampler.h"

#include "foundation/services/GSMathTables.h"
#include "picture/sampling/SampleUnit_p.h"
#include "pixel/types/GSPictureTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

template <class T> constexpr bool kInteger = std::numeric_limits<T>::is_integer;

// A value as a float; bytes through the ramp table, a load instead of a conversion.
inline float ToFloat(std::uint8_t v)
{
    return RampTable[v];
}
inline float ToFloat(std::uint16_t v)
{
    return static_cast<float>(v);
}
inline float ToFloat(float v)
{
    return v;
}

// Keeps a position within the range of an int32 grid position; a NaN goes far outside the
// picture, where every edge mode has an answer.
inline float SafeCoordinate(float v)
{
    return v >= -1.0e9f ? (v <= 1.0e9f ? v : 1.0e9f) : -1.0e9f;
}

inline std::uint16_t ClampWord(std::int32_t v)
{
    return static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
}

// Truncation of a value limited to the range of T (floats pass through).
template <class T> inline T TruncClamped(float v)
{
    if constexpr (kInteger<T>)
        return static_cast<T>(std::min(std::max(v, 0.0f), static_cast<float>(std::numeric_limits<T>::max())));
    else
        return v;
}

// The opaque value of a float-weighted bicubic sum.
template <class T> inline T StoreCubicFloat(float v)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return ByteClampTable[static_cast<std::int32_t>(v + 0.49f)];
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return static_cast<std::uint16_t>(std::min(std::max(v, 0.0f), 65535.0f) + 0.49f);
    else
        return v;
}

// A bilinear value, rounded for integer depths (a convex mix stays within the range).
template <class T> inline T StoreLinear(float v)
{
    if constexpr (kInteger<T>)
        return static_cast<T>(v + 0.49f);
    else
        return v;
}

// The channel value Q / N of a masked sample whose coverage is wanted (bicubic).
template <class T, bool NoRound> inline T StoreCubicCovered(float v)
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        if constexpr (!NoRound)
            v += 0.49f;
        return static_cast<T>(std::min(std::max(v, 0.0f), 255.0f));
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return v < 0.0f ? std::uint16_t(0) : static_cast<std::uint16_t>(std::min(v, 65535.0f) + 0.49f);
    } else {
        return v;
    }
}

// The outside colour as a float of the picture's depth (composite: Q + (1 - N) o).
template <class T> inline float OutsideValue(const PixelSampler* s, std::int32_t c)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return RampTable[s->outsideBytes[c]];
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return static_cast<float>(s->outsideWords[c]);
    else
        return s->outsideFloats[c];
}

// The outside colour written as a finished pixel (16-bit: each outside byte on both halves).
template <class T, int C> inline void WriteOutside(const PixelSampler* s, T* out)
{
    for (int c = 0; c < C; ++c) {
        if constexpr (std::is_same_v<T, std::uint8_t>)
            out[c] = s->outsideBytes[c];
        else if constexpr (std::is_same_v<T, std::uint16_t>)
            out[c] = static_cast<std::uint16_t>(s->outsideBytes[c] * 257);
        else
            out[c] = s->outsideFloats[c];
    }
}

template <class T> inline void WriteFullCoverage(void* coverage)
{
    if (!coverage)
        return;
    if constexpr (kInteger<T>)
        *static_cast<T*>(coverage) = std::numeric_limits<T>::max();
    else
        *static_cast<T*>(coverage) = 1.0f;
}

// The neighbourhood of a position: fetched, with the fractions and the table entries.
struct Grid
{
    float fx;
    float fy;
    std::int32_t kx;
    std::int32_t ky;
};

template <class T, bool Cubic> inline Grid FetchAround(PixelSampler* s, const GSTPoint<float>* position)
{
    float x = position->x;
    float y = position->y;
    if (s->edgeRemap)
        s->RemapEdges<T>(x, y);
    x = SafeCoordinate(x) - 0.5f;
    y = SafeCoordinate(y) - 0.5f;
    // floor, exact for the range SafeCoordinate keeps.
    auto ix = static_cast<std::int32_t>(x);
    ix -= x < static_cast<float>(ix) ? 1 : 0;
    auto iy = static_cast<std::int32_t>(y);
    iy -= y < static_cast<float>(iy) ? 1 : 0;
    const auto flx = static_cast<float>(ix);
    const auto fly = static_cast<float>(iy);
    Grid g;
    g.fx = x - flx;
    g.fy = y - fly;
    g.kx = static_cast<std::int32_t>(g.fx * 255.99f);
    g.ky = static_cast<std::int32_t>(g.fy * 255.99f);
    if constexpr (Cubic)
        s->Fetcher<T>().Fetch(ix - 1, iy - 1);
    else
        s->Fetcher<T>().Fetch(ix, iy);
    return g;
}

// The weighted sums of a block with mask values: N and Q_c (premultiplied), float weights.
template <class T, int C, bool Cubic>
inline float MaskedSums(const PixelNeighbourhood<T>& f, const Grid& g, std::int32_t stride,
                        std::int32_t first, float* q)
{
    constexpr int n = Cubic ? 4 : 2;
    float wx[n];
    float wy[n];
    if constexpr (Cubic) {
        for (int k = 0; k < 4; ++k) {
            wx[k] = CubicWeightTable[g.kx][k];
            wy[k] = CubicWeightTable[g.ky][k];
        }
    } else {
        wx[0] = 1.0f - g.fx;
        wx[1] = g.fx;
        wy[0] = 1.0f - g.fy;
        wy[1] = g.fy;
    }
    float N = 0.0f;
    for (int c = 0; c < C; ++c)
        q[c] = 0.0f;
    for (int r = 0; r < n; ++r) {
        const T* p = f.rows[r] + first;
        const T* m = f.maskRows[r];
        float rowN = 0.0f;
        float rowQ[C] = {};
        for (int k = 0; k < n; ++k) {
            const float a = SampleUnit(m[k]) * wx[k];
            rowN += a;
            for (int c = 0; c < C; ++c)
                rowQ[c] += a * ToFloat(p[k * stride + c]);
        }
        N += wy[r] * rowN;
        for (int c = 0; c < C; ++c)
            q[c] += wy[r] * rowQ[c];
    }
    return N;
}

// The opaque values of C channels from channel `first` on (block without mask values), written to
// out. The channels are computed into locals before anything is stored, so that the stores (bytes
// may alias anything) do not make the block's row pointers be read again.
template <class T, int C, bool Cubic, bool IntWeights>
inline void OpaquePixel(const PixelNeighbourhood<T>& f, const Grid& g, std::int32_t stride,
                        std::int32_t first, T* out)
{
    T result[C];
    if constexpr (!Cubic) {
        const T* r0 = f.rows[0] + first;
        const T* r1 = f.rows[1] + first;
        const float gx = 1.0f - g.fx;
        for (int c = 0; c < C; ++c) {
            const float a0 = gx * ToFloat(r0[c]) + g.fx * ToFloat(r0[stride + c]);
            const float a1 = gx * ToFloat(r1[c]) + g.fx * ToFloat(r1[stride + c]);
            result[c] = StoreLinear<T>(a0 + g.fy * (a1 - a0));
        }
    } else if constexpr (IntWeights) {
        const std::int32_t* wx = CubicWeightTableInt[g.kx];
        const std::int32_t* wy = CubicWeightTableInt[g.ky];
        std::int32_t v[C] = {};
        for (int r = 0; r < 4; ++r) {
            const T* p = f.rows[r] + first;
            for (int c = 0; c < C; ++c) {
                const std::int32_t s = (wx[0] * p[c] + wx[1] * p[stride + c] + wx[2] * p[2 * stride + c] +
                                        wx[3] * p[3 * stride + c]) >>
                                       8;
                v[c] += wy[r] * s;
            }
        }
        for (int c = 0; c < C; ++c) {
            if constexpr (std::is_same_v<T, std::uint8_t>)
                result[c] = ByteClampTable[v[c] >> 8];
            else
                result[c] = ClampWord(v[c] >> 8);
        }
    } else {
        const float* wx = CubicWeightTable[g.kx];
        const float* wy = CubicWeightTable[g.ky];
        float v[C] = {};
        for (int r = 0; r < 4; ++r) {
            const T* p = f.rows[r] + first;
            for (int c = 0; c < C; ++c)
                v[c] += wy[r] * (wx[0] * ToFloat(p[c]) + wx[1] * ToFloat(p[stride + c]) +
                                 wx[2] * ToFloat(p[2 * stride + c]) + wx[3] * ToFloat(p[3 * stride + c]));
        }
        for (int c = 0; c < C; ++c)
            result[c] = StoreCubicFloat<T>(v[c]);
    }
    for (int c = 0; c < C; ++c)
        out[c] = result[c];
}

// One sample function per layout: T the value type, C the channels, Cubic or bilinear, integer
// or float weights for the opaque bicubic sums, NoRound for the 8-bit grey member whose covered
// bicubic channel is truncated without a rounding term.
template <class T, int C, bool Cubic, bool IntWeights, bool NoRound>
void SampleLayout(PixelSampler* s, const GSTPoint<float>* position, void* pixel, void* coverage)
{
    const Grid g = FetchAround<T, Cubic>(s, position);
    const PixelNeighbourhood<T>& f = s->Fetcher<T>();
    T* out = static_cast<T*>(pixel);
    if (!f.maskRows[0]) {
        OpaquePixel<T, C, Cubic, IntWeights>(f, g, C, 0, out);
        WriteFullCoverage<T>(coverage);
        return;
    }
    float q[C];
    const float N = MaskedSums<T, C, Cubic>(f, g, C, 0, q);
    if (!(std::fabs(N) >= 1.0e-5f)) {
        // Transparent: nothing of the picture reaches the position.
        if (coverage) {
            *static_cast<T*>(coverage) = T(0);
            if constexpr (!kInteger<T>)
                WriteOutside<T, C>(s, out);
        } else {
            WriteOutside<T, C>(s, out);
        }
        return;
    }
    if (coverage) {
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            if constexpr (Cubic)
                *static_cast<T*>(coverage) = static_cast<T>(std::min(std::max(N * 255.49f, 0.0f), 255.0f));
            else
                *static_cast<T*>(coverage) =
                    static_cast<T>(std::min(std::max(std::floor(N * 255.49f), 0.0f), 255.0f));
        } else if constexpr (std::is_same_v<T, std::uint16_t>) {
            *static_cast<T*>(coverage) =
                static_cast<T>(std::floor(std::min(std::max(N * 65535.49f, 0.0f), 65535.0f)));
        } else {
            *static_cast<T*>(coverage) = N;
        }
    }
    const float inverse = 1.0f / N;
    if (!Cubic || coverage) {
        for (int c = 0; c < C; ++c) {
            if constexpr (Cubic)
                out[c] = StoreCubicCovered<T, NoRound>(q[c] * inverse);
            else
                out[c] =
                    kInteger<T> ? TruncClamped<T>(q[c] * inverse + 0.49f) : static_cast<T>(q[c] * inverse);
        }
        return;
    }
    if (s->composite) {
        const float uncovered = 1.0f - N;
        for (int c = 0; c < C; ++c)
            out[c] = TruncClamped<T>(q[c] + uncovered * OutsideValue<T>(s, c));
    } else {
        for (int c = 0; c < C; ++c)
            out[c] = TruncClamped<T>(q[c] * inverse);
    }
}

// One channel of an n-channel picture, bicubic, always composited over the outside level.
template <class T, bool IntWeights>
void SampleChannel(PixelSampler* s, const GSTPoint<float>* position, void* value)
{
    const Grid g = FetchAround<T, true>(s, position);
    const PixelNeighbourhood<T>& f = s->Fetcher<T>();
    T* out = static_cast<T*>(value);
    const std::int32_t stride = f.valuesPerPixel;
    if (!f.maskRows[0]) {
        OpaquePixel<T, 1, true, IntWeights>(f, g, stride, s->channel, out);
        return;
    }
    float q[1];
    const float N = MaskedSums<T, 1, true>(f, g, stride, s->channel, q);
    const float level = OutsideValue<T>(s, 0);
    if (!(std::fabs(N) >= 1.0e-5f)) {
        *out = static_cast<T>(level);
        return;
    }
    *out = TruncClamped<T>(q[0] + (1.0f - N) * level);
}

struct SamplePair
{
    SampleFunc cubic;
    SampleFunc linear;
};

template <class T, int C, bool IntWeights, bool NoRound = false> constexpr SamplePair Pair()
{
    return {&SampleLayout<T, C, true, IntWeights, NoRound>, &SampleLayout<T, C, false, IntWeights, NoRound>};
}

// The pair of sample functions of a picture type; false for a type the sampler does not serve.
bool PairOfType(std::int32_t type, SamplePair& pair)
{
    using U8 = std::uint8_t;
    using U16 = std::uint16_t;
    switch (type) {
    case kPicTypeGrey:
        pair = Pair<U8, 1, true, true>();
        return true;
    case kPicTypeRGB:
    case kPicTypeLab:
    case kPicTypeXYZ:
    case kPicTypeScreen24:
        pair = Pair<U8, 3, true>();
        return true;
    case kPicTypeCMYK:
        pair = Pair<U8, 4, false>();
        return true;
    case kPicTypeScreen32:
        pair = Pair<U8, 4, true>();
        return true;
    case kPicTypeScreen64:
        pair = Pair<U16, 4, true>();
        return true;
    case 0x1000:
        pair = Pair<float, 1, false>();
        return true;
    case 0x1002:
        pair = Pair<float, 4, false>();
        return true;
    case 0x1001:
    case 0x100C:
    case 0x100E:
    case 0x1012:
        pair = Pair<float, 3, false>();
        return true;
    case 0x1011:
        pair = Pair<float, 2, false>();
        return true;
    case 0x2000:
        pair = Pair<U16, 1, false>();
        return true;
    case 0x2001:
    case 0x200C:
    case 0x200E:
        pair = Pair<U16, 3, true>();
        return true;
    case 0x2002:
        pair = Pair<U16, 4, false>();
        return true;
    default:
        return false;
    }
}

// The fetcher depth of a type: the depth bits, except the 64-bit screen layout, whose four
// samples are 16-bit.
std::int32_t SampleDepthOfType(std::int32_t type)
{
    return type == kPicTypeScreen64 ? kPicDepth16 : BitDepthFlagsOfType(type);
}

bool HasPixels(const PIC& picture)
{
    return picture.GetStore() != nullptr && picture.GetWidth() >= 1 && picture.GetHeight() >= 1;
}

} // namespace

template <class T> void PixelSampler::RemapEdges(float& x, float& y)
{
    PixelNeighbourhood<T>& f = Fetcher<T>();
    f.edgeMode = kEdgeClamp;
    if (!(x >= remap[0])) {
        x = x * remap[4];
        f.edgeMode = kEdgeTransparent;
    } else if (x > remap[2]) {
        x = (x - width) * remap[4] + width;
        f.edgeMode = kEdgeTransparent;
    }
    if (!(y >= remap[1])) {
        y = y * remap[5];
        f.edgeMode = kEdgeTransparent;
    } else if (y > remap[3]) {
        y = (y - height) * remap[5] + height;
        f.edgeMode = kEdgeTransparent;
    }
}

template void PixelSampler::RemapEdges<std::uint8_t>(float&, float&);
template void PixelSampler::RemapEdges<std::uint16_t>(float&, float&);
template void PixelSampler::RemapEdges<float>(float&, float&);

SampleFunc PixelSampler::Setup(const PIC& picture, const PIC* mask, std::int32_t flags,
                               const GSColor& outside)
{
    composite = (flags & kSampleNoComposite) ? 0 : 1;
    edgeRemap = 0;
    remap[0] = 0.5f;
    remap[1] = 0.5f;
    flags &= ~kSampleNoComposite;
    const std::int32_t type = picture.GetType();
    SamplePair pair{};
    if (!PairOfType(type, pair) || !HasPixels(picture))
        return nullptr;
    SampleFunc chosen = nullptr;
    switch (flags) {
    case 0:
    case kSampleEdgeClamp:
    case kSampleEdgeMirror:
    case kSampleEdgeWrap:
        chosen = pair.linear;
        break;
    case kSampleBicubic:
    case kSampleBicubic | kSampleEdgeClamp:
    case kSampleBicubic | kSampleEdgeMirror:
    case kSampleBicubic | kSampleEdgeWrap:
        chosen = pair.cubic;
        break;
    default:
        return nullptr;
    }
    const GSColor converted = outside.ConvertedCopy(type, false);
    width = static_cast<float>(picture.GetWidth());
    height = static_cast<float>(picture.GetHeight());
    converted.GetComponentBytes(5, outsideBytes);
    const PIC* usedMask = mask && mask->GetStore() ? mask : nullptr;
    switch (SampleDepthOfType(type)) {
    case kPicDepthFloat:
        converted.GetComponents(5, outsideFloats);
        fetchFloat.Init(&picture, usedMask, flags);
        break;
    case kPicDepth16:
        converted.GetComponentWords(5, outsideWords);
        fetch16.Init(&picture, usedMask, flags);
        break;
    default:
        fetch8.Init(&picture, usedMask, flags);
        break;
    }
    outsideColor = &outside;
    return chosen;
}

ChannelSampleFunc PixelSampler::SetupChannel(const PIC& picture, std::int32_t channelIndex,
                                             std::int32_t fetchFlags, float outsideLevel)
{
    const std::int32_t type = picture.GetType();
    const std::int32_t n = std::min(ChannelCountOfType(type), 5);
    remap[0] = 0.5f;
    remap[1] = 0.5f;
    edgeRemap = 0;
    channel = channelIndex;
    // The function reads a 4 x 4 block of one channel of the picture's values: without the bicubic
    // bit, pixels, a valid channel and a sampled layout it would read outside them.
    if (!(fetchFlags & kSampleBicubic) || !HasPixels(picture) || type == kPicTypeBitmap || channelIndex < 0 ||
        channelIndex >= std::min(n, 4))
        return nullptr;
    width = static_cast<float>(picture.GetWidth());
    height = static_cast<float>(picture.GetHeight());
    switch (SampleDepthOfType(type)) {
    case 0: {
        const auto level = static_cast<std::uint8_t>(std::min(std::max(outsideLevel * 256.0f, 0.0f), 255.0f));
        std::fill(outsideBytes, outsideBytes + n, level);
        fetch8.Init(&picture, nullptr, fetchFlags);
        return &SampleChannel<std::uint8_t, true>;
    }
    case kPicDepthFloat:
        std::fill(outsideFloats, outsideFloats + n, outsideLevel);
        fetchFloat.Init(&picture, nullptr, fetchFlags);
        return &SampleChannel<float, false>;
    case kPicDepth16: {
        const auto level =
            static_cast<std::uint16_t>(std::min(std::max(outsideLevel * 65536.0f, 0.0f), 65535.0f));
        std::fill(outsideWords, outsideWords + n, level);
        fetch16.Init(&picture, nullptr, fetchFlags);
        return &SampleChannel<std::uint16_t, false>;
    }
    default:
        return nullptr;
    }
}

void PixelSampler::SetEdgeScale(const GSDrawingMatrix& matrix)
{
    if (matrix.HasTransformKinds(GSDrawingMatrix::kTransformPerspective))
        return;
    double sx = 1.0;
    double sy = 1.0;
    double shear = 0.0;
    matrix.Decompose(&sx, &sy, nullptr, &shear, nullptr, nullptr, nullptr, nullptr);
    if (std::fabs(sx - 1.0) < 1e-5 && std::fabs(sy - 1.0) < 1e-5 && std::fabs(shear) < 1e-5)
        return;
    const auto ex = static_cast<float>(std::fabs(sx / (std::fabs(shear) + 1.0)));
    const auto ey = static_cast<float>(std::fabs(sy));
    edgeRemap = 1;
    remap[4] = ex;
    remap[5] = ey;
    remap[0] = 0.5f / ex - 1e-5f;
    remap[1] = 0.5f / ey - 1e-5f;
    remap[2] = width - remap[0] + 1e-5f;
    remap[3] = height - remap[1] + 1e-5f;
}

void PixelSampler::SetWrapMask(std::int32_t mask, std::int32_t offset)
{
    fetch8.wrapMask = fetch16.wrapMask = fetchFloat.wrapMask = static_cast<std::uint32_t>(mask);
    fetch8.wrapOffset = fetch16.wrapOffset = fetchFloat.wrapOffset = offset;
}
