// Mesh compression: the bit coding of packed float, integer and quaternion arrays against worked
// values, the skin weight coding, each level read back within its precision through the visitors,
// and packed arrays that do not fit together refused with the mesh unchanged.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Graphics/Mesh/MeshCompression.h"
#include "Runtime/Graphics/Mesh/Tests/MeshTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/Tests/SafeReadTestHelpers.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
std::vector<std::uint8_t> Bytes(const dynamic_array<std::uint8_t>& data)
{
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

// A mesh of a 4 x 4 grid with every channel the compression stores, two sub-meshes and a skin.
Mesh* FillGrid(Mesh* mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<float> tangents, uv0, uv1;
    std::vector<std::uint8_t> colors;
    std::vector<BoneWeights4> skin;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            positions.emplace_back(x * 1.5f - 2.0f, y * 0.75f, std::sin(x + y * 0.5f));
            Vector3f n(0.3f * x - 0.4f, 0.2f * y - 0.3f, (x + y) % 2 == 0 ? 1.0f : -1.0f);
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            normals.emplace_back(n.x / length, n.y / length, n.z / length);
            for (float t : {n.z / length, 0.0f, -n.x / length, (x % 2) != 0 ? 1.0f : -1.0f})
                tangents.push_back(t);
            uv0.push_back(x / 3.0f);
            uv0.push_back(y / 3.0f);
            for (float u : {x * 2.0f, y * -1.0f, 0.5f})
                uv1.push_back(u);
            for (int c : {x * 60, y * 70, 255 - x * 20, 200})
                colors.push_back(static_cast<std::uint8_t>(c));
            const float w = (x + 1) / 8.0f;
            skin.push_back(BoneWeights4{{1.0f - w, w, 0, 0}, {x, y, 0, 0}});
        }
    EXPECT_TRUE(mesh->SetVertices(positions.data(), 16));
    EXPECT_TRUE(mesh->SetNormals(normals.data(), 16));
    EXPECT_TRUE(mesh->SetTangents(tangents.data(), 16));
    EXPECT_TRUE(mesh->SetUv(0, uv0.data(), 2, 16));
    EXPECT_TRUE(mesh->SetUv(1, uv1.data(), 3, 16));
    EXPECT_TRUE(mesh->SetColors32(colors.data(), 16));
    mesh->SetSubMeshCount(2, false);
    const std::uint16_t first[] = {0, 1, 4, 1, 5, 4};
    const std::uint16_t second[] = {10, 11, 15, 14};
    EXPECT_TRUE(mesh->SetIndices16(first, 6, 0, kMeshTopologyTriangles));
    EXPECT_TRUE(mesh->SetIndices16(second, 4, 1, kMeshTopologyQuads));
    EXPECT_TRUE(mesh->SetBoneWeights(skin.data(), 16));
    return mesh;
}

// The most any decoded value may differ from its source at a bit count over a range.
float Precision(float range, int bits)
{
    return range / float((1 << bits) - 1) * 0.5f + 1e-6f;
}

