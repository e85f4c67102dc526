// The Vulkan device's draw path on lavapipe under the validation layer: a program made through the
// shared program factory from program data and stored parameters, bound with a parameter blob
// packed from a property sheet, meshes placed by the built-in matrices and read back through the
// device, the default vertex data for channels a mesh lacks, one pipeline per topology, the
// statistics of draw ranges and the ranges that are refused.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Linux/Services/ProcessorCount.h"
#include "Runtime/GfxDevice/DynamicGeometryBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/Tests/TestPropertyNames.h"
#include "Runtime/GfxDevice/Tests/TestPropertySheet.h"
#include "Runtime/GfxDevice/vulkan/GpuProgramsVK.h"
#include "Runtime/GfxDevice/vulkan/Tests/GfxDeviceVKTest.h"
#include "Runtime/GfxDevice/vulkan/Tests/VulkanProgramData.h"
#include "Runtime/GfxDevice/vulkan/VKPropertyNames.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/vulkan/BufferVK.h"
#include "Shaders/CountFragments.h"
#include "Shaders/KeywordColour.h"
#include "Shaders/MaterialColour.h"
#include "Shaders/MeshBuiltins.h"

namespace
{
constexpr int kVulkanProgramType = 25;
constexpr float kMaterial[4] = {1.0f, 0.5f, 0.25f, 1.0f};

int g_PipelineBinds = 0;
PFN_vkCmdBindPipeline g_RealBindPipeline = nullptr;

VKAPI_ATTR void VKAPI_CALL CountingBindPipeline(VkCommandBuffer buffer, VkPipelineBindPoint point,
                                                VkPipeline pipeline)
{
    ++g_PipelineBinds;
    g_RealBindPipeline(buffer, point, pipeline);
}

Matrix4x4f Identity()
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    return matrix;
}

// A quad over x in [left, left + 1], all of y, at depth 0: two triangles of a list.
std::vector<float> QuadTriangles(float left)
{
    const float r = left + 1.0f;
    return {left, -1, 0, 1, r, -1, 0, 1, left, 1, 0, 1, left, 1, 0, 1, r, -1, 0, 1, r, 1, 0, 1};
}

// The same quad as a strip of four vertices.
std::vector<float> QuadStrip(float left)
{
    const float r = left + 1.0f;
    return {left, -1, 0, 1, r, -1, 0, 1, left, 1, 0, 1, r, 1, 0, 1};
}
} // namespace

