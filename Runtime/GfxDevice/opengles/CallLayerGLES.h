#pragma once
// CallLayerGLES: the one object through which the OpenGL device talks to the driver. It owns the
// loaded entry points and a cache of the GL state it has set (enabled capabilities, bound buffers,
// texture units, program, framebuffers, vertex array, cull mode, stencil state and a few more);
// every setter compares with the cache and drops the GL call when nothing would change. The cache
// describes one context: whenever the device makes another context current, or invalidates its
// state, it calls ApplyDefaultState, which puts GL and the cache into one known state. Until the
// first ApplyDefaultState the cache is not valid and every request reaches GL. Used on the thread
// that owns the current context; no locks. GLApi names the same class.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLBlendStencilStates.h"
#include "Runtime/GfxDevice/opengles/GLEntryPointTable.h"
#include "Runtime/GfxDevice/opengles/GLTranslationTables.h"
#include "Runtime/Math/Color.h"

class GLContext;
class RenderTargetManagerGLES;
struct GraphicsCaps;
struct GraphicsCapsGLES;

// The identity recorded where a context identity is kept but no context is current; never a real
// context handle.
constexpr std::uint64_t kNoGLContext = 0xDEADDEADDEADDEADull;
// A GL name that no object has: the cache holds it where the next request must reach GL, and a
// deleted name becomes it.
constexpr GLuint kInvalidGLName = 0xFFFFFFFFu;

// A GL name with the context that made it. Framebuffers, vertex arrays and queries belong to one
// context; used from another, the name 0xFFFFFFFF reaches GL instead, which refuses it rather than
// touching an unrelated object of the current context.
struct ContextBoundHandle
{
    GLuint name = 0;
    std::uint64_t context = ~std::uint64_t(0);

    bool operator==(const ContextBoundHandle& other) const
    {
        return name == other.name && context == other.context;
    }
    bool operator!=(const ContextBoundHandle& other) const { return !(*this == other); }
};
using GLObjectHandle = ContextBoundHandle;

// The capabilities the layer switches, each a bit of its enabled mask.
enum CapabilityIndexGLES : int
{
    kGLCapBlend = 0,
    kGLCapCullFace = 1,
    kGLCapDebugOutput = 2,
    kGLCapDebugOutputSynchronous = 3,
    kGLCapDepthTest = 4,
    kGLCapDither = 5,
    kGLCapFramebufferSRGB = 6,
    kGLCapLineSmooth = 7,
    kGLCapMultisample = 8,
    kGLCapPolygonOffsetFill = 9,
    kGLCapPolygonOffsetLine = 10,
    kGLCapRasterizerDiscard = 11,
    kGLCapSampleAlphaToCoverage = 12,
    kGLCapScissorTest = 13,
    kGLCapStencilTest = 14,
    kGLCapTextureCubeMapSeamless = 15,
    kGLCapProgramPointSize = 16,
    kGLCapCount = 17,
};

// Buffer targets: 0 to 5 have one cached binding each, 6 to 9 only indexed binding points.
enum BufferTargetIndexGLES : int
{
    kGLBufferElementArray = 0,
    kGLBufferArray = 1,
    kGLBufferCopyWrite = 2,
    kGLBufferCopyRead = 3,
    kGLBufferDispatchIndirect = 4,
    kGLBufferDrawIndirect = 5,
    kGLBufferUniform = 6,
    kGLBufferTransformFeedback = 7,
    kGLBufferShaderStorage = 8,
    kGLBufferAtomicCounter = 9,
    kGLPlainBufferTargetCount = 6,
    kGLBufferTargetCount = 10,
};

// The engine's draw topologies (GfxPrimitiveType) the layer knows.
constexpr int kPrimitiveTopologyCount = 6;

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

// The strings GetDriverString reads.
enum GLDriverString : int
{
    kGLDriverVendor = 0,
    kGLDriverRenderer = 1,
    kGLDriverVersion = 2,
    kGLDriverExtensions = 3,
};

// Object kinds of debug labels.
enum GLObjectLabelKind : int
{
    kGLLabelBuffer = 0,
    kGLLabelShader = 1,
    kGLLabelProgram = 2,
    kGLLabelVertexArray = 3,
    kGLLabelQuery = 4,
    kGLLabelTransformFeedback = 5,
    kGLLabelSampler = 6,
    kGLLabelTexture = 7,
    kGLLabelRenderbuffer = 8,
    kGLLabelFramebuffer = 9,
    kGLLabelKindCount = 10,
};