template <class Read>
void ExpectCloseGeometry(Mesh& source, Mesh& read, int level, const Read& describe)
{
    const MeshCompressionBitCounts bits = GetMeshCompressionBitCounts(level);
    ASSERT_EQ(read.GetVertexCount(), 16u) << describe;
    EXPECT_EQ(read.GetAvailableChannels(), source.GetAvailableChannels()) << describe;
    std::vector<Vector3f> a(16), b(16);
    source.GetVertices(a.data());
    read.GetVertices(b.data());
    for (int v = 0; v < 16; ++v)
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(a[v][c], b[v][c], Precision(4.5f, bits.vertex)) << describe << " position " << v;
    source.GetNormals(a.data());
    read.GetNormals(b.data());
    for (int v = 0; v < 16; ++v)
    {
        // x and y are quantised over [-1, 1] or less; z follows from them.
        EXPECT_NEAR(a[v].x, b[v].x, Precision(2, bits.normal)) << describe;
        EXPECT_GT(a[v].z * b[v].z, 0.0f) << describe << " the sign of z";
        EXPECT_NEAR(b[v].x * b[v].x + b[v].y * b[v].y + b[v].z * b[v].z, 1.0f, 1e-4f) << describe;
    }
    std::vector<float> ua(48), ub(48);
    source.GetUv(1, ua.data(), 3);
    read.GetUv(1, ub.data(), 3);
    for (int i = 0; i < 48; ++i)
        ASSERT_NEAR(ua[i], ub[i], 0.02f) << describe << " uv1 " << i;
    std::vector<std::uint8_t> ca(64), cb(64);
    source.GetColors32(ca.data());
    read.GetColors32(cb.data());
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR(ca[i], cb[i], 255.0f / ((1 << bits.color) - 1) * 0.5f + 1) << describe << " colour " << i;
    std::vector<std::uint32_t> ia, ib;
    dynamic_array<std::uint32_t> indices(kMemTempAlloc);
    for (std::uint32_t s = 0; s < 2; ++s)
    {
        source.GetIndices(indices, static_cast<int>(s));
        ia.insert(ia.end(), indices.begin(), indices.end());
        read.GetIndices(indices, static_cast<int>(s));
        ib.insert(ib.end(), indices.begin(), indices.end());
    }
    EXPECT_EQ(ia, ib) << describe << ": indices are exact";
    ASSERT_EQ(read.GetMeshData().m_Skin.size(), 16u) << describe;
    for (int v = 0; v < 16; ++v)
    {
        const BoneWeights4& sa = source.GetMeshData().m_Skin[v];
        const BoneWeights4& sb = read.GetMeshData().m_Skin[v];
        EXPECT_NEAR(sa.weight[0], sb.weight[0], 1.0f / 31) << describe;
        EXPECT_NEAR(sb.weight[0] + sb.weight[1], 1.0f, 1e-6f) << describe << " weights sum to 1";
        EXPECT_EQ(sa.boneIndex[1], sb.boneIndex[1]) << describe;
    }
}
} // namespace

TEST(PackedBitVector, FloatCodingFollowsTheWorkedValues)
{
    PackedBitVector<true> packed;
    const float values[] = {0, 1, 0.5f};
    packed.EncodeFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(packed.m_NumItems, 3u);
    EXPECT_EQ(packed.m_Range, 1.0f);
    EXPECT_EQ(packed.m_Start, 0.0f);
    EXPECT_EQ(packed.m_BitSize, 2);
    EXPECT_EQ(Bytes(packed.m_Data), std::vector<std::uint8_t>{0x2C});
    float decoded[3];
    ASSERT_TRUE(packed.DecodeFloats(decoded, 1, 4, 0, -1));
    EXPECT_EQ(decoded[0], 0.0f);
    EXPECT_EQ(decoded[1], 1.0f);
    EXPECT_FLOAT_EQ(decoded[2], 0.6666667f);
    // From item 1 on, two items.
    ASSERT_TRUE(packed.DecodeFloats(decoded, 1, 4, 1, 2));
    EXPECT_EQ(decoded[0], 1.0f);
    EXPECT_FALSE(packed.DecodeFloats(decoded, 1, 4, 2, 2)) << "items past the end are refused";

    // Identical values: no bits; NaN: left out of the range and coded 0.
    const float same[] = {2.5f, 2.5f};
    packed.EncodeFloats(same, 2, 8, 1, 10, false);
    EXPECT_EQ(packed.m_BitSize, 0);
    EXPECT_TRUE(packed.m_Data.empty());
    ASSERT_TRUE(packed.DecodeFloats(decoded, 2, 8, 0, 1));
    EXPECT_EQ(decoded[1], 2.5f);
    const float withNaN[] = {1, NAN, 3};
    packed.EncodeFloats(withNaN, 1, 4, 3, 8, false);
    EXPECT_EQ(packed.m_Range, 2.0f);
    ASSERT_TRUE(packed.DecodeFloats(decoded, 1, 4, 0, -1));
    EXPECT_EQ(decoded[1], 1.0f);

    // Adjusted bit sizes: 16 + ceil(log2 4.5) = 19; a range of 40000 stops at 24; a tiny one at 1.
    struct Case
    {
        float range;
        int expectedBits;
    };
    for (const Case& c : {Case{4.5f, 19}, Case{40000.0f, 24}, Case{1e-9f, 1}})
    {
        const float ends[] = {0, c.range};
        packed.EncodeFloats(ends, 2, 8, 1, 16, true);
        EXPECT_EQ(packed.m_BitSize, c.expectedBits) << c.range;
    }
}