// The device with a started swap chain as the real device, and the mesh program: its position at
// vertex input 0 and colour at 1 (the meshes here have no colour), placed by moxel_ObjectToWorld
// and moxel_MatrixVP and coloured by the material's _Color.
class GfxDeviceVKDrawTest : public GfxDeviceVKTest
{
protected:
    void SetUp() override
    {
        GfxDeviceVKTest::SetUp();
        if (HasFatalFailure())
            return;
        if (UsesGraphicsJobs())
        {
            MOXEL_DELETE(m_Device, kMemGfxDevice);
            m_Device = MOXEL_NEW(GfxDeviceVK, kMemGfxDevice, kMemGfxDevice, &GetVulkanContext(), true);
            ASSERT_TRUE(m_Device->IsCreated());
        }
        SetRealGfxDevice(m_Device);
        ASSERT_TRUE(StartSwapChain());
        m_Device->SetViewMatrix(Identity());
        m_Device->SetProjectionMatrix(Identity());
        m_Device->UpdateViewProjectionMatrix();
        m_Device->SetWorldMatrix(Identity());
        GfxDepthState depth = {};
        depth.depthWrite = 0;
        depth.depthFunc = 8; // always
        m_Device->SetDepthState(m_Device->CreateDepthState(depth));
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        MakeMeshProgram();
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            for (GfxBuffer* buffer : m_Buffers)
                m_Device->DeleteBuffer(buffer);
            m_Device->DestroyGpuProgram(m_Program);
            m_Device->FinishRendering();
            SetRealGfxDevice(nullptr);
        }
        m_Parameters.reset();
        GfxDeviceVKTest::TearDown();
    }

    virtual bool UsesGraphicsJobs() const { return false; }

    // The mesh program's parameters: the per-draw matrices of the vertex stage, the material colour
    // of the fragment stage.
    static void AddMeshParameters(GpuProgramParameters& parameters)
    {
        const int perDraw =
            parameters.AddConstantBuffer("PerDraw", 128, Code(0, 0, kVertexUse), kConstantBufferOrdinary);
        parameters.AddMatrixParam("moxel_ObjectToWorld", 0, 0, kShaderParamFloat, 4, 4, perDraw, nullptr);
        parameters.AddMatrixParam("moxel_MatrixVP", 64, 0, kShaderParamFloat, 4, 4, perDraw, nullptr);
        const int material =
            parameters.AddConstantBuffer("Material", 16, Code(0, 1, kFragmentUse), kConstantBufferOrdinary);
        parameters.AddValueParam("_Color", 0, 0, kShaderParamFloat, 4, material, nullptr);
    }

    // As the shader data hands a program over: the code by its size, the stored parameters, the
    // attribute slots (position at input 0, colour at 1).
    GpuProgram* MakeProgram(const std::vector<std::uint8_t>& data, const GpuProgramParameters& parameters)
    {
        const std::int32_t slots[8] = {0, -1, 1, -1, -1, -1, -1, -1};
        CreateGpuProgramOutput output;
        output.sourceSize = data.size();
        output.storedParameters = &parameters;
        output.attributeSlots = slots;
        GpuProgram* program =
            m_Device->CreateGpuProgram(kVulkanProgramType, reinterpret_cast<const char*>(data.data()), output);
        // The stored parameters stay the program's: the device describes none of its own.
        EXPECT_EQ(output.parameters, nullptr);
        return program;
    }

    void MakeMeshProgram()
    {
        m_Parameters = std::make_unique<GpuProgramParameters>();
        AddMeshParameters(*m_Parameters);
        ASSERT_TRUE(m_Parameters->FinishSetup());
        m_Program = MakeProgram(MakeVulkanProgramData({StageCode(kMeshBuiltinsSpirv),
                                                       StageCode(kMaterialColourSpirv), {}, {}, {}}),
                                *m_Parameters);
        ASSERT_NE(m_Program, nullptr);
        ASSERT_TRUE(m_Program->IsSupported());
    }

    // The parameter blob with the material colour packed from a property sheet.
    void PackColour(const float (&colour)[4], dynamic_array<std::uint8_t>& blob)
    {
        TestSheet local;
        local.Add(kPropertyGroupVector, "_Color", colour, 1);
        const TestSheet global;
        blob.clear();
        m_Parameters->PackParameters(local.View(), global.View(), m_Device->GetBuiltinParamValues(), blob, 0,
                                     nullptr, nullptr);
    }

    // Binds the program with a packed blob on the device.
    void BindProgramOn(GfxThreadableDevice& device, const dynamic_array<std::uint8_t>& blob)
    {
        GpuProgramState state;
        state.programs[kShaderStageVertex] = m_Program;
        state.parameters[kShaderStageVertex] = m_Parameters.get();
        state.values[kShaderStageVertex] = blob.data();
        state.valueSizes[kShaderStageVertex] = blob.size();
        device.SetShadersThreadable(state, nullptr, nullptr);
    }

    void BindProgram(const float (&colour)[4])
    {
        PackColour(colour, m_Blob);
        BindProgramOn(*m_Device, m_Blob);
    }

    GfxBuffer* MakeBuffer(int target, const void* data, std::size_t size, std::uint32_t stride)
    {
        const GfxBufferDesc desc = {static_cast<std::uint32_t>(size), target, kGfxBufferUsageStatic, stride};
        GfxBuffer* buffer = m_Device->CreateBuffer(desc, data, 0);
        EXPECT_NE(buffer, nullptr);
        if (buffer != nullptr)
            m_Buffers.push_back(buffer);
        return buffer;
    }

    // Positions only: the colour channel is missing.
    VertexDeclaration* PositionLayout()
    {
        VertexDeclarationKey key;
        std::memset(&key, 0, sizeof(key));
        key.channels[0] = {0, 0, 0, 4};
        key.wantedChannels = 1;
        return m_Device->GetVertexDeclaration(key);
    }

    void Draw(GfxBuffer* vertices, GfxBuffer* indices, const std::vector<DrawBuffersRange>& ranges)
    {
        DrawOn(*m_Device, vertices, indices, ranges, PositionLayout());
    }

    static void DrawOn(GfxDevice& device, GfxBuffer* vertices, GfxBuffer* indices,
                       const std::vector<DrawBuffersRange>& ranges, VertexDeclaration* layout)
    {
        const VertexStreamSource stream = {vertices, 16};
        device.DrawBuffers(indices, &stream, 1, ranges.data(), static_cast<int>(ranges.size()), layout, 0x5);
    }

    void StartFrame()
    {
        m_Device->BeginFrame();
        ClearTo({0, 0, 0, 1});
    }

    // Pixels of the bound target whose colour differs from the expected one in the left and right
    // halves (rows run from the bottom, which does not matter here).
    int CountWrongHalves(const std::uint8_t (&left)[3], const std::uint8_t (&right)[3])
    {
        const std::vector<std::uint8_t> pixels = Capture(0, 0, kWidth, kHeight);
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                const std::uint8_t* expected = x < kWidth / 2 ? left : right;
                for (int c = 0; c < 3; ++c)
                    if (pixel[c] + 1 < expected[c] || pixel[c] > expected[c] + 1)
                    {
                        ++wrong;
                        break;
                    }
            }
        return wrong;
    }

    TestPropertyNames m_Names;
    std::unique_ptr<GpuProgramParameters> m_Parameters;
    GpuProgram* m_Program = nullptr;
    dynamic_array<std::uint8_t> m_Blob = dynamic_array<std::uint8_t>(kMemDynamicArray);
    std::vector<GfxBuffer*> m_Buffers;
};

static constexpr std::uint8_t kBlack[3] = {0, 0, 0};
static constexpr std::uint8_t kMaterialPixel[3] = {255, 128, 64};

