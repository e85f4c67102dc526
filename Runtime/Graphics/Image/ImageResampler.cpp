#include "Runtime/Graphics/Image/ImageResampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr int kMaxChannels = 64;

float ToLinear(float f)
{
    return f <= 0.04045f ? f / 12.92f : std::pow((f + 0.055f) / 1.055f, 2.4f);
}

float ToSRGB(float f)
{
    return f <= 0.0031308f ? f * 12.92f : 1.055f * std::pow(f, 0.41666666f) - 0.055f;
}

// 8-bit sRGB to linear: six decimals, with the entries whose six-decimal rounding falls a hair
// low raised by one millionth.
struct SRGBDecodeTable
{
    float values[256];
    SRGBDecodeTable()
    {
        for (int i = 0; i < 256; ++i)
        {
            const double f = i / 255.0;
            const double linear = f <= 0.04045 ? f / 12.92 : std::pow((f + 0.055) / 1.055, 2.4);
            values[i] = static_cast<float>(std::round(linear * 1e6) / 1e6);
        }
        for (int raised : {167, 168, 175, 183, 188, 194, 195, 200, 215, 223, 250})
            values[raised] = static_cast<float>((std::round(values[raised] * 1e6) + 1) / 1e6);
        values[0] = 0.0f;
        values[255] = 1.0f;
    }
};

const SRGBDecodeTable kSRGBDecode;

// Linear float to 8-bit sRGB by a piecewise-linear table over the float's exponent and top
// mantissa bits.
constexpr std::uint32_t kSRGBEncodeTable[104] = {
    0x0073000d, 0x007a000d, 0x0080000d, 0x0087000d, 0x008d000d, 0x0094000d, 0x009a000d, 0x00a1000d, 0x00a7001a,
    0x00b4001a, 0x00c1001a, 0x00ce001a, 0x00da001a, 0x00e7001a, 0x00f4001a, 0x0101001a, 0x010e0033, 0x01280033,
    0x01410033, 0x015b0033, 0x01750033, 0x018f0033, 0x01a80033, 0x01c20033, 0x01dc0067, 0x020f0067, 0x02430067,
    0x02760067, 0x02aa0067, 0x02dd0067, 0x03110067, 0x03440067, 0x037800ce, 0x03df00ce, 0x044600ce, 0x04ad00ce,
    0x051400ce, 0x057b00c5, 0x05dd00bc, 0x063b00b5, 0x06970158, 0x07420142, 0x07e30130, 0x087b0120, 0x090b0112,
    0x09940106, 0x0a1700fc, 0x0a9500f2, 0x0b0f01cb, 0x0bf401ae, 0x0ccb0195, 0x0d950180, 0x0e56016e, 0x0f0d015e,
    0x0fbc0150, 0x10630143, 0x11070264, 0x1238023e, 0x1357021d, 0x14660201, 0x156601e9, 0x165a01d3, 0x174401c0,
    0x182401af, 0x18fe0331, 0x1a9602fe, 0x1c1502d2, 0x1d7e02ad, 0x1ed4028d, 0x201a0270, 0x21520256, 0x227d0240,
    0x239f0443, 0x25c003fe, 0x27bf03c4, 0x29a10392, 0x2b6a0367, 0x2d1d0341, 0x2ebe031f, 0x304d0300, 0x31d105b0,
    0x34a80555, 0x37520507, 0x39d504c5, 0x3c37048b, 0x3e7c0458, 0x40a8042a, 0x42bd0401, 0x44c20798, 0x488e071e,
    0x4c1c06b6, 0x4f76065d, 0x52a50610, 0x55ac05cc, 0x5892058f, 0x5b590559, 0x5e0c0a23, 0x631c0980, 0x67db08f6,
    0x6c55087f, 0x70940818, 0x74a007bd, 0x787d076c, 0x7c330723,
};

std::uint32_t FloatBits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

