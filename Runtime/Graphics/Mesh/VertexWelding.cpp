#include "Runtime/Graphics/Mesh/VertexWelding.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct SortKey
{
    float key;
    std::uint32_t vertex;
};

// Rising keys, NaN keys after all others, ties by rising vertex: a strict weak order for any
// input, which the sort needs.
bool KeyLess(const SortKey& a, const SortKey& b)
{
    const bool aNaN = std::isnan(a.key);
    const bool bNaN = std::isnan(b.key);
    if (aNaN != bNaN)
        return bNaN;
    if (!aNaN && a.key != b.key)
        return a.key < b.key;
    return a.vertex < b.vertex;
}

const float* FloatsOf(const WeldChannel& channel, std::uint32_t vertex)
{
    return reinterpret_cast<const float*>(channel.data + static_cast<std::size_t>(vertex) * channel.stride);
}

bool ChannelEqual(const WeldChannel& channel, std::uint32_t a, std::uint32_t b)
{
    switch (channel.format)
    {
    case kChannelFormatFloat:
    {
        float sum = 0.0f;
        for (std::size_t i = 0; i < channel.count; ++i)
        {
            float x, y;
            std::memcpy(&x, FloatsOf(channel, a) + i, sizeof(float));
            std::memcpy(&y, FloatsOf(channel, b) + i, sizeof(float));
            const float d = x - y;
            sum += d * d;
        }
        // A NaN sum is no difference.
        return !(sum > channel.tolerance * channel.tolerance);
    }
    case kChannelFormatColor:
    case kChannelFormatSNorm8:
        return std::memcmp(channel.data + static_cast<std::size_t>(a) * channel.stride,
                           channel.data + static_cast<std::size_t>(b) * channel.stride, channel.count) == 0;
    default:
        ErrorString("Unsupported channel type in WeldVertices");
        return true;
    }
}

bool VerticesEqual(const WeldInput& input, std::uint32_t a, std::uint32_t b)
{
    for (const WeldChannel& channel : input.channels)
        if (!ChannelEqual(channel, a, b))
            return false;
    return true;
}

struct Representative
{
    std::uint32_t vertex;
    std::uint32_t cluster;
};
} // namespace

bool WeldVertices(const WeldInput& input, WeldResult& result)
{
    if (input.channels.empty() || input.channels[0].format != kChannelFormatFloat || input.channels[0].count != 3)
    {
        ErrorString("WeldVertices expects float3 positions as first channel");
        return false;
    }
    const std::uint32_t n = input.vertexCount;
    const WeldChannel& positions = input.channels[0];
    dynamic_array<SortKey> sorted(kMemTempAlloc);
    dynamic_array<std::uint32_t> clusterOf(kMemTempAlloc);
    dynamic_array<std::uint8_t> processed(kMemTempAlloc);
    dynamic_array<Representative> representatives(kMemTempAlloc);
    if (!sorted.resize(n) || !clusterOf.resize(n) || !processed.resize(n) || !representatives.reserve(n))
        return false;
    for (std::uint32_t v = 0; v < n; ++v)
    {
        float p[3];
        std::memcpy(p, FloatsOf(positions, v), sizeof(p));
        sorted[v] = SortKey{(0.5546361f * p[0] + 0.5866002f * p[1]) + 0.5901517f * p[2], v};
        processed[v] = 0;
    }
    std::sort(sorted.begin(), sorted.end(), &KeyLess);

    const float window = positions.tolerance;
    std::uint32_t cluster = 0;
    for (std::uint32_t p = 0; p < n; ++p)
    {
        if (processed[p] != 0)
            continue;
        const std::uint32_t seed = sorted[p].vertex;
        clusterOf[seed] = cluster;
        processed[p] = 1;
        std::uint32_t representative = seed;
        // Entries of earlier clusters are compared too; a match moves them into this one.
        for (std::uint32_t i = p + 1; i < n && !(sorted[i].key - sorted[p].key > window); ++i)
        {
            const std::uint32_t candidate = sorted[i].vertex;
            if (!VerticesEqual(input, candidate, seed))
                continue;
            clusterOf[candidate] = cluster;
            representative = std::min(representative, candidate);
            processed[i] = 1;
        }
        representatives.push_back(Representative{representative, cluster});
        ++cluster;
    }

    std::sort(representatives.begin(), representatives.end(), [](const Representative& a, const Representative& b) {
        return a.vertex != b.vertex ? a.vertex < b.vertex : a.cluster < b.cluster;
    });
    dynamic_array<std::uint32_t> rank(kMemTempAlloc);
    if (!rank.resize(cluster) || !result.keptVertices.resize(cluster) || !result.remap.resize(n))
        return false;
    for (std::uint32_t k = 0; k < cluster; ++k)
    {
        rank[representatives[k].cluster] = k;
        result.keptVertices[k] = representatives[k].vertex;
    }
    for (std::uint32_t v = 0; v < n; ++v)
        result.remap[v] = rank[clusterOf[v]];
    return true;
}

bool WeldVertices(const VertexData& vertices, const dynamic_array<std::int32_t>& keys, WeldResult& result,
                  float tolerance)
{
    WeldInput input;
    input.vertexCount = vertices.GetVertexCount();
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& info = vertices.GetChannel(c);
        if (info.dimension == 0)
            continue;
        const StreamInfo& stream = vertices.GetStream(info.stream);
        WeldChannel channel;
        channel.format = info.format;
        channel.count = info.dimension;
        channel.data = vertices.GetDataPtr() != nullptr ? vertices.GetDataPtr() + stream.offset + info.offset : nullptr;
        channel.stride = stream.stride;
        channel.tolerance = tolerance;
        if (!input.channels.push_back(channel))
            return false;
    }
    if (keys.size() == input.vertexCount)
    {
        WeldChannel channel;
        channel.format = kChannelFormatSNorm8;
        channel.count = 4;
        channel.data = reinterpret_cast<const std::uint8_t*>(keys.data());
        channel.stride = 4;
        channel.tolerance = 0.0f;
        if (!input.channels.push_back(channel))
            return false;
    }
    return WeldVertices(input, result);
}