// What the layer binds when it resets a context: the context's own framebuffer (the window's, or
// the one over the installed back-buffer surfaces) and its own vertex array, made on first use.
struct ContextRecordGLES
{
    ContextBoundHandle defaultFramebuffer;
    ContextBoundHandle defaultVertexArray;
    // Kept by the device's context registry: the platform's context and its render targets.
    GLContext* context = nullptr;
    RenderTargetManagerGLES* renderTargets = nullptr;
};

// Where the device last checked for a current context, for the reports that follow.
struct GLCallSite
{
    const char* context = nullptr;
    const char* file = nullptr;
    int line = 0;
};

// Shader stages as GL compiles them.
enum GLShaderStage : int
{
    kGLShaderVertex = 0,
    kGLShaderTessControl = 1,
    kGLShaderTessEvaluation = 2,
    kGLShaderGeometry = 3,
    kGLShaderFragment = 4,
    kGLShaderCompute = 5,
    kGLShaderStageCount = 6,
};

// The sizes of the cached sets; the capability pass clamps the matching limits to them.
constexpr int kGLMaxCachedTextureUnits = 32;
constexpr int kGLMaxCachedUniformBufferBindings = 64;
constexpr int kGLMaxCachedTransformFeedbackBindings = 4;
constexpr int kGLMaxCachedStorageBufferBindings = 24;
constexpr int kGLMaxCachedAtomicCounterBindings = 8;
constexpr int kGLMaxCachedVertexAttributes = 15;

// A vertex attribute as last set up.
struct VertexAttribRecord
{
    VertexAttribRecord() = default;
    VertexAttribRecord(GLuint buffer_, std::uint16_t format_, std::uint16_t components_, std::int32_t stride_,
                       std::uint64_t offset_)
        : buffer(buffer_), format(format_), components(components_), stride(stride_), offset(offset_)
    {
    }
    GLuint buffer = 0;
    std::uint16_t format = 0;
    std::uint16_t components = 0;
    std::int32_t stride = 0;
    std::uint64_t offset = 0;
};

struct CallLayerGLES
{
public:
    CallLayerGLES();
    ~CallLayerGLES();
    CallLayerGLES(const CallLayerGLES&) = delete;
    CallLayerGLES& operator=(const CallLayerGLES&) = delete;

    // Makes this the process's current layer and records the current context, then loads the
    // entry points for the requested level and fills the capabilities, which may lower the level
    // (contextLevel comes back as the level in use). False, logged, when no context is current or
    // the driver lacks an entry point every level needs; the layer is then unusable.
    bool Init(int& contextLevel, GraphicsCaps& caps);
    bool IsInitialized() const { return m_Initialized; }
    int GetContextLevel() const { return m_ContextLevel; }

    // Puts GL and the cache into the known state of a freshly current context and makes the cache
    // valid; binds the record's framebuffer for drawing and its vertex array (made when GL does not
    // know it).
    void ApplyDefaultState(ContextRecordGLES& context);
    bool IsCacheValid() const { return m_CacheValid; }

    void Enable(CapabilityIndexGLES capability);
    void Disable(CapabilityIndexGLES capability);
    bool IsEnabled(CapabilityIndexGLES capability) const;
    // 0 off, 1 front, 2 back; any other value is only stored.
    void SetCullMode(int mode);
    int GetCullMode() const { return m_CullMode; }
    // Desktop levels only.
    void SetWireframe(bool wireframe);
    // Bit i switches GL_CLIP_DISTANCE0 + i; only bits that change reach GL.
    void SetClipDistances(std::uint32_t mask);
    // Applies a stencil state with its reference value unless the same values are applied.
    void SetStencilState(const GfxStencilStateGL& state, int reference);
    void SetPatchVertices(int count);
    void UseProgram(GLuint program, bool hasTessellation);
    GLuint GetProgram() const { return m_Program; }

    // Shaders and programs. Names 0 and 0xFFFFFFFF mean none: deleting them does nothing, and a
    // deleted name becomes 0xFFFFFFFF. A stage outside the six gives shader 0.
    GLuint CompileShader(GLShaderStage stage, const char* source);
    // True when the shader compiled. Otherwise the source, the stage and the driver's log go to the
    // console (only the log when GL keeps no source; a reported error when there is no log either)
    // and the shader is deleted.
    bool CheckShader(GLuint& shader);
    void DeleteShader(GLuint& shader);
    GLuint CreateProgram();
    // Attaches each non-zero shader in this order.
    GLuint CreateProgram(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry,
                         GLuint fragment);
    void LinkProgram(GLuint program);
    // True when the program linked. Otherwise the driver's log is reported as an error and the
    // program deleted (unbound first when it is the current one).
    bool CheckProgram(GLuint& program);
    void DeleteProgram(GLuint& program);
    void SetDepthMask(bool write);

