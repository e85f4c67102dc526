#include "Runtime/Graphics/Mesh/BlendShapes.h"

#include <cstring>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Utilities/CRC32.h"

namespace
{
constexpr float kMovingLength = 1e-5f;

bool Moves(const BlendShapeDeltas& deltas, std::uint32_t i)
{
    return deltas.data != nullptr && Magnitude(deltas.data[i]) > kMovingLength;
}

bool MatchesVertexCount(const BlendShapeDeltas& deltas, std::uint32_t vertexCount)
{
    return deltas.data == nullptr || deltas.length == vertexCount;
}

bool MatchesVertexCount(const BlendShapeDeltasOut& deltas, std::uint32_t vertexCount)
{
    return deltas.data == nullptr || deltas.length == vertexCount;
}

std::uint32_t HashName(const char* name, size_t length)
{
    return CRC32Finish(CRC32Feed(CRC32Begin(), name, length));
}
} // namespace

void MeshBlendShapeChannel::Set(const core::string& channelName, std::int32_t firstFrame, std::int32_t frames)
{
    name.assign(channelName.c_str(), channelName.size());
    nameHash = HashName(channelName.c_str(), channelName.size());
    frameIndex = firstFrame;
    frameCount = frames;
}

const char* BlendShapeData::GetChannelName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= channels.size())
        return "";
    return channels[index].name.c_str();
}

