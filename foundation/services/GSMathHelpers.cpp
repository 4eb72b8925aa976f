// Numeric helpers shared by every subsystem.

#include "foundation/services/GSMathHelpers.h"

#include "foundation/services/GSMathTables.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

constexpr double kPiD = 3.141592653589793;
constexpr double kTwoPiD = 6.283185307179586;
constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kByteToUnit = 0.003921569f; // 1/255 as a float

// The float and double forms share the rule. The turns are taken off in double precision by one
// exact remainder, the same as subtracting (adding) the full turn while above it (below 0) in exact
// arithmetic: an exact multiple above one turn stays a full turn. Repeated subtraction in float
// loses the angle's low bits with every turn. The full-turn test is made in the form's own
// precision.
template <class T> T WrapAngle(T angle, bool keepFullTurn, T fullTurn)
{
    if (angle > T(100000)) {
        angle = fullTurn;
    } else if (!(angle >= T(-100000))) { // below the limit, or not a number
        angle = T(0);
    } else {
        const double turn = fullTurn;
        double x = angle;
        if (x > turn) {
            x = std::fmod(x, turn);
            if (x == 0.0)
                x = turn;
        } else if (x < 0.0) {
            x = std::fmod(x, turn);
            if (x < 0.0)
                x += turn;
            x = x + 0.0; // -0 becomes 0
        }
        angle = static_cast<T>(x);
    }
    if (!keepFullTurn && std::fabs(angle - fullTurn) <= T(1e-5))
        angle -= fullTurn;
    return angle;
}

template <class T> bool NearlyEqualT(T a, T b)
{
    return !(std::fabs(a - b) > T(1e-5));
}

template <class T> T RelativeToleranceT(T a, T b)
{
    return std::max({T(1e-5) * std::fabs(a), T(1e-5) * std::fabs(b), T(1e-5)});
}

double InterpolateAngleD(double a, double b, double t)
{
    double d = (b >= a ? b : b + kTwoPiD) - a;
    if (d > kPiD)
        d -= kTwoPiD;
    return a + d * t;
}

// The entry of AtanTable for a ratio in [0, 1] (anything else, a NaN included, is held inside).
float AtanOfRatio(float ratio)
{
    float scaled = ratio * 511.0f;
    if (!(scaled >= 0.0f))
        return AtanTable[0];
    if (scaled >= 511.0f)
        return AtanTable[511];
    return AtanTable[static_cast<int>(scaled)];
}

template <class T> T RoundToMultipleT(T value, T step)
{
    return static_cast<T>(RoundToLong(static_cast<double>(value / step))) * step;
}

template <class T> void CatmullRomWeightsT(T t, T weights[4])
{
    T t2 = t * t;
    T t3 = t2 * t;
    weights[0] = t2 - t3 / 2 - t / 2;
    weights[1] = 3 * t3 / 2 - 5 * t2 / 2 + 1;
    weights[2] = 2 * t2 - 3 * t3 / 2 + t / 2;
    weights[3] = t3 / 2 - t2 / 2;
}

// Catmull-Rom interpolation between samples b and b + 1 at t, with the end samples repeated
// outside the array (n >= 4, 0 <= b <= n - 2).
float CubicAt(std::int32_t b, float t, std::int32_t n, const float* v)
{
    float w[4];
    CatmullRomWeightsT(t, w);
    if (b == 0)
        return (w[0] + w[1]) * v[0] + w[2] * v[1] + w[3] * v[2];
    if (b == n - 2)
        return w[0] * v[b - 1] + w[1] * v[b] + (w[2] + w[3]) * v[b + 1];
    return w[0] * v[b - 1] + w[1] * v[b] + w[2] * v[b + 1] + w[3] * v[b + 2];
}

// The sample interval of x for n samples with the given scale (n - 1) and step (1 / (n - 1)):
// answers false and the end value when x lies at or beyond an end, else the interval's start b
// and the position t inside it.
bool FindInterval(float x, std::int32_t n, float scale, float step, const float* v, float& result,
                  std::int32_t& b, float& t)
{
    if (!(x > 0.0f)) {
        result = v[0];
        return false;
    }
    if (x >= 1.0f) {
        result = v[n - 1];
        return false;
    }
    b = static_cast<std::int32_t>(scale * x);
    if (b >= n - 1) {
        result = v[n - 1];
        return false;
    }
    t = std::min((x - static_cast<float>(b) * step) * scale, 1.0f);
    return true;
}

