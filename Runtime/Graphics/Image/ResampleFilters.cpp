#include "Runtime/Graphics/Image/ResampleFilters.h"

#include <algorithm>
#include <cmath>

namespace
{
float BoxKernel(float x, float s)
{
    const float a = std::fabs(x);
    const float h = s * 0.5f;
    if (a >= 0.5f + h)
        return 0.0f;
    if (a <= 0.5f - h)
        return 1.0f;
    return (0.5f + h - a) / s;
}

float TriangleKernel(float x)
{
    const float a = std::fabs(x);
    return a <= 1.0f ? 1.0f - a : 0.0f;
}

float CubicBSplineKernel(float x)
{
    const float a = std::fabs(x);
    if (a < 1.0f)
        return (4.0f + a * a * (3.0f * a - 6.0f)) / 6.0f;
    if (a < 2.0f)
        return (8.0f + a * (-12.0f + a * (6.0f - a))) / 6.0f;
    return 0.0f;
}

float CatmullRomKernel(float x)
{
    const float a = std::fabs(x);
    if (a < 1.0f)
        return 1.0f - a * a * (2.5f - 1.5f * a);
    if (a < 2.0f)
        return 2.0f - a * (4.0f + a * (0.5f * a - 2.5f));
    return 0.0f;
}

float MitchellKernel(float x)
{
    const float a = std::fabs(x);
    if (a < 1.0f)
        return (16.0f + a * a * (21.0f * a - 36.0f)) / 18.0f;
    if (a < 2.0f)
        return (32.0f + a * (-60.0f + a * (36.0f - 7.0f * a))) / 18.0f;
    return 0.0f;
}

// Mitchell lifted by 2/27 and rescaled to integrate to one: positive everywhere inside its support.
float PositiveMitchellKernel(float x)
{
    if (std::fabs(x) >= 2.0f)
        return 0.0f;
    return static_cast<float>((static_cast<double>(MitchellKernel(x)) + 0.07407407407407407) * 27.0 / 35.0);
}

// Zero weights at the end of a range shorten it.
void TrimTrailingZeros(ResampleContributor& contributor, const float* weights)
{
    for (int k = contributor.end - contributor.start; k >= 0; --k)
    {
        if (weights[k] != 0.0f)
            break;
        contributor.end = contributor.start + k - 1;
    }
}

void ComputeEnlarging(const ResampleAxis& axis, ResampleContributor* contributors, float* coefficients)
{
    const float filterScale = 1.0f / axis.scale;
    for (int n = 0; n < axis.contributorCount; ++n)
    {
        ResampleContributor& c = contributors[n];
        float* weights = coefficients + static_cast<std::size_t>(n) * axis.coefficientWidth;
        c = ResampleEnlargeRange(axis, n);
        const float inCentre = (static_cast<float>(n) + 0.5f) / axis.scale;
        // The range spans at most the coefficient width by construction; the bound keeps a
        // rounding surprise from writing past this contributor's weights.
        c.end = std::min(c.end, c.start + axis.coefficientWidth - 1);
        int kept = 0;
        float total = 0.0f;
        for (int i = c.start; i <= c.end; ++i)
        {
            const float w = ResampleKernel(axis.filter, inCentre - (static_cast<float>(i) + 0.5f), filterScale);
            if (kept == 0 && w == 0.0f)
            {
                ++c.start;
                continue;
            }
            weights[kept++] = w;
            total += w;
        }
        if (total == 0.0f)
        {
            // Nothing reaches this output; an empty range leaves it zero instead of dividing by zero.
            c.end = c.start - 1;
            continue;
        }
        const float inverse = 1.0f / total;
        for (int k = 0; k < kept; ++k)
            weights[k] *= inverse;
        TrimTrailingZeros(c, weights);
    }
}

void NormaliseShrinking(const ResampleAxis& axis, ResampleContributor* contributors, float* coefficients)
{
    const int width = axis.coefficientWidth;
    for (int o = 0; o < axis.outputSize; ++o)
    {
        float total = 0.0f;
        int j = 0;
        for (; j < axis.contributorCount; ++j)
        {
            const ResampleContributor& c = contributors[j];
            if (c.start > o)
                break;
            if (o <= c.end)
                total += coefficients[static_cast<std::size_t>(j) * width + (o - c.start)];
        }
        if (total == 0.0f)
            continue;
        const float inverse = 1.0f / total;
        for (int i = 0; i < j; ++i)
        {
            const ResampleContributor& c = contributors[i];
            if (o >= c.start && o <= c.end)
                coefficients[static_cast<std::size_t>(i) * width + (o - c.start)] *= inverse;
        }
    }
}

void ComputeShrinking(const ResampleAxis& axis, ResampleContributor* contributors, float* coefficients)
{
    const int width = axis.coefficientWidth;
    for (int j = 0; j < axis.contributorCount; ++j)
    {
        const int i = j - axis.margin;
        ResampleContributor& c = contributors[j];
        float* weights = coefficients + static_cast<std::size_t>(j) * width;
        c = ResampleShrinkRange(axis, i);
        c.end = std::min(c.end, c.start + width - 1);
        const float outCentre = (static_cast<float>(i) + 0.5f) * axis.scale;
        for (int o = c.start; o <= c.end; ++o)
            weights[o - c.start] =
                ResampleKernel(axis.filter, (static_cast<float>(o) + 0.5f) - outCentre, axis.scale) * axis.scale;
        TrimTrailingZeros(c, weights);
    }
    NormaliseShrinking(axis, contributors, coefficients);
    for (int j = 0; j < axis.contributorCount; ++j)
    {
        ResampleContributor& c = contributors[j];
        float* weights = coefficients + static_cast<std::size_t>(j) * width;
        int skip = 0;
        while (skip < width && weights[skip] == 0.0f)
            ++skip;
        c.start += skip;
        while (c.start < 0)
        {
            ++c.start;
            ++skip;
        }
        const int length = c.end - c.start + 1;
        for (int k = 0; k < width - skip && k < length; ++k)
            weights[k] = weights[k + skip];
        c.end = std::min(c.end, axis.outputSize - 1);
    }
}
} // namespace

