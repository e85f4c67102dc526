// GLSL program objects of the OpenGL device over a real context on llvmpipe: combined texts become
// linked programs with fixed attribute locations and reflected parameters, failures leave an
// unsupported program that is never bound, and binding one applies a value block whose colours are
// read back from a framebuffer.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramCreation.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ConstantBufferStore.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/Tests/GLDeviceFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
int IndexOfName(const dynamic_array<ValueParameter>& values, const char* name)
{
    const int id = InternTestName(name);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i].nameID == id)
            return static_cast<int>(i);
    return -1;
}

// Counts the calls of two uniform entry points and passes them on to the driver.
struct UniformCallCounter
{
    static inline int vec3Calls = 0;
    static inline int floatCalls = 0;
    static inline PFNGLUNIFORM3FVPROC next3 = nullptr;
    static inline PFNGLUNIFORM1FVPROC next1 = nullptr;
    static void APIENTRY Uniform3(GLint location, GLsizei count, const GLfloat* value)
    {
        ++vec3Calls;
        next3(location, count, value);
    }
    static void APIENTRY Uniform1(GLint location, GLsizei count, const GLfloat* value)
    {
        ++floatCalls;
        next1(location, count, value);
    }
    static void Install(GLEntryPointTable& gl)
    {
        vec3Calls = floatCalls = 0;
        next3 = gl.glUniform3fv;
        next1 = gl.glUniform1fv;
        gl.glUniform3fv = &Uniform3;
        gl.glUniform1fv = &Uniform1;
    }
};

class GlslGpuProgramGLESTest : public GLDeviceTest
{
protected:
    void TearDown() override
    {
        for (GlslGpuProgramGLES* program : m_Programs)
            MOXEL_DELETE(program, kMemGfxDevice);
        for (CreateGpuProgramOutput& output : m_Outputs)
            MOXEL_DELETE(output.parameters, kMemGfxDevice);
        GLDeviceTest::TearDown();
    }

    GlslGpuProgramGLES& Make(const std::string& source, const char* shaderName = "Test/Shader")
    {
        m_Outputs.emplace_back();
        CreateGpuProgramOutput& output = m_Outputs.back();
        output.shaderName = shaderName;
        m_Programs.push_back(
            MOXEL_NEW(GlslGpuProgramGLES, kMemGfxDevice, *m_Device, 6, source.c_str(), source.size(), output));
        return *m_Programs.back();
    }
    CreateGpuProgramOutput& LastOutput() { return m_Outputs.back(); }

    GLint AttribLocation(const GlslGpuProgramGLES& program, const char* name)
    {
        return m_Device->GetApi().gl.glGetAttribLocation(program.GetProgram(), name);
    }

    // Draws a full-screen triangle into a new RGBA8 target and reads its centre back.
    std::vector<std::uint8_t> DrawAndRead(GlslGpuProgramGLES& program, const std::vector<std::uint8_t>& block)
    {
        CallLayerGLES& layer = m_Device->GetApi();
        GLuint renderbuffer = layer.CreateRenderbuffer(GL_RGBA8, 8, 8);
        ContextBoundHandle framebuffer = layer.CreateFramebuffer(renderbuffer, 0, false);
        layer.BindFramebuffer(kGLFramebufferDraw, framebuffer);
        layer.BindFramebuffer(kGLFramebufferRead, framebuffer);
        layer.SetViewport(RectInt{0, 0, 8, 8});
        // The triangle winds counter-clockwise, which the default state culls.
        m_Device->SetRasterState(m_Device->CreateRasterState(GfxRasterState{0, 0, 0.0f}));
        program.ApplyGpuProgram(*LastOutput().parameters, block.data(), block.size());
        m_Device->GetConstantBufferStore().UploadAndBind();
        layer.DrawArrays(kPrimitiveTriangles, 0, 3, 1);
        std::vector<std::uint8_t> pixel(4, 0xCD);
        layer.ReadPixels(4, 4, 1, 1, pixel.data());
        layer.BindFramebuffer(kGLFramebufferDraw, m_Device->GetDefaultFramebuffer());
        layer.BindFramebuffer(kGLFramebufferRead, m_Device->GetDefaultFramebuffer());
        layer.DeleteFramebuffer(framebuffer, m_Device->GetDefaultFramebuffer());
        layer.DeleteRenderbuffer(renderbuffer);
        return pixel;
    }

    std::vector<GlslGpuProgramGLES*> m_Programs;
    std::deque<CreateGpuProgramOutput> m_Outputs;
};

