// Instanced draws from explicit arrays over a recording device: draws of at most the pass's
// capacity, the caller's store applied as it is when its arrays reach, later draws from their own
// slices, the material's values for what the caller lacks or past a short array, exact inverses,
// and the stores command buffers build from matrices and a block.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/GLProgramTestSupport.h"
#include "Runtime/Graphics/InstancedArrayDrawing.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// What reached the device, in order: "base" (the base instance applied), "shared" (a store kept,
// with its copy) and "draw N" (an instanced draw of N).
class ArrayTestDevice : public NullGfxDevice
{
public:
    void SetShaderPropertiesShared(const ShaderPropertyStore& properties) override
    {
        events.push_back("shared");
        sharedPointers.push_back(&properties);
        stores.push_back(std::make_unique<ShaderPropertyStore>(kMemTempAlloc, properties));
    }
    void SetShaderPropertiesCopied(const ShaderPropertyStore& properties) override
    {
        const int index = properties.Find(GetBaseInstanceIDName(), kShaderPropFloat);
        events.push_back(index >= 0 ? "base " + std::to_string(properties.GetRawFloatAt(index)) : "copied");
    }
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int, const DrawBuffersRange* ranges, int rangeCount,
                     VertexDeclaration*, std::uint32_t) override
    {
        ASSERT_EQ(rangeCount, 1);
        EXPECT_EQ(ranges[0].indexCount, 6u) << "the caller's range";
        events.push_back("draw " + std::to_string(ranges[0].instanceCount));
    }

    std::vector<std::string> events;
    std::vector<const ShaderPropertyStore*> sharedPointers;
    std::vector<std::unique_ptr<ShaderPropertyStore>> stores;
};

int ID(const char* name)
{
    return InternTestName(name);
}

Matrix4x4f Translation(float x)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = x;
    matrix.Get(1, 1) = 2.0f;
    return matrix;
}

class InstancedArrayDrawingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetShaderPropertyNameInterner(&InternTestName);
        SetCurrentThreadGfxDevice(&m_Device);
        m_Geometry.range = DrawBuffersRange{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        m_Material.SetVector(ID("_Color"), Vector4f(0.0f, 1.0f, 0.0f, 1.0f), 0);
        m_Material.SetFloat(ID("_Scale"), 0, 7.0f);
    }
    void TearDown() override
    {
        SetCurrentThreadGfxDevice(nullptr);
        SetShaderPropertyNameInterner(nullptr);
    }

    // An instancing buffer of arrays of capacity elements: the world matrices, "_Color", "_Scale"
    // and, when asked, the inverse matrices.
    void InitPass(int capacity, bool inverses)
    {
        const int buffer = m_Program.AddConstantBuffer("InstancingBuffer", 65536, 0, kConstantBufferInstancing);
        m_Program.AddMatrixParam("moxel_ObjectToWorldArray", 0, capacity, kShaderParamFloat, 4, 4, buffer, nullptr);
        if (inverses)
            m_Program.AddMatrixParam("moxel_WorldToObjectArray", 0, capacity, kShaderParamFloat, 4, 4, buffer,
                                     nullptr);
        m_Program.AddValueParam("_Color", 0, capacity, kShaderParamFloat, 4, buffer, nullptr);
        m_Program.AddValueParam("_Scale", 0, capacity, kShaderParamFloat, 1, buffer, nullptr);
        ASSERT_TRUE(m_Program.FinishSetup());
        const GpuProgramParameters* programs[kInstancingStageCount] = {&m_Program};
        m_Props.Init(programs);
        m_Props.materialProperties = &m_Material;
    }

    // The caller's store: count world matrices (x = 0, 1, 2 ...) and, when colors is not 0, that
    // many colours (red = 0.1 x index).
    void FillArrays(int count, int colors)
    {
        std::vector<Matrix4x4f> matrices;
        for (int i = 0; i < count; ++i)
            matrices.push_back(Translation(float(i)));
        BuildInstancedDrawProperties(m_Arrays, matrices.data(), count, nullptr);
        if (colors == 0)
            return;
        std::vector<Vector4f> values;
        for (int i = 0; i < colors; ++i)
            values.emplace_back(0.1f * float(i), 0.0f, 0.0f, 1.0f);
        m_Arrays.SetArray(ID("_Color"), kShaderPropVector, values.data(), colors);
    }

    void Draw() { DrawInstancedWithPropertyArrays(m_Props, m_Arrays, m_Geometry, 0x1); }

    static Vector4f VectorAt(const ShaderPropertyStore& store, const char* name, int element)
    {
        const int index = store.Find(ID(name), kShaderPropVector);
        EXPECT_GE(index, 0) << name;
        Vector4f value(-1.0f, -1.0f, -1.0f, -1.0f);
        if (index >= 0)
            std::memcpy(&value, store.GetValuesAt(index) + 16 * element, 16);
        return value;
    }

    ArrayTestDevice m_Device;
    GpuProgramParameters m_Program;
    InstancingProps m_Props;
    ShaderPropertyStore m_Material{kMemTempAlloc};
    ShaderPropertyStore m_Arrays{kMemTempAlloc};
    InstancedGeometry m_Geometry{};
};