    // Buffers. Names 0 and 0xFFFFFFFF mean none; a deleted name becomes 0xFFFFFFFF.
    // Binds a buffer to one of the plain targets unless it is bound there already.
    void BindBuffer(BufferTargetIndexGLES target, GLuint buffer);
    GLuint GetBoundBuffer(BufferTargetIndexGLES target) const;
    // The element-array binding is part of a vertex array: a change marks the device's vertex
    // input dirty.
    void BindElementArrayBuffer(GLuint buffer);
    // Indexed binding points; an index outside the cached set is refused.
    void BindUniformBuffer(GLuint index, GLuint buffer);
    void BindTransformFeedbackBuffer(GLuint index, GLuint buffer);
    void BindStorageBuffer(GLuint index, GLuint buffer);
    void BindAtomicCounterBuffer(GLuint index, GLuint buffer);
    GLuint GetBoundIndexedBuffer(BufferTargetIndexGLES target, GLuint index) const;
    // Data moves through the upload target: the requested one on Mali GPUs, elsewhere
    // GL_COPY_WRITE_BUFFER where buffers can be copied (GL_ARRAY_BUFFER where not), so uploads leave
    // the vertex-array bindings alone. These return or use that target.
    GLenum BindBufferTarget(GLuint buffer, BufferTargetIndexGLES target);
    void UnbindBufferTarget(BufferTargetIndexGLES target);
    GLuint CreateBuffer(BufferTargetIndexGLES target, GLsizeiptr size, const void* data, GLenum usage);
    GLuint BufferData(GLuint buffer, BufferTargetIndexGLES target, GLsizeiptr size, const void* data,
                      GLenum usage);
    void BufferSubData(GLuint buffer, BufferTargetIndexGLES target, GLintptr offset, GLsizeiptr size,
                       const void* data);
    void* MapBufferRange(GLuint buffer, BufferTargetIndexGLES target, GLintptr offset, GLsizeiptr length,
                         GLbitfield access);
    void UnmapBuffer(GLuint buffer, BufferTargetIndexGLES target);
    void FlushMappedBufferRange(GLuint buffer, BufferTargetIndexGLES target, GLintptr offset,
                                GLsizeiptr length);
    void CopyBufferSubData(GLuint source, GLuint destination, GLintptr sourceOffset,
                           GLintptr destinationOffset, GLsizeiptr size);
    // Zeroes the range through a mapping; nothing is written when GL gives no mapping.
    void ClearBuffer(GLuint buffer, BufferTargetIndexGLES target, GLintptr offset, GLsizeiptr length);
    // Unbinds it from every cached binding that holds it first.
    void DeleteBuffer(GLuint& buffer);
    // Whether a binding of the element array changed since the device last asked; asking clears it.
    bool TakeVertexInputDirty();

    // Vertex arrays and queries belong to the context that made them.
    ContextBoundHandle GenVertexArray();
    void BindVertexArray(const ContextBoundHandle& vertexArray);
    bool IsVertexArray(const ContextBoundHandle& vertexArray) const;
    // The handle becomes {0, all-ones context}; a cached binding of it is forgotten, since GL hands
    // the name out again.
    void DeleteVertexArray(ContextBoundHandle& vertexArray);
    // Enables the attribute and points it at the buffer (GL_ARRAY_BUFFER) with the engine's vertex
    // component format; repeated set-ups reach GL once. Attributes outside the cached set are
    // refused.
    void SetVertexAttrib(GLuint attribute, GLuint buffer, int componentFormat, std::uint8_t components,
                         std::int32_t stride, std::uint64_t offset);
    void DisableVertexAttrib(GLuint attribute);
    ContextBoundHandle GenQuery();
    // The handle becomes {0xFFFFFFFF, no context}.
    void DeleteQuery(ContextBoundHandle& query);
    // The name a handle of another context reaches GL as.
    GLuint NameInCurrentContext(const ContextBoundHandle& handle) const;
    ContextBoundHandle MakeHandle(GLuint name) const { return ContextBoundHandle{name, m_ContextId}; }

