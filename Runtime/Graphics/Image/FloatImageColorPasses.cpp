#include "Runtime/Graphics/Image/FloatImageColorPasses.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Graphics/ColorSpaceConversion.h"
#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kFloatPixelBytes = 16;

// The smallest linear peak the RGBM multiplier is taken from, so black keeps a multiplier of 7/255.
constexpr float kMinRGBMLinearPeak = 0.010022826f;
constexpr float kRGBMRange = 5.0f;
constexpr float kRGBMExponent = 2.2f;
constexpr float kRGBMInverseExponent = 0.45454544f;

bool CheckFloatImage(const ImageReference& image, const char* operation)
{
    const std::int64_t usedRowBytes = static_cast<std::int64_t>(image.GetWidth()) * kFloatPixelBytes;
    if (image.IsValid() && image.GetFormat() == kTexFormatARGBFloat &&
        std::llabs(static_cast<long long>(image.GetRowBytes())) >= usedRowBytes)
        return true;
    ErrorString(
        FormatString("%s needs an ARGB float image with pixels, in rows of at least width x 16 bytes.",
                     operation)
            .c_str());
    return false;
}

void GammaToLinearPixel(float* p)
{
    for (int c = 1; c < 4; ++c)
        p[c] = GammaToLinearSpace(p[c]);
}

void LinearToGammaPixel(float* p)
{
    for (int c = 1; c < 4; ++c)
        p[c] = LinearToGammaSpace(p[c]);
}

void EncodeRGBMPixel(float* p)
{
    const float linear[3] = {GammaToLinearSpace(p[1]), GammaToLinearSpace(p[2]), GammaToLinearSpace(p[3])};
    const float largest = std::max({linear[0], linear[1], linear[2], kMinRGBMLinearPeak});
    const float multiplier =
        std::ceil(std::pow(largest, kRGBMInverseExponent) * (1.0f / kRGBMRange) * 255.0f) / 255.0f;
    const float scale = std::pow(kRGBMRange * multiplier, kRGBMExponent);
    p[0] = std::min(multiplier, 1.0f);
    for (int c = 0; c < 3; ++c)
        p[c + 1] = std::min(LinearToGammaSpace(linear[c] / scale), 1.0f);
}

void HalvePixel(float* p)
{
    p[0] = 0.0f;
    for (int c = 1; c < 4; ++c)
        p[c] = std::min(p[c] * 0.5f, 1.0f);
}

template <void (*PixelFunc)(float*)>
void ForEachPixelInRows(const ImageRowJob& job)
{
    const int width = job.image->GetWidth();
    for (int y = job.firstRow; y < job.endRow; ++y)
    {
        float* pixel = reinterpret_cast<float*>(job.image->GetRowPtr(y));
        for (int x = 0; x < width; ++x, pixel += 4)
            PixelFunc(pixel);
    }
}

struct RowJobBatch
{
    ImageRowJob jobs[kMaxImageRowJobs];
    ImageRowJobFunc function;
};

void RunRowJob(void* userData, unsigned index)
{
    const RowJobBatch& batch = *static_cast<const RowJobBatch*>(userData);
    batch.function(batch.jobs[index]);
}

bool RunFloatPass(const ImageReference& image, ImageRowJobFunc function, const char* refusal)
{
    if (!CheckFloatImage(image, refusal))
        return false;
    ParallelForImageRows(image, function);
    return true;
}
} // namespace

int SplitImageRows(const ImageReference& image, ImageRowJob (&jobs)[kMaxImageRowJobs])
{
    const int height = image.GetHeight();
    if (height <= 0)
        return 0;
    const int count = std::min(height, kMaxImageRowJobs);
    const int rowsPerJob = height / count;
    int row = 0;
    for (int i = 0; i < count; ++i)
    {
        const int rows = i == 0 ? height - (count - 1) * rowsPerJob : rowsPerJob;
        jobs[i] = ImageRowJob{&image, row, row + rows};
        row += rows;
    }
    return count;
}

void ParallelForImageRows(const ImageReference& image, ImageRowJobFunc function)
{
    RowJobBatch batch;
    batch.function = function;
    const int count = SplitImageRows(image, batch.jobs);
    if (count == 0)
        return;
    JobFence fence;
    ScheduleJobForEach(fence, RunRowJob, &batch, count, nullptr);
    SyncJobFence(fence);
}

bool ConvertImageGammaToLinear(const ImageReference& image)
{
    return RunFloatPass(image, ForEachPixelInRows<GammaToLinearPixel>, "ConvertImageGammaToLinear");
}

bool ConvertImageLinearToGamma(const ImageReference& image)
{
    return RunFloatPass(image, ForEachPixelInRows<LinearToGammaPixel>, "ConvertImageLinearToGamma");
}

bool EncodeImageRGBM(const ImageReference& image)
{
    return RunFloatPass(image, ForEachPixelInRows<EncodeRGBMPixel>, "EncodeImageRGBM");
}

bool HalveImageColors(const ImageReference& image)
{
    if (!CheckFloatImage(image, "HalveImageColors"))
        return false;
    ForEachPixelInRows<HalvePixel>(ImageRowJob{&image, 0, image.GetHeight()});
    return true;
}