float SampleLinearWith(float x, std::int32_t n, float scale, float step, const float* v)
{
    float result = 0.0f;
    std::int32_t b = 0;
    float t = 0.0f;
    if (!FindInterval(x, n, scale, step, v, result, b, t))
        return result;
    return v[b] + t * (v[b + 1] - v[b]);
}

// Cubic sampling needs four samples; with fewer it is linear.
float SampleCubicWith(float x, std::int32_t n, float scale, float step, const float* v)
{
    if (n < 4)
        return SampleLinearWith(x, n, scale, step, v);
    float result = 0.0f;
    std::int32_t b = 0;
    float t = 0.0f;
    if (!FindInterval(x, n, scale, step, v, result, b, t))
        return result;
    return CubicAt(b, t, n, v);
}

float ScaleOf(std::int32_t n)
{
    return static_cast<float>(n - 1);
}

float StepOf(std::int32_t n)
{
    return n > 1 ? 1.0f / static_cast<float>(n - 1) : 1.0f;
}

template <class T> T SchlickGainT(T g, T t)
{
    T c = (1 - 2 * t) * (1 / g - 2);
    if (t >= T(0.5))
        return (c - t) / (c - 1);
    return t / (c + 1);
}

template <class T> T SchlickBiasT(T t, T p)
{
    p = std::clamp(p, T(0.001), T(0.999));
    return t / ((p - t) / (1 - p) + 2 * t);
}

template <class T> T HalvingsFromFactorT(T factor)
{
    // std::clamp keeps a NaN; treat it as the lower bound.
    if (!(factor >= T(0.001)))
        factor = T(0.001);
    factor = std::min(factor, T(0.999));
    return std::min(-std::log2(factor), T(10));
}

// The generator's state, shared by every thread; each draw is one atomic step.
std::atomic<std::uint32_t> g_randomSeed{4385737};

constexpr std::uint32_t kRandomFactor = 1103515245u;
constexpr std::uint32_t kRandomIncrement = 12345u;

// The step that advances the state by n draws at once: state x factor + increment (modulo 2^32).
struct RandomStep
{
    std::uint32_t factor;
    std::uint32_t increment;
};

RandomStep RandomStepOf(std::uint64_t n)
{
    RandomStep result{1u, 0u};
    RandomStep power{kRandomFactor, kRandomIncrement};
    while (n) {
        if (n & 1u)
            result = {result.factor * power.factor, result.increment * power.factor + power.increment};
        power = {power.factor * power.factor, power.increment * power.factor + power.increment};
        n >>= 1;
    }
    return result;
}

} // namespace

// ---- comparisons and tolerances -----------------------------------------------------------------

bool NearlyEqual(float a, float b)
{
    return NearlyEqualT(a, b);
}

bool NearlyEqual(double a, double b)
{
    return NearlyEqualT(a, b);
}

float RelativeTolerance(float a, float b)
{
    return RelativeToleranceT(a, b);
}

double RelativeTolerance(double a, double b)
{
    return RelativeToleranceT(a, b);
}

bool NearlyEqualRelative(float a, float b)
{
    return std::fabs(a - b) <= RelativeTolerance(a, b);
}

bool NearlyEqualRelative(double a, double b)
{
    return std::fabs(a - b) <= RelativeTolerance(a, b);
}

// ---- angles -------------------------------------------------------------------------------------

double NormalizeAngle(double angle, bool keepFullTurn)
{
    return WrapAngle(angle, keepFullTurn, kTwoPiD);
}

float NormalizeAngle(float angle, bool keepFullTurn)
{
    return WrapAngle(angle, keepFullTurn, kTwoPiF);
}

float InterpolateAngle(float a, float b, float t)
{
    return static_cast<float>(InterpolateAngleD(a, b, t));
}