TEST_F(GfxDeviceVKDrawTest, TheWorldMatrixPlacesAnIndexedMeshWithTheMaterialColour)
{
    const std::vector<float> quad = QuadStrip(-1.0f);
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, quad.data(), quad.size() * 4, 16);
    GfxBuffer* indexBuffer = MakeBuffer(kGfxBufferTargetIndex, indices, sizeof(indices), 2);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indexBuffer, nullptr);

    StartFrame();
    BindProgram(kMaterial);
    // The quad covers the left half; the world matrix moves it to the right half.
    Matrix4x4f world;
    world.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    m_Device->SetWorldMatrix(world);
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.indexCount = 6;
    range.vertexCount = 4;
    Draw(vertices, indexBuffer, {range});
    EXPECT_EQ(CountWrongHalves(kBlack, kMaterialPixel), 0);

    // Back at the identity, drawn again in the next frame: the left half.
    m_Device->EndFrame();
    m_Device->PresentFrame();
    StartFrame();
    BindProgram(kMaterial);
    m_Device->SetWorldMatrix(Identity());
    Draw(vertices, indexBuffer, {range});
    EXPECT_EQ(CountWrongHalves(kMaterialPixel, kBlack), 0);
}

// The names the program's expressions are read back with.
std::map<int, std::string>& ExpressionNames()
{
    static std::map<int, std::string> names;
    return names;
}

const char* ExpressionNameOf(int id)
{
    const auto found = ExpressionNames().find(id);
    return found != ExpressionNames().end() ? found->second.c_str() : nullptr;
}

// The fragment stage's constant 0 is the expression "_Color.x > 0.75" over the material colour the
// draw binds: each bind evaluates it, and its result picks the pipeline (green when it holds).
TEST_F(GfxDeviceVKDrawTest, KeywordExpressionsOverTheBoundValuesSpecializeThePipeline)
{
    const std::string expression = ExpressionName("_Color.x > 0.75");
    ExpressionNames()[TestPropertyNames::Intern(expression.c_str())] = expression;
    auto parameters = std::make_unique<GpuProgramParameters>();
    AddMeshParameters(*parameters);
    parameters->AddValueParam(expression.c_str(), Code(0, 0, kFragmentUse), 0, kShaderParamFloat, 1, -1, nullptr);
    ASSERT_TRUE(parameters->FinishSetup());
    SetVulkanPropertyNameLookup(&ExpressionNameOf);
    GpuProgram* program = MakeProgram(
        MakeVulkanProgramData({StageCode(kMeshBuiltinsSpirv), StageCode(kKeywordColourSpirv), {}, {}, {}}),
        *parameters);
    SetVulkanPropertyNameLookup(nullptr);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());
    m_Device->DestroyGpuProgram(m_Program);
    m_Program = program;
    m_Parameters = std::move(parameters);

    const std::vector<float> left = QuadTriangles(-1.0f);
    const std::vector<float> right = QuadTriangles(0.0f);
    GfxBuffer* leftQuad = MakeBuffer(kGfxBufferTargetVertex, left.data(), left.size() * 4, 16);
    GfxBuffer* rightQuad = MakeBuffer(kGfxBufferTargetVertex, right.data(), right.size() * 4, 16);
    ASSERT_NE(leftQuad, nullptr);
    ASSERT_NE(rightQuad, nullptr);
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 6;
    constexpr float kDim[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    constexpr std::uint8_t kGreen[3] = {0, 255, 0};
    constexpr std::uint8_t kDimPixel[3] = {128, 128, 128};
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        // The second frame swaps the colours: the mask follows each bind, not the first.
        StartFrame();
        BindProgram(frame == 0 ? kMaterial : kDim);
        Draw(leftQuad, nullptr, {range});
        BindProgram(frame == 0 ? kDim : kMaterial);
        Draw(rightQuad, nullptr, {range});
        if (frame == 0)
            EXPECT_EQ(CountWrongHalves(kGreen, kDimPixel), 0);
        else
            EXPECT_EQ(CountWrongHalves(kDimPixel, kGreen), 0);
        m_Device->EndFrame();
        m_Device->PresentFrame();
    }
    EXPECT_EQ(static_cast<GpuProgramVK*>(m_Program)->GetPipelineTable().GetCount(), 2u);
}

TEST_F(GfxDeviceVKDrawTest, EachTopologyOfADrawGetsItsOwnPipelineAndItsStatistics)
{
    // Left quad as a triangle list (6 vertices), right quad as a strip (4 vertices).
    std::vector<float> data = QuadTriangles(-1.0f);
    const std::vector<float> strip = QuadStrip(0.0f);
    data.insert(data.end(), strip.begin(), strip.end());
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, data.data(), data.size() * 4, 16);
    ASSERT_NE(vertices, nullptr);

    StartFrame();
    BindProgram(kMaterial);
    m_Device->BeginFrameStats();
    DrawBuffersRange triangles = {};
    triangles.topology = kPrimitiveTriangles;
    triangles.vertexCount = 6;
    triangles.instanceCount = 0; // draws one
    DrawBuffersRange quadStrip = {};
    quadStrip.topology = kPrimitiveTriangleStrip;
    quadStrip.firstVertex = 6;
    quadStrip.vertexCount = 4;
    quadStrip.instanceCount = 1;
    // A strip of two vertices makes no primitive.
    DrawBuffersRange shortStrip = quadStrip;
    shortStrip.vertexCount = 2;
    Draw(vertices, nullptr, {triangles, quadStrip, shortStrip});
    const GfxDeviceStats& stats = m_Device->GetFrameStats();
    EXPECT_EQ(stats.drawCalls, 3);
    EXPECT_EQ(stats.primitives, 2 + 2 + 0);
    EXPECT_EQ(stats.vertices, 6 + 4 + 2);
    m_Device->EndFrameStats();
    EXPECT_EQ(CountWrongHalves(kMaterialPixel, kMaterialPixel), 0);
    EXPECT_EQ(static_cast<GpuProgramVK*>(m_Program)->GetPipelineTable().GetCount(), 2u);
}

