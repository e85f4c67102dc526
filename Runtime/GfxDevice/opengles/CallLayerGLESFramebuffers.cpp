// The call layer's framebuffers and renderbuffers: cached bindings, completeness checks with their
// diagnostic, draw buffers, blits and resolves.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLExtraTokens.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr GLbitfield kBlitMasks[4] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                                      GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT};

constexpr int kReadSelectorKeep = 1;
constexpr int kReadSelectorBack = 2;

GLenum ReadBufferOfSelector(int selector)
{
    if (selector >= 3 && selector <= 10)
        return GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(selector - 3);
    return selector == kReadSelectorBack ? GL_BACK : GL_NONE;
}

const char* StatusName(GLenum status)
{
    switch (status)
    {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        return "INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        return "INCOMPLETE_MISSING_ATTACHMENT";
    case kGL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS:
        return "INCOMPLETE_DIMENSIONS";
    case kGL_FRAMEBUFFER_INCOMPLETE_FORMATS:
        return "INCOMPLETE_FORMATS";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER:
        return "INCOMPLETE_DRAW_BUFFER";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER:
        return "INCOMPLETE_READ_BUFFER";
    case GL_FRAMEBUFFER_UNSUPPORTED:
        return "UNSUPPORTED";
    case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE:
        return "INCOMPLETE_MULTISAMPLE";
    case kGL_FRAMEBUFFER_INCOMPLETE_VIEW_TARGETS_OVR:
        return "INCOMPLETE_VIEW_TARGETS_OVR";
    default:
        return "unknown error";
    }
}

const char* AttachmentTypeName(GLint type)
{
    if (type == GL_TEXTURE)
        return "GL_TEXTURE";
    return type == GL_RENDERBUFFER ? "GL_RENDERBUFFER" : "GL_NONE";
}
} // namespace

ContextBoundHandle CallLayerGLES::GenFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return ContextBoundHandle{name, m_ContextId};
}

void CallLayerGLES::BindFramebuffer(GLFramebufferKind kind, const ContextBoundHandle& framebuffer)
{
    const int index = kind == kGLFramebufferRead ? 1 : 0;
    const ContextBoundHandle& cached = m_Framebuffers[index];
    if ((framebuffer.name == 0 && cached.name == 0) || framebuffer == cached)
        return;
    const GLenum target = m_Tables.GetFramebufferTarget(index);
    if (target == GL_FRAMEBUFFER)
    {
        m_Framebuffers[0] = framebuffer;
        m_Framebuffers[1] = framebuffer;
    }
    else
        m_Framebuffers[index] = framebuffer;
    gl.glBindFramebuffer(target, NameInCurrentContext(framebuffer));
}

void CallLayerGLES::DeleteFramebuffer(ContextBoundHandle& framebuffer,
                                      const ContextBoundHandle& defaultFramebuffer)
{
    const ContextBoundHandle deleted{kInvalidGLName, kNoGLContext};
    if (framebuffer.name == 0 || framebuffer == deleted)
        return;
    const ContextBoundHandle replacement =
        framebuffer == defaultFramebuffer ? ContextBoundHandle{0, ~std::uint64_t(0)} : defaultFramebuffer;
    if (m_Framebuffers[0] == framebuffer)
        BindFramebuffer(kGLFramebufferDraw, replacement);
    if (m_Framebuffers[1] == framebuffer)
        BindFramebuffer(kGLFramebufferRead, replacement);
    const GLuint name = NameInCurrentContext(framebuffer);
    gl.glDeleteFramebuffers(1, &name);
    framebuffer = deleted;
}

bool CallLayerGLES::CheckFramebufferStatus(const ContextBoundHandle& framebuffer, bool report)
{
    const ContextBoundHandle previous = m_Framebuffers[0];
    BindFramebuffer(kGLFramebufferDraw, framebuffer);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE && report)
        ReportIncompleteFramebuffer(status);
    BindFramebuffer(kGLFramebufferDraw, previous);
    return status == GL_FRAMEBUFFER_COMPLETE;
}

// Reads the attachments of the framebuffer bound for drawing.
void CallLayerGLES::ReportIncompleteFramebuffer(GLenum status)
{
    core::string text = FormatString("Framebuffer fail: %s\nDetailed description:\n", StatusName(status));
    const auto describe = [this, &text](GLenum attachment, const core::string& label)
    {
        GLint type = GL_NONE;
        GLint name = 0;
        gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        if (type != GL_NONE)
            gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment,
                                                     GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (name != 0)
            text += FormatString("%s Type:%s Value:%d\n", label.c_str(), AttachmentTypeName(type), name);
    };
    for (int color = 0; color < m_Caps->colorTargetLimit; ++color)
        describe(GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(color),
                 FormatString("GL_COLOR_ATTACHMENT%d", color));
    describe(GL_DEPTH_ATTACHMENT, core::string("GL_DEPTH_ATTACHMENT"));
    describe(GL_STENCIL_ATTACHMENT, core::string("GL_STENCIL_ATTACHMENT"));
    ErrorString(text.c_str());
}