    void DrawArrays(GfxPrimitiveType topology, int first, int count, std::uint32_t instances);
    // 16-bit indices from the bound element buffer at indexOffset bytes. Without base-vertex draws
    // a non-zero base vertex cannot be drawn: the draw is skipped and reported.
    void DrawElements(GfxPrimitiveType topology, std::uintptr_t indexOffset, int count, int baseVertex,
                      std::uint32_t instances);
    void DrawCapture(GfxPrimitiveType topology, int count);
    void DrawArraysIndirect(GfxPrimitiveType topology, GLuint buffer, std::uintptr_t offset);
    void DrawElementsIndirect(GfxPrimitiveType topology, GLuint buffer, std::uintptr_t offset);
    void DispatchCompute(GLuint x, GLuint y, GLuint z);
    void DispatchComputeIndirect(GLuint buffer, std::uintptr_t offset);

    // Clears the buffers of glClearBits (GL_COLOR_BUFFER_BIT and the others) of the bound draw
    // framebuffer: with alphaOnly only the alpha channel of the colour. The write masks of the
    // cleared buffers are opened for the clear and the cached depth and stencil masks restored
    // after it, so a clear always reaches what it names; all four colour channels stay writable.
    void Clear(GLbitfield glClearBits, const ColorRGBAf& color, bool alphaOnly, float depth, int stencil);
    void Submit(int kind);

    // One integer of glGetIntegerv, 0 when GL writes nothing.
    GLint GetInteger(GLenum name) const;
    // Whether the driver offers the extension (the whole name, never a part of a longer one); false
    // for every name when the command line has -no-extensions.
    bool HasExtension(const char* name) const;
    // The extension names each after a blank (on OpenGL ES 2.0 the driver's string as it is).
    void GetExtensionsString(core::string& extensions) const;
    // glGetString of vendor, renderer, version or extensions; "" when the driver gives none.
    const char* GetDriverString(int which) const;
    void SetObjectLabel(GLObjectLabelKind kind, GLuint name, GLsizei length, const char* label);
    void GetObjectLabel(GLObjectLabelKind kind, GLuint name, GLsizei bufferSize, GLsizei* length,
                        char* label);

    // Refuses the no-context value; otherwise records the context the cache describes.
    bool SetCurrentContext(std::uint64_t context);
    std::uint64_t GetCurrentContext() const { return m_ContextId; }
    // The recorded context is the calling thread's current one and the layer has a level.
    bool IsContextCurrent() const;

