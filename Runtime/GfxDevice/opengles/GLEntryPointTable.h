#pragma once
// GLEntryPointTable: every GL function the OpenGL device calls, as a pointer loaded by name once
// the device's context is current (the engine never links against a GL library). A slot keeps the
// plain GL name even when it was filled from a suffixed one (glDrawBuffersEXT fills glDrawBuffers);
// a slot for a function that exists only with a suffix keeps that name. A slot the driver offers
// under none of its names stays null; the capabilities decide whether an optional one may be used.

#include <GL/glcorearb.h>

struct CallLayerGLES;

// Entry points of extensions the desktop header does not declare.
typedef void(APIENTRYP PFNGLFRAMEBUFFERTEXTUREMULTISAMPLEMULTIVIEWOVRPROC)(GLenum target, GLenum attachment,
                                                                           GLuint texture, GLint level,
                                                                           GLsizei samples,
                                                                           GLint baseViewIndex,
                                                                           GLsizei numViews);
typedef void(APIENTRYP PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC)(GLenum target, GLenum attachment,
                                                                    GLenum textarget, GLuint texture,
                                                                    GLint level, GLsizei samples);
typedef void(APIENTRYP PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC)(void);
typedef void(APIENTRYP PFNGLBLENDBARRIERPROC)(void);
typedef PFNGLTEXPAGECOMMITMENTARBPROC PFNGLTEXPAGECOMMITMENTPROC;

