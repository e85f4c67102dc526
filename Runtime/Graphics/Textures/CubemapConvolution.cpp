#include "Runtime/Graphics/Textures/CubemapConvolution.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Image/ImageReference.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"

namespace
{
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr int kMaxRowJobs = 64;
constexpr int kMipChainWeightEntries = 4096;

enum Side
{
    kLeft = 0,
    kRight = 1,
    kTop = 2,
    kBottom = 3,
};

// Square faces of face 0's size and channel count, with pixels.
bool IsWholeCube(const CubeFaceImage (&cube)[6])
{
    const int size = cube[0].width;
    if (size <= 0 || cube[0].channelCount <= 0)
        return false;
    for (const CubeFaceImage& face : cube)
        if (face.data == nullptr || face.width != size || face.height != size ||
            face.channelCount != cube[0].channelCount)
            return false;
    return true;
}

const float* Texel(const CubeFaceImage& face, int x, int y)
{
    return face.data + (static_cast<std::ptrdiff_t>(y) * face.width + x) * face.channelCount;
}

float* Texel(CubeFaceImage& face, int x, int y)
{
    return face.data + (static_cast<std::ptrdiff_t>(y) * face.width + x) * face.channelCount;
}

void Include(CubeFilterBox& box, int x, int y)
{
    box.minX = std::min(box.minX, x);
    box.minY = std::min(box.minY, y);
    box.maxX = std::max(box.maxX, x);
    box.maxY = std::max(box.maxY, y);
}

void Clamp(CubeFilterBox& box, int size)
{
    if (box.minX > box.maxX || box.minY > box.maxY)
        return;
    box.minX = std::max(box.minX, 0);
    box.minY = std::max(box.minY, 0);
    box.maxX = std::min(box.maxX, size - 1);
    box.maxY = std::min(box.maxY, size - 1);
}

// Filter angle of a level: half the asked angle, held between one source texel's angle and 90.
float FilterAngle(int sourceSize, float angleDegrees)
{
    const float texelAngle = std::atan2(1.0f, static_cast<float>(sourceSize)) * kDegreesPerRadian;
    return std::min(90.0f, std::max(texelAngle, angleDegrees * 0.5f));
}

// Tap radius in source texels, at least 1, and the cosine of the filter angle.
void TapReach(int sourceSize, float filterAngle, float texelStepFactor, int tapRadiusLimit, int& radius,
              float& cosineLimit)
{
    const float texelAngle = std::atan2(1.0f, static_cast<float>(sourceSize)) * kDegreesPerRadian;
    const float step = texelAngle * texelStepFactor;
    const float reach = step > 0.0f ? std::ceil(filterAngle / step) : static_cast<float>(sourceSize);
    // Never more than the whole cube around: past that the opposite face is already included.
    radius = static_cast<int>(std::min(reach, static_cast<float>(2 * sourceSize + 1)));
    if (tapRadiusLimit > 0 && tapRadiusLimit < radius)
        radius = tapRadiusLimit;
    radius = std::max(radius, 1);
    cosineLimit = std::cos(kRadiansPerDegree * filterAngle);
}

struct RowJobShared
{
    const CubeFaceImage (*source)[6];
    CubeFaceImage* destination;
    int face;
    int radius;
    float cosineLimit;
    float power;
    int filterType;
    bool solidAngleWeighting;
    int fixupMode;
    const CubeFilterTables* tables;
};

struct RowJob
{
    int firstRow;
    int endRow;
};

struct RowJobBatch
{
    RowJobShared shared;
    RowJob jobs[kMaxRowJobs];
};

void FilterCubeFaceRowsJob(void* userData, unsigned index)
{
    const auto* batch = static_cast<const RowJobBatch*>(userData);
    const RowJobShared& s = batch->shared;
    const RowJob& job = batch->jobs[index];
    FilterCubeFaceRows(*s.source, *s.destination, s.face, job.firstRow, job.endRow, s.radius, s.cosineLimit,
                       s.power, s.filterType, s.solidAngleWeighting, s.fixupMode, *s.tables);
}

// The rows of each face as at most 64 jobs, the first also taking the remainder; one face at a
// time, with the progress after each.
void FilterAllFaces(const CubeFaceImage (&source)[6], CubeFaceImage (&destination)[6], RowJobShared shared,
                    CubeFilterProgressFunc progress, void* userData, float low, float high)
{
    const int rows = destination[0].height;
    const int count = std::min(kMaxRowJobs, rows);
    const int rowsPerJob = rows / count;
    shared.source = &source;
    for (int face = 0; face < 6; ++face)
    {
        RowJobBatch batch;
        batch.shared = shared;
        batch.shared.face = face;
        batch.shared.destination = &destination[face];
        int row = 0;
        for (int i = 0; i < count; ++i)
        {
            const int taken = i == 0 ? rows - (count - 1) * rowsPerJob : rowsPerJob;
            batch.jobs[i] = RowJob{row, row + taken};
            row += taken;
        }
        if (GetJobQueue() != nullptr)
        {
            JobFence fence;
            ScheduleJobForEach(fence, FilterCubeFaceRowsJob, &batch, count, nullptr);
            SyncJobFence(fence);
        }
        else
        {
            for (int i = 0; i < count; ++i)
                FilterCubeFaceRowsJob(&batch, static_cast<unsigned>(i));
        }
        if (progress != nullptr)
            progress(userData, low + static_cast<float>(face + 1) / 6.0f * (high - low), high - low, low);
    }
}

// Float view of a face for the image blit; formats exist for 1, 2 and 4 channels.
TextureFormat FloatFaceFormat(int channels)
{
    switch (channels)
    {
    case 1: return kTexFormatRFloat;
    case 2: return kTexFormatRGFloat;
    case 4: return kTexFormatRGBAFloat;
    default: return kTexFormatNone;
    }
}

bool CopyFace(const CubeFaceImage& source, CubeFaceImage& destination)
{
    if (source.width == destination.width && source.height == destination.height)
    {
        std::memcpy(destination.data, source.data,
                    static_cast<std::size_t>(source.width) * source.height * source.channelCount * sizeof(float));
        return true;
    }
    const TextureFormat format = FloatFaceFormat(source.channelCount);
    if (format == kTexFormatNone)
        return false;
    const int pixelBytes = source.channelCount * static_cast<int>(sizeof(float));
    const ImageReference from(source.width, source.height, source.width * pixelBytes, format, source.data);
    const ImageReference to(destination.width, destination.height, destination.width * pixelBytes, format,
                            destination.data);
    BlitImage(to, from, kImageBlitBilinearScale);
    return true;
}

// Band of each of the 25 basis values' weight in the irradiance reconstruction.
double BandWeight(int index)
{
    static const double kBandWeights[5] = {1.0, 2.0 / 3.0, 0.25, 0.0, -1.0 / 24.0};
    const int band = index < 1 ? 0 : index < 4 ? 1 : index < 9 ? 2 : index < 16 ? 3 : 4;
    return kBandWeights[band];
}
} // namespace

