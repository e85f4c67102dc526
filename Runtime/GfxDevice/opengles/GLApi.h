#pragma once
// GLApi: the OpenGL device's layer over OpenGL. It loads the GL entry points by name when it
// initialises (the engine never links to a GL library; the platform hands out the addresses), fills
// the OpenGL part of GraphicsCaps from what the context reports, and keeps a small cache of GL state
// (the bound framebuffers) so that calls which would change nothing are dropped. Every GL call of the
// OpenGL device goes through it. It is used on the thread that owns the GL context.

#include <cstdint>

#include <GL/glcorearb.h>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"

struct GraphicsCaps;

// The GL entry points, loaded by name. Those marked optional may be null.
#define MOXEL_GL_ENTRY_POINTS(REQUIRED, OPTIONAL)                                                            \
    REQUIRED(PFNGLGETSTRINGPROC, glGetString)                                                                \
    REQUIRED(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                            \
    REQUIRED(PFNGLGETERRORPROC, glGetError)                                                                  \
    REQUIRED(PFNGLENABLEPROC, glEnable)                                                                      \
    REQUIRED(PFNGLDISABLEPROC, glDisable)                                                                    \
    REQUIRED(PFNGLCLEARPROC, glClear)                                                                        \
    REQUIRED(PFNGLCLEARCOLORPROC, glClearColor)                                                              \
    REQUIRED(PFNGLCLEARSTENCILPROC, glClearStencil)                                                          \
    REQUIRED(PFNGLCOLORMASKPROC, glColorMask)                                                                \
    REQUIRED(PFNGLDEPTHMASKPROC, glDepthMask)                                                                \
    REQUIRED(PFNGLSTENCILMASKPROC, glStencilMask)                                                            \
    REQUIRED(PFNGLFINISHPROC, glFinish)                                                                      \
    REQUIRED(PFNGLFLUSHPROC, glFlush)                                                                        \
    REQUIRED(PFNGLREADPIXELSPROC, glReadPixels)                                                              \
    REQUIRED(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                            \
    REQUIRED(PFNGLVIEWPORTPROC, glViewport)                                                                  \
    REQUIRED(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                    \
    REQUIRED(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                    \
    REQUIRED(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                              \
    REQUIRED(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                    \
    REQUIRED(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                      \
    REQUIRED(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                  \
    REQUIRED(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                            \
    REQUIRED(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                  \
    REQUIRED(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                            \
    OPTIONAL(PFNGLCLEARDEPTHPROC, glClearDepth)                                                              \
    OPTIONAL(PFNGLCLEARDEPTHFPROC, glClearDepthf)                                                            \
    OPTIONAL(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                    \
    OPTIONAL(PFNGLREADBUFFERPROC, glReadBuffer)

enum GLFramebufferKind : int
{
    kGLFramebufferDraw = 0,
    kGLFramebufferRead = 1,
};

enum GLSubmitMode : int
{
    kGLSubmitFlush = 0,
    kGLSubmitFinish = 1,
};

class GLApi
{
public:
    using ProcAddressLoader = void* (*)(const char* name);

    // Loads the entry points, records the context level (the requested level lowered to what the
    // context's version allows) and fills the OpenGL part of caps. False, with the missing entry
    // point named in the log, when a required entry point is missing; the layer is then unusable.
    bool Init(ProcAddressLoader loader, int requestedContextLevel, GraphicsCaps& caps);
    bool IsInitialized() const { return m_Initialized; }
    int GetContextLevel() const { return m_ContextLevel; }
    int GetMajorVersion() const { return m_MajorVersion; }
    int GetMinorVersion() const { return m_MinorVersion; }

    // Forgets the cached state and puts the context into the defaults the device assumes:
    // framebuffer 0 bound for drawing and reading, scissor test off.
    void InitContextState();

    // Clears the bound draw framebuffer: flags are GfxClearFlags; nothing for flags 0. The write
    // masks of the cleared buffers are opened first, so a clear always reaches every channel.
    void Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil);
    void Submit(GLSubmitMode mode);
    // Binds a framebuffer name for drawing or reading unless it is bound there already.
    void BindFramebuffer(GLFramebufferKind kind, GLuint framebuffer);
    GLuint GetBoundFramebuffer(GLFramebufferKind kind) const { return m_BoundFramebuffer[kind]; }
    // Copies the source rectangle of the read framebuffer into the destination rectangle of the
    // draw framebuffer, for the buffers that bufferFlags (GfxClearFlags) name: linear filtering for
    // a scaled colour-only copy, nearest otherwise. Nothing without framebuffer blits.
    void BlitFramebufferRect(GLuint readFramebuffer, GLuint drawFramebuffer, const RectInt& source,
                             const RectInt& destination, std::uint32_t bufferFlags);
    // A renderbuffer of that GL internal format and size; 0 when GL refused it.
    GLuint CreateRenderbuffer(GLenum internalFormat, int width, int height);
    void DeleteRenderbuffer(GLuint& renderbuffer);
    // A framebuffer over a colour renderbuffer and an optional depth (and stencil) renderbuffer;
    // 0, logged, when GL does not find it complete. The binding cache is kept.
    GLuint CreateFramebuffer(GLuint colorRenderbuffer, GLuint depthRenderbuffer, bool depthHasStencil);
    // Deletes it; where it was bound, framebuffer 0 is bound instead.
    void DeleteFramebuffer(GLuint& framebuffer);
    // Reads a rectangle of the bound read framebuffer as RGBA bytes, bottom row first.
    void ReadPixels(int x, int y, int width, int height, std::uint8_t* rgba32);
    void SetViewport(const RectInt& rect);

#define MOXEL_GL_DECLARE_ENTRY_POINT(type, name) type name = nullptr;
    MOXEL_GL_ENTRY_POINTS(MOXEL_GL_DECLARE_ENTRY_POINT, MOXEL_GL_DECLARE_ENTRY_POINT)
#undef MOXEL_GL_DECLARE_ENTRY_POINT

private:
    bool LoadEntryPoints(ProcAddressLoader loader);
    void ReadVersion();
    void FillCaps(GraphicsCaps& caps) const;

    bool m_Initialized = false;
    bool m_Embedded = false;
    int m_ContextLevel = 0;
    int m_MajorVersion = 0;
    int m_MinorVersion = 0;
    GLuint m_BoundFramebuffer[2] = {0, 0};
};