double InterpolateAngle(double a, double b, double t)
{
    return InterpolateAngleD(a, b, t);
}

float FastAtan2(float y, float x)
{
    float ax = std::fabs(x);
    float ay = std::fabs(y);
    if (x >= 0.0f && y >= 0.0f) {
        if (y < x)
            return AtanOfRatio(y / x);
        if (y > x)
            return kPiF / 2 - AtanOfRatio(x / y);
        return kPiF / 4; // the diagonal and the zero vector
    }
    if (y >= 0.0f && x < 0.0f) {
        if (ax > y)
            return kPiF - AtanOfRatio(y / ax);
        return kPiF / 2 + AtanOfRatio(ax / y);
    }
    if (x >= 0.0f && y < 0.0f) {
        if (x > ay)
            return kTwoPiF - AtanOfRatio(ay / x);
        return 3 * kPiF / 2 + AtanOfRatio(x / ay);
    }
    if (x < 0.0f && y < 0.0f) {
        if (ay < ax)
            return kPiF + AtanOfRatio(y / x);
        return 3 * kPiF / 2 - AtanOfRatio(x / y);
    }
    return 0.0f; // a coordinate that is not a number
}

// ---- rounding and integers ----------------------------------------------------------------------

std::int32_t RoundToLong(double x)
{
    double r = std::floor(x + 0.49);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(r);
}

float RoundToMultiple(float value, float step)
{
    return RoundToMultipleT(value, step);
}

double RoundToMultiple(double value, double step)
{
    return RoundToMultipleT(value, step);
}

std::int32_t FloorLog2(std::uint32_t n)
{
    std::int32_t count = 0;
    while (n > 1) {
        n >>= 1;
        ++count;
    }
    return count;
}

std::int32_t RoundedSqrt(std::int32_t n)
{
    if (n <= 0)
        return 0;
    // Integer Newton iteration for floor(sqrt(4n)) = floor(2 sqrt(n)), from above; halving the
    // result plus one rounds sqrt(n) to the nearest integer.
    std::int64_t m = 4 * static_cast<std::int64_t>(n);
    std::int64_t r = 2 * static_cast<std::int64_t>(n);
    while (r * r > m)
        r = (r + m / r) / 2;
    return static_cast<std::int32_t>((r + 1) / 2);
}

std::int32_t SumOfRange(std::int32_t a, std::int32_t b)
{
    // Computed wide and cut to 32 bits, so that a sum beyond the range wraps instead of being
    // undefined.
    std::int64_t sum = static_cast<std::int64_t>(a) + b;
    std::int64_t span = static_cast<std::int64_t>(b) - a;
    std::int64_t result = (span & 1) != 0 ? sum * ((span + 1) / 2) : sum * (span / 2) + sum / 2;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(result));
}

// ---- curves and interpolation -------------------------------------------------------------------

void CatmullRomWeights(float t, float weights[4])
{
    CatmullRomWeightsT(t, weights);
}

void CatmullRomWeights(double t, double weights[4])
{
    CatmullRomWeightsT(t, weights);
}

float SampleCubic(float x, std::int32_t n, const float* values)
{
    if (n < 1 || !values)
        return x;
    return SampleCubicWith(x, n, ScaleOf(n), StepOf(n), values);
}

float SampleLinear(float x, std::int32_t n, const float* values)
{
    if (n < 1 || !values)
        return x;
    return SampleLinearWith(x, n, ScaleOf(n), StepOf(n), values);
}

float SchlickGain(float g, float t)
{
    return SchlickGainT(g, t);
}

double SchlickGain(double g, double t)
{
    return SchlickGainT(g, t);
}

float SchlickBias(float t, float p)
{
    return SchlickBiasT(t, p);
}

double SchlickBias(double t, double p)
{
    return SchlickBiasT(t, p);
}

float HalvingsFromFactor(float factor)
{
    return HalvingsFromFactorT(factor);
}

double HalvingsFromFactor(double factor)
{
    return HalvingsFromFactorT(factor);
}

float FactorFromHalvings(float halvings)
{
    return std::pow(0.5f, halvings);
}

double FactorFromHalvings(double halvings)
{
    return std::pow(0.5, halvings);
}

