#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLCapabilityDetection.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLFormatUsage.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Word.h"

namespace
{
CallLayerGLES* s_CurrentLayer = nullptr;

constexpr GLenum kCapabilityEnums[kGLCapCount] = {
    GL_BLEND,
    GL_CULL_FACE,
    GL_DEBUG_OUTPUT,
    GL_DEBUG_OUTPUT_SYNCHRONOUS,
    GL_DEPTH_TEST,
    GL_DITHER,
    GL_FRAMEBUFFER_SRGB,
    GL_LINE_SMOOTH,
    GL_MULTISAMPLE,
    GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE,
    GL_RASTERIZER_DISCARD,
    GL_SAMPLE_ALPHA_TO_COVERAGE,
    GL_SCISSOR_TEST,
    GL_STENCIL_TEST,
    GL_TEXTURE_CUBE_MAP_SEAMLESS,
    GL_PROGRAM_POINT_SIZE,
};

// Quads are turned into triangles before they reach the layer.
constexpr GLenum kTopologyModes[kPrimitiveTopologyCount] = {
    GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_POINTS,
};

bool HasShaderFeature(const GraphicsCaps& caps, std::uint32_t bit)
{
    return (caps.shaderFeatureBits & bit) != 0;
}

constexpr std::uint32_t kFeatureInstancing = 0x800;
constexpr std::uint32_t kFeatureCompute = 0x4000;

bool SameStencil(const GfxStencilState& a, const GfxStencilState& b)
{
    return a.enabled == b.enabled && a.readMask == b.readMask && a.writeMask == b.writeMask &&
           std::memcmp(&a.front, &b.front, sizeof(a.front)) == 0 &&
           std::memcmp(&a.back, &b.back, sizeof(a.back)) == 0;
}

// Whether name is one of the blank-separated words of list.
bool ListHasWord(const char* list, const char* name)
{
    const std::size_t length = std::strlen(name);
    if (list == nullptr || length == 0)
        return false;
    for (const char* word = list; *word != '\0';)
    {
        while (*word == ' ')
            ++word;
        const char* end = word;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (static_cast<std::size_t>(end - word) == length && std::strncmp(word, name, length) == 0)
            return true;
        word = end;
    }
    return false;
}

// The entry points every level needs: the layer calls them without asking the capabilities.
#define MOXEL_GL_REQUIRED_ENTRY_POINTS(X)                                                                    \
    X(glGetString)                                                                                           \
    X(glGetIntegerv)                                                                                         \
    X(glGetError)                                                                                            \
    X(glEnable)                                                                                              \
    X(glDisable)                                                                                             \
    X(glClear)                                                                                               \
    X(glClearColor)                                                                                          \
    X(glClearStencil)                                                                                        \
    X(glColorMask)                                                                                           \
    X(glDepthMask)                                                                                           \
    X(glDepthFunc)                                                                                           \
    X(glStencilMask)                                                                                         \
    X(glStencilFuncSeparate)                                                                                 \
    X(glStencilOpSeparate)                                                                                   \
    X(glCullFace)                                                                                            \
    X(glFrontFace)                                                                                           \
    X(glBlendFuncSeparate)                                                                                   \
    X(glBlendEquationSeparate)                                                                               \
    X(glFinish)                                                                                              \
    X(glFlush)                                                                                               \
    X(glReadPixels)                                                                                          \
    X(glPixelStorei)                                                                                         \
    X(glViewport)                                                                                            \
    X(glBindBuffer)                                                                                          \
    X(glUseProgram)                                                                                          \
    X(glActiveTexture)                                                                                       \
    X(glBindTexture)                                                                                         \
    X(glDisableVertexAttribArray)                                                                            \
    X(glDrawArrays)                                                                                          \
    X(glDrawElements)                                                                                        \
    X(glBindFramebuffer)                                                                                     \
    X(glGenFramebuffers)                                                                                     \
    X(glDeleteFramebuffers)                                                                                  \
    X(glFramebufferRenderbuffer)                                                                             \
    X(glCheckFramebufferStatus)                                                                              \
    X(glGenRenderbuffers)                                                                                    \
    X(glDeleteRenderbuffers)                                                                                 \
    X(glBindRenderbuffer)                                                                                    \
    X(glRenderbufferStorage)

bool HasRequiredEntryPoints(const GLEntryPointTable& gl, int level)
{
    bool complete = true;
    const auto require = [&complete](const void* entry, const char* name)
    {
        if (entry == nullptr)
        {
            ErrorString(FormatString("OpenGL: the driver has no entry point %s", name).c_str());
            complete = false;
        }
    };
#define MOXEL_GL_REQUIRE(name) require(reinterpret_cast<const void*>(gl.name), #name);
    MOXEL_GL_REQUIRED_ENTRY_POINTS(MOXEL_GL_REQUIRE)
#undef MOXEL_GL_REQUIRE
    if (gl.glClearDepth == nullptr && gl.glClearDepthf == nullptr)
        require(nullptr, "glClearDepth or glClearDepthf");
    if (level != kGLContextLevelES20)
        require(reinterpret_cast<const void*>(gl.glGetStringi), "glGetStringi");
    return complete;
}
} // namespace

