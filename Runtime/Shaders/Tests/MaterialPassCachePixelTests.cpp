// A material's recorded pass states on llvmpipe, read back from the window: through the threaded
// client a second SetPass with the same keywords replays the recording instead of applying the
// pass and draws the same pixels as the fresh application; a material change or another keyword
// set applies afresh. The direct OpenGL device records nothing, so every SetPass applies.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Materials/ShaderPassLookup.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/ShaderPassPixelFixture.h"
#include "Tests/Support/DriverLeakSuppressions.h"

using namespace shadertest;

// The worker thread of the threaded client takes the context over, and SDL keeps that thread's
// blocks for itself after it ends: the drivers' own blocks, not leaks of the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS;
}

namespace
{
GfxDevice* MakeGLDevice(int renderer, std::uint32_t)
{
    return CreateGfxDeviceGLES(renderer);
}

// The shader objects over a window, with the OpenGL device direct or behind the threaded client.
class MaterialPassCacheTest : public ShaderGLContextTest, public testing::WithParamInterface<bool>
{
protected:
    static void SetUpTestSuite() { PinGraphicsDrivers(); }

    void SetUp() override
    {
        ShaderGLContextTest::SetUp();
        if (HasFatalFailure())
            return;
        SetShaderPropertyNameInterner(&PropertyNameToID);
        SetShaderSubProgramDestroy(&DeleteShaderSubProgramOn);
        m_Device = GetParam() ? CreateGfxDeviceClient(kGfxRendererOpenGLCore, kGfxCreateThreaded, &MakeGLDevice)
                              : MakeGLDevice(kGfxRendererOpenGLCore, 0);
        ASSERT_NE(m_Device, nullptr);
        SetGfxDevice(m_Device);
        if (!GetParam())
            SetRealGfxDevice(m_Device);
        m_Declaration = PrepareClipSpaceDraws(*m_Device);
        const Vertex quad[4] = {{{-0.5f, -0.5f, 0}, {0, 0, 1}},
                                {{0.5f, -0.5f, 0}, {0, 0, 1}},
                                {{-0.5f, 0.5f, 0}, {0, 0, 1}},
                                {{0.5f, 0.5f, 0}, {0, 0, 1}}};
        const std::uint16_t indices[6] = {0, 2, 1, 2, 3, 1};
        m_Vertices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(quad), kGfxBufferTargetVertex, kGfxBufferUsageStatic, sizeof(Vertex)}, quad, 0);
        m_Indices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(indices), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2}, indices, 0);
        m_Context.stateFlag = 1;
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Materials and shaders go while the device that made their programs exists.
            ProcessDeferredShaderWork();
            ReleaseErrorShaderData();
            for (const TypeInfo* type : {TypeOf<Material>(), TypeOf<Shader>()})
            {
                dynamic_array<Object*> left(kMemTempAlloc);
                Object::FindObjectsOfType(type, left, true);
                for (Object* object : left)
                    DeleteObject(object);
            }
            m_Device->DeleteBuffer(m_Vertices);
            m_Device->DeleteBuffer(m_Indices);
            // Behind the client the worker destroys the real device it registered.
            if (!GetParam())
                SetRealGfxDevice(nullptr);
            SetGfxDevice(nullptr);
            MOXEL_DELETE(m_Device, kMemGfxDevice);
            SetGfxThreadingMode(kGfxThreadingModeAutomatic);
        }
        SetShaderSubProgramDestroy(nullptr);
        SetShaderPropertyNameInterner(nullptr);
        ShaderGLContextTest::TearDown();
    }

    // A material of an unlit shader whose keyword variant swaps red and blue.
    Material* MakeMaterial()
    {
        SerializedPass stored = NormalPass("Base", "ALWAYS", UnlitCode(), "");
        stored.m_Programs[1].m_SubPrograms.push_back(TestSubProgram(UnlitCode("_Color.bgra"), "CACHE_SWAP"));
        stored.m_Programs[2].m_SubPrograms.push_back(TestSubProgram("", "CACHE_SWAP"));
        stored.m_State.culling.val = 0.0f;
        stored.m_State.zTest.val = 8.0f;
        Shader* shader = MakeShader("Pixel/PassCache", {Property("_Color", kSerializedPropColor, 1, 1, 1, 1)},
                                    {SubShaderOf(0, {stored})});
        if (shader == nullptr || !shader->IsSupported())
            return nullptr;
        Material* material = Material::CreateMaterial(shader, 0);
        if (material != nullptr)
            material->SetColor(PropertyID("_Color"), ColorRGBAf(1.0f, 0.0f, 0.5f, 1.0f));
        return material;
    }

    // One frame: cleared, the material's pass 0 set (through its cache) and the quad drawn; the
    // centre pixel, and how many passes were applied for it.
    std::vector<std::uint8_t> DrawFrame(Material& material, int& appliedPasses)
    {
        m_Device->BeginFrame();
        m_Device->SetViewport(RectInt{0, 0, kWidth, kHeight});
        m_Device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        const int before = m_Device->GetFrameStats().setPassCalls;
        const int channels = material.SetPass(0, m_Context, 0, kApplyPassUseCache);
        appliedPasses = m_Device->GetFrameStats().setPassCalls - before;
        const VertexStreamSource streams[] = {{m_Vertices, sizeof(Vertex)}};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        m_Device->DrawBuffers(m_Indices, streams, 1, &range, 1, m_Declaration,
                              channels > 0 ? static_cast<std::uint32_t>(channels) : 3u);
        m_Device->EndFrame();
        std::vector<std::uint8_t> pixels(kWidth * kHeight * 4, 0xCD);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        m_Device->PresentFrame();
        const std::uint8_t* centre = &pixels[((kHeight / 2) * kWidth + kWidth / 2) * 4];
        return std::vector<std::uint8_t>(centre, centre + 4);
    }

    std::size_t CachedPasses(const Material& material) const
    {
        return material.GetSharedMaterialData()->passStateCache.GetEntryCount();
    }

    GfxDevice* m_Device = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    ShaderPassContext m_Context{kMemShader};
};