float FloatFromBits(std::uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

std::uint8_t LinearToSRGB8(float f)
{
    const float lowest = FloatFromBits(0x39000000u); // 2^-13
    const float almostOne = FloatFromBits(0x3f7fffffu);
    if (!(f > lowest))
        f = lowest;
    if (f > almostOne)
        f = almostOne;
    const std::uint32_t u = FloatBits(f);
    const std::uint32_t entry = kSRGBEncodeTable[(u - 0x39000000u) >> 20];
    const std::uint32_t bias = (entry >> 16) << 9;
    const std::uint32_t scale = entry & 0xffff;
    const std::uint32_t t = (u >> 12) & 0xff;
    return static_cast<std::uint8_t>((bias + scale * t) >> 16);
}

float Saturate(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

struct Ring
{
    int begin = -1; // entry of the first row, -1 when empty
    int first = 0;
    int last = 0;
};

struct Resampler
{
    const std::uint8_t* input;
    int inputWidth, inputHeight, inputStride;
    std::uint8_t* output;
    int outputWidth, outputHeight, outputStride;
    ResampleDataType type;
    int channels;
    int alphaChannel;
    std::uint32_t flags;
    ResampleEdge edgeH, edgeV;
    ResampleColorSpace space;

    ResampleAxis horizontal, vertical;
    ResampleContributor* horizontalContributors;
    float* horizontalCoefficients;
    ResampleContributor* verticalContributors;
    float* verticalCoefficients;
    float* decodeBuffer;     // input width + 2 margins, channels floats per pixel
    float* ringBuffer;       // vertical filter width entries of one output row each
    float* rowBuffer;        // encode buffer (vertical enlarging) or horizontal buffer (shrinking)
    Ring ring;

    std::size_t OutputRowFloats() const { return static_cast<std::size_t>(outputWidth) * channels; }
    float* RingEntry(int index) const { return ringBuffer + static_cast<std::size_t>(index) * OutputRowFloats(); }
    bool Premultiplied() const { return (flags & kResampleAlphaPremultiplied) != 0; }
    bool ConvertsChannel(int c) const
    {
        return space == kResampleSRGB && (c != alphaChannel || (flags & kResampleAlphaUsesColorSpace) != 0);
    }
};

float DecodeValue(const Resampler& r, const std::uint8_t* pixel, int c)
{
    const bool srgb = r.ConvertsChannel(c);
    switch (r.type)
    {
    case kResampleUInt8:
        return srgb ? kSRGBDecode.values[pixel[c]] : static_cast<float>(pixel[c]) / 255.0f;
    case kResampleUInt16:
    {
        std::uint16_t v;
        std::memcpy(&v, pixel + 2 * c, 2);
        const float f = static_cast<float>(v) / 65535.0f;
        return srgb ? ToLinear(f) : f;
    }
    case kResampleUInt32:
    {
        std::uint32_t v;
        std::memcpy(&v, pixel + 4 * c, 4);
        const float f = static_cast<float>(static_cast<double>(v) / 4294967295.0);
        return srgb ? ToLinear(f) : f;
    }
    default:
    {
        float v;
        std::memcpy(&v, pixel + 4 * c, 4);
        return srgb ? ToLinear(v) : v;
    }
    }
}

void EncodeValue(const Resampler& r, std::uint8_t* pixel, int c, float v)
{
    const bool srgb = r.ConvertsChannel(c);
    switch (r.type)
    {
    case kResampleUInt8:
        pixel[c] = srgb ? LinearToSRGB8(v) : static_cast<std::uint8_t>(static_cast<int>(Saturate(v) * 255 + 0.5f));
        return;
    case kResampleUInt16:
    {
        const float f = srgb ? ToSRGB(Saturate(v)) : Saturate(v);
        const std::uint16_t out = static_cast<std::uint16_t>(static_cast<int>(f * 65535 + 0.5f));
        std::memcpy(pixel + 2 * c, &out, 2);
        return;
    }
    case kResampleUInt32:
    {
        const float f = srgb ? ToSRGB(Saturate(v)) : Saturate(v);
        const std::uint32_t out = static_cast<std::uint32_t>(static_cast<double>(f) * 4294967295.0 + 0.5);
        std::memcpy(pixel + 4 * c, &out, 4);
        return;
    }
    default:
    {
        const float out = srgb ? ToSRGB(v) : v;
        std::memcpy(pixel + 4 * c, &out, 4);
        return;
    }
    }
}

int BytesPerChannel(ResampleDataType type)
{
    return type == kResampleUInt8 ? 1 : (type == kResampleUInt16 ? 2 : 4);
}

void DecodeRow(const Resampler& r, int n)
{
    const int margin = r.horizontal.margin;
    const int pixels = r.inputWidth + 2 * margin;
    const int channels = r.channels;
    if (r.edgeV == kResampleEdgeZero && (n < 0 || n >= r.inputHeight))
    {
        std::memset(r.decodeBuffer, 0, sizeof(float) * static_cast<std::size_t>(pixels) * channels);
        return;
    }
    const int row = ResampleEdgeIndex(r.edgeV, n, r.inputHeight);
    const std::uint8_t* source = r.input + static_cast<std::ptrdiff_t>(row) * r.inputStride;
    const int pixelBytes = channels * BytesPerChannel(r.type);
    const bool premultiply = !r.Premultiplied();
    const bool addToAlpha = r.type != kResampleFloat;
    for (int x = -margin; x < r.inputWidth + margin; ++x)
    {
        const std::uint8_t* pixel = source + static_cast<std::size_t>(ResampleEdgeIndex(r.edgeH, x, r.inputWidth)) * pixelBytes;
        float* decoded = r.decodeBuffer + static_cast<std::size_t>(x + margin) * channels;
        for (int c = 0; c < channels; ++c)
            decoded[c] = DecodeValue(r, pixel, c);
        if (premultiply)
        {
            // A tiny alpha keeps the colour of fully transparent pixels through the division later.
            if (addToAlpha)
                decoded[r.alphaChannel] += 8.271806125530276748e-25f; // 2^-80
            const float alpha = decoded[r.alphaChannel];
            for (int c = 0; c < channels; ++c)
                if (c != r.alphaChannel)
                    decoded[c] *= alpha;
        }
    }
    if (r.edgeH == kResampleEdgeZero)
    {
        const std::size_t marginFloats = static_cast<std::size_t>(margin) * channels;
        std::memset(r.decodeBuffer, 0, sizeof(float) * marginFloats);
        std::memset(r.decodeBuffer + static_cast<std::size_t>(r.inputWidth + margin) * channels, 0,
                    sizeof(float) * marginFloats);
    }
}

void ResampleRowHorizontally(const Resampler& r, float* out)
{
    const int channels = r.channels;
    const int margin = r.horizontal.margin;
    const int width = r.horizontal.coefficientWidth;
    if (r.horizontal.enlarges)
    {
        for (int x = 0; x < r.outputWidth; ++x)
        {
            const ResampleContributor& c = r.horizontalContributors[x];
            const float* weights = r.horizontalCoefficients + static_cast<std::size_t>(x) * width;
            float* pixel = out + static_cast<std::size_t>(x) * channels;
            for (int k = 0; k <= c.end - c.start; ++k)
            {
                const float* in = r.decodeBuffer + static_cast<std::size_t>(c.start + k + margin) * channels;
                for (int ch = 0; ch < channels; ++ch)
                    pixel[ch] += in[ch] * weights[k];
            }
        }
        return;
    }
    for (int j = 0; j < r.horizontal.contributorCount; ++j)
    {
        const ResampleContributor& c = r.horizontalContributors[j];
        const float* weights = r.horizontalCoefficients + static_cast<std::size_t>(j) * width;
        const float* in = r.decodeBuffer + static_cast<std::size_t>(j) * channels;
        for (int o = c.start; o <= c.end; ++o)
        {
            float* pixel = out + static_cast<std::size_t>(o) * channels;
            for (int ch = 0; ch < channels; ++ch)
                pixel[ch] += in[ch] * weights[o - c.start];
        }
    }
}

void EncodeRow(const Resampler& r, float* row, int y)
{
    std::uint8_t* out = r.output + static_cast<std::ptrdiff_t>(y) * r.outputStride;
    const int pixelBytes = r.channels * BytesPerChannel(r.type);
    for (int x = 0; x < r.outputWidth; ++x)
    {
        float* pixel = row + static_cast<std::size_t>(x) * r.channels;
        if (!r.Premultiplied())
        {
            const float alpha = pixel[r.alphaChannel];
            const float inverse = alpha != 0.0f ? 1.0f / alpha : 0.0f;
            for (int c = 0; c < r.channels; ++c)
                if (c != r.alphaChannel)
                    pixel[c] *= inverse;
        }
        for (int c = 0; c < r.channels; ++c)
            EncodeValue(r, out + static_cast<std::size_t>(x) * pixelBytes, c, pixel[c]);
    }
}

void DropFirstRingRow(Resampler& r)
{
    if (r.ring.first == r.ring.last)
    {
        r.ring = Ring{};
        return;
    }
    ++r.ring.first;
    r.ring.begin = (r.ring.begin + 1) % r.vertical.filterPixelWidth;
}

// The ring entry for row n, appended after the last row; null when the ring is full.
float* AddRingRow(Resampler& r, int n)
{
    int index;
    if (r.ring.begin < 0)
    {
        index = 0;
        r.ring.begin = 0;
        r.ring.first = n;
    }
    else
    {
        if (r.ring.last - r.ring.first + 1 >= r.vertical.filterPixelWidth)
            return nullptr;
        index = (r.ring.begin + r.ring.last - r.ring.first + 1) % r.vertical.filterPixelWidth;
    }
    r.ring.last = n;
    float* entry = r.RingEntry(index);
    std::memset(entry, 0, sizeof(float) * r.OutputRowFloats());
    return entry;
}

float* RingRow(const Resampler& r, int n)
{
    return r.RingEntry((r.ring.begin + n - r.ring.first) % r.vertical.filterPixelWidth);
}

bool AddDecodedRow(Resampler& r, int n)
{
    float* entry = AddRingRow(r, n);
    if (entry == nullptr)
        return false;
    DecodeRow(r, n);
    ResampleRowHorizontally(r, entry);
    return true;
}

bool EnlargeVertically(Resampler& r)
{
    const std::size_t rowFloats = r.OutputRowFloats();
    const int width = r.vertical.coefficientWidth;
    for (int y = 0; y < r.outputHeight; ++y)
    {
        const ResampleContributor range = ResampleEnlargeRange(r.vertical, y);
        while (r.ring.begin >= 0 && range.start > r.ring.first)
        {
            const bool wasLast = r.ring.first == r.ring.last;
            DropFirstRingRow(r);
            if (wasLast)
                break;
        }
        if (r.ring.begin < 0 && !AddDecodedRow(r, range.start))
            return false;
        while (range.end > r.ring.last)
            if (!AddDecodedRow(r, r.ring.last + 1))
                return false;
        std::memset(r.rowBuffer, 0, sizeof(float) * rowFloats);
        const ResampleContributor& c = r.verticalContributors[y];
        const float* weights = r.verticalCoefficients + static_cast<std::size_t>(y) * width;
        for (int k = c.start; k <= c.end; ++k)
        {
            if (k < r.ring.first || k > r.ring.last)
                continue;
            const float* in = RingRow(r, k);
            const float weight = weights[k - c.start];
            for (std::size_t i = 0; i < rowFloats; ++i)
                r.rowBuffer[i] += in[i] * weight;
        }
        EncodeRow(r, r.rowBuffer, y);
    }
    return true;
}

void FlushRingUpTo(Resampler& r, int target)
{
    while (r.ring.begin >= 0 && target > r.ring.first)
    {
        if (r.ring.first >= 0 && r.ring.first < r.outputHeight)
            EncodeRow(r, r.RingEntry(r.ring.begin), r.ring.first);
        DropFirstRingRow(r);
    }
}

bool ShrinkVertically(Resampler& r)
{
    const std::size_t rowFloats = r.OutputRowFloats();
    const int width = r.vertical.coefficientWidth;
    const int margin = r.vertical.margin;
    for (int y = -margin; y < r.inputHeight + margin; ++y)
    {
        const ResampleContributor range = ResampleShrinkRange(r.vertical, y);
        if (range.end < 0 || range.start >= r.outputHeight)
            continue;
        FlushRingUpTo(r, range.start);
        DecodeRow(r, y);
        std::memset(r.rowBuffer, 0, sizeof(float) * rowFloats);
        ResampleRowHorizontally(r, r.rowBuffer);
        if (r.ring.begin < 0 && AddRingRow(r, range.start) == nullptr)
            return false;
        while (range.end > r.ring.last)
            if (AddRingRow(r, r.ring.last + 1) == nullptr)
                return false;
        const ResampleContributor& c = r.verticalContributors[y + margin];
        const float* weights = r.verticalCoefficients + static_cast<std::size_t>(y + margin) * width;
        for (int k = c.start; k <= c.end; ++k)
        {
            if (k < r.ring.first || k > r.ring.last)
                continue;
            float* entry = RingRow(r, k);
            const float weight = weights[k - c.start];
            for (std::size_t i = 0; i < rowFloats; ++i)
                entry[i] += r.rowBuffer[i] * weight;
        }
    }
    FlushRingUpTo(r, r.outputHeight);
    return true;
}

bool IsValidEdge(ResampleEdge edge)
{
    return edge >= kResampleEdgeClamp && edge <= kResampleEdgeZero;
}

ResampleFilter ResolveFilter(ResampleFilter filter, int inputSize, int outputSize)
{
    if (filter != kResampleFilterDefault)
        return filter;
    const float scale = static_cast<float>(outputSize) / static_cast<float>(inputSize);
    return scale > 1.0f ? kResampleFilterCatmullRom : kResampleFilterMitchell;
}

// Sizes of the buffers carved from the one work block, in their order; false on overflow.
struct WorkLayout
{
    std::size_t sizes[7];
    std::size_t total;
};

bool AddSize(WorkLayout& layout, int index, std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
    if (a > limit || b > limit || c > limit || d > limit)
        return false;
    unsigned __int128 bytes = static_cast<unsigned __int128>(a) * b * c * d;
    if (bytes > (std::uint64_t(1) << 40))
        return false;
    layout.sizes[index] = static_cast<std::size_t>(bytes);
    layout.total += layout.sizes[index];
    return true;
}
} // namespace

int ResampleEdgeIndex(ResampleEdge edge, int n, int size)
{
    if (n >= 0 && n < size)
        return n;
    switch (edge)
    {
    case kResampleEdgeClamp:
        return n < 0 ? 0 : size - 1;
    case kResampleEdgeReflect:
        if (n < 0)
            return -n < size ? -n : size - 1;
        return n < 2 * size ? 2 * size - n - 1 : 0;
    case kResampleEdgeWrap:
    {
        if (n >= 0)
            return n % size;
        const int m = (-n) % size;
        return m != 0 ? size - m : 0;
    }
    default:
        return 0;
    }
}

int ResampleImage(const void* input, int inputWidth, int inputHeight, int inputStrideBytes, void* output,
                  int outputWidth, int outputHeight, int outputStrideBytes, ResampleDataType type, int channels,
                  int alphaChannel, std::uint32_t flags, ResampleEdge edgeH, ResampleEdge edgeV,
                  ResampleFilter filterH, ResampleFilter filterV, ResampleColorSpace space,
                  const ResampleAllocator* allocator)
{
    // Everything the block size depends on is checked before it is computed.
    if (input == nullptr || output == nullptr || allocator == nullptr || allocator->allocate == nullptr ||
        inputWidth <= 0 || inputHeight <= 0 || outputWidth <= 0 || outputHeight <= 0 || channels <= 0 ||
        channels > kMaxChannels || alphaChannel >= channels || filterH >= kResampleFilterCount ||
        filterV >= kResampleFilterCount || type < kResampleUInt8 || type > kResampleFloat || !IsValidEdge(edgeH) ||
        !IsValidEdge(edgeV) || (space != kResampleLinear && space != kResampleSRGB))
        return 0;
    if (alphaChannel < 0)
        flags |= kResampleAlphaPremultiplied | kResampleAlphaUsesColorSpace;

    Resampler r{};
    r.input = static_cast<const std::uint8_t*>(input);
    r.output = static_cast<std::uint8_t*>(output);
    r.inputWidth = inputWidth;
    r.inputHeight = inputHeight;
    r.outputWidth = outputWidth;
    r.outputHeight = outputHeight;
    const int pixelBytes = channels * BytesPerChannel(type);
    r.inputStride = inputStrideBytes != 0 ? inputStrideBytes : inputWidth * pixelBytes;
    r.outputStride = outputStrideBytes != 0 ? outputStrideBytes : outputWidth * pixelBytes;
    r.type = type;
    r.channels = channels;
    r.alphaChannel = alphaChannel;
    r.flags = flags;
    r.edgeH = edgeH;
    r.edgeV = edgeV;
    r.space = space;
    r.horizontal = MakeResampleAxis(ResolveFilter(filterH, inputWidth, outputWidth), inputWidth, outputWidth);
    r.vertical = MakeResampleAxis(ResolveFilter(filterV, inputHeight, outputHeight), inputHeight, outputHeight);

    const ResampleAxis& h = r.horizontal;
    const ResampleAxis& v = r.vertical;
    const std::uint64_t rowFloats = static_cast<std::uint64_t>(outputWidth) * channels;
    WorkLayout layout{};
    const bool sized =
        AddSize(layout, 0, h.contributorCount, sizeof(ResampleContributor), 1, 1) &&
        AddSize(layout, 1, h.contributorCount, h.coefficientWidth, sizeof(float), 1) &&
        AddSize(layout, 2, v.contributorCount, sizeof(ResampleContributor), 1, 1) &&
        AddSize(layout, 3, v.contributorCount, v.coefficientWidth, sizeof(float), 1) &&
        AddSize(layout, 4, static_cast<std::uint64_t>(inputWidth) + 2 * h.margin, channels, sizeof(float), 1) &&
        AddSize(layout, 5, v.filterPixelWidth, rowFloats, sizeof(float), 1) &&
        AddSize(layout, 6, rowFloats, sizeof(float), 1, 1);
    if (!sized)
        return 0;
    void* block = allocator->allocate(layout.total, allocator->userData);
    if (block == nullptr)
        return 0;
    std::memset(block, 0, layout.total);
    std::uint8_t* cursor = static_cast<std::uint8_t*>(block);
    r.horizontalContributors = reinterpret_cast<ResampleContributor*>(cursor);
    cursor += layout.sizes[0];
    r.horizontalCoefficients = reinterpret_cast<float*>(cursor);
    cursor += layout.sizes[1];
    r.verticalContributors = reinterpret_cast<ResampleContributor*>(cursor);
    cursor += layout.sizes[2];
    r.verticalCoefficients = reinterpret_cast<float*>(cursor);
    cursor += layout.sizes[3];
    r.decodeBuffer = reinterpret_cast<float*>(cursor);
    cursor += layout.sizes[4];
    if (v.enlarges)
    {
        r.ringBuffer = reinterpret_cast<float*>(cursor);
        r.rowBuffer = reinterpret_cast<float*>(cursor + layout.sizes[5]);
    }
    else
    {
        r.rowBuffer = reinterpret_cast<float*>(cursor);
        r.ringBuffer = reinterpret_cast<float*>(cursor + layout.sizes[6]);
    }

    ComputeResampleContributors(h, r.horizontalContributors, r.horizontalCoefficients);
    ComputeResampleContributors(v, r.verticalContributors, r.verticalCoefficients);
    // The ring holds every row one output needs by construction; running out of entries would
    // mean a geometry the filter arithmetic does not produce, and is refused rather than overrun.
    const bool done = v.enlarges ? EnlargeVertically(r) : ShrinkVertically(r);
    if (allocator->free != nullptr)
        allocator->free(block, allocator->userData);
    return done ? 1 : 0;
}