// ---- random numbers -----------------------------------------------------------------------------

std::uint32_t NextRandom()
{
    std::uint32_t seed = g_randomSeed.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = seed * kRandomFactor + kRandomIncrement;
    } while (!g_randomSeed.compare_exchange_weak(seed, next, std::memory_order_relaxed));
    return next >> 1;
}

void NextRandoms(std::uint32_t* out, std::int32_t count)
{
    if (count <= 0)
        return;
    const RandomStep step = RandomStepOf(static_cast<std::uint64_t>(count));
    std::uint32_t seed = g_randomSeed.load(std::memory_order_relaxed);
    while (!g_randomSeed.compare_exchange_weak(seed, seed * step.factor + step.increment,
                                               std::memory_order_relaxed)) {
    }
    for (std::int32_t i = 0; i < count; ++i) {
        seed = seed * kRandomFactor + kRandomIncrement;
        out[i] = seed >> 1;
    }
}

std::uint32_t GetRandomSeed()
{
    return g_randomSeed.load(std::memory_order_relaxed);
}

void SetRandomSeed(std::uint32_t seed)
{
    g_randomSeed.store(seed, std::memory_order_relaxed);
}

// ---- CurveSampleTable ---------------------------------------------------------------------------

CurveSampleTable::CurveSampleTable(const CurveSampleTable& other)
    : m_samples(other.m_samples), m_count(other.m_count), m_step(other.m_step), m_scale(other.m_scale)
{
    // Own samples are copied and used from the copy; outside samples stay shared.
    m_data = other.IsExternal() ? other.m_data : (other.m_data ? m_samples.Data() : nullptr);
}

CurveSampleTable& CurveSampleTable::operator=(const CurveSampleTable& other)
{
    if (this != &other) {
        m_samples = other.m_samples;
        m_count = other.m_count;
        m_step = other.m_step;
        m_scale = other.m_scale;
        m_data = other.IsExternal() ? other.m_data : (other.m_data ? m_samples.Data() : nullptr);
    }
    return *this;
}

void CurveSampleTable::SetCount(std::int32_t n)
{
    m_count = n;
    m_scale = ScaleOf(n);
    m_step = StepOf(n);
}

GSStatus CurveSampleTable::PrepareOwn(std::int32_t n)
{
    if (m_samples.Reserve(n) != 0)
        return 1;
    while (m_samples.Count() > n)
        m_samples.RemoveAt(m_samples.Count() - 1);
    while (m_samples.Count() < n)
        if (m_samples.Append(0.0f) != 0)
            return 1;
    m_data = m_samples.Data();
    SetCount(n);
    return 0;
}

void CurveSampleTable::SetFromBytes(std::int32_t n, const std::uint8_t* bytes)
{
    if (n < 2 || !bytes || PrepareOwn(n) != 0)
        return;
    // The values of ByteToUnitTable, computed here so that no start-up order is needed.
    float* samples = m_samples.Data();
    for (std::int32_t i = 0; i < n; ++i)
        samples[i] = static_cast<float>(bytes[i]) * kByteToUnit;
}

void CurveSampleTable::SetExternal(std::int32_t n, const float* samples)
{
    if (n < 1 || !samples) {
        Detach();
        return;
    }
    m_data = samples;
    SetCount(n);
}

void CurveSampleTable::Detach()
{
    m_data = nullptr;
}

void CurveSampleTable::Rescale(float low, float high)
{
    if ((low == 0.0f && high == 1.0f) || !m_data || IsExternal())
        return;
    float* samples = m_samples.Data();
    for (std::int32_t i = 0; i < m_count; ++i)
        samples[i] = (high - low) * samples[i] + low;
}

float CurveSampleTable::SampleCubic(float x) const
{
    if (!m_data || m_count < 1)
        return 0.0f;
    return SampleCubicWith(x, m_count, m_scale, m_step, m_data);
}

float CurveSampleTable::SampleLinear(float x) const
{
    if (!m_data || m_count < 1)
        return 0.0f;
    return SampleLinearWith(x, m_count, m_scale, m_step, m_data);
}