float ResampleKernel(ResampleFilter filter, float x, float s)
{
    switch (filter)
    {
    case kResampleFilterBox:
        return BoxKernel(x, s);
    case kResampleFilterTriangle:
        return TriangleKernel(x);
    case kResampleFilterCubicBSpline:
        return CubicBSplineKernel(x);
    case kResampleFilterCatmullRom:
        return CatmullRomKernel(x);
    case kResampleFilterMitchell:
        return MitchellKernel(x);
    case kResampleFilterPositiveMitchell:
        return PositiveMitchellKernel(x);
    default:
        return 0.0f;
    }
}

float ResampleSupport(ResampleFilter filter, float s)
{
    switch (filter)
    {
    case kResampleFilterBox:
        return 0.5f + s * 0.5f;
    case kResampleFilterTriangle:
        return 1.0f;
    case kResampleFilterCubicBSpline:
    case kResampleFilterCatmullRom:
    case kResampleFilterMitchell:
    case kResampleFilterPositiveMitchell:
        return 2.0f;
    default:
        return 0.0f;
    }
}

ResampleAxis MakeResampleAxis(ResampleFilter filter, int inputSize, int outputSize)
{
    ResampleAxis axis{};
    axis.filter = filter;
    axis.inputSize = inputSize;
    axis.outputSize = outputSize;
    axis.scale = static_cast<float>(outputSize) / static_cast<float>(inputSize);
    axis.enlarges = axis.scale > 1.0f;
    if (axis.enlarges)
    {
        const float support = ResampleSupport(filter, 1.0f / axis.scale);
        axis.filterPixelWidth = static_cast<int>(std::ceil(support * 2.0f));
        axis.coefficientWidth = axis.filterPixelWidth;
        axis.contributorCount = outputSize;
    }
    else
    {
        const float support = ResampleSupport(filter, axis.scale);
        axis.filterPixelWidth = static_cast<int>(std::ceil(support * 2.0f / axis.scale));
        axis.coefficientWidth = static_cast<int>(std::ceil(support * 2.0f));
    }
    axis.margin = axis.filterPixelWidth / 2;
    if (!axis.enlarges)
        axis.contributorCount = inputSize + 2 * axis.margin;
    return axis;
}

ResampleContributor ResampleEnlargeRange(const ResampleAxis& axis, int n)
{
    const float radius = ResampleSupport(axis.filter, 1.0f / axis.scale) * axis.scale;
    const float centre = static_cast<float>(n) + 0.5f;
    const float lower = (centre - radius) / axis.scale;
    const float upper = (centre + radius) / axis.scale;
    return {static_cast<std::int32_t>(std::floor(static_cast<double>(lower + 0.5f))),
            static_cast<std::int32_t>(std::floor(static_cast<double>(upper - 0.5f)))};
}

ResampleContributor ResampleShrinkRange(const ResampleAxis& axis, int i)
{
    const float radius = ResampleSupport(axis.filter, axis.scale) / axis.scale;
    const float centre = static_cast<float>(i) + 0.5f;
    const float lower = (centre - radius) * axis.scale;
    const float upper = (centre + radius) * axis.scale;
    return {static_cast<std::int32_t>(std::floor(static_cast<double>(lower + 0.5f))),
            static_cast<std::int32_t>(std::floor(static_cast<double>(upper - 0.5f)))};
}

void ComputeResampleContributors(const ResampleAxis& axis, ResampleContributor* contributors, float* coefficients)
{
    if (axis.enlarges)
        ComputeEnlarging(axis, contributors, coefficients);
    else
        ComputeShrinking(axis, contributors, coefficients);
}
