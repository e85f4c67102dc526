// Shader warm-up on a scripted device with a recording geometry buffer: a collection
// draws each listed variant once with the first eligible pass of its type, under the frame bracket,
// with the device's matrices restored; WarmupAllShaders counts and logs; the null device and an
// unusable device draw nothing.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/Tests/RecordingGeometryBuffer.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/ShaderWarmup.h"
#include "Runtime/Shaders/Tests/ScriptedDeviceShaderTest.h"

using namespace shadertest;

namespace
{
constexpr ClassID kCollectionClassID = 200;
constexpr int kPassAlways = 0;
constexpr int kPassVertex = 1;

// A scripted OpenGL-core device whose dynamic geometry buffer records its draws and which counts
// the frames it is asked to open and close.
class WarmupDevice : public ScriptedDevice
{
public:
    WarmupDevice() : ScriptedDevice(kGfxRendererOpenGLCore) {}
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override
    {
        return refuseGeometry ? nullptr : MOXEL_NEW(RecordingGeometryBuffer, GetMemoryLabel());
    }
    void BeginFrame() override
    {
        ++framesBegun;
        NullGfxDevice::BeginFrame();
    }
    void EndFrame() override
    {
        ++framesEnded;
        NullGfxDevice::EndFrame();
    }
    bool IsValidState() override { return validState; }
    // Sources of the vertex programs created, as they are asked for.
    GpuProgram* CreateGpuProgram(int type, const char* source, CreateGpuProgramOutput& output) override
    {
        sources.push_back(source);
        return ScriptedDevice::CreateGpuProgram(type, source, output);
    }
    RecordingGeometryBuffer& Geometry() { return *static_cast<RecordingGeometryBuffer*>(GetDynamicGeometryBuffer()); }
    void SetRendererForTest(GfxDeviceRenderer renderer) { m_Renderer = renderer; }

    int framesBegun = 0;
    int framesEnded = 0;
    bool validState = true;
    bool refuseGeometry = false;
    std::vector<std::string> sources;
};

class ShaderWarmupTest : public ScriptedDeviceShaderTest<WarmupDevice>
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(ShaderVariantCollection::RegisterFactory());
        ShaderTest::RegisterTestClasses();
    }
    void SetUp() override
    {
        ScriptedDeviceShaderTest::SetUp();
        ResolveStaticVertexFormats();
        m_SavedLOD = Shader::GetGlobalMaximumLOD();
    }
    void TearDown() override
    {
        Shader::SetGlobalMaximumLOD(m_SavedLOD);
        dynamic_array<Object*> left(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<ShaderVariantCollection>(), left, true);
        for (Object* object : left)
            DeleteObject(object);
        ScriptedDeviceShaderTest::TearDown();
        AttachCoreClassFactory(kCollectionClassID, nullptr, 0);
    }

    ShaderVariantCollection& Collection()
    {
        Object* made = ProduceObject(TypeOf<ShaderVariantCollection>(), 0, kMemShader, kCreateObjectDefault);
        EXPECT_NE(made, nullptr);
        return *static_cast<ShaderVariantCollection*>(made);
    }

    static ShaderKeywordSet Keywords(const char* names)
    {
        ShaderKeywordSet set;
        set.FromString(core::string(names));
        return set;
    }

    static Matrix4x4f Scaled(float factor)
    {
        Matrix4x4f matrix;
        matrix.SetIdentity();
        for (int i = 0; i < 16; ++i)
            matrix.m_Data[i] += factor * static_cast<float>(i);
        return matrix;
    }

    static bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        return std::memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0;
    }

    size_t Draws() { return m_Device.Geometry().draws.size(); }

    int m_SavedLOD = 0;
};

// A pass of the light mode with a vertex program of the plain variant and one keyed by keyword.
SerializedPass KeyedPass(const char* lightMode, const char* plain, const char* keyed, const char* keyword)
{
    SerializedPass pass = NormalPass("", lightMode, plain, "ok fragment");
    pass.m_Programs[1].m_SubPrograms.push_back(TestSubProgram(keyed, keyword));
    return pass;
}

