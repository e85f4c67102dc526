#include "Runtime/Renderers/VertexTransformer.h"

#include <cmath>
#include <cstring>

#include "Runtime/Math/Matrix4x4.h"

namespace
{
void ReadFloats(const std::uint8_t* source, float* out, int count)
{
    std::memcpy(out, source, sizeof(float) * count);
}

std::uint8_t* WriteFloats(std::uint8_t* destination, const float* values, int count)
{
    std::memcpy(destination, values, sizeof(float) * count);
    return destination + sizeof(float) * count;
}

void TransformDirection(const Matrix4x4f& m, const float* in, float* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m.Get(row, 0) * in[0] + m.Get(row, 1) * in[1] + m.Get(row, 2) * in[2];
}

void NormalizeInPlace(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f)
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}
} // namespace

std::uint32_t GetTransformedVertexStride(bool hasNormal, bool hasTangent, std::uint32_t blockBytes,
                                         std::uint32_t flags)
{
    std::uint32_t stride = 12 + blockBytes;
    if (hasNormal || (flags & kTransformWriteDefaultNormal) != 0)
        stride += 12;
    if ((flags & kTransformWriteDefaultColor) != 0)
        stride += 4;
    if ((flags & kTransformWriteDefaultTexCoord0) != 0)
        stride += 8;
    if (hasTangent || (flags & kTransformWriteDefaultTangent) != 0)
        stride += 16;
    return stride;
}

std::uint32_t TransformVertices(std::uint8_t* destination, const Matrix4x4f& matrix,
                                std::uint32_t vertexCount, const std::uint8_t* positions, int normalOffset,
                                int tangentOffset, std::uint32_t sourceStride, const std::uint8_t* block,
                                std::uint32_t blockStride, std::uint32_t blockBytes, std::uint32_t flags)
{
    static const float kDefaultNormal[3] = {0.0f, 0.0f, -1.0f};
    static const float kDefaultTangent[4] = {1.0f, 0.0f, 0.0f, -1.0f};
    static const float kDefaultTexCoord[2] = {0.0f, 0.0f};
    const std::uint32_t kWhite = 0xFFFFFFFFu;
    const bool writeNormal = normalOffset >= 0 || (flags & kTransformWriteDefaultNormal) != 0;
    const bool writeTangent = tangentOffset >= 0 || (flags & kTransformWriteDefaultTangent) != 0;
    const std::uint32_t stride =
        GetTransformedVertexStride(normalOffset >= 0, tangentOffset >= 0, blockBytes, flags);
    for (std::uint32_t v = 0; v < vertexCount; ++v)
    {
        const std::uint8_t* source = positions + std::size_t(v) * sourceStride;
        std::uint8_t* out = destination + std::size_t(v) * stride;
        float position[3];
        ReadFloats(source, position, 3);
        const Vector3f world = matrix.MultiplyPoint3(Vector3f(position[0], position[1], position[2]));
        const float worldPosition[3] = {world.x, world.y, world.z};
        out = WriteFloats(out, worldPosition, 3);
        if (writeNormal)
        {
            float normal[3];
            if (normalOffset >= 0)
            {
                float local[3];
                ReadFloats(source + normalOffset, local, 3);
                TransformDirection(matrix, local, normal);
                if ((flags & kTransformRenormalizeNormals) != 0)
                    NormalizeInPlace(normal);
            }
            else
                std::memcpy(normal, kDefaultNormal, sizeof(normal));
            out = WriteFloats(out, normal, 3);
        }
        if ((flags & kTransformWriteDefaultColor) != 0)
        {
            std::memcpy(out, &kWhite, 4);
            out += 4;
        }
        if ((flags & kTransformWriteDefaultTexCoord0) != 0)
            out = WriteFloats(out, kDefaultTexCoord, 2);
        if (blockBytes != 0)
        {
            std::memcpy(out, block + std::size_t(v) * blockStride, blockBytes);
            out += blockBytes;
        }
        if (writeTangent)
        {
            float tangent[4];
            if (tangentOffset >= 0)
            {
                float local[4];
                ReadFloats(source + tangentOffset, local, 4);
                TransformDirection(matrix, local, tangent);
                tangent[3] = local[3];
            }
            else
                std::memcpy(tangent, kDefaultTangent, sizeof(tangent));
            WriteFloats(out, tangent, 4);
        }
    }
    return stride;
}
