// Instanced batch drawing over a recording device: array sets of at most the pass's capacity,
// draws split where the geometry changes with their base instances, property batches by block
// layout, and the per-instance values written into the arrays (matrices and their inverses,
// quantised LOD fades, sprite colours and flips, block values and the material's defaults).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Renderers/InstancedBatchDrawing.h"

namespace
{
// Keeps a copy of every instance store and the base instance and instance count of every draw.
class InstancingTestDevice : public NullGfxDevice
{
public:
    struct Draw
    {
        float baseInstanceID;
        std::uint32_t instanceCount;
        std::uint32_t firstIndexByte; // names the geometry the callback gave
    };
    void SetShaderPropertiesShared(const ShaderPropertyStore& properties) override
    {
        stores.push_back(std::make_unique<ShaderPropertyStore>(kMemTempAlloc, properties));
    }
    void SetShaderPropertiesCopied(const ShaderPropertyStore& properties) override
    {
        const int index = properties.Find(GetBaseInstanceIDName(), kShaderPropFloat);
        baseInstanceID = index >= 0 ? properties.GetRawFloatAt(index) : -1.0f;
    }
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration*, std::uint32_t) override
    {
        ASSERT_EQ(rangeCount, 1);
        draws.push_back(Draw{baseInstanceID, ranges[0].instanceCount, ranges[0].firstIndexByte});
    }
    void SetOddNegativeScale(bool odd) override { oddNegativeScale = odd; }

    float baseInstanceID = -1.0f;
    bool oddNegativeScale = false;
    std::vector<std::unique_ptr<ShaderPropertyStore>> stores;
    std::vector<Draw> draws;
};

int ID(const char* name)
{
    return InternTestName(name);
}

// The geometry of a node is its geometry key plus its draw word as the range's first index byte;
// key 99 has none.
std::vector<std::uint32_t> s_GeometryCalls;
bool TestGeometry(const RenderNode& node, std::uint32_t, std::uint32_t drawWord, InstancedGeometry& out)
{
    s_GeometryCalls.push_back(node.geometryKey * 10 + drawWord);
    out = InstancedGeometry{};
    out.range = DrawBuffersRange{kPrimitiveTriangles, node.geometryKey * 10 + drawWord, 6, 0, 0, 4, 0, 0};
    return node.geometryKey != 99;
}

class InstancedBatchDrawingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetShaderPropertyNameInterner(&InternTestName);
        SetCurrentThreadGfxDevice(&m_Device);
        s_GeometryCalls.clear();
    }
    void TearDown() override
    {
        SetCurrentThreadGfxDevice(nullptr);
        SetShaderPropertyNameInterner(nullptr);
    }

    // A pass whose instancing buffer holds the world matrices (matrixArray elements), "_Color"
    // (colorArray elements) and the built-ins of the flags.
    void InitPass(int matrixArray, int colorArray, std::uint32_t builtins = 0)
    {
        const int buffer =
            m_Program.AddConstantBuffer("InstancingBuffer", 65536, 0, kConstantBufferInstancing);
        m_Program.AddMatrixParam("moxel_ObjectToWorldArray", 0, matrixArray, kShaderParamFloat, 4, 4, buffer,
                                 nullptr);
        m_Program.AddValueParam("_Color", 0, colorArray, kShaderParamFloat, 4, buffer, nullptr);
        if ((builtins & kInstancingWorldToObject) != 0)
            m_Program.AddMatrixParam("moxel_WorldToObjectArray", 0, matrixArray, kShaderParamFloat, 4, 4,
                                     buffer, nullptr);
        if ((builtins & kInstancingLODFade) != 0)
            m_Program.AddValueParam("moxel_LODFadeArray", 0, colorArray, kShaderParamFloat, 1, buffer,
                                    nullptr);
        if ((builtins & kInstancingSpriteColor) != 0)
            m_Program.AddValueParam("moxel_SpriteRendererColorArray", 0, colorArray, kShaderParamFloat, 4,
                                    buffer, nullptr);
        if ((builtins & kInstancingSpriteFlip) != 0)
            m_Program.AddValueParam("moxel_SpriteFlipArray", 0, colorArray, kShaderParamFloat, 4, buffer,
                                    nullptr);
        ASSERT_TRUE(m_Program.FinishSetup());
        const GpuProgramParameters* programs[kInstancingStageCount] = {&m_Program};
        m_Props.Init(programs);
        m_Props.materialProperties = &m_Material;
    }

    RenderNode& AddNode(float x, std::uint32_t geometryKey = 1)
    {
        RenderNode& node = m_Nodes.emplace_back();
        node = RenderNode{};
        node.worldMatrix.SetIdentity();
        node.worldMatrix.Get(0, 3) = x;
        node.geometryKey = geometryKey;
        m_Items.push_back(MeshNodeBatchEntry{static_cast<std::uint32_t>(m_Items.size()), 0});
        return node;
    }

    void Render()
    {
        RenderInstancedBatch(m_Props, m_Nodes.data(), m_Items.data(),
                             static_cast<std::uint32_t>(m_Items.size()), 0x1, &TestGeometry);
    }

    static const Matrix4x4f& MatrixAt(const ShaderPropertyStore& store, const char* name, int element)
    {
        static Matrix4x4f value;
        value = store.GetMatrixAt(store.Find(ID(name), kShaderPropMatrix), element);
        return value;
    }
    static Vector4f VectorAt(const ShaderPropertyStore& store, const char* name, int element)
    {
        const int index = store.Find(ID(name), kShaderPropVector);
        Vector4f value;
        std::memcpy(&value, store.GetValuesAt(index) + 16 * element, 16);
        return value;
    }

    InstancingTestDevice m_Device;
    GpuProgramParameters m_Program;
    ShaderPropertyStore m_Material{kMemTempAlloc};
    InstancingProps m_Props;
    std::vector<RenderNode> m_Nodes;
    std::vector<MeshNodeBatchEntry> m_Items;
};

TEST_F(InstancedBatchDrawingTest, SixHundredInstancesBecomeArraySetsOfTheSmallestArray)
{
    InitPass(500, 250);
    ASSERT_EQ(m_Props.maxInstanceCount, 250u);
    for (int i = 0; i < 600; ++i)
        AddNode(float(i));
    Render();
    ASSERT_EQ(m_Device.stores.size(), 3u);
    const int sizes[] = {250, 250, 100};
    for (int set = 0; set < 3; ++set)
    {
        const ShaderPropertyStore& store = *m_Device.stores[set];
        const int matrices = store.Find(ID("moxel_ObjectToWorldArray"), kShaderPropMatrix);
        ASSERT_GE(matrices, 0);
        EXPECT_EQ(store.GetElementCountAt(matrices), sizes[set]);
        for (int i = 0; i < sizes[set]; ++i)
            ASSERT_EQ(store.GetMatrixAt(matrices, i).Get(0, 3), float(set * 250 + i)) << "set " << set;
    }
    ASSERT_EQ(m_Device.draws.size(), 3u);
    for (int set = 0; set < 3; ++set)
    {
        EXPECT_EQ(m_Device.draws[set].instanceCount, std::uint32_t(sizes[set]));
        EXPECT_EQ(m_Device.draws[set].baseInstanceID, 0.5f);
    }
    EXPECT_EQ(s_GeometryCalls.size(), 1u) << "the geometry stays the same across array sets";
}