TEST_F(GlslGpuProgramGLESTest, APlainUniformAndAConstantBufferColourTheDrawnPixels)
{
    const std::string source =
        Combined("#version 410\nuniform vec4 _Tint;\nlayout(std140) uniform Colors { vec4 _Base; float _Scale; };\n",
                 kFullScreenVertex, "out vec4 color;\nvoid main() { color = _Tint + _Base * _Scale; }\n");
    GlslGpuProgramGLES& program = Make(source);
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& parameters = *LastOutput().parameters;
    ASSERT_EQ(parameters.GetConstantBuffers().size(), 1u);
    const ConstantBufferInfo& colors = parameters.GetConstantBuffers()[0];
    EXPECT_EQ(colors.nameID, InternTestName("Colors"));
    EXPECT_EQ(colors.size, 32);
    EXPECT_EQ(m_Device->GetConstantBufferStore().FindIndex(colors.nameID, colors.size), 0)
        << "the block's storage exists once the program is made";

    const int tint = IndexOfName(parameters.GetValueParams(), "_Tint");
    const int base = IndexOfName(colors.values, "_Base");
    const int scale = IndexOfName(colors.values, "_Scale");
    ASSERT_GE(tint, 0);
    ASSERT_GE(base, 0);
    ASSERT_GE(scale, 0);
    EXPECT_EQ(colors.values[static_cast<std::size_t>(base)].index, 0) << "block members are placed by byte offset";
    EXPECT_EQ(colors.values[static_cast<std::size_t>(scale)].index, 16);

    BlockWriter block;
    block.Value(static_cast<std::uint16_t>(tint), {0.25f, 0.0f, 0.0f, 0.0f}, 4).EndList();
    block.Value(static_cast<std::uint16_t>(base), {0.0f, 0.5f, 1.0f, 1.0f}, 4)
        .Value(static_cast<std::uint16_t>(scale), {0.5f}, 1)
        .EndList()
        .EmptyTail();
    const std::vector<std::uint8_t> pixel = DrawAndRead(program, block.Bytes());
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 64, 1);
    EXPECT_NEAR(pixel[2], 128, 1);
    EXPECT_NEAR(pixel[3], 128, 1);
    EXPECT_EQ(m_Device->GetApi().GetProgram(), program.GetProgram());
}

TEST_F(GlslGpuProgramGLESTest, ATextureOfTheBlockIsFoundThroughTheTextureMapAndSampled)
{
    GlslGpuProgramGLES& program =
        Make(Combined("#version 410\nuniform sampler2D _MainTex;\n", kFullScreenVertex,
                      "out vec4 color;\nvoid main() { color = texture(_MainTex, vec2(0.5)); }\n"));
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& parameters = *LastOutput().parameters;
    const TextureParameter* mainTex = parameters.FindTextureParam(InternTestName("_MainTex"), kTexDim2D);
    ASSERT_NE(mainTex, nullptr);

    const GLEntryPointTable& gl = m_Device->GetApi().gl;
    TextureInfoGLES texture{m_Device->GetApi().GenTexture(), GL_TEXTURE_2D};
    m_Device->GetApi().BindTextureOnUnit(0, texture.name, GL_TEXTURE_2D);
    const std::uint8_t texel[4] = {200, 100, 50, 255};
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    m_Device->GetApi().BindTextureOnUnit(0, 0, GL_TEXTURE_2D);
    constexpr TextureID kTextureID = 0x50000001u;
    ASSERT_TRUE(NativeTextureMap::Set(kTextureID, &texture));

    BlockWriter block;
    block.EndList().Int(1).Int(mainTex->textureUnit).Int(-1).Int(static_cast<std::int32_t>(kTextureID)).Int(-1).Int(0);
    const std::vector<std::uint8_t> pixel = DrawAndRead(program, block.Bytes());
    EXPECT_EQ(pixel, (std::vector<std::uint8_t>{200, 100, 50, 255}));
    EXPECT_EQ(m_Device->GetApi().GetBoundTexture(static_cast<GLuint>(mainTex->textureUnit)), texture.name);

    NativeTextureMap::Remove(kTextureID);
    m_Device->GetApi().DeleteTexture(texture.name);
}

