#include "Runtime/Graphics/Mesh/BlendShapeApplication.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr float kMinimumFactor = 0.0001f;

// Calls apply(frame, factor) for the frames the channel's weight w selects.
template <class Apply>
void ForEachWeightedFrame(const BlendShapeData& shapes, std::uint32_t channelIndex, float w, Apply apply)
{
    if (!(w > kMinimumFactor) || channelIndex >= shapes.channels.size())
        return;
    const MeshBlendShapeChannel& channel = shapes.channels[channelIndex];
    if (channel.frameCount <= 0 || channel.frameIndex < 0 ||
        static_cast<std::uint64_t>(channel.frameIndex) + channel.frameCount > shapes.fullWeights.size())
        return;
    const std::uint32_t first = static_cast<std::uint32_t>(channel.frameIndex);
    const float* fullWeights = shapes.fullWeights.data() + first;
    if (w < fullWeights[0] || channel.frameCount == 1)
    {
        apply(first, fullWeights[0] != 0.0f ? w / fullWeights[0] : 1.0f);
        return;
    }
    std::int32_t j = 0;
    while (j < channel.frameCount - 2 && w > fullWeights[j + 1])
        ++j;
    const float span = fullWeights[j + 1] - fullWeights[j];
    // Frames of equal weight: the later one applies in full.
    const float t = span > 0.0f ? (w - fullWeights[j]) / span : 1.0f;
    apply(first + j, 1.0f - t);
    apply(first + j + 1, t);
}

void AddScaled(std::uint8_t* at, const Vector3f& delta, float factor)
{
    float value[3];
    std::memcpy(value, at, sizeof(value));
    value[0] += delta.x * factor;
    value[1] += delta.y * factor;
    value[2] += delta.z * factor;
    std::memcpy(at, value, sizeof(value));
}
} // namespace

void ApplyBlendShapes(const BlendShapeApplyInput& input, std::uint8_t* destination)
{
    std::memcpy(destination, input.source, static_cast<std::size_t>(input.vertexCount) * input.stride);
    if (input.shapes == nullptr)
        return;
    for (std::uint32_t c = 0; c < input.weightCount; ++c)
        ForEachWeightedFrame(*input.shapes, c, input.weights[c], [&](std::uint32_t frame, float factor) {
            ApplyBlendShapeFrame(frame, input, destination, factor);
        });
}

void ApplyBlendShapeFrame(std::uint32_t frame, const BlendShapeApplyInput& input, std::uint8_t* destination,
                          float factor)
{
    if (!(factor > kMinimumFactor) || input.shapes == nullptr || frame >= input.shapes->shapes.size())
        return;
    factor = std::min(factor, 1.0f);
    const BlendShapeData& shapes = *input.shapes;
    const MeshBlendShape& shape = shapes.shapes[frame];
    if (static_cast<std::uint64_t>(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
        return;
    const bool normals = input.hasNormals && shape.hasNormals;
    const bool tangents = normals && input.hasTangents && shape.hasTangents;
    for (std::uint32_t i = 0; i < shape.vertexCount; ++i)
    {
        const BlendShapeVertex& v = shapes.vertices[shape.firstVertex + i];
        if (v.index >= input.vertexCount)
            continue;
        std::uint8_t* p = destination + static_cast<std::size_t>(v.index) * input.stride;
        AddScaled(p, v.vertex, factor);
        if (normals)
            AddScaled(p + input.normalOffset, v.normal, factor);
        if (tangents)
            AddScaled(p + input.tangentOffset, v.tangent, factor);
    }
}

void ApplyBlendShapesToVertices(const BlendShapeApplyInput& input, const std::uint32_t vertexIndex[4],
                                float positions[12], float normals[12])
{
    if (input.shapes == nullptr)
        return;
    const BlendShapeData& shapes = *input.shapes;
    for (std::uint32_t c = 0; c < input.weightCount; ++c)
        ForEachWeightedFrame(shapes, c, input.weights[c], [&](std::uint32_t frame, float factor) {
            if (!(factor > kMinimumFactor) || frame >= shapes.shapes.size())
                return;
            factor = std::min(factor, 1.0f);
            const MeshBlendShape& shape = shapes.shapes[frame];
            if (static_cast<std::uint64_t>(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
                return;
            const BlendShapeVertex* begin = shapes.vertices.data() + shape.firstVertex;
            const BlendShapeVertex* end = begin + shape.vertexCount;
            for (int k = 0; k < 4; ++k)
            {
                const BlendShapeVertex* found = std::lower_bound(
                    begin, end, vertexIndex[k],
                    [](const BlendShapeVertex& v, std::uint32_t index) { return v.index < index; });
                if (found == end || found->index != vertexIndex[k])
                    continue;
                positions[k] += found->vertex.x * factor;
                positions[k + 4] += found->vertex.y * factor;
                positions[k + 8] += found->vertex.z * factor;
                if (input.hasNormals && shape.hasNormals)
                {
                    normals[k] += found->normal.x * factor;
                    normals[k + 4] += found->normal.y * factor;
                    normals[k + 8] += found->normal.z * factor;
                }
            }
        });
}
