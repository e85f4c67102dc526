// Instanced draws of the OpenGL device on llvmpipe: the per-instance world matrices and colours
// of the instancing buffer reach the shader, each instance lands where its matrix puts it in its
// own colour, render-loop draws that start later in the arrays read from their base instance,
// and explicit arrays longer than the buffer draw in pieces with the material's colour past a
// short colour array.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgramState.h"
#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Graphics/InstancingProps.h"
#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Renderers/InstancedBatchDrawing.h"

namespace
{
// Eight slots in each per-instance array; the instance's slot is its instance id plus the base.
constexpr const char* kShared =
    "#version 410\n"
    "layout(std140) uniform MoxelInstancingBuffer { mat4 moxel_ObjectToWorldArray[8]; vec4 _Color[8]; };\n"
    "uniform float moxel_BaseInstanceID;\nuniform mat4 moxel_MatrixVP;\n";
constexpr const char* kVertex =
    "in vec3 in_POSITION0;\nflat out int vSlot;\n"
    "void main() { vSlot = gl_InstanceID + int(moxel_BaseInstanceID);\n"
    "  gl_Position = moxel_MatrixVP * (moxel_ObjectToWorldArray[vSlot] * vec4(in_POSITION0, 1.0)); }\n";
constexpr const char* kFragment =
    "flat in int vSlot;\nout vec4 color;\nvoid main() { color = _Color[vSlot]; }\n";

// A square of half-size 0.1 around the origin, front faces clockwise.
const float kSquare[4][3] = {{-0.1f, -0.1f, 0.0f}, {-0.1f, 0.1f, 0.0f}, {0.1f, 0.1f, 0.0f}, {0.1f, -0.1f, 0.0f}};
const std::uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};

struct Instance
{
    float x;
    float y;
    std::uint8_t color[4];
    std::uint32_t geometryKey;
};