TEST_F(InstancedBatchDrawingTest, GeometryChangesDrawFromOneArraySetWithRisingBaseInstances)
{
    InitPass(100, 100);
    AddNode(0.0f, 1);
    AddNode(1.0f, 1);
    AddNode(2.0f, 2);
    AddNode(3.0f, 1);
    AddNode(4.0f, 1);
    m_Items[4].subMeshIndex = 3;
    Render();
    ASSERT_EQ(m_Device.stores.size(), 1u) << "the arrays are filled once";
    struct Expected
    {
        float base;
        std::uint32_t count;
        std::uint32_t geometry;
    };
    const Expected expected[] = {{0.5f, 2, 10}, {2.5f, 1, 20}, {3.5f, 1, 10}, {4.5f, 1, 13}};
    ASSERT_EQ(m_Device.draws.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(m_Device.draws[i].baseInstanceID, expected[i].base) << i;
        EXPECT_EQ(m_Device.draws[i].instanceCount, expected[i].count) << i;
        EXPECT_EQ(m_Device.draws[i].firstIndexByte, expected[i].geometry) << i;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(MatrixAt(*m_Device.stores[0], "moxel_ObjectToWorldArray", i).Get(0, 3), float(i));
}

TEST_F(InstancedBatchDrawingTest, GeometryThatCannotDrawSkipsItsDrawsUntilTheGeometryChanges)
{
    InitPass(2, 2);
    AddNode(0.0f, 99);
    AddNode(1.0f, 99);
    AddNode(2.0f, 99); // a new array set with the same geometry: still nothing to draw
    AddNode(3.0f, 1);
    Render();
    EXPECT_EQ(m_Device.stores.size(), 2u);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(m_Device.draws[0].firstIndexByte, 10u);
    EXPECT_EQ(m_Device.draws[0].baseInstanceID, 1.5f);
    EXPECT_EQ(s_GeometryCalls, (std::vector<std::uint32_t>{990, 10}));
}

TEST_F(InstancedBatchDrawingTest, BlocksOfOneLayoutShareArraysAndOthersTakeLaterSlotsOrTheMaterialsValue)
{
    InitPass(100, 100);
    m_Material.SetVector(ID("_Color"), Vector4f(0.25f, 0.25f, 0.25f, 1.0f), 0);
    ShaderPropertyStore red(kMemTempAlloc);
    red.SetVector(ID("_Color"), Vector4f(1.0f, 0.0f, 0.0f, 1.0f), 0);
    ShaderPropertyStore green(kMemTempAlloc);
    green.SetVector(ID("_Color"), Vector4f(0.0f, 1.0f, 0.0f, 1.0f), 0);
    ShaderPropertyStore other(kMemTempAlloc);
    other.SetFloat(ID("_Unused"), 0, 5.0f);
    red.ComputeHash();
    green.ComputeHash();
    other.ComputeHash();
    ASSERT_EQ(red.GetLayoutHash(), green.GetLayoutHash()) << "the values differ, the layout not";
    for (ShaderPropertyStore* block : {&red, &green, &other})
    {
        RenderNode& node = AddNode(float(m_Nodes.size()));
        node.customProperties = block;
        node.customPropertiesLayoutHash = block->GetLayoutHash();
    }
    AddNode(3.0f); // no block
    Render();
    ASSERT_EQ(m_Device.stores.size(), 1u);
    ASSERT_EQ(m_Device.draws.size(), 1u) << "property batches share the draw";
    EXPECT_EQ(m_Device.draws[0].instanceCount, 4u);
    const ShaderPropertyStore& store = *m_Device.stores[0];
    const Vector4f expected[] = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0.25f, 0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.25f, 1}};
    for (int i = 0; i < 4; ++i)
    {
        const Vector4f color = VectorAt(store, "_Color", i);
        EXPECT_EQ(color.x, expected[i].x) << i;
        EXPECT_EQ(color.y, expected[i].y) << i;
        EXPECT_EQ(color.z, expected[i].z) << i;
    }
}