CallLayerGLES* GetCurrentCallLayerGLES()
{
    return s_CurrentLayer;
}

CallLayerGLES::CallLayerGLES() : m_Caps(GetGraphicsCaps())
{
    // Unknown until the first bind: no request may be skipped.
    for (ContextBoundHandle& framebuffer : m_Framebuffers)
        framebuffer = ContextBoundHandle{kInvalidGLName, kNoGLContext};
}

CallLayerGLES::~CallLayerGLES()
{
    if (s_CurrentLayer == this)
        s_CurrentLayer = nullptr;
}

const GraphicsCapsGLES& CallLayerGLES::GLCaps() const
{
    return m_Caps->gles;
}

bool CallLayerGLES::Init(int& contextLevel, GraphicsCaps& caps)
{
    m_Initialized = false;
    m_Caps = &caps;
    s_CurrentLayer = this;
    if (!SetCurrentContext(GetCurrentGLContext()))
    {
        ErrorString("OpenGL: no GL context is current on this thread");
        return false;
    }
    m_ContextLevel = contextLevel;
    caps.gles.glContextLevel = contextLevel;
    LoadGLEntryPoints(*this, contextLevel);
    if (!HasRequiredEntryPoints(gl, contextLevel))
        return false;
    // An embedded context cannot run a desktop level, nor the reverse: the capability pass would
    // take the other family's version for its own.
    const bool embeddedContext = std::strncmp(GetDriverString(kGLDriverVersion), "OpenGL ES", 9) == 0;
    if (contextLevel <= kGLContextLevelNone || IsGLESContextLevel(contextLevel) != embeddedContext)
    {
        ErrorString(FormatString("OpenGL: the context cannot serve the level%s (its version is %s)",
                                 GetGLContextLevelName(contextLevel), GetDriverString(kGLDriverVersion))
                        .c_str());
        return false;
    }
    InitGLCapabilities(*this, caps, contextLevel);
    m_ContextLevel = contextLevel;
    m_Tables.Init(caps, contextLevel);
    for (GLenum& target : m_TextureTargets)
        target = GL_TEXTURE_2D;
    FillFormatSupportTables(caps);
    m_Initialized = true;
    return true;
}

void CallLayerGLES::EnableCap(int capability)
{
    const std::uint32_t bit = 1u << capability;
    if (m_CacheValid && (m_EnabledCaps & bit) != 0)
        return;
    m_EnabledCaps |= bit;
    gl.glEnable(kCapabilityEnums[capability]);
}

void CallLayerGLES::DisableCap(int capability)
{
    const std::uint32_t bit = 1u << capability;
    if (m_CacheValid && (m_EnabledCaps & bit) == 0)
        return;
    m_EnabledCaps &= ~bit;
    gl.glDisable(kCapabilityEnums[capability]);
}

void CallLayerGLES::Enable(CapabilityIndexGLES capability)
{
    if (capability >= 0 && capability < kGLCapCount)
        EnableCap(capability);
}

