#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"

#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/GLContextLevel.h"
#include "Runtime/GfxDevice/opengles/GLPlatformServices.h"

namespace
{
// Stores the function of that name in an empty slot; a name the driver lacks leaves it as it was.
template <class Function>
bool Fill(Function& slot, const char* name)
{
    if (slot != nullptr)
        return true;
    if (void* address = GetGLProcAddress(name))
        slot = reinterpret_cast<Function>(address);
    return slot != nullptr;
}

void FillMultisampleEntries(GLEntryPointTable& gl)
{
    // The one fallback that replaces a filled slot: a driver that exports both forms is called
    // through its EXT one.
    if (void* address = GetGLProcAddress("glRenderbufferStorageMultisampleEXT"))
        gl.glRenderbufferStorageMultisample =
            reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(address);
    Fill(gl.glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleEXT");
    Fill(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    Fill(gl.glFramebufferTexture2DMultisampleEXT, "glFramebufferTexture2DMultisampleIMG");
    Fill(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    Fill(gl.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE");
    Fill(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");
}

// OpenGL ES has the debug entry points only with the KHR suffix, desktop levels without it.
void FillDebugEntries(GLEntryPointTable& gl, int level)
{
    if (level < kGLContextLevelES20 || level > kGLContextLevelLast)
        return;
    const bool es = IsGLESContextLevel(level);
    Fill(gl.glDebugMessageControl, es ? "glDebugMessageControlKHR" : "glDebugMessageControl");
    Fill(gl.glDebugMessageCallback, es ? "glDebugMessageCallbackKHR" : "glDebugMessageCallback");
    Fill(gl.glDebugMessageInsert, es ? "glDebugMessageInsertKHR" : "glDebugMessageInsert");
    Fill(gl.glObjectLabel, es ? "glObjectLabelKHR" : "glObjectLabel");
    Fill(gl.glGetObjectLabel, es ? "glGetObjectLabelKHR" : "glGetObjectLabel");
    Fill(gl.glPushDebugGroup, es ? "glPushDebugGroupKHR" : "glPushDebugGroup");
    Fill(gl.glPopDebugGroup, es ? "glPopDebugGroupKHR" : "glPopDebugGroup");
}

void FillQueryEntries(GLEntryPointTable& gl)
{
    Fill(gl.glGenQueries, "glGenQueriesEXT");
    Fill(gl.glDeleteQueries, "glDeleteQueriesEXT");
    Fill(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    Fill(gl.glBeginQuery, "glBeginQueryEXT");
    Fill(gl.glEndQuery, "glEndQueryEXT");
    Fill(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV");
}

// The first extension offered decides which name is tried; the second is asked only without it.
template <class Function>
void FillByExtension(const CallLayerGLES& layer, Function& slot, const char* firstExtension,
                     const char* firstName, const char* secondExtension, const char* secondName)
{
    if (layer.HasExtension(firstExtension))
        Fill(slot, firstName);
    else if (secondExtension != nullptr && layer.HasExtension(secondExtension))
        Fill(slot, secondName);
}

void FillExtensionEntries(const CallLayerGLES& layer, GLEntryPointTable& gl, int level)
{
    if (layer.HasExtension("GL_OES_texture_3D"))
    {
        Fill(gl.glTexImage3D, "glTexImage3DOES");
        Fill(gl.glTexSubImage3D, "glTexSubImage3DOES");
    }
    if (layer.HasExtension("GL_OES_vertex_array_object"))
    {
        Fill(gl.glBindVertexArray, "glBindVertexArrayOES");
        Fill(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES");
        Fill(gl.glGenVertexArrays, "glGenVertexArraysOES");
    }
    FillByExtension(layer, gl.glDrawBuffers, "GL_EXT_draw_buffers", "glDrawBuffersEXT", "GL_NV_draw_buffers",
                    "glDrawBuffersNV");
    if (layer.HasExtension("GL_NV_read_buffer"))
        Fill(gl.glReadBuffer, "glReadBufferNV");
    if (layer.HasExtension("GL_NV_framebuffer_blit"))
        Fill(gl.glBlitFramebuffer, "glBlitFramebufferNV");
    if (layer.HasExtension("GL_EXT_discard_framebuffer"))
        Fill(gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    if (layer.HasExtension("GL_EXT_map_buffer_range"))
    {
        Fill(gl.glMapBufferRange, "glMapBufferRangeEXT");
        Fill(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
        Fill(gl.glUnmapBuffer, "glUnmapBufferOES");
        Fill(gl.glUnmapBuffer, "glUnmapBufferEXT");
    }
    if (layer.HasExtension("GL_OES_map_buffer"))
    {
        Fill(gl.glMapBuffer, "glMapBufferOES");
        Fill(gl.glUnmapBuffer, "glUnmapBufferOES");
    }
    if (layer.HasExtension("GL_OES_get_program_binary"))
    {
        Fill(gl.glGetProgramBinary, "glGetProgramBinaryOES");
        Fill(gl.glProgramBinary, "glProgramBinaryOES");
    }
    FillByExtension(layer, gl.glCopyImageSubData, "GL_OES_copy_image", "glCopyImageSubDataOES",
                    "GL_EXT_copy_image", "glCopyImageSubDataEXT");
    FillByExtension(layer, gl.glPatchParameteri, "GL_OES_tessellation_shader", "glPatchParameteriOES",
                    "GL_EXT_tessellation_shader", "glPatchParameteriEXT");
    if (layer.HasExtension("GL_OES_draw_elements_base_vertex"))
    {
        Fill(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
        Fill(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
    }
    else if (layer.HasExtension("GL_EXT_draw_elements_base_vertex"))
    {
        Fill(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
        Fill(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
    }
    FillByExtension(layer, gl.glTexPageCommitment, "GL_ARB_sparse_texture", "glTexPageCommitmentARB",
                    "GL_EXT_sparse_texture", "glTexPageCommitmentEXT");
    if (layer.HasExtension("GL_EXT_texture_storage"))
    {
        Fill(gl.glTexStorage2D, "glTexStorage2DEXT");
        Fill(gl.glTexStorage3D, "glTexStorage3DEXT");
    }
    FillByExtension(layer, gl.glBlendBarrier, "GL_KHR_blend_equation_advanced", "glBlendBarrierKHR",
                    "GL_NV_blend_equation_advanced", "glBlendBarrierNV");
    if (level >= kGLContextLevelES30 && level <= kGLContextLevelES31AEP &&
        layer.HasExtension("GL_OVR_multiview"))
    {
        Fill(gl.glFramebufferTextureMultiviewOVR, "glFramebufferTextureMultiviewOVR");
        if (layer.HasExtension("GL_OVR_multiview_multisampled_render_to_texture"))
            Fill(gl.glFramebufferTextureMultisampleMultiviewOVR,
                 "glFramebufferTextureMultisampleMultiviewOVR");
    }
    if (layer.HasExtension("GL_ARB_direct_state_access"))
        Fill(gl.glGetTextureParameteriv, "glGetTextureParameteriv");
}
} // namespace

void LoadGLEntryPoints(CallLayerGLES& layer, int contextLevel)
{
    GLEntryPointTable& gl = layer.gl;
#define MOXEL_GL_LOAD_BASE_SLOT(type, name) gl.name = reinterpret_cast<type>(GetGLProcAddress(#name));
#define MOXEL_GL_SKIP_FALLBACK_SLOT(type, name)
    MOXEL_GL_ENTRY_POINT_SLOTS(MOXEL_GL_LOAD_BASE_SLOT, MOXEL_GL_SKIP_FALLBACK_SLOT)
#undef MOXEL_GL_LOAD_BASE_SLOT
#undef MOXEL_GL_SKIP_FALLBACK_SLOT

    if (layer.HasExtension("GL_ARB_draw_buffers_blend"))
    {
        Fill(gl.glBlendFuncSeparatei, "glBlendFuncSeparateiARB");
        Fill(gl.glBlendEquationi, "glBlendEquationiARB");
        Fill(gl.glBlendEquationSeparatei, "glBlendEquationSeparateiARB");
    }
    FillMultisampleEntries(gl);
    FillDebugEntries(gl, contextLevel);
    Fill(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT");
    Fill(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT");
    Fill(gl.glLabelObjectEXT, "glLabelObjectEXT");
    Fill(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT");
    FillQueryEntries(gl);
    if (contextLevel == kGLContextLevelES31 || contextLevel == kGLContextLevelES31AEP)
        Fill(gl.glTexBuffer, "glTexBufferEXT");
    else if (contextLevel >= kGLContextLevelCore43 && contextLevel <= kGLContextLevelCore45)
        Fill(gl.glTexBuffer, "glTexBuffer");
    FillExtensionEntries(layer, gl, contextLevel);
}
