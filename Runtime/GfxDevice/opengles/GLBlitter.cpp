#include "Runtime/GfxDevice/opengles/GLBlitter.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Clip-space corners (-1, 3), (-1, -1), (3, -1) enclose the viewport; texture coordinates run from
// 0 at its left and bottom edges to 1 at its right and top edges.
constexpr float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
constexpr std::uint16_t kIndices[3] = {0, 1, 2};

constexpr const char* kColorExpressions[kGLBlitColorModeCount] = {
    "vec4(c.rgb, 1.0)", "c", "vec4(LinearToSRGB(c.rgb), 1.0)", "vec4(LinearToSRGB(c.rgb), c.a)"};

// The shader language of the context level: ES 2.0 has no in/out qualifiers.
core::string Header(int level, bool fragment)
{
    if (level == kGLContextLevelES20)
        return fragment ? "#version 100\nprecision highp float;\n#define IN varying\n#define TEX texture2D\n"
                        : "#version 100\n#define IN attribute\n#define OUT varying\n";
    core::string header =
        IsGLESContextLevel(level) ? "#version 300 es\nprecision highp float;\n" : "#version 150\n";
    header += fragment ? "#define IN in\n#define TEX texture\nout vec4 fragColor;\n"
                       : "#define IN in\n#define OUT out\n";
    return header;
}

core::string VertexText(int level)
{
    return Header(level, false) + "IN vec4 vertex;\n"
                                  "uniform vec4 uvOffsetAndScale;\n"
                                  "OUT vec2 texCoord;\n"
                                  "void main()\n"
                                  "{\n"
                                  "    texCoord = vertex.zw * uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n"
                                  "    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n"
                                  "}\n";
}

core::string FragmentText(int level, int colorMode)
{
    core::string text = Header(level, true);
    text += "uniform sampler2D tex;\n"
            "IN vec2 texCoord;\n"
            "vec3 LinearToSRGB(vec3 c)\n"
            "{\n"
            "    vec3 low = c * 12.92;\n"
            "    vec3 high = 1.055 * pow(max(c, vec3(0.0)), vec3(1.0 / 2.4)) - 0.055;\n"
            "    return mix(high, low, vec3(lessThanEqual(c, vec3(0.0031308))));\n"
            "}\n"
            "void main()\n"
            "{\n"
            "    vec4 c = TEX(tex, texCoord);\n";
    text += level == kGLContextLevelES20 ? "    gl_FragColor = " : "    fragColor = ";
    text += kColorExpressions[colorMode];
    text += ";\n}\n";
    return text;
}
} // namespace

GLBlitter::GLBlitter(GfxDeviceGLES& device, int colorMode)
    : m_Device(device), m_ColorMode(std::clamp(colorMode, 0, kGLBlitColorModeCount - 1))
{
}

GLBlitter::~GLBlitter()
{
    Release();
}

void GLBlitter::Release()
{
    if (!m_Prepared)
        return;
    CallLayerGLES& api = m_Device.GetApi();
    if (api.IsInitialized() && api.IsContextCurrent() && api.GetCurrentContext() == m_Context)
    {
        api.DeleteProgram(m_Program);
        api.DeleteBuffer(m_VertexBuffer);
        api.DeleteBuffer(m_IndexBuffer);
    }
    Reset();
}

void GLBlitter::Reset()
{
    m_Prepared = false;
    m_Failed = false;
    m_Program = 0;
    m_VertexBuffer = 0;
    m_IndexBuffer = 0;
}