TEST_F(GlslGpuProgramGLESTest, AttributesFoundInTheVertexTextTakeLocationsInTableOrder)
{
    const struct
    {
        const char* inputs;
        std::vector<std::pair<const char*, GLint>> locations;
        std::uint32_t mask;
    } cases[] = {
        {"in vec4 _glesMultiTexCoord0;\nin vec4 _glesColor;\nin vec4 _glesVertex;\n",
         {{"_glesVertex", 0}, {"_glesColor", 1}, {"_glesMultiTexCoord0", 2}},
         0b1101},
        {"in vec4 in_POSITION0;\nin vec4 _glesVertex;\n", {{"_glesVertex", 0}, {"in_POSITION0", 1}}, 0b1},
        {"in vec4 in_TANGENT0;\nin vec3 _glesNormal;\n", {{"_glesNormal", 0}, {"in_TANGENT0", 1}}, 0b10000010},
    };
    for (const auto& test : cases)
    {
        std::string vertex = "void main() { gl_Position = vec4(0.0)";
        for (const auto& location : test.locations)
            vertex += std::string(" + vec4(") + location.first + ".x)";
        vertex += "; }\n";
        GlslGpuProgramGLES& program =
            Make(Combined(std::string("#version 410\n") + test.inputs, vertex,
                          "out vec4 color;\nvoid main() { color = vec4(1.0); }\n"));
        ASSERT_TRUE(program.IsSupported()) << test.inputs;
        EXPECT_EQ(LastOutput().channelMask, test.mask) << test.inputs;
        for (const auto& location : test.locations)
            EXPECT_EQ(AttribLocation(program, location.first), location.second) << location.first;
    }
}

TEST_F(GlslGpuProgramGLESTest, MoreAttributesThanTheDriverTakesGiveAnUnsupportedProgram)
{
    GraphicsCapsGLES& caps = GetGraphicsCaps()->gles;
    const int limit = caps.glMaxVertexAttributes;
    caps.glMaxVertexAttributes = 4;
    LogCapture log;
    GlslGpuProgramGLES& program =
        Make(Combined("#version 410\nin vec4 _glesVertex;\nin vec3 _glesNormal;\nin vec4 _glesColor;\n"
                      "in vec2 _glesMultiTexCoord0;\nin vec2 _glesMultiTexCoord1;\n",
                      "void main() { gl_Position = _glesVertex + vec4(_glesNormal, 1.0) + _glesColor + "
                      "vec4(_glesMultiTexCoord0, _glesMultiTexCoord1); }\n",
                      "out vec4 color;\nvoid main() { color = vec4(1.0); }\n"));
    caps.glMaxVertexAttributes = limit;
    EXPECT_FALSE(program.IsSupported());
    EXPECT_EQ(LastOutput().channelMask, 0xFFFFFFFFu);
    EXPECT_EQ(program.GetProgram(), kInvalidGLName);
    EXPECT_NE(log.Output().find("Shader uses too many vertex attributes for this platform (max is 4)"),
              std::string::npos)
        << log.Output();
    EXPECT_NE(log.Output().find("Note: Creation of internal variant of shader 'Test/Shader' failed.\n"),
              std::string::npos);
}

TEST_F(GlslGpuProgramGLESTest, CompileAndLinkFailuresLeaveAProgramThatIsNeverBound)
{
    const struct
    {
        std::string source;
        const char* logged;
        GLuint program;
    } cases[] = {
        {Combined("#version 410\n", "void main() { gl_Position = undefinedThing; }\n",
                  "out vec4 color;\nvoid main() { color = vec4(1.0); }\n"),
         "-------- Shader compilation failed\n", 0},
        {Combined("#version 410\n", "out vec2 passed;\n" + std::string(kFullScreenVertex),
                  "in vec3 passed;\nout vec4 color;\nvoid main() { color = vec4(passed, 1.0); }\n"),
         "-------- GLSL link error: ", kInvalidGLName},
    };
    for (const auto& test : cases)
    {
        LogCapture log;
        GlslGpuProgramGLES& program = Make(test.source, nullptr);
        EXPECT_FALSE(program.IsSupported());
        EXPECT_EQ(program.GetProgram(), test.program);
        EXPECT_NE(log.Output().find(test.logged), std::string::npos) << log.Output();
        EXPECT_NE(log.Output().find("Note: Creation of internal variant of shader '<unknown>' failed.\n"),
                  std::string::npos);
        const std::vector<std::uint8_t> block = BlockWriter().EndList().EmptyTail().Bytes();
        GpuProgramParameters none;
        program.ApplyGpuProgram(none, block.data(), block.size());
        EXPECT_EQ(m_Device->GetApi().GetProgram(), 0u) << "a failed program is never made current";
    }
}

