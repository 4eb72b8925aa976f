#pragma once
// One-dimensional resampling filters: the kernels, the interpolation modes that select them, and
// contribution tables that list for every destination sample along one axis the source samples
// that contribute and their normalised weights. A table is built once per axis and job on the
// thread that starts the job and is then only read, by any number of threads at once.

#include <cstdint>
#include <memory>

// The interpolation kinds of the automation interface and of the raster layer's setting.
enum InterpolationMode : std::int32_t {
    IMNextPixel = 0,
    IMBilinear = 1,
    IMBicubic = 2,
    IMLanczos3 = 3,
    IMLanczos8 = 4,
    IMMitchellNetravali = 5,
    IMCatmullRom = 6,
    IMCubicSpline = 7,
    IMLiquid = 8,
};

// A kernel: the weight of a source sample at a signed distance (in kernel units) from the
// destination sample's centre. It always travels with its support radius, beyond which it is 0.
using ResampleKernel = double (*)(double);

double BoxKernel(double x);
double Spline16Kernel(double x);
double Lanczos3Kernel(double x);
double Lanczos8Kernel(double x);
// B = C = 1/3.
double MitchellNetravaliKernel(double x);
double CatmullRomKernel(double x);
// The cubic B-spline.
double CubicSplineKernel(double x);

// The kernel and radius of a mode; -1 (the default) is Lanczos 3. IMNextPixel, IMLiquid and every
// value outside -1..7 give no kernel and radius 0.
void GetInterpolationKernel(std::int32_t mode, ResampleKernel* kernel, double* radius);
// For callers with a signed quality setting: above 0 Lanczos 3 (3.0), below 0 the box (0.5), 0 no
// kernel (the radius is left as it is).
void GetQualityKernel(std::int32_t quality, ResampleKernel* kernel, double* radius);

// The most contributions one destination sample can have at the scale (destination over source):
// floor(x + 0.49) + 1 with x = 2 radius, or ceil(2 radius / scale) when reducing. 0 when the
// radius or scale is not a positive finite number or the count would not fit 32 bits.
std::int32_t ResampleTapCount(double radius, double scale);

// The contributions to one destination sample.
struct ContributionEntry
{
    // Number of weights. Weight k belongs to source sample first / stride + k.
    std::int32_t count;
    // First and last (inclusive) contributing source sample, times the table's stride.
    std::int32_t first;
    std::int32_t last;
    // tapCount slots; those from count on read 0.
    float* weights;
};

// One block: the header, then destinationCount entries, then destinationCount x tapCount weights.
// Created by the functions below, freed with FreeContributionTable.
struct ContributionTable
{
    std::int32_t destinationCount;
    std::int32_t tapCount;
    std::int32_t stride;
    ContributionEntry* entries;

    const ContributionEntry& operator[](std::int32_t i) const { return entries[i]; }
};

void FreeContributionTable(ContributionTable* table) noexcept;

struct ContributionTableDeleter
{
    void operator()(ContributionTable* table) const noexcept { FreeContributionTable(table); }
};
using ContributionTablePtr = std::unique_ptr<ContributionTable, ContributionTableDeleter>;

// A table for scaling sourceCount samples to destinationCount (scale destination / source, no
// offset). Null when the block cannot be had or the arguments make no table (a count below 1, no
// kernel, a radius or scale that is not positive).
ContributionTable* CreateContributionTable(ResampleKernel kernel, double radius, std::int32_t sourceCount,
                                           std::int32_t destinationCount, std::int32_t stride);
// The same with an explicit scale and source offset (in source samples).
ContributionTable* CreateContributionTableAt(ResampleKernel kernel, double radius, double scale,
                                             double offset, std::int32_t sourceCount,
                                             std::int32_t destinationCount, std::int32_t stride);
// Fills the entries of a table whose weight area is zeroed and whose entries point at their slots.
void FillContributionTable(ContributionTable* table, ResampleKernel kernel, double radius, double scale,
                           double offset, std::int32_t sourceCount);

// out[i] = sum over the entry's weights of weight k x values[first + k], in single precision, for
// the table's destinationCount entries; n must not exceed it.
void ResampleFloatRow(const float* values, float* out, const ContributionTable* table, std::int32_t n);
// With a null weights row as ResampleFloatRow into outValues. Otherwise, per destination, s = the
// sum of weight k x weights[first + k] and v = the sum of values[first + k] x that product;
// outWeights[i] = s always, outValues[i] = v / s only when s > 1e-5 (else left as it is).
void ResampleWeightedFloatRow(const float* values, const float* weights, float* outValues, float* outWeights,
                              const ContributionTable* table, std::int32_t n);
