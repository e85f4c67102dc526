#pragma once
// The arithmetic of the separable resampler: filter kernels with their supports, the per-axis
// geometry a scale factor gives, and the contributor ranges and weights applied along one axis.
// Pure functions over caller-owned arrays; any thread.

#include <cstdint>

enum ResampleFilter : std::uint32_t
{
    kResampleFilterDefault = 0,
    kResampleFilterBox = 1,
    kResampleFilterTriangle = 2,
    kResampleFilterCubicBSpline = 3,
    kResampleFilterCatmullRom = 4,
    kResampleFilterMitchell = 5,
    kResampleFilterPositiveMitchell = 6,
};
constexpr std::uint32_t kResampleFilterCount = 7;

// First and last index (inclusive) one entry touches; empty when end = start - 1.
struct ResampleContributor
{
    std::int32_t start;
    std::int32_t end;
};

// The kernel at distance x for filter scale s (1 / scale when enlarging, scale when shrinking),
// and its support; the filter must be a real one (1-6).
float ResampleKernel(ResampleFilter filter, float x, float s);
float ResampleSupport(ResampleFilter filter, float s);

// One axis from inputSize to outputSize pixels.
struct ResampleAxis
{
    ResampleFilter filter;
    float scale;
    bool enlarges;
    int filterPixelWidth;   // pixels of the other side's space one filter spans
    int margin;             // filterPixelWidth / 2
    int coefficientWidth;   // weights stored per contributor
    int contributorCount;   // output size when enlarging, input size + 2 * margin when shrinking
    int inputSize;
    int outputSize;
};

// filter must be a real one; Default is resolved by the caller.
ResampleAxis MakeResampleAxis(ResampleFilter filter, int inputSize, int outputSize);

// The raw (untrimmed) range of input indices feeding output n when enlarging, or of output indices
// input i feeds when shrinking.
ResampleContributor ResampleEnlargeRange(const ResampleAxis& axis, int n);
ResampleContributor ResampleShrinkRange(const ResampleAxis& axis, int i);

// Fills axis.contributorCount contributors and their coefficients (coefficientWidth floats each,
// zeroed by the caller), normalised so each output's weights sum to one.
void ComputeResampleContributors(const ResampleAxis& axis, ResampleContributor* contributors, float* coefficients);