TEST_F(ShaderWarmupTest, EmptyCollectionIsMarkedWithoutOpeningAFrame)
{
    ShaderVariantCollection& collection = Collection();
    WarmUpShaderVariantCollection(collection);
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(m_Device.framesBegun, 0);
}

TEST_F(ShaderWarmupTest, ListedVariantsDrawOnceWithTheFirstEligiblePassAndMatricesComeBack)
{
    // The LOD 500 sub-shader is beyond the limit; in the LOD 100 one the first VERTEX pass draws.
    Shader* shader = MakeShader(
        "Warm/Listed", {},
        {SubShaderOf(500, {NormalPass("", "ALWAYS", "ok far", "ok far fragment")}),
         SubShaderOf(100, {KeyedPass("VERTEX", "ok plain", "ok keyed", "WARM_KEYED"),
                           NormalPass("", "VERTEX", "ok second", "ok second fragment")})});
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    // Set once the shader system is up (the first shader starts it with no limit).
    Shader::SetGlobalMaximumLOD(200);
    ShaderVariantCollection& collection = Collection();
    ASSERT_TRUE(collection.AddVariant(shader, kPassVertex, ShaderKeywordSet()));
    ASSERT_TRUE(collection.AddVariant(shader, kPassVertex, Keywords("WARM_KEYED")));
    ASSERT_TRUE(collection.AddVariant(shader, kPassAlways, ShaderKeywordSet())) << "no eligible pass";

    m_Device.SetWorldMatrix(Scaled(1.0f));
    m_Device.SetViewMatrix(Scaled(2.0f));
    m_Device.SetProjectionMatrix(Scaled(3.0f));
    const Matrix4x4f world = m_Device.GetWorldMatrix();
    const Matrix4x4f view = m_Device.GetViewMatrix();
    const Matrix4x4f projection = m_Device.GetProjectionMatrix();
    m_Device.sources.clear();

    WarmUpShaderVariantCollection(collection);
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(m_Device.framesBegun, 1);
    EXPECT_EQ(m_Device.framesEnded, 1);
    ASSERT_EQ(Draws(), 2u) << "one draw per variant with a pass; programs made: "
                           << testing::PrintToString(m_Device.sources);
    const RecordingGeometryBuffer::Draw& draw = m_Device.Geometry().draws[0];
    EXPECT_EQ(draw.stride, 60);
    EXPECT_EQ(draw.availableChannelMask, 159u);
    EXPECT_EQ(draw.vertices, std::vector<std::uint8_t>(180, 0));
    ASSERT_EQ(draw.records.size(), 1u);
    EXPECT_EQ(draw.records[0].topology, 1);
    EXPECT_EQ(draw.records[0].vertexCount, 3);
    ASSERT_EQ(m_Device.Geometry().commits.size(), 1u) << "one chunk for every draw";
    for (const std::string& source : m_Device.sources)
        EXPECT_EQ(source.find("far"), std::string::npos) << "the sub-shader beyond the LOD limit: " << source;
    EXPECT_TRUE(SameMatrix(m_Device.GetWorldMatrix(), world));
    EXPECT_TRUE(SameMatrix(m_Device.GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(m_Device.GetProjectionMatrix(), projection));

    // Warmed: nothing again, even with the limit raised, until the collection changes.
    Shader::SetGlobalMaximumLOD(1000);
    WarmUpShaderVariantCollection(collection);
    EXPECT_EQ(Draws(), 2u);
    EXPECT_EQ(m_Device.framesBegun, 1);
    ASSERT_TRUE(collection.RemoveVariant(shader, kPassVertex, Keywords("WARM_KEYED")));
    WarmUpShaderVariantCollection(collection);
    EXPECT_EQ(Draws(), 4u) << "the ALWAYS pass of the LOD 500 sub-shader is eligible now";
}

TEST_F(ShaderWarmupTest, AGrabPassFirstOfItsTypeDrawsNothing)
{
    Shader* shader =
        MakeShader("Warm/Grab", {}, {SubShaderOf(0, {GrabPassNamed(""), NormalPass("", "ALWAYS", "ok", "ok")})});
    ASSERT_NE(shader, nullptr);
    ShaderVariantCollection& collection = Collection();
    ASSERT_TRUE(collection.AddVariant(shader, kPassAlways, ShaderKeywordSet()));
    WarmUpShaderVariantCollection(collection);
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(ShaderWarmupTest, AnUnusableDeviceClosesItsFrameAndTheCollectionCountsAsWarmed)
{
    Shader* shader = MakeShader("Warm/Invalid", {}, {SubShaderOf(0, {NormalPass("", "ALWAYS", "ok", "ok")})});
    ShaderVariantCollection& collection = Collection();
    ASSERT_TRUE(collection.AddVariant(shader, kPassAlways, ShaderKeywordSet()));
    m_Device.validState = false;
    WarmUpShaderVariantCollection(collection);
    m_Device.validState = true;
    EXPECT_TRUE(collection.IsWarmedUp());
    EXPECT_EQ(m_Device.framesBegun, 1);
    EXPECT_EQ(m_Device.framesEnded, 1);
    EXPECT_EQ(Draws(), 0u);
}

TEST_F(ShaderWarmupTest, AFrameAlreadyOpenIsLeftOpen)
{
    Shader* shader = MakeShader("Warm/Open", {}, {SubShaderOf(0, {NormalPass("", "ALWAYS", "ok", "ok")})});
    ShaderVariantCollection& collection = Collection();
    ASSERT_TRUE(collection.AddVariant(shader, kPassAlways, ShaderKeywordSet()));
    m_Device.BeginFrame();
    WarmUpShaderVariantCollection(collection);
    EXPECT_EQ(m_Device.framesBegun, 1);
    EXPECT_EQ(m_Device.framesEnded, 0);
    EXPECT_TRUE(m_Device.IsInsideFrame());
    EXPECT_EQ(Draws(), 1u);
    m_Device.EndFrame();
}

TEST_F(ShaderWarmupTest, WarmupAllShadersDrawsEveryVariantOfTheRicherProgramAndLogs)
{
    // Vertex program of two variants against a fragment program of one: the vertex one is warmed.
    MakeShader("Warm/All", {}, {SubShaderOf(0, {KeyedPass("ALWAYS", "ok plain", "ok keyed", "WARM_ALL_KEYED")})});
    // A grab pass counts nothing (a normal pass without programs is removed when the shader builds).
    MakeShader("Warm/Grab", {}, {SubShaderOf(0, {GrabPassNamed("")})});
    {
        LogCapture log;
        WarmupAllShaders();
        EXPECT_TRUE(Heard(log, "Shader warmup: 2 shaders 2 combinations ")) << log.Output();
    }
    EXPECT_EQ(Draws(), 2u);
    EXPECT_EQ(m_Device.framesBegun, 1);
    EXPECT_EQ(m_Device.framesEnded, 1);
}

TEST_F(ShaderWarmupTest, NoGeometryOrTheNullDeviceDrawsAndLogsNothing)
{
    Shader* shader = MakeShader("Warm/Null", {}, {SubShaderOf(0, {NormalPass("", "ALWAYS", "ok", "ok")})});
    ShaderVariantCollection& collection = Collection();
    for (bool nullDevice : {true, false})
    {
        m_Device.SetRendererForTest(nullDevice ? kGfxRendererNull : kGfxRendererOpenGLCore);
        m_Device.refuseGeometry = !nullDevice;
        LogCapture log;
        WarmupAllShaders();
        EXPECT_FALSE(Heard(log, "Shader warmup")) << nullDevice;
        collection.Clear();
        ASSERT_TRUE(collection.AddVariant(shader, kPassAlways, ShaderKeywordSet()));
        WarmUpShaderVariantCollection(collection);
        EXPECT_TRUE(collection.IsWarmedUp());
        EXPECT_EQ(m_Device.framesBegun, m_Device.framesEnded);
    }
    m_Device.SetRendererForTest(kGfxRendererOpenGLCore);
}
} // namespace
