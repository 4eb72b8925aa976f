#pragma once
// Picture resampling: a source picture, and optionally its mask, scaled into destination pictures
// that the caller has created with the new size and the source's types. The filter is separable:
// every source row is resampled horizontally into a small ring of rows, and every destination
// row is then made by the vertical pass from the rows in the ring. The destination rows are split
// into bands that run at the same time on the worker pool; band 0 runs on the calling thread.
//
// When the source and the destination both have a mask, colour is averaged with the mask as
// weight, so that transparent pixels do not bleed into visible ones, and the mask is resampled
// alongside.
//
// Samples are 8-bit, 16-bit or 32-bit float; the passes compute in single-precision unit values
// (v / 255, v / 65535; floats as they are) and store back by truncation of x x 256 (8-bit) or by
// rounding x x 65535 (16-bit), clamped, so that every 8-bit and 16-bit value comes back as itself
// from an identity table.
//
// Flags: bit 0 shows progress for band 0, bit 2 first sets the progress text; any non-zero value
// makes band 0 step the progress clock once a row and listen for a cancel.
//
// All results: 0 done, 1 failure or cancel.

#include "foundation/object/GSObject.h"
#include "picture/core/PIC.h"
#include "picture/geometry/ResampleKernels.h"
#include "platform/system/CpuFeatures.h"

#include <cstdint>

// Chooses the instruction-set variant of the resampling passes for the features: AVX2 when they
// have AVX2 and FMA, else the baseline.
void SelectResampleRowKernels(const platform::CpuFeatures& features);

class GSGenericThreadActionObject;
class GSThreadActionObject;

// PIC::Resample on the source with the process-wide pool.
[[nodiscard]] GSStatus ResamplePIC(const PIC& source, const PIC* sourceMask, PIC* destination,
                                   PIC* destinationMask, ResampleKernel kernel, double radius,
                                   std::int32_t flags);

// The resampling of pictures that are not bitmaps; the sizes are the pictures' own sizes. A null
// kernel is Lanczos 3 (the radius given is then ignored).
[[nodiscard]] GSStatus ResamplePICCore(const PIC& source, const PIC* sourceMask,
                                       const GSPixelPoint& sourceSize, PIC* destination, PIC* destinationMask,
                                       const GSPixelPoint& destinationSize, ResampleKernel kernel,
                                       double radius, std::int32_t flags, GSGenericThreadActionObject* pool);

// Destination rows firstRow..endRow - 1 of one job. The masked passes run when sourceMask and
// destinationMask are both given. The band stops early when the flags are non-zero and the user
// cancels, or when the worker (when given) is cancelled; then 1.
[[nodiscard]] GSStatus ResampleBand(const PIC& source, const PIC* sourceMask, const GSPixelPoint& sourceSize,
                                    PIC* destination, PIC* destinationMask,
                                    const GSPixelPoint& destinationSize, ResampleKernel kernel, double radius,
                                    const ContributionTable* horizontal, const ContributionTable* vertical,
                                    std::int32_t firstRow, std::int32_t endRow, std::int32_t flags,
                                    const GSThreadActionObject* worker);

// One source row resampled horizontally into one ring row of destinationWidth pixels of C
// samples (T: std::uint8_t, std::uint16_t or float). Without a source mask the table's stride is
// C; with one it is 1 and the ring mask row receives the accumulated mask weight.
template <class T>
void ResampleRowHorizontal(std::int32_t C, const T* source, const T* sourceMask, T* ring, T* ringMask,
                           const ContributionTable* table, std::int32_t destinationWidth);

// One destination row from the ring rows entry.first .. entry.last (source row k in ring slot
// k - ringFirst). Without a mask ring the samples are summed with the weights; with one, colour is
// weighted by the mask and the destination mask row receives the weight sum.
template <class T>
void ResampleRowVertical(std::int32_t C, std::int32_t destinationWidth, const ContributionEntry& entry,
                         const T* const* colourRing, const T* const* maskRing, std::int32_t ringFirst,
                         T* destination, T* destinationMask);