TEST_F(GfxDeviceVKDrawTest, IdenticalDrawsBindThePipelineOnce)
{
    const std::vector<float> quad = QuadTriangles(-1.0f);
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, quad.data(), quad.size() * 4, 16);
    ASSERT_NE(vertices, nullptr);
    StartFrame();
    BindProgram(kMaterial);
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 6;
    ScopedEntryPoint<PFN_vkCmdBindPipeline> bindPipeline(g_VulkanAPI.vkCmdBindPipeline,
                                                         &CountingBindPipeline);
    g_RealBindPipeline = bindPipeline.Original();
    g_PipelineBinds = 0;
    for (int i = 0; i < 3; ++i)
        Draw(vertices, nullptr, {range});
    EXPECT_EQ(g_PipelineBinds, 1);
    EXPECT_EQ(CountWrongHalves(kMaterialPixel, kBlack), 0);
}

TEST_F(GfxDeviceVKDrawTest, RangesPastTheIndexBufferAndUnknownTopologiesAreSkipped)
{
    const std::vector<float> quad = QuadStrip(-1.0f);
    const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, quad.data(), quad.size() * 4, 16);
    GfxBuffer* indexBuffer = MakeBuffer(kGfxBufferTargetIndex, indices, sizeof(indices), 2);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indexBuffer, nullptr);
    StartFrame();
    BindProgram(kMaterial);
    DrawBuffersRange past = {};
    past.topology = kPrimitiveTriangles;
    past.firstIndexByte = 6; // indices 3 to 8 of 6
    past.indexCount = 6;
    DrawBuffersRange unknown = past;
    unknown.firstIndexByte = 0;
    unknown.topology = 9;
    {
        LogCapture log;
        Draw(vertices, indexBuffer, {past, unknown});
        EXPECT_NE(log.Output().find("is past the index buffer's 12 bytes; skipped"), std::string::npos)
            << log.Output();
        EXPECT_NE(log.Output().find("unknown topology 9 skipped"), std::string::npos) << log.Output();
    }
    EXPECT_EQ(CountWrongHalves(kBlack, kBlack), 0);
    // An offset of 6 bytes starts at index 3: the second triangle alone, half of the left quad.
    DrawBuffersRange second = past;
    second.indexCount = 3;
    Draw(vertices, indexBuffer, {second});
    const std::vector<std::uint8_t> pixels = Capture(0, 0, kWidth, kHeight);
    int lit = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] > 128 ? 1 : 0;
    EXPECT_NEAR(lit, kWidth * kHeight / 4, kHeight);
}

TEST_F(GfxDeviceVKDrawTest, ImmediateGeometryDrawsFromTheDynamicGeometryBuffer)
{
    DynamicGeometryBuffer* geometry = m_Device->GetDynamicGeometryBuffer();
    ASSERT_NE(geometry, nullptr);
    StartFrame();
    BindProgram(kMaterial);
    // The right half as a strip of four vertices written into a chunk.
    DynamicGeometryChunk chunk;
    ASSERT_TRUE(geometry->GetChunk(16, 4, 0, kPrimitiveTriangleStrip, chunk));
    ASSERT_NE(chunk.vertices, nullptr);
    const std::vector<float> strip = QuadStrip(0.0f);
    std::memcpy(chunk.vertices, strip.data(), strip.size() * 4);
    geometry->ReleaseChunk(chunk, 4, 0);
    geometry->DrawChunk(chunk, 0x5, 0x1, PositionLayout(), nullptr, 0);
    EXPECT_EQ(CountWrongHalves(kBlack, kMaterialPixel), 0);
}

// Which quarter of the picture a read-back (bottom row first, as glReadPixels gives it) shows in the
// material colour: the count of pixels that are not as a quad over the top-left quarter would leave
// them.
int PixelsNotShowingTheTopLeftQuarter(const std::vector<std::uint8_t>& pixels, int width, int height)
{
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            const bool inside = x < width / 2 && y >= height / 2;
            const std::uint8_t* expected = inside ? kMaterialPixel : kBlack;
            for (int c = 0; c < 3; ++c)
                if (pixel[c] + 1 < expected[c] || pixel[c] > expected[c] + 1)
                {
                    ++wrong;
                    break;
                }
        }
    return wrong;
}

