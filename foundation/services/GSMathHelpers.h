#pragma once
// Numeric helpers shared by every subsystem: tolerant comparison, angle wrapping and
// interpolation, rounding to a step, Catmull-Rom sampling, Schlick's bias and gain, a table-based
// vector angle, the program's linear congruential random generator, and CurveSampleTable, a curve
// sampled at 256 points. Most helpers come in a float and a double form with the same rule; the
// float forms compute in float unless stated.

#include "foundation/containers/GSFixArray.h"

#include <cstdint>

// ---- comparisons and tolerances -----------------------------------------------------------------

// True unless |a - b| > 1e-5 (a difference that is not a number counts as equal).
bool NearlyEqual(float a, float b);
bool NearlyEqual(double a, double b);
// The largest of 1e-5 |a|, 1e-5 |b| and 1e-5.
float RelativeTolerance(float a, float b);
double RelativeTolerance(double a, double b);
// |a - b| <= RelativeTolerance(a, b).
bool NearlyEqualRelative(float a, float b);
bool NearlyEqualRelative(double a, double b);

// ---- angles (radians) ---------------------------------------------------------------------------

// An angle in radians wrapped into [0, 2 pi]: above 100000 it becomes 2 pi, below -100000 (or not
// a number) 0; otherwise whole turns are added or removed. Without keepFullTurn a result within
// 1e-5 of 2 pi is answered minus 2 pi (a value in [-1e-5, 0]), so that a full turn reads as 0.
double NormalizeAngle(double angle, bool keepFullTurn = false);
float NormalizeAngle(float angle, bool keepFullTurn = false);
// a + d t where d is the difference from a to b taken the short way round the circle; the result
// may leave [0, 2 pi]. The float form computes in double.
float InterpolateAngle(float a, float b, float t);
double InterpolateAngle(double a, double b, double t);
// The direction of the vector (x, y) in [0, 2 pi) from AtanTable (BuildMathTables must have run);
// the zero vector gives pi/4.
float FastAtan2(float y, float x);

// ---- rounding and integers ----------------------------------------------------------------------

// floor(v / step + 0.49) step, the quotient taken as a 32-bit integer (-2147483648 when it does
// not fit).
float RoundToMultiple(float value, float step);
double RoundToMultiple(double value, double step);
// The number of halvings until n <= 1; 0 for n <= 1.
std::int32_t FloorLog2(std::uint32_t n);
// The square root rounded to the nearest integer (halves up); n below 2^29.
std::int32_t RoundedSqrt(std::int32_t n);
// The sum of the integers from a to b (32-bit arithmetic).
std::int32_t SumOfRange(std::int32_t a, std::int32_t b);
// floor(x + 0.49) as a 32-bit integer; -2147483648 for results outside the 32-bit range and for
// values that are not numbers.
std::int32_t RoundToLong(double x);

// ---- curves and interpolation -------------------------------------------------------------------

// The Catmull-Rom weights of t in [0, 1]: w0 = t^2 - t^3/2 - t/2, w1 = 3t^3/2 - 5t^2/2 + 1,
// w2 = 2t^2 - 3t^3/2 + t/2, w3 = t^3/2 - t^2/2.
void CatmullRomWeights(float t, float weights[4]);
void CatmullRomWeights(double t, double weights[4]);
// The value at x in [0, 1] of n samples spread evenly over [0, 1], by Catmull-Rom interpolation
// with the end samples repeated outside the array; x <= 0 (or not a number) gives values[0],
// x >= 1 values[n-1]. With fewer than 4 samples the interpolation is linear, and without samples
// the result is x.
float SampleCubic(float x, std::int32_t n, const float* values);
// The same bounds with linear interpolation; without samples the result is x.
float SampleLinear(float x, std::int32_t n, const float* values);
// Schlick's gain and bias.
float SchlickGain(float g, float t);
double SchlickGain(double g, double t);
float SchlickBias(float t, float p);
double SchlickBias(double t, double p);
// -log2 of a factor clamped to [0.001, 0.999], at most 10; and 0.5 raised to a count.
float HalvingsFromFactor(float factor);
double HalvingsFromFactor(double factor);
float FactorFromHalvings(float halvings);
double FactorFromHalvings(double halvings);

// ---- random numbers -----------------------------------------------------------------------------

// seed = seed x 1103515245 + 12345 (modulo 2^32); answers seed >> 1 (0 to 2^31 - 1). One
// process-wide seed (4385737 at start), advanced atomically, so that any number of threads may
// draw at once; sequences are reproducible only when one thread draws them.
std::uint32_t NextRandom();
// count consecutive values of NextRandom, taken from the shared seed in one atomic step (so that
// another thread's draws never fall between them).
void NextRandoms(std::uint32_t* out, std::int32_t count);
std::uint32_t GetRandomSeed();
void SetRandomSeed(std::uint32_t seed);

// ---- CurveSampleTable ---------------------------------------------------------------------------

// A curve sampled at evenly spaced inputs from 0 to 1, in its own storage (256 samples inline) or
// in an outside array that it only reads.
class CurveSampleTable
{
public:
    static constexpr std::int32_t kDefaultCount = 256;

    // Count 256, no samples in use.
    CurveSampleTable() = default;
    // Sampled from a curve (see SetFromCurve).
    template <class Curve> explicit CurveSampleTable(const Curve& curve) { SetFromCurve(curve); }
    CurveSampleTable(const CurveSampleTable& other);
    CurveSampleTable& operator=(const CurveSampleTable& other);

    // Samples a curve at 256 evenly spaced inputs into the own storage (the curve's
    // Sample(count, floats) fills them); answers the step, 0 when no room could be made.
    template <class Curve> float SetFromCurve(const Curve& curve)
    {
        if (PrepareOwn(kDefaultCount) != 0)
            return 0.0f;
        curve.Sample(kDefaultCount, m_samples.Data());
        return m_step;
    }
    // n samples from bytes (byte / 255); nothing when room for n cannot be made or n < 2.
    void SetFromBytes(std::int32_t n, const std::uint8_t* bytes);
    // Uses n samples of an outside array without copying; the array must outlive the use.
    void SetExternal(std::int32_t n, const float* samples);
    // Forgets the samples in use.
    void Detach();
    // Every own sample s becomes (high - low) s + low; nothing for low 0 and high 1, or for
    // outside samples.
    void Rescale(float low, float high);

    // Catmull-Rom and linear interpolation at x in [0, 1] (see the free functions); 0 without
    // samples.
    float SampleCubic(float x) const;
    float SampleLinear(float x) const;

    std::int32_t GetCount() const { return m_count; }
    const float* GetData() const { return m_data; }
    float GetStep() const { return m_step; }
    float GetScale() const { return m_scale; }
    bool IsExternal() const { return m_data != nullptr && m_data != m_samples.Data(); }

private:
    // Room for n own samples, made the samples in use, step and scale set; 1 without room.
    [[nodiscard]] GSStatus PrepareOwn(std::int32_t n);
    void SetCount(std::int32_t n);

    GSFixArray<float, kDefaultCount> m_samples;
    std::int32_t m_count = kDefaultCount;
    const float* m_data = nullptr;
    float m_step = 1.0f / (kDefaultCount - 1);
    float m_scale = kDefaultCount - 1;
};