    // Framebuffers belong to the context that made them; name 0 is the context's own whatever the
    // context says. The two bindings are always cached (the reset makes them unknown first).
    ContextBoundHandle GenFramebuffer();
    // Binds a framebuffer for drawing or reading unless it is bound there already; without separate
    // bindings both cached entries take it.
    void BindFramebuffer(GLFramebufferKind kind, const ContextBoundHandle& framebuffer);
    ContextBoundHandle GetBoundFramebuffer(GLFramebufferKind kind) const { return m_Framebuffers[kind]; }
    // Where it is bound, the default framebuffer takes its place (framebuffer 0 when it is the
    // default one); the handle becomes {0xFFFFFFFF, no context}.
    void DeleteFramebuffer(ContextBoundHandle& framebuffer, const ContextBoundHandle& defaultFramebuffer);
    // Whether the framebuffer is complete; with report, an incomplete one is reported with its
    // status and attachments. The draw binding is kept.
    bool CheckFramebufferStatus(const ContextBoundHandle& framebuffer, bool report);
    void SetDrawBuffers(int count, const GLenum* buffers);
    // Copies a source rectangle into a destination rectangle. readSelector: 1 keeps the read buffer,
    // 0 none, 2 back, 3 to 10 colour attachments 0 to 7 (back for the default framebuffer).
    // maskIndex: 0 colour, 1 depth, 2 stencil, 3 colour and depth. A scaled copy of a multisampled
    // source without scaled resolves goes through the intermediate framebuffer at source size.
    // Depth and stencil are always copied with nearest filtering, which is all GL allows for them.
    // The bindings and the read buffer are restored.
    void Blit(const ContextBoundHandle& source, int readSelector, const ContextBoundHandle& destination,
              const ContextBoundHandle& intermediate, int sourceX, int sourceY, int sourceWidth,
              int sourceHeight, int destinationX, int destinationY, int destinationWidth,
              int destinationHeight, int maskIndex);
    // A same-size copy from the origin (a multisample resolve); nothing without framebuffer blits.
    void Resolve(const ContextBoundHandle& source, int readSelector, const ContextBoundHandle& destination,
                 int width, int height, int maskIndex);
    // A renderbuffer of the graphics format; multisampled only with samples above 1 where the device
    // has multisampling.
    GLuint CreateRenderbuffer(int samples, int format, int width, int height);
    // A renderbuffer of that GL internal format and size; 0 when GL refused it.
    GLuint CreateRenderbuffer(GLenum internalFormat, int width, int height);
    // Nothing for 0 and 0xFFFFFFFF; the name becomes 0.
    void DeleteRenderbuffer(GLuint& renderbuffer);
    // A framebuffer of this context over a colour renderbuffer and an optional depth (and stencil)
    // renderbuffer; name 0, logged, when GL does not find it complete. The bindings are kept.
    ContextBoundHandle CreateFramebuffer(GLuint colorRenderbuffer, GLuint depthRenderbuffer,
                                         bool depthHasStencil);
    // Textures and samplers. An operation on a texture binds it to the active unit and then binds
    // the unit's previous texture again. Units outside the cached set are refused.
    void ActiveTexture(GLuint unit);
    GLuint GetActiveTexture() const { return m_ActiveTextureUnit; }
    // On the active unit; skipped when the unit holds this name already (the target is not compared).
    void BindTexture(GLuint texture, GLenum target);
    void BindTextureOnUnit(GLuint unit, GLuint texture, GLenum target);
    GLuint GetBoundTexture(GLuint unit) const;
    GLuint GenTexture();
    // Storage for the format (a graphics format); mip levels smaller than one compressed block are
    // dropped. Returns the level count. Without immutable storage every level of a compressed
    // format is specified at its real size; other formats get level 0 and a generated chain.
    int AllocateTextureStorage(GLuint texture, GLenum target, int format, int mipCount, int width, int height,
                               int depth);
    GLuint CreateTexture(GLenum target, int format, int mipCount, int width, int height, int depth);
    // Sets the texture swizzle (GLSwizzleSource values for red, green, blue and alpha) of the
    // texture bound to the target.
    void SetSwizzle(GLenum target, const std::uint8_t (&swizzle)[4]);
    // Gives a texture the swizzle its format's data order needs, where the context has swizzles;
    // the bindings stay as they were.
    void ApplyFormatSwizzle(GLuint texture, GLenum target, int format);
    // One level of one face (cube maps) or layer (arrays), of imageSize bytes.
    void UploadTextureImage(GLuint texture, GLenum target, int faceOrLayer, int format, int level, int width,
                            int height, int depth, GLsizei imageSize, const void* data);
    // The sampling settings of the bound texture; decodeMode 0 skips sRGB decoding, 1 decodes. A
    // trilinear filter without mip maps samples linearly.
    void ApplySamplerState(GLenum target, const GfxTextureSamplingParams& sampling, bool hasMipMaps,
                           int depthComparison, int decodeMode);
    // Copies layers and mip levels between textures where the device copies textures.
    void CopyImage(GLuint source, GLenum sourceTarget, int sourceSlice, int sourceLevel, int sourceX,
                   int sourceY, int sourceZ, GLuint destination, GLenum destinationTarget,
                   int destinationSlice, int destinationLevel, int destinationX, int destinationY,
                   int destinationZ, int layers, int levels, int width, int height, int depth);
    // Unbinds it from every unit that holds it, keeping the active unit.
    void DeleteTexture(GLuint& texture);
    GLuint CreateSampler(int filter, int wrapU, int wrapV, int wrapW, int anisotropy);
    // Units holding it forget it, since GL hands the name out again.
    void DeleteSampler(GLuint& sampler);
    void BindSampler(GLuint unit, GLuint sampler);

    // Sparse storage of mipCount levels for the bound texture, in pages of the format's virtual page
    // size; the mip tail below the sparse levels is committed whole. False, logged, when the size is
    // not a whole number of pages (or the format has no page size); no storage is made then.
    bool CreateSparseTexture(GLenum target, int format, int mipCount, int width, int height, int& tileWidth,
                             int& tileHeight, int& sparseLevels);
    // Commits or releases the pages of a region of the bound sparse texture.
    void CommitSparsePages(GLenum target, int level, int x, int y, int z, int width, int height, int depth,
                           bool commit);
    // The GL target of a texture name made outside the device, for texture dimensions 2 to 7 (0 for
    // others). The first call for a dimension with several candidate targets finds, with test
    // textures, a way of telling them apart (a query, binding attempts or framebuffer attachments);
    // a dimension with one candidate always answers it.
    GLenum GetTextureTarget(int dimension, GLuint texture);

