#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const char* GLText(const GLubyte* text)
{
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// The highest level of the family whose version the context's version reaches; 0 for none.
int HighestLevelForVersion(int major, int minor, bool embedded)
{
    const int first = embedded ? kGLContextLevelES20 : kGLContextLevelFirstDesktop;
    const int last = embedded ? kGLContextLevelES31AEP : kGLContextLevelLast;
    int found = kGLContextLevelNone;
    for (int level = first; level <= last; ++level)
    {
        int levelMajor = 0;
        int levelMinor = 0;
        GLContextLevelToVersion(level, &levelMajor, &levelMinor);
        if (levelMajor < major || (levelMajor == major && levelMinor <= minor))
            found = level;
    }
    return found;
}

int ReadInteger(const GLApi& api, GLenum name, int fallback)
{
    GLint value = 0;
    api.glGetIntegerv(name, &value);
    return api.glGetError() == GL_NO_ERROR && value > 0 ? value : fallback;
}
} // namespace

bool GLApi::LoadEntryPoints(ProcAddressLoader loader)
{
    bool complete = true;
#define MOXEL_GL_LOAD_REQUIRED(type, name)                                                                   \
    name = reinterpret_cast<type>(loader(#name));                                                            \
    if (name == nullptr)                                                                                     \
    {                                                                                                        \
        ErrorString(FormatString("OpenGL: the driver has no entry point %s", #name).c_str());                \
        complete = false;                                                                                    \
    }
#define MOXEL_GL_LOAD_OPTIONAL(type, name) name = reinterpret_cast<type>(loader(#name));
    MOXEL_GL_ENTRY_POINTS(MOXEL_GL_LOAD_REQUIRED, MOXEL_GL_LOAD_OPTIONAL)
#undef MOXEL_GL_LOAD_REQUIRED
#undef MOXEL_GL_LOAD_OPTIONAL
    if (glClearDepth == nullptr && glClearDepthf == nullptr)
    {
        ErrorString("OpenGL: the driver has no entry point glClearDepth or glClearDepthf");
        complete = false;
    }
    return complete;
}

void GLApi::ReadVersion()
{
    // "4.5 (Core Profile) Mesa 22.3.6" on desktops, "OpenGL ES 3.2 Mesa 22.3.6" on embedded ones.
    const char* version = GLText(glGetString(GL_VERSION));
    static const char kESPrefix[] = "OpenGL ES";
    m_Embedded = std::strncmp(version, kESPrefix, sizeof(kESPrefix) - 1) == 0;
    const char* numbers = version;
    while (*numbers != '\0' && (*numbers < '0' || *numbers > '9'))
        ++numbers;
    int major = 0;
    int minor = 0;
    if (std::sscanf(numbers, "%d.%d", &major, &minor) != 2)
        major = minor = 0;
    m_MajorVersion = major;
    m_MinorVersion = minor;
}

void GLApi::FillCaps(GraphicsCaps& caps) const
{
    caps.rendererText = GLText(glGetString(GL_RENDERER));
    caps.vendorText = GLText(glGetString(GL_VENDOR));
    caps.driverVersionText = GLText(glGetString(GL_VERSION));
    caps.apiVersionText = m_Embedded ? GLText(glGetString(GL_VERSION))
                                     : FormatString("OpenGL %s", GLText(glGetString(GL_VERSION)));
    caps.driverDetailsText = "n/a";
    caps.glStyleClipSpace = true;
    caps.textureSizeLimit = ReadInteger(*this, GL_MAX_TEXTURE_SIZE, caps.textureSizeLimit);
    caps.cubeMapSizeLimit = ReadInteger(*this, GL_MAX_CUBE_MAP_TEXTURE_SIZE, caps.cubeMapSizeLimit);
    caps.renderTextureSizeLimit = ReadInteger(*this, GL_MAX_RENDERBUFFER_SIZE, caps.renderTextureSizeLimit);
    caps.textureUnitLimit =
        std::min(32, ReadInteger(*this, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, caps.textureUnitLimit));
    caps.colorTargetLimit =
        std::min(kMaxColorRenderTargets, ReadInteger(*this, GL_MAX_DRAW_BUFFERS, caps.colorTargetLimit));
    // The swap-control extensions take any interval; quality levels ask for at most four.
    caps.maxVSyncCount = 4;
    // sRGB textures and framebuffers are part of every core context and of ES from 3.0 on.
    caps.linearRenderingAvailable = !m_Embedded || m_MajorVersion >= 3;
    caps.gles.glContextLevel = m_ContextLevel;
    caps.gles.glMajorVersion = m_MajorVersion;
    caps.gles.glMinorVersion = m_MinorVersion;
    caps.gles.glHasBlitFramebuffer = glBlitFramebuffer != nullptr && (!m_Embedded || m_MajorVersion >= 3);
}

bool GLApi::Init(ProcAddressLoader loader, int requestedContextLevel, GraphicsCaps& caps)
{
    m_Initialized = false;
    if (loader == nullptr || !LoadEntryPoints(loader))
        return false;
    ReadVersion();
    // A request of the other family (an embedded level on a desktop context or the reverse) or
    // above what the version offers is lowered to the highest level the context serves.
    const int allowed = HighestLevelForVersion(m_MajorVersion, m_MinorVersion, m_Embedded);
    const bool sameFamily = requestedContextLevel > kGLContextLevelNone &&
                            IsGLESContextLevel(requestedContextLevel) == m_Embedded;
    m_ContextLevel = sameFamily ? std::min(requestedContextLevel, allowed) : allowed;
    FillCaps(caps);
    m_Initialized = true;
    InitContextState();
    return true;
}

void GLApi::InitContextState()
{
    glDisable(GL_SCISSOR_TEST);
    m_BoundFramebuffer[kGLFramebufferDraw] = 0;
    m_BoundFramebuffer[kGLFramebufferRead] = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GLApi::Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    GLbitfield mask = 0;
    if ((clearFlags & kGfxClearColor) != 0)
    {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(color.r, color.g, color.b, color.a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearDepth) != 0)
    {
        glDepthMask(GL_TRUE);
        if (glClearDepth != nullptr)
            glClearDepth(depth);
        else
            glClearDepthf(depth);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if ((clearFlags & kGfxClearStencil) != 0)
    {
        glStencilMask(0xFF);
        glClearStencil(stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
        glClear(mask);
}

void GLApi::Submit(GLSubmitMode mode)
{
    if (mode == kGLSubmitFinish)
        glFinish();
    else
        glFlush();
}

void GLApi::BindFramebuffer(GLFramebufferKind kind, GLuint framebuffer)
{
    if (m_BoundFramebuffer[kind] == framebuffer)
        return;
    m_BoundFramebuffer[kind] = framebuffer;
    glBindFramebuffer(kind == kGLFramebufferDraw ? GL_DRAW_FRAMEBUFFER : GL_READ_FRAMEBUFFER, framebuffer);
}

void GLApi::BlitFramebufferRect(GLuint readFramebuffer, GLuint drawFramebuffer, const RectInt& source,
                                const RectInt& destination, std::uint32_t bufferFlags)
{
    if (glBlitFramebuffer == nullptr)
        return;
    GLbitfield mask = 0;
    if ((bufferFlags & kGfxClearColor) != 0)
        mask |= GL_COLOR_BUFFER_BIT;
    if ((bufferFlags & kGfxClearDepth) != 0)
        mask |= GL_DEPTH_BUFFER_BIT;
    if ((bufferFlags & kGfxClearStencil) != 0)
        mask |= GL_STENCIL_BUFFER_BIT;
    const bool sameSize = source.width == destination.width && source.height == destination.height;
    // Depth and stencil are only ever copied with nearest filtering.
    const GLenum filter = !sameSize && mask == GL_COLOR_BUFFER_BIT ? GL_LINEAR : GL_NEAREST;
    BindFramebuffer(kGLFramebufferRead, readFramebuffer);
    BindFramebuffer(kGLFramebufferDraw, drawFramebuffer);
    glBlitFramebuffer(source.x, source.y, source.x + source.width, source.y + source.height, destination.x,
                      destination.y, destination.x + destination.width, destination.y + destination.height,
                      mask, filter);
}

GLuint GLApi::CreateRenderbuffer(GLenum internalFormat, int width, int height)
{
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glGetError() != GL_NO_ERROR)
    {
        DeleteRenderbuffer(renderbuffer);
        return 0;
    }
    return renderbuffer;
}

void GLApi::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (renderbuffer != 0)
        glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = 0;
}

GLuint GLApi::CreateFramebuffer(GLuint colorRenderbuffer, GLuint depthRenderbuffer, bool depthHasStencil)
{
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRenderbuffer);
    if (depthRenderbuffer != 0)
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER,
                                  depthHasStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthRenderbuffer);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_BoundFramebuffer[kGLFramebufferDraw]);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        ErrorString(FormatString("OpenGL: the framebuffer is incomplete (status 0x%x)", status).c_str());
        glDeleteFramebuffers(1, &framebuffer);
        return 0;
    }
    return framebuffer;
}

void GLApi::DeleteFramebuffer(GLuint& framebuffer)
{
    if (framebuffer == 0)
        return;
    for (GLFramebufferKind kind : {kGLFramebufferDraw, kGLFramebufferRead})
    {
        if (m_BoundFramebuffer[kind] == framebuffer)
            BindFramebuffer(kind, 0);
    }
    glDeleteFramebuffers(1, &framebuffer);
    framebuffer = 0;
}

void GLApi::ReadPixels(int x, int y, int width, int height, std::uint8_t* rgba32)
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
}

void GLApi::SetViewport(const RectInt& rect)
{
    glViewport(rect.x, rect.y, rect.width, rect.height);
}