float* DirectionToTexelData(const Vector3f& direction, const CubeFaceImage (&cube)[6])
{
    int face = 0, x = 0, y = 0;
    DirectionToTexel(direction, cube[0].width, face, x, y);
    const CubeFaceImage& image = cube[face];
    return image.data + (static_cast<std::ptrdiff_t>(y) * image.width + x) * image.channelCount;
}

void EvaluateSHBasis(const Vector3f& d, double (&basis)[25])
{
    const double x = d.x, y = d.y, z = d.z;
    const double x2 = x * x, y2 = y * y, z2 = z * z;
    basis[0] = 0.282094791773878;
    basis[1] = -0.488602511902920 * y;
    basis[2] = 0.488602511902920 * z;
    basis[3] = -0.488602511902920 * x;
    basis[4] = 1.092548430592079 * x * y;
    basis[5] = -1.092548430592079 * y * z;
    basis[6] = 0.315391565252520 * (3.0 * z2 - 1.0);
    basis[7] = -1.092548430592079 * x * z;
    basis[8] = 0.546274215296040 * (x2 - y2);
    basis[9] = -0.590043589926644 * y * (3.0 * x2 - y2);
    basis[10] = 2.890611442640554 * x * y * z;
    basis[11] = -0.457045799464466 * y * (5.0 * z2 - 1.0);
    basis[12] = 0.373176332590115 * z * (5.0 * z2 - 3.0);
    basis[13] = -0.457045799464466 * x * (5.0 * z2 - 1.0);
    basis[14] = 1.445305721320277 * z * (x2 - y2);
    basis[15] = -0.590043589926644 * x * (x2 - 3.0 * y2);
    basis[16] = 2.503342941796705 * x * y * (x2 - y2);
    basis[17] = -1.770130769779931 * y * z * (3.0 * x2 - y2);
    basis[18] = 0.946174695757560 * x * y * (7.0 * z2 - 1.0);
    basis[19] = -0.669046543557289 * y * z * (7.0 * z2 - 3.0);
    basis[20] = 0.105785546915204 * (35.0 * z2 * z2 - 30.0 * z2 + 3.0);
    basis[21] = -0.669046543557289 * x * z * (7.0 * z2 - 3.0);
    basis[22] = 0.473087347878780 * (x2 - y2) * (7.0 * z2 - 1.0);
    basis[23] = -1.770130769779931 * x * z * (x2 - 3.0 * y2);
    basis[24] = 0.625835735449176 * (x2 * (x2 - 3.0 * y2) - y2 * (3.0 * x2 - y2));
}