void CallLayerGLES::Disable(CapabilityIndexGLES capability)
{
    if (capability >= 0 && capability < kGLCapCount)
        DisableCap(capability);
}

bool CallLayerGLES::IsEnabled(CapabilityIndexGLES capability) const
{
    return capability >= 0 && capability < kGLCapCount && (m_EnabledCaps & (1u << capability)) != 0;
}

void CallLayerGLES::SetCullMode(int mode)
{
    if (m_CacheValid && mode == m_CullMode)
        return;
    m_CullMode = mode;
    if (mode == 1 || mode == 2)
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        EnableCap(kGLCapCullFace);
    }
    else if (mode == 0)
        DisableCap(kGLCapCullFace);
}

void CallLayerGLES::SetWireframe(bool wireframe)
{
    if (!GLCaps().glIsDesktopLevel || gl.glPolygonMode == nullptr)
        return;
    if (m_CacheValid && wireframe == m_Wireframe)
        return;
    m_Wireframe = wireframe;
    if (wireframe)
        EnableCap(kGLCapPolygonOffsetLine);
    else
        DisableCap(kGLCapPolygonOffsetLine);
    gl.glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
}

void CallLayerGLES::SetClipDistances(std::uint32_t mask)
{
    if (!GLCaps().glHasClipCullDistance)
        return;
    if (m_CacheValid && mask == m_ClipDistances)
        return;
    const std::uint32_t changed = mask ^ m_ClipDistances;
    for (int distance = 0; distance < 32 && ((mask | m_ClipDistances) >> distance) != 0; ++distance)
    {
        if ((changed & (1u << distance)) == 0)
            continue;
        if ((mask & (1u << distance)) != 0)
            gl.glEnable(GL_CLIP_DISTANCE0 + distance);
        else
            gl.glDisable(GL_CLIP_DISTANCE0 + distance);
    }
    m_ClipDistances = mask;
}

void CallLayerGLES::SetStencilState(const GfxStencilStateGL& state, int reference)
{
    const GfxStencilState& source = state.source;
    if (m_CacheValid && m_StencilValid && reference == m_StencilReference && SameStencil(source, m_Stencil))
        return;
    m_Stencil = source;
    m_StencilReference = reference;
    m_StencilValid = true;
    if (source.enabled != 0)
        EnableCap(kGLCapStencilTest);
    else
        DisableCap(kGLCapStencilTest);
    gl.glStencilFuncSeparate(GL_FRONT, state.frontFunc, reference, source.readMask);
    gl.glStencilOpSeparate(GL_FRONT, state.frontFail, state.frontDepthFail, state.frontPass);
    gl.glStencilFuncSeparate(GL_BACK, state.backFunc, reference, source.readMask);
    gl.glStencilOpSeparate(GL_BACK, state.backFail, state.backDepthFail, state.backPass);
    gl.glStencilMask(source.writeMask);
}