TEST_P(MaterialPassCacheTest, AHitReplaysTheRecordingAndDrawsTheSamePixelsAsAFreshApply)
{
    const bool threaded = GetParam();
    Material* material = MakeMaterial();
    ASSERT_NE(material, nullptr);
    const std::vector<std::uint8_t> magenta = {255, 0, 128, 255};
    const auto near = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        for (int c = 0; c < 4; ++c)
            if (a[c] > b[c] + 1 || b[c] > a[c] + 1)
                return false;
        return true;
    };

    int applied = 0;
    const std::vector<std::uint8_t> fresh = DrawFrame(*material, applied);
    EXPECT_TRUE(near(fresh, magenta)) << int(fresh[0]) << " " << int(fresh[1]) << " " << int(fresh[2]);
    EXPECT_EQ(applied, 1) << "a miss applies the pass";
    EXPECT_EQ(CachedPasses(*material), 1u) << "the pass has its entry";

    const std::vector<std::uint8_t> replayed = DrawFrame(*material, applied);
    EXPECT_EQ(replayed, fresh);
    EXPECT_EQ(applied, threaded ? 0 : 1) << "only the threaded client records, so only it replays";

    // Another keyword set is another slot: applied afresh once, then replayed.
    const int swap = RegisterShaderKeyword(core::string("CACHE_SWAP"));
    m_Context.keywords.Enable(swap);
    const std::vector<std::uint8_t> swapped = DrawFrame(*material, applied);
    EXPECT_TRUE(near(swapped, {128, 0, 255, 255}));
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(DrawFrame(*material, applied), swapped);
    EXPECT_EQ(applied, threaded ? 0 : 1);
    m_Context.keywords.Disable(swap);
    EXPECT_EQ(DrawFrame(*material, applied), fresh) << "the first slot still holds the first keyword set";
    EXPECT_EQ(applied, threaded ? 0 : 1);

    // A change of the material empties its cache: the new colour is applied, not the recording.
    material->SetColor(PropertyID("_Color"), ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(CachedPasses(*material), 0u);
    EXPECT_EQ(DrawFrame(*material, applied), std::vector<std::uint8_t>({0, 255, 0, 255}));
    EXPECT_EQ(applied, 1);
}

TEST_P(MaterialPassCacheTest, RemovedVariantsAndDestroyedShadersLeaveNoReachableEntry)
{
    Material* material = MakeMaterial();
    ASSERT_NE(material, nullptr);
    int applied = 0;
    DrawFrame(*material, applied);
    DrawFrame(*material, applied);
    ASSERT_EQ(CachedPasses(*material), 1u);

    // The variants the recording bound are destroyed: the next SetPass finds no entry of them.
    Shader* shader = material->GetShader();
    RuntimeShader* form = shader->GetRuntimeShader();
    ShaderPass* pass = form->GetSubShader(0).GetPass(0);
    dynamic_array<ShaderKeywordSet> plain(kMemTempAlloc);
    plain.push_back(ShaderKeywordSet());
    for (int s = 0; s < kPassProgramSlotCount; ++s)
        if (Program* program = pass->GetState().GetProgram(s))
            program->RemoveVariants(plain);
    DrawFrame(*material, applied);
    EXPECT_EQ(applied, 1) << "applied afresh (with the error shader's programs, as no variant is left)";

    // Deleting the shader empties every material's cache before its passes go.
    DrawFrame(*material, applied);
    DeleteObject(shader);
    EXPECT_EQ(CachedPasses(*material), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, MaterialPassCacheTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Threaded" : "Direct"; });
} // namespace