void BuildAngleWeightTable(float* table, int entries, int filterType, float angleDegrees, float power)
{
    if (table == nullptr || entries < 2)
        return;
    const float alpha = angleDegrees * 3.14159265f / 180.0f;
    for (int i = 0; i < entries; ++i)
    {
        const float cosine = static_cast<float>(i) / static_cast<float>(entries - 1);
        const float angle = std::acos(cosine);
        switch (filterType)
        {
        case kCubeFilterCone: table[i] = alpha > 0.0f ? std::max(0.0f, (alpha - angle) / alpha) : 0.0f; break;
        case kCubeFilterAngularGaussian:
        {
            const float sigma = alpha / 3.0f;
            table[i] = sigma > 0.0f ? std::exp(-angle * angle / (2.0f * sigma * sigma)) : (angle == 0.0f ? 1.0f : 0.0f);
            break;
        }
        case kCubeFilterCosinePowerTable: table[i] = std::pow(cosine, power); break;
        default: return;
        }
    }
}

void BuildNormalizerCube(int size, OwnedCubeImage& cube, int fixupMode)
{
    for (int face = 0; face < 6; ++face)
    {
        std::vector<float>& storage = cube.storage[face];
        storage.assign(static_cast<std::size_t>(std::max(size, 0)) * std::max(size, 0) * 4, 0.0f);
        cube.faces[face] = CubeFaceImage{size, size, 4, storage.data()};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const Vector3f d =
                    TexelToDirection(face, size, fixupMode, static_cast<float>(x), static_cast<float>(y));
                float* texel = Texel(cube.faces[face], x, y);
                texel[0] = d.x;
                texel[1] = d.y;
                texel[2] = d.z;
                texel[3] = TexelSolidAngle(size, x, y);
            }
    }
}

void PrepareCubeFilterTables(CubeFilterTables& tables, int filterType, int size, int fixupMode, float angleDegrees,
                             float power)
{
    BuildAngleWeightTable(tables.weights.data(), static_cast<int>(tables.weights.size()), filterType,
                          FilterAngle(size, angleDegrees), power);
    BuildNormalizerCube(size, tables.normalizer, fixupMode);
}