TEST_F(InstancedArrayDrawingTest, InstancesSplitIntoDrawsOfTheCapacityWithTheCallersStoreFirst)
{
    InitPass(4, false);
    FillArrays(10, 10);
    Draw();
    EXPECT_EQ(m_Device.events, (std::vector<std::string>{"base 0.000000", "shared", "shared", "draw 4", "shared",
                                                         "draw 4", "shared", "draw 2"}));
    ASSERT_EQ(m_Device.stores.size(), 4u);

    // The property the caller lacks: the material's value for one set of instances, once.
    const ShaderPropertyStore& missing = *m_Device.stores[0];
    const int scale = missing.Find(ID("_Scale"), kShaderPropFloat);
    ASSERT_GE(scale, 0);
    EXPECT_EQ(missing.GetElementCountAt(scale), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reinterpret_cast<const float*>(missing.GetValuesAt(scale))[i], 7.0f);
    EXPECT_EQ(missing.Find(ID("_Color"), kShaderPropVector), -1);

    EXPECT_EQ(m_Device.sharedPointers[1], &m_Arrays) << "the first draw reads the caller's store as it is";
    for (std::size_t draw = 2; draw < 4; ++draw)
    {
        const ShaderPropertyStore& slice = *m_Device.stores[draw];
        const int first = draw == 2 ? 4 : 8;
        const int count = draw == 2 ? 4 : 2;
        const int matrices = slice.Find(GetInstancingBuiltinName(3), kShaderPropMatrix);
        ASSERT_GE(matrices, 0);
        EXPECT_EQ(slice.GetElementCountAt(matrices), count);
        for (int i = 0; i < count; ++i)
        {
            EXPECT_FLOAT_EQ(slice.GetMatrixAt(matrices, i).Get(0, 3), float(first + i));
            EXPECT_FLOAT_EQ(VectorAt(slice, "_Color", i).x, 0.1f * float(first + i));
        }
    }
}

TEST_F(InstancedArrayDrawingTest, ElementsPastAShortArrayTakeTheMaterialsValue)
{
    InitPass(16, false);
    FillArrays(10, 4);
    Draw();
    ASSERT_EQ(m_Device.events.back(), "draw 10");
    const ShaderPropertyStore& built = *m_Device.stores.back();
    EXPECT_NE(m_Device.sharedPointers.back(), &m_Arrays) << "the caller's colours do not reach every instance";
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(VectorAt(built, "_Color", i).x, 0.1f * float(i));
    for (int i = 4; i < 10; ++i)
    {
        const Vector4f color = VectorAt(built, "_Color", i);
        EXPECT_EQ(color.x, 0.0f);
        EXPECT_EQ(color.y, 1.0f) << "the material's green at " << i;
    }
    const int matrices = built.Find(GetInstancingBuiltinName(3), kShaderPropMatrix);
    ASSERT_GE(matrices, 0);
    EXPECT_FLOAT_EQ(built.GetMatrixAt(matrices, 9).Get(0, 3), 9.0f);
}