int BlendShapeData::GetChannelIndex(const char* name) const
{
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (std::strcmp(channels[i].name.c_str(), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int BlendShapeData::GetChannelIndexByHash(std::uint32_t nameHash) const
{
    for (size_t i = 0; i < channels.size(); ++i)
    {
        if (channels[i].nameHash == nameHash)
            return static_cast<int>(i);
    }
    return -1;
}

void BlendShapeData::Clear()
{
    vertices.clear();
    shapes.clear();
    channels.clear();
    fullWeights.clear();
}

const char* BlendShapeData::FindInconsistency(std::uint32_t vertexCount) const
{
    if (fullWeights.size() != shapes.size())
        return "the frame weights do not match the frames";
    for (const MeshBlendShapeChannel& channel : channels)
    {
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            static_cast<std::uint64_t>(channel.frameIndex) + static_cast<std::uint64_t>(channel.frameCount) >
                shapes.size())
            return "a channel's frames lie outside the frames";
    }
    for (const MeshBlendShape& frame : shapes)
    {
        if (static_cast<std::uint64_t>(frame.firstVertex) + frame.vertexCount > vertices.size())
            return "a frame's vertices lie outside the vertices";
    }
    for (const BlendShapeVertex& vertex : vertices)
    {
        if (vertex.index >= vertexCount)
            return "a vertex index is not below the vertex count";
    }
    return nullptr;
}

const char* AddBlendShape(Mesh& mesh, const core::string& name, BlendShapeDeltas vertices, BlendShapeDeltas normals,
                          BlendShapeDeltas tangents, float weight)
{
    const std::uint32_t n = mesh.GetVertexCount();
    if (vertices.length != n || (vertices.data == nullptr && n != 0) || !MatchesVertexCount(normals, n) ||
        !MatchesVertexCount(tangents, n))
        return "AddBlendShape() input arrays size must match mesh vertex count";
    BlendShapeData& shapes = mesh.GetWritableBlendShapeData();
    const std::int32_t channelCount = static_cast<std::int32_t>(shapes.channels.size());
    std::int32_t channel = 0;
    std::int32_t frameSlot = 0;
    std::int32_t firstFrame = 0;
    std::int32_t frameCount = 1;
    if (channelCount != 0)
    {
        const int found = shapes.GetChannelIndex(name.c_str());
        const MeshBlendShapeChannel& last = shapes.channels[channelCount - 1];
        if (found >= 0 && found < channelCount - 1)
            return "Blend shape name already exists";
        frameSlot = last.frameIndex + last.frameCount;
        if (found == channelCount - 1)
        {
            // A NaN on either side is let through.
            if (frameSlot > 0 && shapes.fullWeights[frameSlot - 1] >= weight)
                return "Blend shape frame weight must be greather than previous frame weight";
            channel = found;
            firstFrame = last.frameIndex;
            frameCount = last.frameCount + 1;
        }
        else
        {
            channel = channelCount;
            firstFrame = frameSlot;
        }
    }
    if (channel == channelCount && !shapes.channels.resize(static_cast<size_t>(channelCount) + 1))
        return "AddBlendShape() out of memory";
    if (!shapes.shapes.resize(static_cast<size_t>(frameSlot) + 1) ||
        !shapes.fullWeights.resize(static_cast<size_t>(frameSlot) + 1))
        return "AddBlendShape() out of memory";
    BuildBlendShapeFrame(vertices, normals, tangents, shapes.vertices, shapes.shapes[frameSlot], n);
    shapes.fullWeights[frameSlot] = weight;
    shapes.channels[channel].Set(name, firstFrame, frameCount);
    return nullptr;
}

void BuildBlendShapeFrame(BlendShapeDeltas vertices, BlendShapeDeltas normals, BlendShapeDeltas tangents,
                          dynamic_array<BlendShapeVertex>& outVertices, MeshBlendShape& frame, std::uint32_t vertexCount)
{
    frame.firstVertex = static_cast<std::uint32_t>(outVertices.size());
    outVertices.reserve(outVertices.size() + vertexCount);
    frame.hasNormals = false;
    frame.hasTangents = false;
    const Vector3f zero(0, 0, 0);
    for (std::uint32_t i = 0; i < vertexCount; ++i)
    {
        const bool normalMoves = Moves(normals, i);
        const bool tangentMoves = Moves(tangents, i);
        frame.hasNormals |= normalMoves;
        frame.hasTangents |= tangentMoves;
        if (Moves(vertices, i) || normalMoves || tangentMoves)
            outVertices.push_back(BlendShapeVertex{vertices.data[i], normals.data != nullptr ? normals.data[i] : zero,
                                                   tangents.data != nullptr ? tangents.data[i] : zero, i});
    }
    frame.vertexCount = static_cast<std::uint32_t>(outVertices.size()) - frame.firstVertex;
}

const char* CheckBlendShapeIndex(const BlendShapeData& shapes, int shapeIndex)
{
    if (shapeIndex < 0 || static_cast<size_t>(shapeIndex) >= shapes.channels.size())
        return "Blend shape index out of range.";
    return nullptr;
}

const char* CheckBlendShapeFrameIndex(const BlendShapeData& shapes, int shapeIndex, int frameIndex)
{
    if (const char* error = CheckBlendShapeIndex(shapes, shapeIndex))
        return error;
    if (frameIndex < 0 || frameIndex >= shapes.channels[shapeIndex].frameCount)
        return "Blend shape frame index out of range.";
    return nullptr;
}

const char* GetBlendShapeFrameVertices(const Mesh& mesh, int shapeIndex, int frameIndex, BlendShapeDeltasOut vertices,
                                       BlendShapeDeltasOut normals, BlendShapeDeltasOut tangents)
{
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    if (const char* error = CheckBlendShapeFrameIndex(shapes, shapeIndex, frameIndex))
        return error;
    const std::uint32_t n = mesh.GetVertexCount();
    if (vertices.data == nullptr || vertices.length != n || !MatchesVertexCount(normals, n) ||
        !MatchesVertexCount(tangents, n))
        return "GetBlendShapeFrameVertices() output arrays size must match mesh vertex count";
    const size_t frame = static_cast<size_t>(shapes.channels[shapeIndex].frameIndex) + frameIndex;
    if (frame >= shapes.shapes.size())
        return "Blend shape frame index out of range.";
    ExtractBlendShapeFrame(vertices, normals, tangents, shapes, shapes.shapes[frame], n);
    return nullptr;
}

void ExtractBlendShapeFrame(BlendShapeDeltasOut vertices, BlendShapeDeltasOut normals, BlendShapeDeltasOut tangents,
                            const BlendShapeData& shapes, const MeshBlendShape& frame, std::uint32_t vertexCount)
{
    for (BlendShapeDeltasOut* out : {&vertices, &normals, &tangents})
    {
        if (out->data != nullptr)
            std::memset(static_cast<void*>(out->data), 0, sizeof(Vector3f) * vertexCount);
    }
    if (static_cast<std::uint64_t>(frame.firstVertex) + frame.vertexCount > shapes.vertices.size())
        return;
    for (std::uint32_t i = 0; i < frame.vertexCount; ++i)
    {
        const BlendShapeVertex& v = shapes.vertices[frame.firstVertex + i];
        if (v.index >= vertexCount)
            continue;
        vertices.data[v.index] = v.vertex;
        if (normals.data != nullptr && frame.hasNormals)
            normals.data[v.index] = v.normal;
        if (tangents.data != nullptr && frame.hasTangents)
            tangents.data[v.index] = v.tangent;
    }
}