void ClearFilterExtents(CubeFilterBox (&boxes)[6])
{
    // z is not used by faces; it stays 0.
    for (CubeFilterBox& box : boxes)
        box = CubeFilterBox{INT_MAX, INT_MAX, 0, INT_MIN, INT_MIN, 0};
}

void DetermineFilterExtents(const Vector3f& centre, int size, int radius, CubeFilterBox (&boxes)[6])
{
    if (size <= 0)
        return;
    int face = 0, x = 0, y = 0;
    DirectionToTexel(centre, size, face, x, y);
    CubeFilterBox& own = boxes[face];
    Include(own, x - radius, y - radius);
    Include(own, x + radius, y + radius);
    Clamp(own, size);
    const int last = size - 1;
    const int overflow[4] = {radius - x, x + radius - last, radius - y, y + radius - last};
    for (int side = 0; side < 4; ++side)
    {
        if (overflow[side] <= 0)
            continue;
        const CubeFaceNeighbour other = GetCubeFaceNeighbour(face, side);
        int spanMin = side == kLeft || side == kRight ? own.minY : own.minX;
        int spanMax = side == kLeft || side == kRight ? own.maxY : own.maxX;
        if (other.reversed)
        {
            const int mirroredMin = last - spanMax;
            spanMax = last - spanMin;
            spanMin = mirroredMin;
        }
        const int depth = overflow[side];
        CubeFilterBox& box = boxes[other.face];
        switch (other.side)
        {
        case kLeft:
            Include(box, 0, spanMin);
            Include(box, depth, spanMax);
            break;
        case kRight:
            Include(box, last, spanMin);
            Include(box, last - depth, spanMax);
            break;
        case kTop:
            Include(box, spanMin, 0);
            Include(box, spanMax, depth);
            break;
        default:
            Include(box, spanMin, last);
            Include(box, spanMax, last - depth);
            break;
        }
        Clamp(box, size);
        if (depth > size)
        {
            CubeFilterBox& opposite = boxes[face ^ 1];
            Include(opposite, 0, 0);
            Include(opposite, last, last);
        }
    }
}

void FilterCubeTap(const Vector3f& centre, const CubeFilterBox (&boxes)[6], const OwnedCubeImage& normalizer,
                   const CubeFaceImage (&source)[6], float* out, int filterType, float cosineLimit, float power,
                   bool solidAngleWeighting, const CubeFilterTables& tables)
{
    const int channels = std::min(source[0].channelCount, 4);
    const int entries = static_cast<int>(tables.weights.size());
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    double weightSum = 0.0;
    for (int face = 0; face < 6; ++face)
    {
        const CubeFilterBox& box = boxes[face];
        if (box.minX > box.maxX || box.minY > box.maxY)
            continue;
        for (int y = box.minY; y <= box.maxY; ++y)
            for (int x = box.minX; x <= box.maxX; ++x)
            {
                const float* n = Texel(normalizer.faces[face], x, y);
                const float cosine = n[0] * centre.x + n[1] * centre.y + n[2] * centre.z;
                if (cosine < cosineLimit)
                    continue;
                float weight;
                if (filterType == kCubeFilterCosinePower)
                {
                    if (cosine <= 0.0f)
                        continue;
                    weight = std::pow(cosine, power) * n[3];
                }
                else
                {
                    weight = solidAngleWeighting ? n[3] : 1.0f;
                    if (filterType == kCubeFilterCone || filterType == kCubeFilterAngularGaussian ||
                        filterType == kCubeFilterCosinePowerTable)
                    {
                        if (entries > 0)
                        {
                            const int index =
                                std::clamp(static_cast<int>(static_cast<float>(entries - 1) * cosine), 0, entries - 1);
                            weight *= tables.weights[static_cast<std::size_t>(index)];
                        }
                    }
                    else if (filterType == kCubeFilterCosine)
                        weight *= cosine > 0.0f ? cosine : 0.0f;
                }
                const float* texel = Texel(source[face], x, y);
                for (int c = 0; c < channels; ++c)
                    sums[c] += static_cast<double>(texel[c]) * weight;
                weightSum += weight;
            }
    }
    if (weightSum != 0.0)
    {
        for (int c = 0; c < channels; ++c)
            out[c] = static_cast<float>(sums[c] / weightSum);
        return;
    }
    const float* nearest = DirectionToTexelData(centre, source);
    for (int c = 0; c < channels; ++c)
        out[c] = nearest[c];
}