TEST(PackedBitVector, IntegerAndQuaternionCodingFollowTheWorkedValues)
{
    PackedBitVector<false> ints;
    const std::uint16_t values[] = {0, 5, 3};
    ints.EncodeInts16(values, 3);
    EXPECT_EQ(ints.m_BitSize, 3);
    EXPECT_EQ(Bytes(ints.m_Data), (std::vector<std::uint8_t>{0xE8, 0x00}));
    std::uint16_t back[3];
    ASSERT_TRUE(ints.DecodeInts16(back));
    EXPECT_EQ(back[1], 5);
    EXPECT_EQ(back[2], 3);
    const std::uint16_t zeros[] = {0, 0};
    ints.EncodeInts16(zeros, 2);
    EXPECT_EQ(ints.m_BitSize, 0);
    EXPECT_TRUE(ints.m_Data.empty());
    const std::uint32_t wide[] = {0xFFFFFFFFu, 7};
    ints.EncodeInts32(wide, 2);
    EXPECT_EQ(ints.m_BitSize, 32);
    std::uint32_t wideBack[2];
    ASSERT_TRUE(ints.DecodeInts32(wideBack));
    EXPECT_EQ(wideBack[0], 0xFFFFFFFFu);
    // Bytes short of the items, or a bit size past the form's: refused before any read.
    ints.m_Data.resize(7);
    EXPECT_FALSE(ints.DecodeInts32(wideBack));
    ints.m_Data.resize(8);
    ints.m_BitSize = 33;
    EXPECT_FALSE(ints.DecodeInts32(wideBack));

    PackedQuaternionArray quaternions;
    const Quaternionf identity[] = {Quaternionf(0, 0, 0, 1), Quaternionf(0.5f, -0.5f, 0.5f, -0.5f)};
    quaternions.EncodeQuaternions(identity, 2);
    ASSERT_EQ(quaternions.m_Data.size(), 8u);
    // (0, 0, 0, 1): flags 3, then 255 in 9 bits and 511 twice in 10 bits.
    std::uint32_t first;
    std::memcpy(&first, quaternions.m_Data.data(), 4);
    EXPECT_EQ(first, 3u | (255u << 3) | (511u << 12) | (511u << 22));
    Quaternionf decoded[2];
    ASSERT_TRUE(quaternions.DecodeQuaternions(decoded));
    EXPECT_NEAR(decoded[0].x, -0.0019569f, 1e-7f);
    EXPECT_NEAR(decoded[0].y, -0.0009775f, 1e-7f);
    EXPECT_NEAR(decoded[0].z, -0.0009775f, 1e-7f);
    EXPECT_NEAR(decoded[0].w, 0.9999971f, 1e-7f);
    // Codes are truncated, and the left-out component absorbs their error.
    EXPECT_NEAR(decoded[1].x, 0.5f, 5e-3f);
    EXPECT_NEAR(decoded[1].w, -0.5f, 5e-3f);
    quaternions.m_NumItems = 3;
    EXPECT_FALSE(quaternions.DecodeQuaternions(decoded));
}