TEST_F(GlslGpuProgramGLESTest, GeometryInputsGiveTheirTopologiesAndAdjacencyIsRefused)
{
    const struct
    {
        const char* input;
        bool supported;
        int topology;
    } cases[] = {
        {"points", true, kPrimitivePoints},
        {"triangles", true, kPrimitiveTriangles},
        {"lines", true, kPrimitiveLines},
        {"lines_adjacency", false, 0},
    };
    for (const auto& test : cases)
    {
        const std::string geometry = std::string("#ifdef GEOMETRY\nlayout(") + test.input +
                                     ") in;\nlayout(points, max_vertices = 1) out;\nvoid main() { gl_Position = "
                                     "gl_in[0].gl_Position; EmitVertex(); }\n#endif\n";
        LogCapture log;
        GlslGpuProgramGLES& program =
            Make(Combined("#version 410\n", kFullScreenVertex, "out vec4 color;\nvoid main() { color = vec4(1.0); }\n",
                          geometry));
        EXPECT_EQ(program.IsSupported(), test.supported) << test.input;
        if (test.supported)
            EXPECT_EQ(program.GetGeometryInputTopology(), test.topology) << test.input;
        else
        {
            EXPECT_EQ(program.GetProgram(), kInvalidGLName);
            EXPECT_NE(log.Output().find("GLSL shader program has a geometry shader with unsupported primitive "
                                        "input type"),
                      std::string::npos)
                << log.Output();
        }
    }
}

TEST_F(GlslGpuProgramGLESTest, TessellatedProgramsBindWithTheirPatchSize)
{
    const std::string domain = "#ifdef DOMAIN\nlayout(triangles) in;\nvoid main() { gl_Position = "
                               "gl_in[0].gl_Position * gl_TessCoord.x; }\n#endif\n";
    const std::string hull = "#ifdef HULL\nlayout(vertices = 4) out;\nvoid main() { gl_out[gl_InvocationID]"
                             ".gl_Position = gl_in[gl_InvocationID].gl_Position; gl_TessLevelOuter[0] = 1.0; "
                             "gl_TessLevelOuter[1] = 1.0; gl_TessLevelOuter[2] = 1.0; gl_TessLevelInner[0] = 1.0; }"
                             "\n#endif\n";
    const std::string fragment = "out vec4 color;\nvoid main() { color = vec4(1.0); }\n";
    GlslGpuProgramGLES& both = Make(Combined("#version 410\n", kFullScreenVertex, fragment, hull + domain));
    ASSERT_TRUE(both.IsSupported());
    EXPECT_TRUE(both.UsesTessellation());
    EXPECT_EQ(both.GetPatchVertices(), 4);
    GlslGpuProgramGLES& domainOnly = Make(Combined("#version 410\n", kFullScreenVertex, fragment, domain));
    ASSERT_TRUE(domainOnly.IsSupported());
    EXPECT_TRUE(domainOnly.UsesTessellation());
    EXPECT_EQ(domainOnly.GetPatchVertices(), kDefaultPatchVertices);

    const std::vector<std::uint8_t> block = BlockWriter().EndList().EmptyTail().Bytes();
    both.ApplyGpuProgram(*LastOutput().parameters, block.data(), block.size());
    GLint patchVertices = 0;
    m_Device->GetApi().gl.glGetIntegerv(GL_PATCH_VERTICES, &patchVertices);
    EXPECT_EQ(patchVertices, 4);
    domainOnly.ApplyGpuProgram(*LastOutput().parameters, block.data(), block.size());
    m_Device->GetApi().gl.glGetIntegerv(GL_PATCH_VERTICES, &patchVertices);
    EXPECT_EQ(patchVertices, kDefaultPatchVertices);
}

TEST_F(GlslGpuProgramGLESTest, AnEmptySourceIsASupportedProgramThatBindsNothing)
{
    GlslGpuProgramGLES& program = Make("");
    EXPECT_TRUE(program.IsSupported());
    EXPECT_EQ(program.GetProgram(), 0u);
    EXPECT_EQ(LastOutput().parameters, nullptr);
    const std::vector<std::uint8_t> block = BlockWriter().EndList().EmptyTail().Bytes();
    GpuProgramParameters none;
    program.ApplyGpuProgram(none, block.data(), block.size());
    EXPECT_EQ(m_Device->GetApi().GetProgram(), 0u);
}