void CallLayerGLES::SetDrawBuffers(int count, const GLenum* buffers)
{
    if (count <= 0 || buffers == nullptr)
        return;
    if (count > 1 || IsGLESContextLevel(m_ContextLevel) || gl.glDrawBuffer == nullptr)
        gl.glDrawBuffers(count, buffers);
    else
        gl.glDrawBuffer(buffers[0]);
}

void CallLayerGLES::SelectReadBuffer(const ContextBoundHandle& source, int readSelector)
{
    if (readSelector == kReadSelectorKeep)
        return;
    gl.glReadBuffer(ReadBufferOfSelector(source.name == 0 ? kReadSelectorBack : readSelector));
}

void CallLayerGLES::Blit(const ContextBoundHandle& source, int readSelector,
                         const ContextBoundHandle& destination, const ContextBoundHandle& intermediate,
                         int sourceX, int sourceY, int sourceWidth, int sourceHeight, int destinationX,
                         int destinationY, int destinationWidth, int destinationHeight, int maskIndex)
{
    if (gl.glBlitFramebuffer == nullptr || maskIndex < 0 || maskIndex > 3)
        return;
    const GLbitfield mask = kBlitMasks[maskIndex];
    const bool scaled = sourceWidth != destinationWidth || sourceHeight != destinationHeight;
    const ContextBoundHandle previousRead = m_Framebuffers[1];
    const ContextBoundHandle previousDraw = m_Framebuffers[0];
    BindFramebuffer(kGLFramebufferDraw, source);
    const bool multisampled = GetInteger(GL_SAMPLES) != 0;
    // Linear filtering is refused for depth and stencil: GL would copy nothing.
    const GLenum smooth = mask == GL_COLOR_BUFFER_BIT ? GL_LINEAR : GL_NEAREST;
    const bool twoPasses = scaled && multisampled && !GLCaps().glHasMultisampleBlitScaled;
    GLenum filter = GL_NEAREST;
    if (scaled && !multisampled)
        filter = smooth;
    else if (scaled && multisampled && mask == GL_COLOR_BUFFER_BIT)
        filter = kGL_SCALED_RESOLVE_NICEST_EXT;

    const GLint previousReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(kGLFramebufferRead, source);
    SelectReadBuffer(source, readSelector);
    const int sourceRight = sourceX + sourceWidth;
    const int sourceTop = sourceY + sourceHeight;
    if (!twoPasses)
    {
        BindFramebuffer(kGLFramebufferDraw, destination);
        gl.glBlitFramebuffer(sourceX, sourceY, sourceRight, sourceTop, destinationX, destinationY,
                             destinationX + destinationWidth, destinationY + destinationHeight, mask, filter);
    }
    else
    {
        BindFramebuffer(kGLFramebufferDraw, intermediate);
        gl.glBlitFramebuffer(sourceX, sourceY, sourceRight, sourceTop, sourceX, sourceY, sourceRight,
                             sourceTop, mask, GL_NEAREST);
        BindFramebuffer(kGLFramebufferRead, intermediate);
        BindFramebuffer(kGLFramebufferDraw, destination);
        gl.glBlitFramebuffer(sourceX, sourceY, sourceRight, sourceTop, destinationX, destinationY,
                             destinationX + destinationWidth, destinationY + destinationHeight, mask, smooth);
    }
    BindFramebuffer(kGLFramebufferRead, previousRead);
    if (readSelector != kReadSelectorKeep)
        gl.glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    BindFramebuffer(kGLFramebufferDraw, previousDraw);
}

void CallLayerGLES::Resolve(const ContextBoundHandle& source, int readSelector,
                            const ContextBoundHandle& destination, int width, int height, int maskIndex)
{
    if (!GLCaps().glHasFramebufferBlit || gl.glBlitFramebuffer == nullptr || maskIndex < 0 || maskIndex > 3)
        return;
    const ContextBoundHandle previousRead = m_Framebuffers[1];
    const ContextBoundHandle previousDraw = m_Framebuffers[0];
    const GLint previousReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(kGLFramebufferRead, source);
    SelectReadBuffer(source, readSelector);
    BindFramebuffer(kGLFramebufferDraw, destination);
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, kBlitMasks[maskIndex], GL_NEAREST);
    BindFramebuffer(kGLFramebufferRead, previousRead);
    if (readSelector != kReadSelectorKeep)
        gl.glReadBuffer(static_cast<GLenum>(previousReadBuffer));
    BindFramebuffer(kGLFramebufferDraw, previousDraw);
}

GLuint CallLayerGLES::CreateRenderbuffer(int samples, int format, int width, int height)
{
    const GLenum internalFormat = m_Tables.GetFormatDesc(format).internalFormat;
    GLuint renderbuffer = 0;
    gl.glGenRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    if (samples > 1 && m_Caps->hasMultiSample && gl.glRenderbufferStorageMultisample != nullptr)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

void CallLayerGLES::DeleteRenderbuffer(GLuint& renderbuffer)
{
    if (renderbuffer != 0 && renderbuffer != kInvalidGLName)
    {
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        gl.glDeleteRenderbuffers(1, &renderbuffer);
    }
    renderbuffer = 0;
}