// A picture with a top and a bottom: the material quad over the top-left quarter, with back faces
// culled (the quad winds counter-clockwise, the front as OpenGL sees it). Drawn either as a quad
// at clip-space x -1..0, y 0..1 over the whole target, or as a whole-target quad into a viewport of
// the top-left quarter, measured from the bottom-left corner.
class GfxDeviceVKOrientationTest : public GfxDeviceVKDrawTest
{
protected:
    void DrawTopLeftQuarter(int width, int height, bool throughTheViewport)
    {
        const float quarter[16] = {-1, 0, 0, 1, 0, 0, 0, 1, -1, 1, 0, 1, 0, 1, 0, 1};
        const float whole[16] = {-1, -1, 0, 1, 1, -1, 0, 1, -1, 1, 0, 1, 1, 1, 0, 1};
        const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
        GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, throughTheViewport ? whole : quarter, 64, 16);
        GfxBuffer* indexBuffer = MakeBuffer(kGfxBufferTargetIndex, indices, sizeof(indices), 2);
        ASSERT_NE(vertices, nullptr);
        ASSERT_NE(indexBuffer, nullptr);
        m_Device->SetViewport({0, 0, width, height});
        m_Device->Clear(kGfxClearColor | kGfxClearDepth, {0, 0, 0, 1}, 1.0f, 0);
        if (throughTheViewport)
            m_Device->SetViewport({0, height / 2, width / 2, height / 2});
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{2, 0, 0.0f}));
        BindProgram(kMaterial);
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.indexCount = 6;
        range.vertexCount = 4;
        Draw(vertices, indexBuffer, {range});
        m_Device->SetViewport({0, 0, width, height});
    }

    void BindBackBuffer()
    {
        RenderTargetSetup setup;
        setup.color[0] = m_Device->GetBackBufferColorSurface();
        setup.colorCount = 1;
        setup.depth = m_Device->GetBackBufferDepthSurface();
        m_Device->SetRenderTargets(setup);
    }

    // Pixels of the window's top-left quarter (the X server's rows run from the top) that do not
    // show the material colour, and of the other three quarters that are not black.
    int WindowPixelsNotShowingTheTopLeftQuarter()
    {
        const int width = kWidth;
        const int height = kHeight;
        return WindowPixelsNotAsExpected(width, height, [width, height](int x, int y, std::uint32_t seen) {
            const std::uint8_t* expected = x < width / 2 && y < height / 2 ? kMaterialPixel : kBlack;
            for (int c = 0; c < 3; ++c)
            {
                const int channel = static_cast<int>((seen >> (16 - 8 * c)) & 0xFF);
                if (channel + 1 < expected[c] || channel > expected[c] + 1)
                    return false;
            }
            return true;
        });
    }
};

TEST_F(GfxDeviceVKOrientationTest, TheBackBufferShowsThePictureTheRightWayUpAndReadsBackBottomRowFirst)
{
    for (const bool throughTheViewport : {false, true})
    {
        m_Device->BeginFrame();
        DrawTopLeftQuarter(kWidth, kHeight, throughTheViewport);
        EXPECT_EQ(PixelsNotShowingTheTopLeftQuarter(Capture(0, 0, kWidth, kHeight), kWidth, kHeight), 0)
            << "through the viewport " << throughTheViewport;
        m_Device->EndFrame();
        m_Device->PresentFrame();
        EXPECT_EQ(WindowPixelsNotShowingTheTopLeftQuarter(), 0) << "through the viewport " << throughTheViewport;
    }
}

TEST_F(GfxDeviceVKOrientationTest, RenderTexturesHoldThePictureBottomRowFirstAsTexturesAreSampled)
{
    constexpr int kSize = 16;
    constexpr int kARGB32 = 0; // RenderTextureFormat
    const TextureID texture = m_Device->CreateTextureID();
    RenderSurface* color = m_Device->CreateRenderColorSurface(texture, kSize, kSize, 1, 1, kTexDim2D, kARGB32, 0);
    ASSERT_NE(color, nullptr);
    ASSERT_EQ(color->flags & kRenderSurfaceFailed, 0u);
    for (const bool throughTheViewport : {false, true})
    {
        m_Device->BeginFrame();
        RenderTargetSetup setup;
        setup.color[0] = color;
        setup.colorCount = 1;
        m_Device->SetRenderTargets(setup);
        DrawTopLeftQuarter(kSize, kSize, throughTheViewport);
        EXPECT_EQ(PixelsNotShowingTheTopLeftQuarter(Capture(0, 0, kSize, kSize), kSize, kSize), 0)
            << "through the viewport " << throughTheViewport;
        // Grabbed from the back buffer into the texture, the picture keeps its way up.
        BindBackBuffer();
        DrawTopLeftQuarter(kWidth, kHeight, throughTheViewport);
        m_Device->GrabIntoRenderTexture(color, nullptr, kWidth / 2 - kSize / 2, kHeight / 2 - kSize / 2, kSize,
                                        kSize);
        m_Device->SetRenderTargets(setup);
        EXPECT_EQ(PixelsNotShowingTheTopLeftQuarter(Capture(0, 0, kSize, kSize), kSize, kSize), 0)
            << "grabbed, through the viewport " << throughTheViewport;
        BindBackBuffer();
        m_Device->EndFrame();
        m_Device->PresentFrame();
    }
    RenderSurfaceHandle handle(color);
    m_Device->DestroyRenderSurface(handle);
}