// BASE slots are looked up by their own name; FALLBACK slots only by the suffixed names and level
// rules of LoadGLEntryPoints.
#define MOXEL_GL_ENTRY_POINT_SLOTS(BASE, FALLBACK)                                                           \
    BASE(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                  \
    BASE(PFNGLBLENDEQUATIONPROC, glBlendEquation)                                                            \
    BASE(PFNGLBLENDEQUATIONIPROC, glBlendEquationi)                                                          \
    BASE(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                                            \
    BASE(PFNGLBLENDEQUATIONSEPARATEIPROC, glBlendEquationSeparatei)                                          \
    BASE(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                    \
    BASE(PFNGLBLENDFUNCSEPARATEIPROC, glBlendFuncSeparatei)                                                  \
    BASE(PFNGLCOLORMASKPROC, glColorMask)                                                                    \
    BASE(PFNGLCOLORMASKIPROC, glColorMaski)                                                                  \
    BASE(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                    \
    BASE(PFNGLDEPTHMASKPROC, glDepthMask)                                                                    \
    BASE(PFNGLFINISHPROC, glFinish)                                                                          \
    BASE(PFNGLFLUSHPROC, glFlush)                                                                            \
    BASE(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                        \
    BASE(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                              \
    BASE(PFNGLFRAMEBUFFERTEXTURE3DPROC, glFramebufferTexture3D)                                              \
    BASE(PFNGLFRAMEBUFFERTEXTURELAYERPROC, glFramebufferTextureLayer)                                        \
    BASE(PFNGLFRAMEBUFFERTEXTUREPROC, glFramebufferTexture)                                                  \
    FALLBACK(PFNGLFRAMEBUFFERTEXTUREMULTIVIEWOVRPROC, glFramebufferTextureMultiviewOVR)                      \
    FALLBACK(PFNGLFRAMEBUFFERTEXTUREMULTISAMPLEMULTIVIEWOVRPROC,                                             \
             glFramebufferTextureMultisampleMultiviewOVR)                                                    \
    BASE(PFNGLFRONTFACEPROC, glFrontFace)                                                                    \
    BASE(PFNGLGETACTIVEATTRIBPROC, glGetActiveAttrib)                                                        \
    BASE(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform)                                                      \
    BASE(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                                                    \
    BASE(PFNGLGETERRORPROC, glGetError)                                                                      \
    BASE(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                                \
    BASE(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                              \
    BASE(PFNGLGETTEXPARAMETERIVPROC, glGetTexParameteriv)                                                    \
    BASE(PFNGLGETUNIFORMIVPROC, glGetUniformiv)                                                              \
    BASE(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                  \
    BASE(PFNGLGETVERTEXATTRIBIVPROC, glGetVertexAttribiv)                                                    \
    BASE(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                            \
    BASE(PFNGLREADPIXELSPROC, glReadPixels)                                                                  \
    BASE(PFNGLSCISSORPROC, glScissor)                                                                        \
    BASE(PFNGLUNIFORM1FVPROC, glUniform1fv)                                                                  \
    BASE(PFNGLUNIFORM1IPROC, glUniform1i)                                                                    \
    BASE(PFNGLUNIFORM1IVPROC, glUniform1iv)                                                                  \
    BASE(PFNGLUNIFORM1UIVPROC, glUniform1uiv)                                                                \
    BASE(PFNGLUNIFORM2FVPROC, glUniform2fv)                                                                  \
    BASE(PFNGLUNIFORM2IVPROC, glUniform2iv)                                                                  \
    BASE(PFNGLUNIFORM2UIVPROC, glUniform2uiv)                                                                \
    BASE(PFNGLUNIFORM3FVPROC, glUniform3fv)                                                                  \
    BASE(PFNGLUNIFORM3IVPROC, glUniform3iv)                                                                  \
    BASE(PFNGLUNIFORM3UIVPROC, glUniform3uiv)                                                                \
    BASE(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                                  \
    BASE(PFNGLUNIFORM4IVPROC, glUniform4iv)                                                                  \
    BASE(PFNGLUNIFORM4UIVPROC, glUniform4uiv)                                                                \
    BASE(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv)                                                      \
    BASE(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                      \
    BASE(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                                          \
    BASE(PFNGLVIEWPORTPROC, glViewport)                                                                      \
    BASE(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                  \
    BASE(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                            \
    BASE(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                              \
    BASE(PFNGLCOPYTEXIMAGE2DPROC, glCopyTexImage2D)                                                          \
    BASE(PFNGLCOPYTEXSUBIMAGE2DPROC, glCopyTexSubImage2D)                                                    \
    BASE(PFNGLREADBUFFERPROC, glReadBuffer)                                                                  \
    BASE(PFNGLTRANSFORMFEEDBACKVARYINGSPROC, glTransformFeedbackVaryings)                                    \
    BASE(PFNGLGETACTIVEUNIFORMSIVPROC, glGetActiveUniformsiv)                                                \
    BASE(PFNGLGETUNIFORMBLOCKINDEXPROC, glGetUniformBlockIndex)                                              \
    BASE(PFNGLGETACTIVEUNIFORMBLOCKIVPROC, glGetActiveUniformBlockiv)                                        \
    BASE(PFNGLGETACTIVEUNIFORMBLOCKNAMEPROC, glGetActiveUniformBlockName)                                    \
    BASE(PFNGLUNIFORMBLOCKBINDINGPROC, glUniformBlockBinding)                                                \
    BASE(PFNGLGETPROGRAMBINARYPROC, glGetProgramBinary)                                                      \
    BASE(PFNGLPROGRAMBINARYPROC, glProgramBinary)                                                            \
    BASE(PFNGLPROGRAMPARAMETERIPROC, glProgramParameteri)                                                    \
    BASE(PFNGLINVALIDATEFRAMEBUFFERPROC, glInvalidateFramebuffer)                                            \
    BASE(PFNGLMEMORYBARRIERPROC, glMemoryBarrier)                                                            \
    BASE(PFNGLBINDIMAGETEXTUREPROC, glBindImageTexture)                                                      \
    BASE(PFNGLGETPROGRAMINTERFACEIVPROC, glGetProgramInterfaceiv)                                            \
    BASE(PFNGLGETPROGRAMRESOURCENAMEPROC, glGetProgramResourceName)                                          \
    BASE(PFNGLGETPROGRAMRESOURCEIVPROC, glGetProgramResourceiv)                                              \
    BASE(PFNGLPROGRAMUNIFORM1FVPROC, glProgramUniform1fv)                                                    \
    BASE(PFNGLPROGRAMUNIFORM1IVPROC, glProgramUniform1iv)                                                    \
    BASE(PFNGLPROGRAMUNIFORM2FVPROC, glProgramUniform2fv)                                                    \
    BASE(PFNGLPROGRAMUNIFORM2IVPROC, glProgramUniform2iv)                                                    \
    BASE(PFNGLPROGRAMUNIFORM3FVPROC, glProgramUniform3fv)                                                    \
    BASE(PFNGLPROGRAMUNIFORM3IVPROC, glProgramUniform3iv)                                                    \
    BASE(PFNGLPROGRAMUNIFORM4FVPROC, glProgramUniform4fv)                                                    \
    BASE(PFNGLPROGRAMUNIFORM4IVPROC, glProgramUniform4iv)                                                    \
    BASE(PFNGLPROGRAMUNIFORMMATRIX2FVPROC, glProgramUniformMatrix2fv)                                        \
    BASE(PFNGLPROGRAMUNIFORMMATRIX3FVPROC, glProgramUniformMatrix3fv)                                        \
    BASE(PFNGLPROGRAMUNIFORMMATRIX4FVPROC, glProgramUniformMatrix4fv)                                        \
    BASE(PFNGLPROGRAMUNIFORMMATRIX2X3FVPROC, glProgramUniformMatrix2x3fv)                                    \
    BASE(PFNGLPROGRAMUNIFORMMATRIX3X2FVPROC, glProgramUniformMatrix3x2fv)                                    \
    BASE(PFNGLPROGRAMUNIFORMMATRIX2X4FVPROC, glProgramUniformMatrix2x4fv)                                    \
    BASE(PFNGLPROGRAMUNIFORMMATRIX4X2FVPROC, glProgramUniformMatrix4x2fv)                                    \
    BASE(PFNGLPROGRAMUNIFORMMATRIX3X4FVPROC, glProgramUniformMatrix3x4fv)                                    \
    BASE(PFNGLPROGRAMUNIFORMMATRIX4X3FVPROC, glProgramUniformMatrix4x3fv)                                    \
    BASE(PFNGLPROGRAMUNIFORM1UIVPROC, glProgramUniform1uiv)                                                  \
    BASE(PFNGLPROGRAMUNIFORM2UIVPROC, glProgramUniform2uiv)                                                  \
    BASE(PFNGLPROGRAMUNIFORM3UIVPROC, glProgramUniform3uiv)                                                  \
    BASE(PFNGLPROGRAMUNIFORM4UIVPROC, glProgramUniform4uiv)                                                  \
    BASE(PFNGLFENCESYNCPROC, glFenceSync)                                                                    \
    BASE(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                                                          \
    BASE(PFNGLDELETESYNCPROC, glDeleteSync)                                                                  \
    BASE(PFNGLGETSHADERPRECISIONFORMATPROC, glGetShaderPrecisionFormat)                                      \
    FALLBACK(PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC, glFramebufferTexture2DMultisampleEXT)              \
    FALLBACK(PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC, glResolveMultisampleFramebufferAPPLE)              \
    FALLBACK(PFNGLBLENDBARRIERPROC, glBlendBarrier)                                                          \
    FALLBACK(PFNGLOBJECTLABELPROC, glObjectLabel)                                                            \
    FALLBACK(PFNGLGETOBJECTLABELPROC, glGetObjectLabel)                                                      \
    FALLBACK(PFNGLPUSHDEBUGGROUPPROC, glPushDebugGroup)                                                      \
    FALLBACK(PFNGLPOPDEBUGGROUPPROC, glPopDebugGroup)                                                        \
    FALLBACK(PFNGLLABELOBJECTEXTPROC, glLabelObjectEXT)                                                      \
    FALLBACK(PFNGLGETOBJECTLABELEXTPROC, glGetObjectLabelEXT)                                                \
    FALLBACK(PFNGLPUSHGROUPMARKEREXTPROC, glPushGroupMarkerEXT)                                              \
    FALLBACK(PFNGLPOPGROUPMARKEREXTPROC, glPopGroupMarkerEXT)                                                \
    FALLBACK(PFNGLDEBUGMESSAGECONTROLPROC, glDebugMessageControl)                                            \
    FALLBACK(PFNGLDEBUGMESSAGECALLBACKPROC, glDebugMessageCallback)                                          \
    FALLBACK(PFNGLDEBUGMESSAGEINSERTPROC, glDebugMessageInsert)                                              \
    BASE(PFNGLCOPYIMAGESUBDATAPROC, glCopyImageSubData)                                                      \
    BASE(PFNGLGETTEXTUREPARAMETERIVPROC, glGetTextureParameteriv)                                            \
    BASE(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                                  \
    BASE(PFNGLDRAWARRAYSINSTANCEDPROC, glDrawArraysInstanced)                                                \
    BASE(PFNGLDRAWARRAYSINDIRECTPROC, glDrawArraysIndirect)                                                  \
    BASE(PFNGLDRAWELEMENTSINDIRECTPROC, glDrawElementsIndirect)                                              \
    BASE(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                              \
    BASE(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)                                          \
    BASE(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                                            \
    BASE(PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC, glDrawElementsInstancedBaseVertex)                        \
    BASE(PFNGLCLEARPROC, glClear)                                                                            \
    BASE(PFNGLCLEARCOLORPROC, glClearColor)                                                                  \
    BASE(PFNGLCLEARDEPTHFPROC, glClearDepthf)                                                                \
    BASE(PFNGLCLEARSTENCILPROC, glClearStencil)                                                              \
    BASE(PFNGLDISPATCHCOMPUTEPROC, glDispatchCompute)                                                        \
    BASE(PFNGLDISPATCHCOMPUTEINDIRECTPROC, glDispatchComputeIndirect)                                        \
    BASE(PFNGLCREATESHADERPROC, glCreateShader)                                                              \
    BASE(PFNGLSHADERSOURCEPROC, glShaderSource)                                                              \
    BASE(PFNGLCOMPILESHADERPROC, glCompileShader)                                                            \
    BASE(PFNGLDELETESHADERPROC, glDeleteShader)                                                              \
    BASE(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                \
    BASE(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                      \
    BASE(PFNGLGETSHADERSOURCEPROC, glGetShaderSource)                                                        \
    BASE(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                            \
    BASE(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                            \
    BASE(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                  \
    BASE(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                \
    BASE(PFNGLATTACHSHADERPROC, glAttachShader)                                                              \
    BASE(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                    \
    BASE(PFNGLVALIDATEPROGRAMPROC, glValidateProgram)                                                        \
    BASE(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                        \
    BASE(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                  \
    BASE(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                        \
    BASE(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                        \
    BASE(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                          \
    BASE(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, glGetFramebufferAttachmentParameteriv)                \
    BASE(PFNGLDRAWBUFFERPROC, glDrawBuffer)                                                                  \
    BASE(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                \
    BASE(PFNGLCLEARDEPTHPROC, glClearDepth)                                                                  \
    BASE(PFNGLTEXIMAGE3DPROC, glTexImage3D)                                                                  \
    BASE(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                            \
    BASE(PFNGLTEXSUBIMAGE3DPROC, glTexSubImage3D)                                                            \
    BASE(PFNGLTEXSTORAGE2DPROC, glTexStorage2D)                                                              \
    BASE(PFNGLTEXSTORAGE3DPROC, glTexStorage3D)                                                              \
    FALLBACK(PFNGLTEXBUFFERPROC, glTexBuffer)                                                                \
    BASE(PFNGLCOMPRESSEDTEXIMAGE3DPROC, glCompressedTexImage3D)                                              \
    BASE(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, glCompressedTexSubImage2D)                                        \
    BASE(PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, glCompressedTexSubImage3D)                                        \
    BASE(PFNGLTEXPARAMETERIVPROC, glTexParameteriv)                                                          \
    BASE(PFNGLTEXPARAMETERFPROC, glTexParameterf)                                                            \
    BASE(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                                          \
    BASE(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                      \
    BASE(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                                \
    BASE(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                      \
    BASE(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                \
    BASE(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)                          \
    BASE(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                  \
    BASE(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                            \
    BASE(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                  \
    BASE(PFNGLBINDBUFFERBASEPROC, glBindBufferBase)                                                          \
    BASE(PFNGLBUFFERDATAPROC, glBufferData)                                                                  \
    BASE(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                            \
    FALLBACK(PFNGLMAPBUFFERPROC, glMapBuffer)                                                                \
    BASE(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                                          \
    BASE(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                                \
    BASE(PFNGLFLUSHMAPPEDBUFFERRANGEPROC, glFlushMappedBufferRange)                                          \
    BASE(PFNGLGETINTEGERI_VPROC, glGetIntegeri_v)                                                            \
    BASE(PFNGLCOPYBUFFERSUBDATAPROC, glCopyBufferSubData)                                                    \
    BASE(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                        \
    BASE(PFNGLISVERTEXARRAYPROC, glIsVertexArray)                                                            \
    BASE(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                \
    BASE(PFNGLVERTEXATTRIBIPOINTERPROC, glVertexAttribIPointer)                                              \
    BASE(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                      \
    BASE(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                        \
    BASE(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                  \
    BASE(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                        \
    BASE(PFNGLBINDTRANSFORMFEEDBACKPROC, glBindTransformFeedback)                                            \
    BASE(PFNGLDELETETRANSFORMFEEDBACKSPROC, glDeleteTransformFeedbacks)                                      \
    BASE(PFNGLGENTRANSFORMFEEDBACKSPROC, glGenTransformFeedbacks)                                            \
    BASE(PFNGLBEGINTRANSFORMFEEDBACKPROC, glBeginTransformFeedback)                                          \
    BASE(PFNGLENDTRANSFORMFEEDBACKPROC, glEndTransformFeedback)                                              \
    BASE(PFNGLCULLFACEPROC, glCullFace)                                                                      \
    BASE(PFNGLPATCHPARAMETERIPROC, glPatchParameteri)                                                        \
    BASE(PFNGLSTENCILMASKPROC, glStencilMask)                                                                \
    BASE(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)                                                \
    BASE(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                                                    \
    BASE(PFNGLISENABLEDPROC, glIsEnabled)                                                                    \
    BASE(PFNGLENABLEPROC, glEnable)                                                                          \
    BASE(PFNGLDISABLEPROC, glDisable)                                                                        \
    BASE(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                                \
    BASE(PFNGLPOLYGONMODEPROC, glPolygonMode)                                                                \
    BASE(PFNGLBEGINQUERYPROC, glBeginQuery)                                                                  \
    BASE(PFNGLENDQUERYPROC, glEndQuery)                                                                      \
    BASE(PFNGLGENQUERIESPROC, glGenQueries)                                                                  \
    BASE(PFNGLDELETEQUERIESPROC, glDeleteQueries)                                                            \
    BASE(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v)                                                \
    BASE(PFNGLGENTEXTURESPROC, glGenTextures)                                                                \
    BASE(PFNGLGETTEXIMAGEPROC, glGetTexImage)                                                                \
    BASE(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                            \
    BASE(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                \
    BASE(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                          \
    FALLBACK(PFNGLTEXPAGECOMMITMENTPROC, glTexPageCommitment)                                                \
    BASE(PFNGLGENSAMPLERSPROC, glGenSamplers)                                                                \
    BASE(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                                          \
    BASE(PFNGLBINDSAMPLERPROC, glBindSampler)                                                                \
    BASE(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                                                    \
    BASE(PFNGLGETSTRINGIPROC, glGetStringi)                                                                  \
    BASE(PFNGLGETSTRINGPROC, glGetString)                                                                    \
    BASE(PFNGLGETINTERNALFORMATIVPROC, glGetInternalformativ)

struct GLEntryPointTable
{
#define MOXEL_GL_DECLARE_SLOT(type, name) type name = nullptr;
    MOXEL_GL_ENTRY_POINT_SLOTS(MOXEL_GL_DECLARE_SLOT, MOXEL_GL_DECLARE_SLOT)
#undef MOXEL_GL_DECLARE_SLOT
};

// Fills the table for a context level: every base slot from its own name (null included), then the
// suffixed and level-gated fallbacks, whose extension conditions the call layer answers. Runs on
// the thread whose context is current, once per call layer; reports nothing.
void LoadGLEntryPoints(CallLayerGLES& layer, int contextLevel);