void FilterCubeFaceRows(const CubeFaceImage (&source)[6], CubeFaceImage& destination, int face, int firstRow,
                        int endRow, int radius, float cosineLimit, float power, int filterType,
                        bool solidAngleWeighting, int fixupMode, const CubeFilterTables& tables)
{
    const int size = destination.width;
    const int sourceSize = source[0].width;
    for (int y = std::max(firstRow, 0); y < std::min(endRow, destination.height); ++y)
        for (int x = 0; x < size; ++x)
        {
            const Vector3f centre =
                TexelToDirection(face, size, fixupMode, static_cast<float>(x), static_cast<float>(y));
            CubeFilterBox boxes[6];
            ClearFilterExtents(boxes);
            DetermineFilterExtents(centre, sourceSize, radius, boxes);
            FilterCubeTap(centre, boxes, tables.normalizer, source, Texel(destination, x, y), filterType,
                          cosineLimit, power, solidAngleWeighting, tables);
        }
}

bool FilterCubeFaces(const CubeFaceImage (&source)[6], CubeFaceImage (&destination)[6], int filterType,
                     bool solidAngleWeighting, int fixupMode, float angleDegrees, float power, float texelStepFactor,
                     int tapRadiusLimit, const CubeFilterTables& tables, CubeFilterProgressFunc progress,
                     void* userData, float low, float high)
{
    if (!IsWholeCube(source) || !IsWholeCube(destination) ||
        destination[0].channelCount < std::min(source[0].channelCount, 4) ||
        tables.normalizer.faces[0].width != source[0].width || tables.normalizer.faces[0].data == nullptr)
        return false;
    const float filterAngle = FilterAngle(source[0].width, angleDegrees);
    RowJobShared shared{};
    TapReach(source[0].width, filterAngle, texelStepFactor, tapRadiusLimit, shared.radius, shared.cosineLimit);
    shared.power = power;
    shared.filterType = filterType;
    shared.solidAngleWeighting = solidAngleWeighting;
    shared.fixupMode = fixupMode;
    shared.tables = &tables;
    FilterAllFaces(source, destination, shared, progress, userData, low, high);
    return true;
}