TEST_F(GfxDeviceVKDrawTest, DepthTestAndBlendingGiveThePixelsTheStatesPredict)
{
    // The whole target as two quads of a triangle list.
    std::vector<float> data = QuadTriangles(-1.0f);
    const std::vector<float> right = QuadTriangles(0.0f);
    data.insert(data.end(), right.begin(), right.end());
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, data.data(), data.size() * 4, 16);
    ASSERT_NE(vertices, nullptr);
    DrawBuffersRange whole = {};
    whole.topology = kPrimitiveTriangles;
    whole.vertexCount = 12;
    DrawBuffersRange leftHalf = whole;
    leftHalf.vertexCount = 6;
    const auto drawAt = [&](float depth, const DrawBuffersRange& range, const float (&colour)[4]) {
        Matrix4x4f world;
        world.SetTranslate(Vector3f(0.0f, 0.0f, depth));
        m_Device->SetWorldMatrix(world);
        BindProgram(colour);
        Draw(vertices, nullptr, {range});
    };
    // Depths as the engine gives them (smaller is nearer; the device stores them reversed).
    GfxDepthState lessWrite = {1, 2};
    GfxDepthState lessEqualWrite = {1, 4};
    StartFrame();
    m_Device->SetDepthState(m_Device->CreateDepthState(lessEqualWrite));
    const float red[4] = {1, 0, 0, 1};
    drawAt(0.5f, whole, red);
    // Farther than the red quad: hidden.
    m_Device->SetDepthState(m_Device->CreateDepthState(lessWrite));
    const float green[4] = {0, 1, 0, 1};
    drawAt(0.75f, whole, green);
    const std::uint8_t redPixel[3] = {255, 0, 0};
    EXPECT_EQ(CountWrongHalves(redPixel, redPixel), 0);
    // Nearer: shown on the left half; the same depth again with "less" is hidden.
    const float blue[4] = {0, 0, 1, 1};
    drawAt(0.25f, leftHalf, blue);
    drawAt(0.25f, leftHalf, green);
    const std::uint8_t bluePixel[3] = {0, 0, 255};
    EXPECT_EQ(CountWrongHalves(bluePixel, redPixel), 0);

    // Half-transparent white blended over everything, without depth test: source alpha and one
    // minus source alpha.
    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.renderTargets)
        target = {0xF, 5, 10, 1, 0, 0, 0, 0};
    m_Device->SetBlendState(m_Device->CreateBlendState(blend));
    GfxDepthState always = {0, 8};
    m_Device->SetDepthState(m_Device->CreateDepthState(always));
    const float halfWhite[4] = {1, 1, 1, 0.5f};
    drawAt(0.0f, whole, halfWhite);
    const std::uint8_t blendedLeft[3] = {128, 128, 255};
    const std::uint8_t blendedRight[3] = {255, 128, 128};
    EXPECT_EQ(CountWrongHalves(blendedLeft, blendedRight), 0);
}

TEST_F(GfxDeviceVKDrawTest, ARandomWriteBufferCountsTheFragmentsOfADraw)
{
    // The mesh program's parameters with the counter as random-write slot 1 of the fragment stage.
    GpuProgramParameters parameters;
    AddMeshParameters(parameters);
    constexpr std::int32_t kStorage = 1 << 25;
    parameters.AddUAVParam("_Counter", Code(0, 2, kFragmentUse) | kStorage, 1, nullptr);
    ASSERT_TRUE(parameters.FinishSetup());
    GpuProgram* program = MakeProgram(
        MakeVulkanProgramData({StageCode(kMeshBuiltinsSpirv), StageCode(kCountFragmentsSpirv), {}, {}, {}}),
        parameters);
    ASSERT_NE(program, nullptr);
    ASSERT_TRUE(program->IsSupported());

    const std::uint32_t zero = 0;
    const GfxBufferDesc counterDesc = {4, kGfxBufferTargetCompute, kGfxBufferUsageStatic, 4};
    GfxBuffer* counter = m_Device->CreateBuffer(counterDesc, &zero, 0);
    ASSERT_NE(counter, nullptr);
    m_Buffers.push_back(counter);
    const ComputeBufferID counterID = static_cast<BufferVK*>(counter)->GetComputeBufferID();
    const std::vector<float> quad = QuadTriangles(-1.0f);
    GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, quad.data(), quad.size() * 4, 16);
    ASSERT_NE(vertices, nullptr);

    StartFrame();
    PackColour(kMaterial, m_Blob);
    GpuProgramState state;
    state.programs[kShaderStageVertex] = program;
    state.parameters[kShaderStageVertex] = &parameters;
    state.values[kShaderStageVertex] = m_Blob.data();
    state.valueSizes[kShaderStageVertex] = m_Blob.size();
    m_Device->SetShadersThreadable(state, nullptr, nullptr);
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTargets());
    m_Device->SetRandomWriteTargetBuffer(1, counterID);
    EXPECT_TRUE(m_Device->HasActiveRandomWriteTargets());
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 6;
    Draw(vertices, nullptr, {range});
    EXPECT_EQ(CountWrongHalves(kMaterialPixel, kBlack), 0);
    std::uint32_t fragments = 0;
    m_Device->GetComputeBufferData(counterID, &fragments, sizeof(fragments), 0);
    EXPECT_EQ(fragments, static_cast<std::uint32_t>(kWidth / 2 * kHeight));
    m_Device->ClearRandomWriteTargets();
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTargets());
    {
        LogCapture log;
        m_Device->SetRandomWriteTargetBuffer(8, counterID);
        EXPECT_NE(log.Output().find("random-write slot 8 is out of range"), std::string::npos) << log.Output();
    }
    EXPECT_FALSE(m_Device->HasActiveRandomWriteTargets());
    m_Device->DestroyGpuProgram(program);
}