bool GLBlitter::Prepare()
{
    if (m_Prepared || m_Failed)
        return m_Prepared;
    CallLayerGLES& api = m_Device.GetApi();
    const int level = api.GetContextLevel();
    GLuint vertex = api.CompileShader(kGLShaderVertex, VertexText(level).c_str());
    GLuint fragment = api.CompileShader(kGLShaderFragment, FragmentText(level, m_ColorMode).c_str());
    const bool compiled = api.CheckShader(vertex) & api.CheckShader(fragment);
    GLuint program = kInvalidGLName;
    if (compiled)
    {
        program = api.CreateProgram(vertex, 0, 0, 0, fragment);
        api.gl.glBindAttribLocation(program, 0, "vertex");
        api.LinkProgram(program);
    }
    api.DeleteShader(vertex);
    api.DeleteShader(fragment);
    // A blitter without its program would draw with whatever program is current.
    if (!compiled || !api.CheckProgram(program))
    {
        ErrorString("OpenGL: the blit program could not be built; blits draw nothing");
        m_Failed = true;
        return false;
    }
    m_Program = program;
    m_Context = api.GetCurrentContext();
    m_TexLocation = api.gl.glGetUniformLocation(program, "tex");
    m_UVOffsetAndScaleLocation = api.gl.glGetUniformLocation(program, "uvOffsetAndScale");
    m_VertexBuffer = api.CreateBuffer(kGLBufferArray, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
    m_IndexBuffer = api.CreateBuffer(kGLBufferElementArray, sizeof(kIndices), kIndices, GL_STATIC_DRAW);

    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.renderTargets)
        target = GfxBlendTargetState{15, 1, 0, 1, 0, 0, 0, 0};
    GfxStencilState stencil = {};
    stencil.readMask = 0xFF;
    stencil.writeMask = 0xFF;
    stencil.front = GfxStencilFaceState{8, 0, 0, 0};
    stencil.back = stencil.front;
    m_BlendState = m_Device.CreateBlendState(blend);
    m_DepthState = m_Device.CreateDepthState(GfxDepthState{0, 0});
    m_StencilState = m_Device.CreateStencilState(stencil);
    m_RasterState = m_Device.CreateRasterState(GfxRasterState{0, 0, 0.0f});
    m_Prepared = true;
    return true;
}

bool GLBlitter::Draw(TextureID texture, const float uvOffsetAndScale[4])
{
    if (!Prepare())
        return false;
    CallLayerGLES& api = m_Device.GetApi();
    m_Device.BindProgram(m_Program, false, 0, 0);
    api.SetVertexAttrib(0, m_VertexBuffer, 0, 4, 4 * sizeof(float), 0);
    api.BindElementArrayBuffer(m_IndexBuffer);
    const auto* record = static_cast<const TextureInfoGLES*>(NativeTextureMap::Find(texture));
    api.BindTextureOnUnit(0, record != nullptr ? record->name : 0,
                          record != nullptr ? record->target : GL_TEXTURE_2D);
    api.BindSampler(0, 0);
    api.gl.glUniform1i(m_TexLocation, 0);
    api.gl.glUniform4fv(m_UVOffsetAndScaleLocation, 1, uvOffsetAndScale);
    m_Device.SetBlendState(m_BlendState);
    m_Device.SetDepthState(m_DepthState);
    m_Device.SetStencilState(m_StencilState, 0);
    m_Device.SetRasterState(m_RasterState);
    m_Device.ApplyPendingRenderTarget();
    api.DrawElements(kPrimitiveTriangles, 0, 3, 0, 1);
    api.BindElementArrayBuffer(0);
    return true;
}

bool GLBlitter::Blit(TextureID texture)
{
    const float whole[4] = {0, 0, 1, 1};
    return Draw(texture, whole);
}

bool GLBlitter::BlitRect(TextureID texture, const RectInt& source, int sourceWidth, int sourceHeight,
                         const RectInt& destination)
{
    if (sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    const RectInt viewport = m_Device.GetViewport();
    const bool scissor = m_Device.IsScissorEnabled();
    const RectInt scissorRect = m_Device.GetScissorRect();
    m_Device.SetViewport(destination);
    m_Device.DisableScissor();
    const float window[4] = {
        static_cast<float>(source.x) / sourceWidth, static_cast<float>(source.y) / sourceHeight,
        static_cast<float>(source.width) / sourceWidth, static_cast<float>(source.height) / sourceHeight};
    const bool drawn = Draw(texture, window);
    m_Device.SetViewport(viewport);
    if (scissor)
        m_Device.SetScissorRect(scissorRect);
    return drawn;
}