// The square's buffers; geometry key 2 draws nothing (a mesh without data).
GfxBuffer* s_Vertices = nullptr;
GfxBuffer* s_Indices = nullptr;
VertexDeclaration* s_Declaration = nullptr;
bool SquareGeometry(const RenderNode& node, std::uint32_t, std::uint32_t, InstancedGeometry& out)
{
    out = InstancedGeometry{};
    out.buffers.indexBuffer = s_Indices;
    out.buffers.vertexStreams[0] = VertexStreamSource{s_Vertices, sizeof(kSquare[0])};
    out.buffers.vertexStreamCount = 1;
    out.buffers.vertexDecl = s_Declaration;
    out.range = DrawBuffersRange{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
    return node.geometryKey != 2;
}

class InstancedDrawingGLTest : public GLDeviceTest
{
protected:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        GLDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        SetCurrentThreadGfxDevice(m_Device);
        // The device reads the stores through their sheet views, as the materials layer installs.
        SetPropertySheetViewSource([](const ShaderPropertyStore& store) { return store.GetSheetView(); });
        const std::string source = Combined(kShared, kVertex, kFragment);
        m_Program = MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(), source.size(),
                              m_Output);
        ASSERT_TRUE(m_Program->IsSupported());
        m_State.programs[kShaderStageVertex] = m_Program;
        m_State.parameters[kShaderStageVertex] = m_Output.parameters;
        const GpuProgramParameters* programs[kInstancingStageCount] = {m_Output.parameters};
        m_Props.Init(programs);
        m_Props.materialProperties = &m_Material;
        ASSERT_EQ(m_Props.maxInstanceCount, 8u);

        s_Vertices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(kSquare), kGfxBufferTargetVertex, kGfxBufferUsageStatic, sizeof(kSquare[0])},
            kSquare, 0);
        s_Indices = m_Device->CreateBuffer(
            GfxBufferDesc{sizeof(kIndices), kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2}, kIndices, 0);
        VertexDeclaration declaration = {};
        declaration.key.channels[0] = {0, 0, 0, 3};
        s_Declaration = m_Device->GetVertexDeclaration(declaration.key);
        ASSERT_NE(s_Declaration, nullptr);

        BindOwnTarget(m_Renderbuffer, m_Framebuffer);
        m_Device->GetApi().Clear(GL_COLOR_BUFFER_BIT, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), false, 1.0f, 0);
        Matrix4x4f identity;
        identity.SetIdentity();
        m_Device->SetProjectionMatrix(identity);
        m_Device->SetViewMatrix(identity);
        m_Device->SetWorldMatrix(identity);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            DeleteOwnTarget(m_Renderbuffer, m_Framebuffer);
            m_Device->DeleteBuffer(s_Vertices);
            m_Device->DeleteBuffer(s_Indices);
            m_Device->DestroyGpuProgram(m_Program);
            MOXEL_DELETE(m_Output.parameters, kMemGfxDevice);
            SetCurrentThreadGfxDevice(nullptr);
        }
        SetPropertySheetViewSource(nullptr);
        GLDeviceTest::TearDown();
        CleanupBuiltinShaderParamNames();
    }

    // One render node per instance, its colour in its property block, drawn as one batch.
    void DrawBatch(const std::vector<Instance>& instances)
    {
        std::vector<RenderNode> nodes(instances.size());
        std::vector<MeshNodeBatchEntry> items;
        std::deque<ShaderPropertyStore> blocks;
        const int colorName = InternTestName("_Color");
        for (std::size_t i = 0; i < instances.size(); ++i)
        {
            RenderNode& node = nodes[i];
            node.worldMatrix.SetIdentity();
            node.worldMatrix.Get(0, 3) = instances[i].x;
            node.worldMatrix.Get(1, 3) = instances[i].y;
            node.geometryKey = instances[i].geometryKey;
            ShaderPropertyStore& block = blocks.emplace_back(kMemTempAlloc);
            const std::uint8_t* c = instances[i].color;
            block.SetVector(colorName, Vector4f(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f), 0);
            node.customProperties = &block;
            node.customPropertiesLayoutHash = 1;
            items.push_back(MeshNodeBatchEntry{static_cast<std::uint32_t>(i), 0});
        }
        m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
        RenderInstancedBatch(m_Props, nodes.data(), items.data(), static_cast<std::uint32_t>(items.size()),
                             m_Output.channelMask, &SquareGeometry);
    }

    // The instances of the matrices (x, y each) and colours as one explicit array store.
    void DrawArrays(const std::vector<Instance>& instances, std::size_t colorCount)
    {
        std::vector<Matrix4x4f> matrices;
        std::vector<Vector4f> colors;
        for (const Instance& instance : instances)
        {
            Matrix4x4f& matrix = matrices.emplace_back();
            matrix.SetIdentity();
            matrix.Get(0, 3) = instance.x;
            matrix.Get(1, 3) = instance.y;
            const std::uint8_t* c = instance.color;
            if (colors.size() < colorCount)
                colors.emplace_back(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
        }
        ShaderPropertyStore arrays(kMemTempAlloc);
        BuildInstancedDrawProperties(arrays, matrices.data(), static_cast<int>(matrices.size()), nullptr);
        arrays.SetArray(InternTestName("_Color"), kShaderPropVector, colors.data(), static_cast<int>(colors.size()));
        InstancedGeometry geometry{};
        SquareGeometry(RenderNode{}, 0, 0, geometry);
        m_Device->SetShadersThreadable(m_State, nullptr, nullptr);
        DrawInstancedWithPropertyArrays(m_Props, arrays, geometry, m_Output.channelMask);
    }

    // The pixel under a clip-space point.
    std::vector<std::uint8_t> PixelAt(float x, float y)
    {
        const int px = static_cast<int>((x * 0.5f + 0.5f) * kWidth);
        const int py = static_cast<int>((y * 0.5f + 0.5f) * kHeight);
        std::vector<std::uint8_t> pixel(4, 0xCD);
        m_Device->GetApi().ReadPixels(px, py, 1, 1, pixel.data());
        return pixel;
    }

    CreateGpuProgramOutput m_Output;
    GlslGpuProgramGLES* m_Program = nullptr;
    GpuProgramState m_State;
    InstancingProps m_Props;
    ShaderPropertyStore m_Material{kMemTempAlloc};
    GLuint m_Renderbuffer = 0;
    ContextBoundHandle m_Framebuffer;
};