TEST_F(GlslGpuProgramGLESTest, UnchangedUniformValuesAreNotSentAgain)
{
    GlslGpuProgramGLES& program =
        Make(Combined("#version 410\nuniform vec3 _Colors[2];\nuniform float _Many[100];\n", kFullScreenVertex,
                      "out vec4 color;\nvoid main() { color = vec4(_Colors[0] + _Colors[1], _Many[99]); }\n"));
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& parameters = *LastOutput().parameters;
    const auto colors = static_cast<std::uint16_t>(IndexOfName(parameters.GetValueParams(), "_Colors"));
    const auto many = static_cast<std::uint16_t>(IndexOfName(parameters.GetValueParams(), "_Many"));
    EXPECT_EQ(parameters.GetValueParams()[colors].arraySize, 2);
    UniformCallCounter::Install(m_Device->GetApi().gl);

    BlockWriter first;
    first.Value(colors, {0.0f, 0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f}, 4).EndList().EmptyTail();
    program.ApplyGpuProgram(parameters, first.Bytes().data(), first.Bytes().size());
    program.ApplyGpuProgram(parameters, first.Bytes().data(), first.Bytes().size());
    EXPECT_EQ(UniformCallCounter::vec3Calls, 1) << "the same vec3 array twice is sent once";
    BlockWriter changed;
    changed.Value(colors, {0.0f, 0.5f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 1.0f}, 4).EndList().EmptyTail();
    program.ApplyGpuProgram(parameters, changed.Bytes().data(), changed.Bytes().size());
    EXPECT_EQ(UniformCallCounter::vec3Calls, 1) << "the unused fourth component of a vec3 is not compared";
    BlockWriter green;
    green.Value(colors, {0.0f, 0.75f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f}, 4).EndList().EmptyTail();
    program.ApplyGpuProgram(parameters, green.Bytes().data(), green.Bytes().size());
    EXPECT_EQ(UniformCallCounter::vec3Calls, 2) << "a changed component is sent";

    std::vector<float> values(100, 0.5f);
    BlockWriter hundred;
    hundred.Word(many, 100);
    for (float value : values)
    {
        std::int32_t bits = 0;
        std::memcpy(&bits, &value, 4);
        hundred.Int(bits);
    }
    hundred.EndList().EmptyTail();
    program.ApplyGpuProgram(parameters, hundred.Bytes().data(), hundred.Bytes().size());
    program.ApplyGpuProgram(parameters, hundred.Bytes().data(), hundred.Bytes().size());
    EXPECT_EQ(UniformCallCounter::floatCalls, 2) << "a run of 100 floats is always sent";
}

TEST_F(GlslGpuProgramGLESTest, ABlockThatDoesNotFitTheParametersIsReportedAndNotApplied)
{
    GlslGpuProgramGLES& program = Make(Combined("#version 410\nuniform vec4 _Tint;\n", kFullScreenVertex,
                                                "out vec4 color;\nvoid main() { color = _Tint; }\n"));
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& parameters = *LastOutput().parameters;
    UniformCallCounter::Install(m_Device->GetApi().gl);
    const struct
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"an index past the list", BlockWriter().Value(7, {1.0f, 1.0f, 1.0f, 1.0f}, 4).EndList().EmptyTail().Bytes()},
        {"a record past the end", BlockWriter().Word(0, 3).Int(0).Bytes()},
        {"no end of the list", BlockWriter().Value(0, {1.0f, 1.0f, 1.0f, 1.0f}, 4).Bytes()},
    };
    for (const auto& test : cases)
    {
        LogCapture log;
        program.ApplyGpuProgram(parameters, test.bytes.data(), test.bytes.size());
        EXPECT_NE(log.Output().find("the parameter value block does not match the program's parameters"),
                  std::string::npos)
            << test.what;
    }
}

