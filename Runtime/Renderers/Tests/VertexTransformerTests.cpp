#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Renderers/VertexTransformer.h"

namespace
{
std::vector<float> ReadFloats(const std::uint8_t* bytes, int count)
{
    std::vector<float> values(count);
    std::memcpy(values.data(), bytes, sizeof(float) * count);
    return values;
}

// A source vertex: position, normal, tangent (40 bytes), then a block of 12 bytes.
struct SourceVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
    std::uint8_t block[12];
};

Matrix4x4f TranslateScale()
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = 2.0f;
    m.Get(1, 1) = 1.0f;
    m.Get(2, 2) = 1.0f;
    m.Get(0, 3) = 10.0f;
    m.Get(1, 3) = 20.0f;
    return m;
}

TEST(VertexTransformerTest, PositionsNormalsAndTangentsGoThroughTheMatrixAndTheBlockIsCopied)
{
    SourceVertex source[2] = {};
    for (int v = 0; v < 2; ++v)
    {
        source[v] = SourceVertex{{1.0f, float(v), 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, -1.0f}, {}};
        for (int b = 0; b < 12; ++b)
            source[v].block[b] = static_cast<std::uint8_t>(v * 16 + b);
    }
    std::vector<std::uint8_t> out(2 * 64, 0xCD);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(source);
    const std::uint32_t stride = TransformVertices(
        out.data(), TranslateScale(), 2, bytes, 12, 24, sizeof(SourceVertex),
        bytes + offsetof(SourceVertex, block), sizeof(SourceVertex), 12, kTransformRenormalizeNormals);
    ASSERT_EQ(stride, 12u + 12u + 12u + 16u);
    EXPECT_EQ(stride, GetTransformedVertexStride(true, true, 12, kTransformRenormalizeNormals));
    const std::uint8_t* second = out.data() + stride;
    EXPECT_EQ(ReadFloats(second, 3), (std::vector<float>{12.0f, 21.0f, 0.0f}));
    // (2, 1, 0) normalised.
    const std::vector<float> normal = ReadFloats(second + 12, 3);
    EXPECT_NEAR(normal[0], 2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(normal[1], 1.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_EQ(normal[2], 0.0f);
    EXPECT_EQ(0, std::memcmp(second + 24, source[1].block, 12));
    EXPECT_EQ(ReadFloats(second + 36, 4), (std::vector<float>{0.0f, 1.0f, 0.0f, -1.0f}));
    // Nothing written past the two vertices.
    EXPECT_EQ(out[2 * stride], 0xCD);
}

TEST(VertexTransformerTest, MissingChannelsGetTheirDefaultsInTheBatchOrder)
{
    const float positions[3] = {1.0f, 2.0f, 3.0f};
    std::vector<std::uint8_t> out(64, 0xCD);
    const std::uint32_t flags = kTransformWriteDefaultNormal | kTransformWriteDefaultColor |
                                kTransformWriteDefaultTexCoord0 | kTransformWriteDefaultTangent;
    Matrix4x4f identity;
    identity.SetIdentity();
    const std::uint32_t stride =
        TransformVertices(out.data(), identity, 1, reinterpret_cast<const std::uint8_t*>(positions), -1, -1,
                          12, nullptr, 0, 0, flags);
    ASSERT_EQ(stride, 12u + 12u + 4u + 8u + 16u);
    EXPECT_EQ(ReadFloats(out.data(), 3), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(ReadFloats(out.data() + 12, 3), (std::vector<float>{0.0f, 0.0f, -1.0f}));
    std::uint32_t color = 0;
    std::memcpy(&color, out.data() + 24, 4);
    EXPECT_EQ(color, 0xFFFFFFFFu);
    EXPECT_EQ(ReadFloats(out.data() + 28, 2), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(ReadFloats(out.data() + 36, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(out[stride], 0xCD);
}
} // namespace