void CallLayerGLES::SetPatchVertices(int count)
{
    if (gl.glPatchParameteri == nullptr || (m_CacheValid && count == m_PatchVertices))
        return;
    m_PatchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

void CallLayerGLES::UseProgram(GLuint program, bool hasTessellation)
{
    if (m_CacheValid && program == m_Program)
        return;
    m_Program = program;
    m_ProgramHasTessellation = hasTessellation;
    gl.glUseProgram(program);
}

void CallLayerGLES::SetDepthMask(bool write)
{
    if (m_CacheValid && write == m_DepthMask)
        return;
    m_DepthMask = write;
    gl.glDepthMask(write ? GL_TRUE : GL_FALSE);
}

GLuint CallLayerGLES::NameInCurrentContext(const ContextBoundHandle& handle) const
{
    if (handle.name == 0)
        return 0;
    return handle.context == m_ContextId ? handle.name : kInvalidGLName;
}

GLenum CallLayerGLES::TopologyMode(GfxPrimitiveType topology) const
{
    if (m_ProgramHasTessellation)
        return GL_PATCHES;
    return topology >= 0 && topology < kPrimitiveTopologyCount ? kTopologyModes[topology] : GL_POINTS;
}

void CallLayerGLES::DrawArrays(GfxPrimitiveType topology, int first, int count, std::uint32_t instances)
{
    const GLenum mode = TopologyMode(topology);
    if (instances > 1 && HasShaderFeature(*m_Caps, kFeatureInstancing) && gl.glDrawArraysInstanced != nullptr)
        gl.glDrawArraysInstanced(mode, first, count, static_cast<GLsizei>(instances));
    else
        gl.glDrawArrays(mode, first, count);
}

void CallLayerGLES::DrawElements(GfxPrimitiveType topology, std::uintptr_t indexOffset, int count,
                                 int baseVertex, std::uint32_t instances)
{
    const GLenum mode = TopologyMode(topology);
    const void* indices = reinterpret_cast<const void*>(indexOffset);
    const bool instanced = instances > 1 && HasShaderFeature(*m_Caps, kFeatureInstancing);
    if (baseVertex != 0)
    {
        // Drawn from vertex 0 the indices would name the wrong vertices.
        const bool entryLoaded = instanced ? gl.glDrawElementsInstancedBaseVertex != nullptr
                                           : gl.glDrawElementsBaseVertex != nullptr;
        const bool canDraw = GLCaps().glHasBaseVertex && entryLoaded;
        if (!canDraw)
        {
            if (!m_BaseVertexReported)
                ErrorString(
                    "OpenGL: draws with a base vertex are not supported by this driver; the draw is skipped");
            m_BaseVertexReported = true;
            return;
        }
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices,
                                                 static_cast<GLsizei>(instances), baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    if (instanced && gl.glDrawElementsInstanced != nullptr)
        gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, static_cast<GLsizei>(instances));
    else
        gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

void CallLayerGLES::DrawCapture(GfxPrimitiveType topology, int count)
{
    if (gl.glBeginTransformFeedback == nullptr || gl.glEndTransformFeedback == nullptr)
        return;
    const GLenum captureMode =
        topology >= 0 && topology < kPrimitiveTopologyCount ? kTopologyModes[topology] : GL_POINTS;
    gl.glBeginTransformFeedback(captureMode);
    gl.glDrawArrays(TopologyMode(topology), 0, count);
    gl.glEndTransformFeedback();
}

void CallLayerGLES::DrawArraysIndirect(GfxPrimitiveType topology, GLuint buffer, std::uintptr_t offset)
{
    if (gl.glDrawArraysIndirect == nullptr)
        return;
    BindBuffer(kGLBufferDrawIndirect, buffer);
    const GLenum mode =
        topology >= 0 && topology < kPrimitiveTopologyCount ? kTopologyModes[topology] : GL_POINTS;
    gl.glDrawArraysIndirect(mode, reinterpret_cast<const void*>(offset));
}

void CallLayerGLES::DrawElementsIndirect(GfxPrimitiveType topology, GLuint buffer, std::uintptr_t offset)
{
    if (gl.glDrawElementsIndirect == nullptr)
        return;
    BindBuffer(kGLBufferDrawIndirect, buffer);
    const GLenum mode =
        topology >= 0 && topology < kPrimitiveTopologyCount ? kTopologyModes[topology] : GL_POINTS;
    gl.glDrawElementsIndirect(mode, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
}

void CallLayerGLES::DispatchCompute(GLuint x, GLuint y, GLuint z)
{
    if (gl.glDispatchCompute != nullptr)
        gl.glDispatchCompute(x, y, z);
}

void CallLayerGLES::DispatchComputeIndirect(GLuint buffer, std::uintptr_t offset)
{
    if (gl.glDispatchComputeIndirect == nullptr)
        return;
    BindBuffer(kGLBufferDispatchIndirect, buffer);
    gl.glDispatchComputeIndirect(static_cast<GLintptr>(offset));
}

void CallLayerGLES::Clear(GLbitfield glClearBits, const ColorRGBAf& color, bool alphaOnly, float depth,
                          int stencil)
{
    if (glClearBits == 0)
        return;
    const bool clearsColor = (glClearBits & GL_COLOR_BUFFER_BIT) != 0;
    const bool clearsDepth = (glClearBits & GL_DEPTH_BUFFER_BIT) != 0;
    const bool clearsStencil = (glClearBits & GL_STENCIL_BUFFER_BIT) != 0;
    // glClear obeys the write masks: a closed mask would leave the buffer as it was.
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    else if (clearsColor)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (clearsColor)
        gl.glClearColor(color.r, color.g, color.b, color.a);
    if (clearsDepth)
    {
        gl.glDepthMask(GL_TRUE);
        if (GLCaps().glHasES2Compatibility && gl.glClearDepthf != nullptr)
            gl.glClearDepthf(depth);
        else if (gl.glClearDepth != nullptr)
            gl.glClearDepth(static_cast<double>(depth));
        else
            gl.glClearDepthf(depth);
    }
    if (clearsStencil)
    {
        gl.glStencilMask(0xFF);
        gl.glClearStencil(stencil);
    }
    gl.glClear(glClearBits);
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (clearsDepth && !m_DepthMask)
        gl.glDepthMask(GL_FALSE);
    if (clearsStencil)
    {
        const GLuint writeMask = m_StencilValid ? m_Stencil.writeMask : 0xFF;
        if (writeMask != 0xFF)
            gl.glStencilMask(writeMask);
    }
}

void CallLayerGLES::Submit(int kind)
{
    if (kind == kGLSubmitFlush)
        gl.glFlush();
    else if (kind == kGLSubmitFinish)
        gl.glFinish();
}

GLint CallLayerGLES::GetInteger(GLenum name) const
{
    GLint value = 0;
    if (gl.glGetIntegerv != nullptr)
        gl.glGetIntegerv(name, &value);
    return value;
}

bool CallLayerGLES::ExtensionListed(const char* name) const
{
    if (m_ContextLevel == kGLContextLevelES20)
    {
        if (gl.glGetString == nullptr)
            return false;
        return ListHasWord(reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)), name);
    }
    if (gl.glGetStringi == nullptr)
        return false;
    const GLint count = GetInteger(GL_NUM_EXTENSIONS);
    for (GLint index = 0; index < count; ++index)
    {
        const GLubyte* extension = gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(index));
        if (extension != nullptr && std::strcmp(reinterpret_cast<const char*>(extension), name) == 0)
            return true;
    }
    return false;
}