void ExpectColor(const std::vector<std::uint8_t>& pixel, const std::uint8_t (&color)[4], const char* where)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(pixel[static_cast<std::size_t>(c)], color[c], 1) << where << " channel " << c;
}

TEST_F(InstancedDrawingGLTest, EachInstanceDrawsAtItsMatrixInItsColour)
{
    const std::vector<Instance> instances = {{-0.6f, -0.5f, {255, 0, 0, 255}, 1},
                                             {0.6f, -0.5f, {0, 255, 0, 255}, 1},
                                             {-0.6f, 0.5f, {0, 0, 255, 255}, 1},
                                             {0.6f, 0.5f, {255, 255, 0, 128}, 1}};
    DrawBatch(instances);
    for (const Instance& instance : instances)
        ExpectColor(PixelAt(instance.x, instance.y), instance.color, "instance");
    const std::uint8_t none[4] = {0, 0, 0, 0};
    ExpectColor(PixelAt(0.0f, 0.0f), none, "between the instances");
}

TEST_F(InstancedDrawingGLTest, DrawsAfterAGeometryChangeReadFromTheirBaseInstance)
{
    // Keys 1, 3, 1: three draws from one array set, the second and third from slots 1 and 2; the
    // twelve instances fill one set of eight and a second of four.
    std::vector<Instance> instances;
    for (int i = 0; i < 12; ++i)
    {
        const float x = -0.75f + 0.3f * static_cast<float>(i % 6);
        const float y = i < 6 ? -0.5f : 0.5f;
        const std::uint32_t key = i == 1 ? 3u : 1u;
        const std::uint8_t value = static_cast<std::uint8_t>(20 * (i + 1));
        instances.push_back(Instance{x, y, {value, static_cast<std::uint8_t>(255 - value), 0, 255}, key});
    }
    DrawBatch(instances);
    for (const Instance& instance : instances)
        ExpectColor(PixelAt(instance.x, instance.y), instance.color, "instance");
}

TEST_F(InstancedDrawingGLTest, ArraysLongerThanTheBufferDrawInPiecesWithTheMaterialsColourPastShortOnes)
{
    // Ten instances through arrays of eight: draws of eight and two. The caller gives four colours;
    // the other six instances take the material's.
    const std::uint8_t materialColor[4] = {51, 102, 153, 255};
    m_Material.SetVector(InternTestName("_Color"), Vector4f(0.2f, 0.4f, 0.6f, 1.0f), 0);
    std::vector<Instance> instances;
    for (int i = 0; i < 10; ++i)
    {
        const std::uint8_t value = static_cast<std::uint8_t>(60 * (i % 4 + 1));
        instances.push_back(Instance{-0.8f + 0.4f * static_cast<float>(i % 5), i < 5 ? -0.5f : 0.5f,
                                     {value, 0, static_cast<std::uint8_t>(255 - value), 255}, 1});
    }
    DrawArrays(instances, 4);
    for (std::size_t i = 0; i < instances.size(); ++i)
        ExpectColor(PixelAt(instances[i].x, instances[i].y), i < 4 ? instances[i].color : materialColor,
                    i < 4 ? "its own colour" : "the material's colour");
}

TEST_F(InstancedDrawingGLTest, GeometryThatCannotDrawLeavesItsInstancesOut)
{
    const std::vector<Instance> instances = {{-0.6f, 0.0f, {255, 0, 0, 255}, 1},
                                             {0.0f, 0.0f, {0, 255, 0, 255}, 2},
                                             {0.6f, 0.0f, {0, 0, 255, 255}, 1}};
    DrawBatch(instances);
    const std::uint8_t none[4] = {0, 0, 0, 0};
    ExpectColor(PixelAt(-0.6f, 0.0f), instances[0].color, "first");
    ExpectColor(PixelAt(0.0f, 0.0f), none, "the one without geometry");
    ExpectColor(PixelAt(0.6f, 0.0f), instances[2].color, "third");
}
} // namespace