TEST_F(MeshTest, SkinWeightsCodeInThirtyFirsts)
{
    Mesh* mesh = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    const BoneWeights4 skin[3] = {BoneWeights4{{1, 0, 0, 0}, {4, 0, 0, 0}},
                                  BoneWeights4{{0.5f, 0.5f, 0, 0}, {1, 2, 0, 0}},
                                  BoneWeights4{{0.25f, 0.25f, 0.25f, 0.25f}, {5, 6, 7, 8}}};
    ASSERT_TRUE(mesh->SetBoneWeights(skin, 3));
    CompressedMesh compressed;
    CompressMeshData(compressed, *mesh, GetMeshCompressionBitCounts(1));
    std::vector<std::uint32_t> weights(compressed.m_Weights.m_NumItems);
    std::vector<std::uint32_t> bones(compressed.m_BoneIndices.m_NumItems);
    ASSERT_TRUE(compressed.m_Weights.DecodeInts32(weights.data()));
    ASSERT_TRUE(compressed.m_BoneIndices.DecodeInts32(bones.data()));
    EXPECT_EQ(weights, (std::vector<std::uint32_t>{31, 15, 16, 7, 7, 7}));
    EXPECT_EQ(bones, (std::vector<std::uint32_t>{4, 1, 2, 5, 6, 7, 8}));

    Mesh* read = Make<Mesh>();
    ASSERT_TRUE(DecompressMeshData(compressed, *read));
    const BoneWeights4& last = read->GetMeshData().m_Skin[2];
    EXPECT_FLOAT_EQ(last.weight[3], 10.0f / 31);
    EXPECT_EQ(last.boneIndex[3], 8);
    EXPECT_FLOAT_EQ(read->GetMeshData().m_Skin[1].weight[1], 16.0f / 31);
}

TEST_F(MeshTest, EachLevelReadsBackWithinItsPrecisionThroughTheVisitors)
{
    for (int level = 1; level <= 3; ++level)
    {
        Mesh* source = FillGrid(Make<Mesh>());
        source->SetMeshCompression(static_cast<std::uint8_t>(level));

        const TestBytes written = WriteObjectStream(*source);
        Mesh* streamed = Make<Mesh>();
        ReadObjectStream(*streamed, written);
        ExpectCloseGeometry(*source, *streamed, level, "stream level " + std::to_string(level));
        EXPECT_EQ(streamed->GetMeshCompression(), level);

        // The type tree is that of an uncompressed mesh; the safe reader decodes through it.
        TypeTree tree(kMemTypeTree);
        ASSERT_TRUE(BuildObjectTypeTree(*source, tree));
        Mesh* plainSource = FillGrid(Make<Mesh>());
        TypeTree plainTree(kMemTypeTree);
        ASSERT_TRUE(BuildObjectTypeTree(*plainSource, plainTree));
        EXPECT_EQ(DescribeTypeTree(tree), DescribeTypeTree(plainTree));
        Mesh* safe = Make<Mesh>();
        const ObjectSafeReadResult result = SafeReadObjectStream(*safe, tree, written);
        EXPECT_TRUE(result.begun);
        EXPECT_FALSE(result.failed);
        ExpectCloseGeometry(*source, *safe, level, "safe level " + std::to_string(level));

        // The compressed stream is smaller than the uncompressed one, and empty where the buffers were.
        EXPECT_LT(written.size(), WriteObjectStream(*plainSource).size());

        // The remapper changes nothing; an object copy is exact.
        PPtrRemapTransfer remap(kNoTransferFlags, true);
        source->VirtualTransferRemap(remap);
        EXPECT_EQ(WriteObjectStream(*source), written);
        const TestBytes copied = WriteObjectStream(*source, kTransferCopyThroughMemory);
        Mesh* copy = Make<Mesh>();
        ReadObjectStream(*copy, copied, kTransferCopyThroughMemory);
        ASSERT_EQ(copy->GetVertexData().GetDataSize(), source->GetVertexData().GetDataSize());
        EXPECT_EQ(std::memcmp(copy->GetVertexData().GetDataPtr(), source->GetVertexData().GetDataPtr(),
                              source->GetVertexData().GetDataSize()),
                  0)
            << "level " << level;
        for (Mesh* mesh : {source, streamed, plainSource, safe, copy})
            Destroy(mesh);
    }
}