bool CallLayerGLES::HasExtension(const char* name) const
{
    if (name == nullptr || HasCommandLineArgument(core::string("no-extensions")))
        return false;
    return ExtensionListed(name);
}

void CallLayerGLES::GetExtensionsString(core::string& extensions) const
{
    extensions.clear();
    if (m_ContextLevel == kGLContextLevelES20)
    {
        extensions = GetDriverString(kGLDriverExtensions);
        return;
    }
    if (gl.glGetStringi == nullptr)
        return;
    const GLint count = GetInteger(GL_NUM_EXTENSIONS);
    for (GLint index = 0; index < count; ++index)
    {
        const GLubyte* extension = gl.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(index));
        extensions += " ";
        if (extension != nullptr)
            extensions += reinterpret_cast<const char*>(extension);
    }
}

const char* CallLayerGLES::GetDriverString(int which) const
{
    if (gl.glGetString == nullptr || which < kGLDriverVendor || which > kGLDriverExtensions)
        return "";
    const GLubyte* text = gl.glGetString(static_cast<GLenum>(GL_VENDOR + which));
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

void CallLayerGLES::SetObjectLabel(GLObjectLabelKind kind, GLuint name, GLsizei length, const char* label)
{
    if (!GLCaps().glHasDebugLabel || gl.glLabelObjectEXT == nullptr || kind < 0 || kind >= kGLLabelKindCount)
        return;
    gl.glLabelObjectEXT(m_Tables.GetLabelIdentifier(kind), name, length, label);
}

void CallLayerGLES::GetObjectLabel(GLObjectLabelKind kind, GLuint name, GLsizei bufferSize, GLsizei* length,
                                   char* label)
{
    if (!GLCaps().glHasDebugLabel || gl.glGetObjectLabelEXT == nullptr || kind < 0 ||
        kind >= kGLLabelKindCount)
        return;
    gl.glGetObjectLabelEXT(m_Tables.GetLabelIdentifier(kind), name, bufferSize, length, label);
}

bool CallLayerGLES::SetCurrentContext(std::uint64_t context)
{
    if (context == kNoGLContext)
        return false;
    m_ContextId = context;
    return true;
}

bool CallLayerGLES::IsContextCurrent() const
{
    return m_ContextId == GetCurrentGLContext() && m_ContextLevel != kGLContextLevelNone;
}

void CallLayerGLES::ApplyDefaultState(ContextRecordGLES& context)
{
    const GraphicsCaps& caps = *m_Caps;
    const GLCapabilities& glCaps = caps.gles;
    m_ContextId = GetCurrentGLContext();
    m_CacheValid = false;
    m_EnabledCaps = 0;

    gl.glDisable(GL_DEPTH_TEST);
    DisableCap(kGLCapBlend);
    DisableCap(kGLCapSampleAlphaToCoverage);
    DisableCap(kGLCapStencilTest);
    DisableCap(kGLCapPolygonOffsetFill);
    DisableCap(kGLCapScissorTest);
    if (glCaps.glHasSRGBWriteControl)
        DisableCap(kGLCapFramebufferSRGB);

    EnableCap(kGLCapDither);
    if (glCaps.glIsDesktopLevel && caps.hasMultiSample)
        EnableCap(kGLCapMultisample);
    if (glCaps.glIsDesktopContext)
        EnableCap(kGLCapTextureCubeMapSeamless);

    gl.glDepthMask(GL_FALSE);
    m_DepthMask = false;
    EnableCap(kGLCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);

    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);

    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 0xFF);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(0xFF);
    // GL's stencil state is no longer what the last description set: the next one must reach it.
    m_StencilValid = false;

    m_CullMode = 2;
    gl.glCullFace(GL_BACK);
    EnableCap(kGLCapCullFace);
    gl.glFrontFace(GL_CW);

    if (glCaps.glIsDesktopLevel && gl.glPolygonMode != nullptr)
    {
        m_Wireframe = false;
        DisableCap(kGLCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    if (glCaps.glHasClipCullDistance)
    {
        for (int distance = 0; distance < 32; ++distance)
        {
            if ((m_ClipDistances & (1u << distance)) != 0)
                gl.glDisable(GL_CLIP_DISTANCE0 + distance);
        }
    }
    m_ClipDistances = 0;

    const int textureUnits = std::clamp(caps.textureUnitLimit, 0, kGLMaxCachedTextureUnits);
    for (GLuint& sampler : m_Samplers)
        sampler = kInvalidGLName;
    if (glCaps.glHasSamplerObjects && gl.glBindSampler != nullptr)
    {
        for (int unit = 0; unit < textureUnits; ++unit)
        {
            gl.glBindSampler(static_cast<GLuint>(unit), 0);
            m_Samplers[unit] = 0;
        }
    }

    for (GLuint& buffer : m_PlainBuffers)
        buffer = kInvalidGLName;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (glCaps.glHasDrawIndirect)
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (glCaps.glHasCopyBuffer)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    const auto unbindIndexed = [this](GLenum target, GLuint* cache, int limit, int cacheSize)
    {
        const int count = std::clamp(limit, 0, cacheSize);
        for (int index = 0; index < count; ++index)
        {
            cache[index] = kInvalidGLName;
            if (gl.glBindBufferBase != nullptr)
                gl.glBindBufferBase(target, static_cast<GLuint>(index), 0);
        }
    };
    if (glCaps.glHasUniformBuffers)
        unbindIndexed(GL_UNIFORM_BUFFER, m_UniformBuffers, glCaps.glMaxUniformBufferBindings,
                      kGLMaxCachedUniformBufferBindings);
    m_PatchVertices = static_cast<int>(kInvalidGLName);
    if (HasShaderFeature(*m_Caps, kFeatureCompute))
    {
        unbindIndexed(GL_SHADER_STORAGE_BUFFER, m_StorageBuffers, glCaps.glMaxStorageBufferBindings,
                      kGLMaxCachedStorageBufferBindings);
        unbindIndexed(GL_ATOMIC_COUNTER_BUFFER, m_AtomicCounterBuffers,
                      glCaps.glMaxAtomicCounterBufferBindings, kGLMaxCachedAtomicCounterBindings);
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    m_Program = 0;
    m_ProgramHasTessellation = false;
    gl.glUseProgram(0);

    m_ActiveTextureUnit = kInvalidGLName;
    for (int unit = textureUnits - 1; unit >= 0; --unit)
    {
        gl.glActiveTexture(GL_TEXTURE0 + unit);
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        m_Textures[unit] = 0;
        m_TextureTargets[unit] = GL_TEXTURE_2D;
        m_ActiveTextureUnit = static_cast<GLuint>(unit);
    }

    if (m_ContextLevel != kGLContextLevelES20)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    const ContextBoundHandle unknown{kInvalidGLName, kNoGLContext};
    m_Framebuffers[kGLFramebufferDraw] = unknown;
    m_Framebuffers[kGLFramebufferRead] = unknown;
    BindFramebuffer(kGLFramebufferDraw, context.defaultFramebuffer);
    // Without separate bindings the draw binding is the read binding too: binding 0 for reading
    // would take the context's framebuffer away from drawing.
    if (glCaps.glHasReadDrawFramebuffers)
        BindFramebuffer(kGLFramebufferRead, ContextBoundHandle{0, m_ContextId});

    if (glCaps.glHasVertexArrayObjects && gl.glBindVertexArray != nullptr && gl.glGenVertexArrays != nullptr)
    {
        // A context's own vertex array: made the first time, and again when GL no longer knows it.
        ContextBoundHandle& own = context.defaultVertexArray;
        const bool known = own.name != 0 && own.context == m_ContextId &&
                           (gl.glIsVertexArray == nullptr || gl.glIsVertexArray(own.name) == GL_TRUE);
        if (!known)
        {
            GLuint name = 0;
            gl.glGenVertexArrays(1, &name);
            own = ContextBoundHandle{name, m_ContextId};
        }
        m_VertexArray = unknown;
        BindVertexArray(own);
    }

    const int attributes = std::clamp(glCaps.glMaxVertexAttributes, 0, kGLMaxCachedVertexAttributes);
    for (int attribute = 0; attribute < attributes; ++attribute)
        gl.glDisableVertexAttribArray(static_cast<GLuint>(attribute));
    m_EnabledVertexAttribs = 0;
    for (VertexAttribRecord& record : m_VertexAttribs)
        record = VertexAttribRecord();

    m_CacheValid = true;
}

GLuint CallLayerGLES::CreateRenderbuffer(GLenum internalFormat, int width, int height)
{
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (gl.glGetError() != GL_NO_ERROR)
    {
        DeleteRenderbuffer(renderbuffer);
        return 0;
    }
    return renderbuffer;
}

ContextBoundHandle CallLayerGLES::CreateFramebuffer(GLuint colorRenderbuffer, GLuint depthRenderbuffer,
                                                    bool depthHasStencil)
{
    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
    if (depthRenderbuffer != 0)
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                     depthHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                     GL_RENDERBUFFER, depthRenderbuffer);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Both bindings go back to what the cache says they are.
    const ContextBoundHandle draw = m_Framebuffers[kGLFramebufferDraw];
    const ContextBoundHandle read = m_Framebuffers[kGLFramebufferRead];
    gl.glBindFramebuffer(GLCaps().glHasReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER,
                         NameInCurrentContext(draw));
    if (GLCaps().glHasReadDrawFramebuffers)
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, NameInCurrentContext(read));
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        ErrorString(FormatString("OpenGL: the framebuffer is incomplete (status 0x%x)", status).c_str());
        gl.glDeleteFramebuffers(1, &framebuffer);
        return ContextBoundHandle{0, m_ContextId};
    }
    return ContextBoundHandle{framebuffer, m_ContextId};
}

void CallLayerGLES::ReadPixels(int x, int y, int width, int height, std::uint8_t* rgba32)
{
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
}

void CallLayerGLES::SetViewport(const RectInt& rect)
{
    gl.glViewport(rect.x, rect.y, rect.width, rect.height);
}