TEST_F(InstancedArrayDrawingTest, InversesAreExactAndASingularMatrixGivesZero)
{
    InitPass(8, true);
    std::vector<Matrix4x4f> matrices = {Translation(1.0f), Translation(-3.0f), Translation(0.5f)};
    matrices[2].Get(1, 1) = 0.0f;
    BuildInstancedDrawProperties(m_Arrays, matrices.data(), 3, nullptr);
    Draw();
    EXPECT_EQ(m_Device.events, (std::vector<std::string>{"base 0.000000", "shared", "shared", "shared", "draw 3"}));
    EXPECT_EQ(m_Device.sharedPointers[1], &m_Arrays);
    const ShaderPropertyStore& inverses = *m_Device.stores[2];
    EXPECT_EQ(inverses.GetPropertyCount(), 1) << "only the inverses are built beside the caller's store";
    const int index = inverses.Find(GetInstancingBuiltinName(4), kShaderPropMatrix);
    ASSERT_GE(index, 0);
    for (int i = 0; i < 2; ++i)
    {
        Matrix4x4f product = matrices[static_cast<std::size_t>(i)];
        product *= inverses.GetMatrixAt(index, i);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(product.Get(r, c), r == c ? 1.0f : 0.0f, 1e-6f);
    }
    const Matrix4x4f singular = inverses.GetMatrixAt(index, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(singular.GetPtr()[i], 0.0f);
}

TEST_F(InstancedArrayDrawingTest, AStoreWithoutWorldMatricesOrAPassWithoutCapacityDrawsNothing)
{
    InitPass(8, false);
    const Vector4f color(1.0f, 0.0f, 0.0f, 1.0f);
    m_Arrays.SetArray(ID("_Color"), kShaderPropVector, &color, 1);
    Draw();
    EXPECT_TRUE(m_Device.events.empty());

    FillArrays(3, 0);
    InstancingProps unInstanced;
    DrawInstancedWithPropertyArrays(unInstanced, m_Arrays, m_Geometry, 0x1);
    EXPECT_TRUE(m_Device.events.empty());
}

TEST_F(InstancedArrayDrawingTest, DrawPropertiesCopyTheBlockAndCapTheMatricesAt1023)
{
    ShaderPropertyStore block(kMemTempAlloc);
    block.SetFloat(ID("_Scale"), 0, 3.0f);
    std::vector<Matrix4x4f> matrices(1100, Translation(2.0f));
    ShaderPropertyStore store(kMemTempAlloc);
    LogCapture log;
    BuildInstancedDrawProperties(store, matrices.data(), 1100, &block);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("1023"), std::string::npos) << messages[0];
    const int scale = store.Find(ID("_Scale"), kShaderPropFloat);
    ASSERT_GE(scale, 0);
    EXPECT_EQ(store.GetRawFloatAt(scale), 3.0f);
    const int index = store.Find(GetInstancingBuiltinName(3), kShaderPropMatrix);
    ASSERT_GE(index, 0);
    EXPECT_EQ(store.GetElementCountAt(index), 1023);
    EXPECT_FLOAT_EQ(store.GetMatrixAt(index, 1022).Get(0, 3), 2.0f);

    ShaderPropertyStore plain(kMemTempAlloc);
    BuildInstancedDrawProperties(plain, matrices.data(), 5, nullptr);
    EXPECT_EQ(plain.GetPropertyCount(), 1);
    EXPECT_EQ(plain.GetElementCountAt(0), 5);
}
} // namespace