TEST_F(MeshTest, PackedArraysThatDoNotFitTogetherLeaveTheMeshUnchanged)
{
    Mesh* source = FillGrid(Make<Mesh>());
    CompressedMesh good;
    CompressMeshData(good, *source, GetMeshCompressionBitCounts(2));
    struct Case
    {
        const char* name;
        void (*spoil)(CompressedMesh&);
    };
    const Case cases[] = {
        {"vertex items not a multiple of 3", [](CompressedMesh& m) { m.m_Vertices.m_NumItems = 47; }},
        {"normals for fewer vertices", [](CompressedMesh& m) { m.m_Normals.m_NumItems = 3; }},
        {"tangent signs missing", [](CompressedMesh& m) { m.m_TangentSigns.m_NumItems = 16; }},
        {"colours for fewer vertices", [](CompressedMesh& m) { m.m_FloatColors.m_NumItems = 4; }},
        {"vertex bytes cut short", [](CompressedMesh& m) { m.m_Vertices.m_Data.resize(5); }},
        {"bit size past 24", [](CompressedMesh& m) { m.m_UV.m_BitSize = 30; }},
        {"texture coordinates for other channels", [](CompressedMesh& m) { m.m_UVInfo = 0x5; }},
        {"an index past the vertices",
         [](CompressedMesh& m) {
             std::vector<std::uint16_t> indices(m.m_Triangles.m_NumItems, 0);
             indices[3] = 16;
             m.m_Triangles.EncodeInts16(indices.data(), static_cast<int>(indices.size()));
         }},
        {"more weights than bone indices",
         [](CompressedMesh& m) {
             std::vector<std::uint32_t> bones(2, 0);
             m.m_BoneIndices.EncodeInts32(bones.data(), 2);
         }},
        {"weights for more vertices",
         [](CompressedMesh& m) {
             std::vector<std::uint32_t> weights(40, 31);
             std::vector<std::uint32_t> bones(40, 1);
             m.m_Weights.EncodeInts32(weights.data(), 40);
             m.m_BoneIndices.EncodeInts32(bones.data(), 40);
         }},
        // Zero bits an item need no data: the count alone must not size the decoding buffers.
        {"billions of weights without bits",
         [](CompressedMesh& m) {
             m.m_Weights.m_NumItems = 0xFFFFFFF0u;
             m.m_Weights.m_BitSize = 0;
             m.m_Weights.m_Data.clear();
         }},
        {"billions of bone indices without bits",
         [](CompressedMesh& m) {
             m.m_BoneIndices.m_NumItems = 0xFFFFFFF0u;
             m.m_BoneIndices.m_BitSize = 0;
             m.m_BoneIndices.m_Data.clear();
         }},
        {"billions of indices without bits",
         [](CompressedMesh& m) {
             m.m_Triangles.m_NumItems = 0xFFFFFFF0u;
             m.m_Triangles.m_BitSize = 0;
             m.m_Triangles.m_Data.clear();
         }},
    };
    for (const Case& c : cases)
    {
        CompressedMesh spoiled;
        CompressMeshData(spoiled, *source, GetMeshCompressionBitCounts(2));
        c.spoil(spoiled);
        Mesh* target = MakeMesh({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0, 1, 2});
        LogCapture log;
        EXPECT_FALSE(DecompressMeshData(spoiled, *target)) << c.name;
        ASSERT_EQ(log.Entries().size(), 1u) << c.name;
        EXPECT_EQ(log.Entries()[0].message, "Corrupt compressed mesh");
        EXPECT_EQ(log.Entries()[0].instanceID, target->GetInstanceID());
        EXPECT_EQ(target->GetVertexCount(), 3u) << c.name;
        EXPECT_EQ(target->GetTotalIndexCount(), 3u) << c.name;
        Vector3f positions[3];
        ASSERT_TRUE(target->GetVertices(positions));
        EXPECT_EQ(positions[2].z, 9.0f) << c.name;
        Destroy(target);
    }
    Mesh* target = Make<Mesh>();
    EXPECT_TRUE(DecompressMeshData(good, *target));
}