TEST_F(GlslGpuProgramGLESTest, ReflectionUndoesTheTranslatorsNamingAndNumbersTextureUnits)
{
    GlslGpuProgramGLES& program =
        Make(Combined("#version 410\nuniform vec4 hlslcc_mtx4x4_Transform[4];\n"
                      "uniform vec4 hlslcc_mtx4x4_Bones[64];\nuniform sampler2DShadow hlslcc_zcmp_ShadowMapTexture;\n"
                      "uniform sampler3D _Volume;\nuniform float _Single[1];\n"
                      "layout(std140) uniform MoxelInstancingData { vec4 _InstanceColor; };\n",
                      kFullScreenVertex,
                      "out vec4 color;\nvoid main() { color = hlslcc_mtx4x4_Transform[3] + "
                      "hlslcc_mtx4x4_Bones[63] + vec4(texture(hlslcc_zcmp_ShadowMapTexture, vec3(0.5)) + "
                      "texture(_Volume, vec3(0.5)).x + _Single[0] + gl_DepthRange.near) + _InstanceColor; }\n"));
    ASSERT_TRUE(program.IsSupported());
    const GpuProgramParameters& parameters = *LastOutput().parameters;
    const dynamic_array<ValueParameter>& values = parameters.GetValueParams();

    const int world = IndexOfName(values, "_Transform");
    ASSERT_GE(world, 0);
    EXPECT_EQ(values[static_cast<std::size_t>(world)].rowCount, 4);
    EXPECT_EQ(values[static_cast<std::size_t>(world)].columnCount, 4);
    EXPECT_EQ(values[static_cast<std::size_t>(world)].arraySize, 0);
    EXPECT_EQ(values[static_cast<std::size_t>(world)].flags, kValueParamMatrix | kValueParamMatrixAsVectorArray);
    const int bones = IndexOfName(values, "_Bones");
    ASSERT_GE(bones, 0);
    EXPECT_EQ(values[static_cast<std::size_t>(bones)].arraySize, 16);
    const int single = IndexOfName(values, "_Single");
    ASSERT_GE(single, 0);
    EXPECT_EQ(values[static_cast<std::size_t>(single)].arraySize, 1);
    for (const std::string& name : InternedNames())
        EXPECT_NE(name.rfind("gl_", 0), 0u) << name << " is GL's own uniform";

    ASSERT_EQ(parameters.GetTextureParams().size(), 2u);
    const TextureParameter* shadow = parameters.FindTextureParam(InternTestName("_ShadowMapTexture"), kTexDim2D);
    const TextureParameter* volume = parameters.FindTextureParam(InternTestName("_Volume"), kTexDim3D);
    ASSERT_NE(shadow, nullptr);
    ASSERT_NE(volume, nullptr);
    EXPECT_NE(shadow->textureUnit, volume->textureUnit);
    EXPECT_LE(shadow->textureUnit + volume->textureUnit, 1) << "units 0 and 1";

    ASSERT_EQ(parameters.GetConstantBuffers().size(), 1u);
    EXPECT_EQ(parameters.GetConstantBuffers()[0].kind, kConstantBufferInstancing);
    EXPECT_EQ(parameters.GetConstantBuffers()[0].bindIndex, 0);
}

TEST_F(GlslGpuProgramGLESTest, MoreTextureParametersThanUnitsMarkTheProgramUnsupported)
{
    GraphicsCaps& caps = *GetGraphicsCaps();
    const int units = caps.textureUnitLimit;
    caps.textureUnitLimit = 1;
    LogCapture log;
    GlslGpuProgramGLES& program =
        Make(Combined("#version 410\nuniform sampler2D _A;\nuniform sampler2D _B;\n", kFullScreenVertex,
                      "out vec4 color;\nvoid main() { color = texture(_A, vec2(0.5)) + texture(_B, vec2(0.5)); }\n"));
    caps.textureUnitLimit = units;
    EXPECT_FALSE(program.IsSupported());
    EXPECT_NE(log.Output().find("Warning: Shader 'Test/Shader' exceeds the number of texture image units, marking "
                                "as unsupported.\n"),
              std::string::npos)
        << log.Output();
}

TEST_F(GlslGpuProgramGLESTest, TheDevicesProgramCreationMakesGLSLPrograms)
{
    SetRealGfxDevice(m_Device);
    GraphicsCaps& caps = *GetGraphicsCaps();
    ASSERT_GT(caps.gles.glGpuProgramTypeCount, 0);
    const int type = caps.gles.glGpuProgramTypes[0];
    const std::string source = Combined("#version 410\n", kFullScreenVertex,
                                        "out vec4 color;\nvoid main() { color = vec4(1.0); }\n");
    CreateGpuProgramOutput output;
    GpuProgram* program = m_Device->CreateGpuProgram(type, source.c_str(), output);
    SetRealGfxDevice(nullptr);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetKind(), kGpuProgramKindGLSL);
    EXPECT_TRUE(program->IsSupported());
    EXPECT_NE(output.parameters, nullptr);
    m_Device->DestroyGpuProgram(program);
    MOXEL_DELETE(output.parameters, kMemGfxDevice);
}
} // namespace