bool FilterCubeMipChain(CubeFaceImage (*sourceChain)[6], CubeFaceImage (*destinationChain)[6], int levels,
                        const CubeFilterSettings& settings, float exponent)
{
    if (sourceChain == nullptr || destinationChain == nullptr || levels <= 0 || levels > kMaxCubeFilterLevels)
        return false;
    CubeFilterTables tables;
    tables.weights.assign(kMipChainWeightEntries, 0.0f);
    for (int level = 0; level < levels; ++level)
    {
        CubeFaceImage (&destination)[6] = destinationChain[level];
        const float low = static_cast<float>(level) / static_cast<float>(levels);
        const float high = static_cast<float>(level + 1) / static_cast<float>(levels);
        const float value = settings.levelValues[level];
        float angle;
        float power;
        if (settings.filterType == kCubeFilterCosinePower)
        {
            power = std::min(value, 4096.0f);
            angle = 180.0f;
        }
        else
        {
            angle = value;
            const float q = std::max(std::pow(std::max(value, 0.0f) / 180.0f, 1.0f / exponent), 1e-6f);
            power = 2.0f / (q * q * q * q) - 2.0f;
        }
        const int fixupMode = level >= settings.fixupFirstLevel ? settings.fixupMode : kCubemapFixupNone;
        if (level == 0)
        {
            const CubeFaceImage (&first)[6] = sourceChain[0];
            if (!IsWholeCube(first) || !IsWholeCube(destination) ||
                first[0].channelCount != destination[0].channelCount)
                return false;
            for (int face = 0; face < 6; ++face)
                if (!CopyFace(first[face], destination[face]))
                    return false;
            continue;
        }
        const CubeFaceImage (&source)[6] = sourceChain[level - 1];
        if (!IsWholeCube(source) || !IsWholeCube(destination) ||
            destination[0].channelCount < std::min(source[0].channelCount, 4))
            return false;
        const int sourceSize = source[0].width;
        const float filterAngle = FilterAngle(sourceSize, angle);
        BuildAngleWeightTable(tables.weights.data(), kMipChainWeightEntries, settings.filterType, filterAngle, power);
        BuildNormalizerCube(sourceSize, tables.normalizer, fixupMode);
        RowJobShared shared{};
        TapReach(sourceSize, filterAngle, settings.texelStepFactor, settings.tapRadiusLimit, shared.radius,
                 shared.cosineLimit);
        shared.power = power;
        shared.filterType = settings.filterType;
        shared.solidAngleWeighting = settings.solidAngleWeighting;
        shared.fixupMode = fixupMode;
        shared.tables = &tables;
        FilterAllFaces(source, destination, shared, settings.progress, settings.progressUserData, low, high);
        CubemapEdgeFixup(destination, fixupMode, settings.fixupWidth);
    }
    return true;
}

bool SHConvolveCube(const CubeFaceImage (&source)[6], CubeFaceImage (&destination)[6], bool solidAngleWeighting,
                    int fixupMode, CubeFilterTables& tables)
{
    if (!IsWholeCube(source) || !IsWholeCube(destination))
        return false;
    const int sourceChannels = source[0].channelCount;
    BuildNormalizerCube(source[0].width, tables.normalizer, fixupMode);
    double sums[4][25] = {};
    double weightSum = 0.0;
    double basis[25];
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < source[0].width; ++y)
            for (int x = 0; x < source[0].width; ++x)
            {
                const float* n = Texel(tables.normalizer.faces[face], x, y);
                EvaluateSHBasis(Vector3f(n[0], n[1], n[2]), basis);
                const double weight = solidAngleWeighting ? n[3] : 1.0;
                const float* texel = Texel(source[face], x, y);
                for (int c = 0; c < 4; ++c)
                {
                    const double value = c < sourceChannels ? texel[c] : (c == 3 ? 1.0 : 0.0);
                    for (int k = 0; k < 25; ++k)
                        sums[c][k] += value * basis[k] * weight;
                }
                weightSum += weight;
            }
    if (weightSum == 0.0)
        return false;
    const double scale = 12.566370614359172 / weightSum;
    for (auto& channel : sums)
        for (double& sum : channel)
            sum *= scale;
    const int size = destination[0].width;
    const int channels = std::min(destination[0].channelCount, 4);
    BuildNormalizerCube(size, tables.normalizer, fixupMode);
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const float* n = Texel(tables.normalizer.faces[face], x, y);
                EvaluateSHBasis(Vector3f(n[0], n[1], n[2]), basis);
                float* texel = Texel(destination[face], x, y);
                for (int c = 0; c < channels; ++c)
                {
                    double value = 0.0;
                    for (int k = 0; k < 25; ++k)
                        value += sums[c][k] * basis[k] * BandWeight(k);
                    texel[c] = static_cast<float>(value);
                }
            }
    return true;
}