namespace
{
// A band of the target from column left to column right (pixels of the 200-wide target) as a
// triangle list of six vertices.
std::vector<float> Band(int left, int right)
{
    const float l = left / 100.0f - 1.0f;
    const float r = right / 100.0f - 1.0f;
    return {l, -1, 0, 1, r, -1, 0, 1, l, 1, 0, 1, l, 1, 0, 1, r, -1, 0, 1, r, 1, 0, 1};
}

// The bands drawn in order: by the main device before the jobs, by three jobs, by the main device
// after them. Each starts further right and overdraws the earlier ones up to the right edge, so a
// column shows the last band that covers it only when the order was kept.
struct BandDraw
{
    int left;
    int right;
    float colour[4];
    std::uint8_t pixel[3];
};
constexpr BandDraw kBands[5] = {
    {0, 80, {1, 0, 0, 1}, {255, 0, 0}},
    {40, 200, {0, 1, 0, 1}, {0, 255, 0}},
    {80, 200, {0, 0, 1, 1}, {0, 0, 255}},
    {120, 200, {1, 1, 1, 1}, {255, 255, 255}},
    {160, 200, {1, 0.5f, 0.25f, 1}, {255, 128, 64}},
};

// One render job: a band on the device the job was given, and what the job saw.
struct BandJob : GfxAsyncCommand
{
    GfxBuffer* vertices = nullptr;
    VertexDeclaration* layout = nullptr;
    GpuProgram* program = nullptr;
    const GpuProgramParameters* parameters = nullptr;
    dynamic_array<std::uint8_t> blob = dynamic_array<std::uint8_t>(kMemDynamicArray);
    // What the job saw.
    GfxDevice* ranOn = nullptr;
    GfxDevice* threadDevice = nullptr;
    const VKCommandBuffer* recorder = nullptr;
    bool completed = false;
    void Complete() override { completed = true; }
};

// Meeting point of jobs that must run at the same time (null: none).
std::atomic<int>* g_Meeting = nullptr;

void DrawBandJob(GfxAsyncCommand* command, void*)
{
    BandJob& job = static_cast<BandJob&>(*command);
    job.ranOn = job.device;
    job.threadDevice = GetCurrentThreadGfxDeviceOrNull();
    if (std::atomic<int>* meeting = g_Meeting)
    {
        meeting->fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (meeting->load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    GpuProgramState state;
    state.programs[kShaderStageVertex] = job.program;
    state.parameters[kShaderStageVertex] = job.parameters;
    state.values[kShaderStageVertex] = job.blob.data();
    state.valueSizes[kShaderStageVertex] = job.blob.size();
    // Devices that run render jobs are threadable devices.
    static_cast<GfxThreadableDevice*>(job.device)->SetShadersThreadable(state, nullptr, nullptr);
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = 6;
    const VertexStreamSource stream = {job.vertices, 16};
    job.device->DrawBuffers(nullptr, &stream, 1, &range, 1, job.layout, 0x5);
    if (job.device->GetRenderer() == kGfxRendererVulkan)
        job.recorder = static_cast<GfxDeviceVKBase*>(job.device)->GetCurrentRecorder();
}
} // namespace

// The draw fixture with a job queue of three workers; the device has graphics jobs when the
// parameter says so.
class GfxDeviceVKRenderJobTest : public GfxDeviceVKDrawTest, public testing::WithParamInterface<bool>
{
protected:
    bool UsesGraphicsJobs() const override { return GetParam(); }

    void SetUp() override
    {
        ASSERT_TRUE(CreateJobQueue("Test Job System", "Worker Thread", 3));
        GfxDeviceVKDrawTest::SetUp();
    }

    void TearDown() override
    {
        GfxDeviceVKDrawTest::TearDown();
        DestroyJobQueue();
    }

    void MakeJobs(BandJob (&jobs)[3])
    {
        for (int i = 0; i < 3; ++i)
        {
            const BandDraw& band = kBands[i + 1];
            const std::vector<float> data = Band(band.left, band.right);
            jobs[i].vertices = MakeBuffer(kGfxBufferTargetVertex, data.data(), data.size() * 4, 16);
            jobs[i].layout = PositionLayout();
            jobs[i].program = m_Program;
            jobs[i].parameters = m_Parameters.get();
            PackColour(band.colour, jobs[i].blob);
        }
    }

    void DrawBandOnMain(const BandDraw& band)
    {
        const std::vector<float> data = Band(band.left, band.right);
        GfxBuffer* vertices = MakeBuffer(kGfxBufferTargetVertex, data.data(), data.size() * 4, 16);
        BindProgram(band.colour);
        DrawBuffersRange range = {};
        range.topology = kPrimitiveTriangles;
        range.vertexCount = 6;
        Draw(vertices, nullptr, {range});
    }

    // Columns whose colour is not the last band's that covers them (in any row).
    int CountColumnsOutOfOrder()
    {
        const std::vector<std::uint8_t> pixels = Capture(0, 0, kWidth, kHeight);
        int wrong = 0;
        for (int x = 0; x < kWidth; ++x)
        {
            const std::uint8_t* expected = nullptr;
            for (const BandDraw& band : kBands)
                if (x >= band.left && x < band.right)
                    expected = band.pixel;
            bool columnWrong = false;
            for (int y = 0; y < kHeight && !columnWrong; ++y)
            {
                const std::uint8_t* pixel = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
                for (int c = 0; c < 3; ++c)
                    if (pixel[c] + 1 < expected[c] || pixel[c] > expected[c] + 1)
                        columnWrong = true;
            }
            wrong += columnWrong ? 1 : 0;
        }
        return wrong;
    }
};

TEST_P(GfxDeviceVKRenderJobTest, JobsDrawBetweenTheMainDrawsInSerialOrder)
{
    BandJob jobs[3];
    MakeJobs(jobs);
    GfxAsyncCommand* data[3] = {&jobs[0], &jobs[1], &jobs[2]};
    StartFrame();
    DrawBandOnMain(kBands[0]);
    const std::size_t recordersBefore = m_Device->GetDeviceRecordersInFlight();
    m_Device->ExecuteAsync(3, &DrawBandJob, data, nullptr, JobFence());
    if (GetParam())
    {
        // The closed main recording and the three jobs' went to the executor (and wait there for
        // their frame), as did the batch's signal.
        EXPECT_EQ(m_Device->GetDeviceRecordersInFlight(), recordersBefore + 4);
        EXPECT_EQ(m_Device->GetJobSignalsInFlight(), 1u);
    }
    DrawBandOnMain(kBands[4]);
    m_Device->SyncAsyncExecuteJobs();
    EXPECT_EQ(m_Device->GetAsyncFenceCount(), 0);
    EXPECT_EQ(CountColumnsOutOfOrder(), 0);
    for (const BandJob& job : jobs)
    {
        EXPECT_TRUE(job.completed);
        ASSERT_NE(job.ranOn, nullptr);
        if (GetParam())
        {
            // A worker device, the job thread's device while the job ran, with a recorder of its own.
            EXPECT_NE(job.ranOn, m_Device);
            EXPECT_EQ(job.threadDevice, job.ranOn);
            EXPECT_EQ(job.ranOn->GetRenderer(), kGfxRendererVulkan);
            EXPECT_NE(job.recorder, nullptr);
            EXPECT_NE(job.recorder, m_Device->GetCurrentRecorder());
        }
        else
        {
            EXPECT_EQ(job.ranOn, m_Device);
        }
    }
    if (GetParam())
    {
        // Each job recorded into a recorder of its own.
        EXPECT_NE(jobs[0].recorder, jobs[1].recorder);
        EXPECT_NE(jobs[1].recorder, jobs[2].recorder);
        EXPECT_NE(jobs[0].recorder, jobs[2].recorder);
        EXPECT_EQ(m_Device->GetWorkerDeviceCount(), static_cast<std::size_t>(GetProcessorCount() + 1));
    }
    // The next frame draws the same again with recycled recorders, workers and signals.
    m_Device->EndFrame();
    m_Device->PresentFrame();
    for (BandJob& job : jobs)
        job.completed = false;
    StartFrame();
    DrawBandOnMain(kBands[0]);
    m_Device->ExecuteAsync(3, &DrawBandJob, data, nullptr, JobFence());
    DrawBandOnMain(kBands[4]);
    m_Device->SyncAsyncExecuteJobs();
    EXPECT_EQ(CountColumnsOutOfOrder(), 0);
    EXPECT_TRUE(jobs[0].completed && jobs[1].completed && jobs[2].completed);
}

TEST_P(GfxDeviceVKRenderJobTest, JobsRunningAtOnceHaveTheirOwnWorkerDevicesAndRecorders)
{
    if (!GetParam())
        GTEST_SKIP() << "serial jobs never run at once";
    BandJob jobs[3];
    MakeJobs(jobs);
    GfxAsyncCommand* data[2] = {&jobs[0], &jobs[1]};
    std::atomic<int> meeting{0};
    g_Meeting = &meeting;
    StartFrame();
    m_Device->ExecuteAsync(2, &DrawBandJob, data, nullptr, JobFence());
    m_Device->SyncAsyncExecuteJobs();
    g_Meeting = nullptr;
    EXPECT_EQ(meeting.load(), 2);
    ASSERT_NE(jobs[0].ranOn, nullptr);
    ASSERT_NE(jobs[1].ranOn, nullptr);
    EXPECT_NE(jobs[0].ranOn, jobs[1].ranOn);
    EXPECT_NE(jobs[0].recorder, jobs[1].recorder);
    // Both bands are there (job 1 over job 0 where they overlap).
    const std::vector<std::uint8_t> pixels = Capture(0, 0, kWidth, kHeight);
    const std::size_t row = static_cast<std::size_t>(kHeight / 2) * kWidth;
    EXPECT_EQ(pixels[(row + 60) * 4 + 1], 255) << "job 0's band";
    EXPECT_EQ(pixels[(row + 100) * 4 + 2], 255) << "job 1's band";
    EXPECT_EQ(pixels[(row + 100) * 4 + 1], 0) << "job 1 drew after job 0";
}

TEST_P(GfxDeviceVKRenderJobTest, ABatchWithoutJobsQueuesNoWait)
{
    StartFrame();
    DrawBandOnMain(kBands[0]);
    const std::size_t recordersBefore = m_Device->GetDeviceRecordersInFlight();
    m_Device->ExecuteAsync(0, &DrawBandJob, nullptr, nullptr, JobFence());
    EXPECT_EQ(m_Device->GetDeviceRecordersInFlight(), recordersBefore);
    EXPECT_EQ(m_Device->GetJobSignalsInFlight(), 0u);
    // The frame goes on and completes.
    DrawBandOnMain(kBands[4]);
    const std::vector<std::uint8_t> pixels = Capture(0, 0, kWidth, kHeight);
    const std::size_t row = static_cast<std::size_t>(kHeight / 2) * kWidth;
    EXPECT_EQ(pixels[(row + 10) * 4 + 0], 255);
    EXPECT_EQ(pixels[(row + 180) * 4 + 1], 128);
    m_Device->EndFrame();
    m_Device->PresentFrame();
}

INSTANTIATE_TEST_SUITE_P(SerialAndParallel, GfxDeviceVKRenderJobTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "GraphicsJobs" : "Serial";
                         });