    // Reads a rectangle of the bound read framebuffer as RGBA bytes, bottom row first.
    void ReadPixels(int x, int y, int width, int height, std::uint8_t* rgba32);
    void SetViewport(const RectInt& rect);

    // The engine's formats, targets and enumerations in GL terms, for the level in use.
    const GLTranslationTables& GetTranslationTables() const { return m_Tables; }
    GLTranslationTables& GetTranslationTables() { return m_Tables; }

    void RecordCallSite(const char* context, const char* file, int line) { m_CallSite = {context, file, line}; }
    const GLCallSite& GetCallSite() const { return m_CallSite; }

    // The loaded entry points; every GL call goes through them.
    GLEntryPointTable gl;

private:
    void EnableCap(int capability);
    void DisableCap(int capability);
    GLenum TopologyMode(GfxPrimitiveType topology) const;
    bool ExtensionListed(const char* name) const;

    const GraphicsCapsGLES& GLCaps() const;
    BufferTargetIndexGLES UploadTarget(BufferTargetIndexGLES target) const;
    // The cache of an indexed target and its size; null for the plain targets.
    GLuint* IndexedBindings(BufferTargetIndexGLES target, int& count);
    void SelectReadBuffer(const ContextBoundHandle& source, int readSelector);
    void ReportIncompleteFramebuffer(GLenum status);
    void ResolveTextureTargetMethod(int dimension);
    GLenum AnswerTextureTarget(int method, int dimension, GLuint texture);

public:
    const GraphicsCapsGLES& GetCapabilities() const { return GLCaps(); }
    // The whole record the layer was initialised with.
    const GraphicsCaps& GetGraphicsCapabilities() const { return *m_Caps; }

private:
    GLTranslationTables m_Tables;
    bool m_Initialized = false;
    int m_ContextLevel = 0;
    // The capabilities the layer was initialised with; the process's record before.
    GraphicsCaps* m_Caps = nullptr;

    GLuint m_Program = 0;
    bool m_ProgramHasTessellation = false;
    ContextBoundHandle m_Framebuffers[2];
    GLuint m_PlainBuffers[kGLPlainBufferTargetCount] = {};
    GLuint m_UniformBuffers[kGLMaxCachedUniformBufferBindings] = {};
    GLuint m_TransformFeedbackBuffers[kGLMaxCachedTransformFeedbackBindings] = {};
    GLuint m_StorageBuffers[kGLMaxCachedStorageBufferBindings] = {};
    GLuint m_AtomicCounterBuffers[kGLMaxCachedAtomicCounterBindings] = {};
    ContextBoundHandle m_VertexArray;
    VertexAttribRecord m_VertexAttribs[kGLMaxCachedVertexAttributes];
    std::uint32_t m_EnabledVertexAttribs = 0;
    int m_CullMode = 0;
    int m_PatchVertices = 0;
    // The stencil values last applied, compared by value; not valid after a reset.
    GfxStencilState m_Stencil = {};
    int m_StencilReference = 0;
    bool m_StencilValid = false;
    bool m_DepthMask = true;
    std::uint32_t m_EnabledCaps = 0;
    bool m_Wireframe = false;
    std::uint32_t m_ClipDistances = 0;
    GLuint m_ActiveTextureUnit = 0;
    GLuint m_Textures[kGLMaxCachedTextureUnits] = {};
    GLenum m_TextureTargets[kGLMaxCachedTextureUnits] = {};
    GLuint m_Samplers[kGLMaxCachedTextureUnits] = {};
    // Per texture dimension 2 to 7, how GetTextureTarget answers (0 until resolved); the scratch
    // framebuffer of the framebuffer method, kept across state resets.
    std::uint8_t m_TextureTargetMethods[6] = {};
    ContextBoundHandle m_TargetProbeFramebuffer{kInvalidGLName, 0xDEADDEADDEADDEADull};
    std::uint64_t m_ContextId = kNoGLContext;
    bool m_CacheValid = false;
    bool m_BaseVertexReported = false;
    bool m_VertexInputDirty = false;
    GLCallSite m_CallSite;
};
using GLApi = CallLayerGLES;

// The layer that initialised last, for code without a device at hand; null before and once it is
// destroyed.
CallLayerGLES* GetCurrentCallLayerGLES();