TEST_F(InstancedBatchDrawingTest, BuiltinArraysCarryInversesFadesAndSpriteValues)
{
    InitPass(10, 10,
             kInstancingWorldToObject | kInstancingLODFade | kInstancingSpriteColor | kInstancingSpriteFlip);
    EXPECT_EQ(m_Props.builtinFlags, kInstancingObjectToWorld | kInstancingWorldToObject | kInstancingLODFade |
                                        kInstancingSpriteColor | kInstancingSpriteFlip);
    SpriteInstanceData sprites[2] = {{{0.1f, 0.2f, 0.3f, 0.4f}, 1, 0}, {{1.0f, 1.0f, 1.0f, 1.0f}, 0, 1}};
    const float fades[] = {0.99f, 0.5f, -0.3f, 0.0f};
    for (int i = 0; i < 4; ++i)
    {
        RenderNode& node = AddNode(float(i + 1));
        node.worldMatrix.Get(1, 1) = 2.0f;
        node.lodFade = fades[i];
        node.customData = i < 2 ? &sprites[i] : nullptr;
    }
    m_Nodes[3].worldMatrix.Get(2, 2) = 0.0f; // singular
    m_Nodes[0].transformType = kTransformTypeOddNegativeScale;
    Render();
    EXPECT_TRUE(m_Device.oddNegativeScale) << "from the first node";
    ASSERT_EQ(m_Device.stores.size(), 1u);
    const ShaderPropertyStore& store = *m_Device.stores[0];
    for (int i = 0; i < 3; ++i)
    {
        Matrix4x4f product = MatrixAt(store, "moxel_WorldToObjectArray", i);
        product *= m_Nodes[i].worldMatrix;
        for (int e = 0; e < 16; ++e)
            EXPECT_NEAR(product[e], (e % 5 == 0) ? 1.0f : 0.0f, 1e-6f)
                << "instance " << i << " element " << e;
    }
    const Matrix4x4f& singular = MatrixAt(store, "moxel_WorldToObjectArray", 3);
    for (int e = 0; e < 16; ++e)
        EXPECT_EQ(singular[e], 0.0f) << "a singular world matrix has the zero inverse";

    const int fadeIndex = store.Find(ID("moxel_LODFadeArray"), kShaderPropFloat);
    ASSERT_GE(fadeIndex, 0);
    const float* stored = reinterpret_cast<const float*>(store.GetValuesAt(fadeIndex));
    EXPECT_EQ(stored[0], 15.0f / 16.0f);
    EXPECT_EQ(stored[1], 8.0f / 16.0f);
    EXPECT_EQ(stored[2], 0.3f) << "fading out passes unquantised";
    EXPECT_EQ(stored[3], 0.0f);

    EXPECT_EQ(VectorAt(store, "moxel_SpriteRendererColorArray", 0).y, 0.2f);
    const Vector4f flip0 = VectorAt(store, "moxel_SpriteFlipArray", 0);
    const Vector4f flip1 = VectorAt(store, "moxel_SpriteFlipArray", 1);
    EXPECT_EQ(flip0.x, -1.0f);
    EXPECT_EQ(flip0.y, 1.0f);
    EXPECT_EQ(flip1.x, 1.0f);
    EXPECT_EQ(flip1.y, -1.0f);
}

TEST_F(InstancedBatchDrawingTest, ArraysShorterThanTheRangeAreFilledOnlyAsFarAsTheyReach)
{
    InitPass(8, 8);
    ShaderPropertyStore* store = m_Props.CreateInstanceStore(3);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 6; ++i)
        AddNode(float(i + 1));
    // Slots 2-7 of arrays of 3: only slot 2 is written, and nothing past the arrays (ASan).
    FillInstanceArrays(m_Props, *store, 2, m_Items.data(), 6, m_Nodes.data());
    const int matrices = store->Find(ID("moxel_ObjectToWorldArray"), kShaderPropMatrix);
    EXPECT_EQ(store->GetElementCountAt(matrices), 3);
    EXPECT_EQ(store->GetMatrixAt(matrices, 2).Get(0, 3), 1.0f);
    EXPECT_EQ(store->GetMatrixAt(matrices, 0).Get(0, 3), 0.0f) << "slots before the range are left alone";
    store->Release();
}
} // namespace
