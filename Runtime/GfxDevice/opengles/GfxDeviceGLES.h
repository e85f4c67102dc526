#pragma once
// GfxDeviceGLES: the graphics device for OpenGL core profiles and OpenGL ES. Its contexts come
// from the platform (GLPlatformServices.h): Init takes the platform's master context, makes it
// current, initialises its call layer (CallLayerGLES: entry points, capabilities, the context level
// the driver offers) and resets the context's state through it. It draws from its vertex and index
// buffers with GLSL programs, uploads and copies textures, clears, presents through the platform
// and reads pixels back from its default framebuffer: the window's own, or, once renderbuffer
// surfaces were installed as the back buffer (a downscaled screen), a framebuffer over them. Every
// operation runs on the thread that owns the context.

#include <cstdint>
#include <map>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/DisplaySetGLES.h"
#include "Runtime/GfxDevice/opengles/GLBlendStencilStates.h"
#include "Runtime/GfxDevice/opengles/GLMemoryBarriers.h"
#include "Runtime/GfxDevice/opengles/NativeTextureMap.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TextureUnitsGLES.h"
#include "Runtime/GfxDevice/opengles/VertexAttribsGLES.h"

class ConstantBufferStore;
class ContextRegistryGLES;
class GfxBufferGLES;
class GLBufferPool;
class RenderTargetManagerGLES;
class GlslGpuProgramGLES;
struct PerDrawMatrixSlot;

// The device's record of a texture, found by its TextureID in the NativeTextureMap.
struct TextureInfoGLES
{
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    // The last GPU write through an image binding (GLMemoryBarriers.h).
    std::uint64_t writeEpoch = 0;
    // The graphics format uploaded, the size (depth: layers of arrays, 6 for cube maps) and levels.
    int format = 8;
    int width = 1;
    int height = 1;
    int depth = 1;
    int mipCount = 1;
    GLenum imageFormat = 0;
};

// The record of a texture; null for identifier 0 and for one the device has no record of.
inline TextureInfoGLES* FindTextureRecord(TextureID texture)
{
    return texture != 0 ? static_cast<TextureInfoGLES*>(NativeTextureMap::Find(texture)) : nullptr;
}

// Forgets what the device keeps of a sparse texture; the number of entries removed (0 or 1).
std::size_t EraseSparseTextureInfo(TextureID texture);

// The record of a texture, made empty when there is none; null for identifier 0 and when it cannot
// be stored. When threads make the same record at once, the first one stored serves them all.
TextureInfoGLES* FindOrCreateTextureRecord(TextureID texture);

// The geometry of a draw in GL terms: its vertex streams and, for an indexed draw, the GL buffer of
// its 16-bit indices with where index byte 0 of the draw ranges lies and the bytes from there.
struct GLDrawGeometry
{
    const GLVertexStream* streams;
    int streamCount;
    bool indexed;
    DataBufferGLES* indexData;
    GLuint indexBuffer;
    std::size_t indexOffset;
    std::uint64_t indexBytes;
};

// State objects that carry their GL form, translated when they are made.
struct DeviceBlendStateGLES : DeviceBlendState
{
    GfxBlendStateGL gl;
};
struct DeviceStencilStateGLES : DeviceStencilState
{
    GfxStencilStateGL gl;
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Initialises the device for a context level (GLContextLevel.h). False when the platform has
    // no master context or the driver lacks a required entry point; the device is then unusable.
    virtual bool Init(int contextLevel);

    void InvalidateState() override;
    int GetContextLevel() const override;
    void Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    RenderSurface* GetActiveRenderColorSurface(int index) override;
    RenderSurface* GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    std::size_t GetRenderSurfaceSize(bool) const override { return sizeof(RenderSurfaceGLES); }
    // A surface of a render texture is stored in its texture, others in renderbuffers. Colour
    // formats: every render-texture format whose graphics format (sRGB when the surface's flags
    // ask and it has one) the context renders into, the defaults (7, 9) as the formats they stand
    // for; depth formats 1 (16-bit) and 2 (24-bit with stencil), 0 without depth. Other formats,
    // and storage GL refuses, fail.
    bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int format) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat) override;
    void DestroyRenderSurfacePlatform(RenderSurface* surface) override;
    void RegisterRenderSurfaceTexture(RenderSurface* surface, TextureID textureID) override;
    // With renderbuffer surfaces the default framebuffer becomes a framebuffer over them; with the
    // window's surfaces it is the window's framebuffer again.
    void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth) override;
    void BeginFrame() override;
    void EndFrame() override;
    // Presents the open secondary displays first, then the main window.
    void PresentFrame() override;
    // Secondary displays (DisplaySetGLES.h): display 0 is the main window.
    bool GetDisplayHandle(int displayIndex) override { return m_Displays.Open(displayIndex); }
    bool ActivateDisplay(int displayIndex) override { return m_Displays.Activate(*this, displayIndex); }
    bool IsValidState() override;
    // Asks the platform to restore a lost context (GLContextRestore.h): false while it cannot be
    // used; a new context gets the device's per-context objects again.
    bool HandleInvalidState() override;
    void Flush() override;
    // The default framebuffer's left back buffer for eye 0, the right one for the other eye.
    void SetStereoTarget(int eye) override;
    void FinishRendering() override;
    bool AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) override;
    void SetActiveContext(GLContext* context) override;
    void SetRenderTargetsImpl(const RenderTargetSetup& setup) override;
    void BindToCurrentThread(bool isWorkerThread) override;
    // Native plug-in events: GL errors pending before the event and those the plug-in caused are
    // reported apart, and GL state is applied again afterwards (the plug-in may have changed it).
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    void IssuePluginEventAndData(PluginEventAndDataCallback callback, int eventID, void* data,
                                 std::size_t dataSize) override;

    // Render states. One object per distinct description, with its GL form. Setting the object
    // already current sends nothing; otherwise only what differs from it reaches GL. A colour
    // target without storage gets the blend state with every write mask 0, a depth target
    // without storage (or none) the state that neither tests nor writes depth.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    // sRGB writes reach GL only where the context controls them; the request is kept either way.
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    // Front faces are clockwise when the inversion equals the odd negative scale.
    void SetInvertCulling(bool invert) override;
    void SetOddNegativeScale(bool oddNegativeScale) override;
    // A cull mode every raster state takes instead of its own; -1 none.
    void SetForceCullMode(int cullMode) override;
    const DeviceBlendState* GetCurrentBlendState() const { return m_CurrentBlend; }
    const DeviceDepthState* GetCurrentDepthState() const { return m_CurrentDepth; }
    const DeviceRasterState* GetCurrentRasterState() const { return m_CurrentRaster; }

    // Surfaces other than the back buffer are not built on this device yet: these calls keep what
    // callers read back.
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() override { return m_Wireframe; }
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }
    // Binds each texture's GL texture (found through the NativeTextureMap; texture 0 for an
    // identifier without a record) to its unit. Units past the device's units are refused.
    void SetTextures(int stage, int count, const TextureBinding* textures) override;
    // The values the block holds for the current program replace what it was bound with; nothing
    // without a program or without values (the materials layer hands out the block's sheet).
    void SetShaderPropertiesCopied(const ShaderPropertyStore& properties) override;
    void DestroySubProgram(ShaderSubProgram* subProgram) override { DestroyShaderSubProgram(subProgram, *this); }
    // Resolves a multisampled colour surface into a render texture's; misuse is warned about.
    void ResolveColorSurface(RenderSurface* source, RenderSurface* destination) override;
    // Copies the bound target's depth into the depth surface's texture.
    void ResolveDepthIntoTexture(RenderSurface* color, RenderSurface* depth) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    int GetPresentOverride() override { return 0; }
    // Reads a rectangle of colour target 0 into the image at (destX, destY), clipped to the image;
    // false for an empty or negative rectangle and when nothing was written.
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    // The rectangle of colour target 0 into the render texture of the colour surface; back-buffer
    // surfaces are not grabbed into.
    void GrabIntoRenderTexture(RenderSurface* color, RenderSurface* depth, int x, int y, int width,
                               int height) override;
    // Mapped ranges of large streamed buffers where the driver maps buffer ranges, uploads of
    // written bytes otherwise (MappedDynamicGeometryBuffer.h).
    DynamicGeometryBuffer* CreateDynamicGeometryBuffer() override;
    // Channels a draw gets default values for when its vertices lack them: the normal, the colour,
    // the first texture coordinate and the tangent.
    std::uint32_t GetDefaultVertexChannels() const override;

    // GPU skinning by transform feedback (TransformFeedbackSkinning.h), where the capabilities
    // offer it; otherwise no record. A record or buffer is deleted only after the queued skinning
    // work that uses it has run.
    GpuSkinningInfo* CreateGpuSkinningInfo() override;
    void DeleteGpuSkinningInfo(GpuSkinningInfo* info) override;
    void SkinOnGPU(const VertexStreamSource& source, GfxBuffer* skinStream, GpuSkinningInfo* info,
                   GfxBuffer* destination, int vertexCount, int bonesPerVertex, std::uint32_t channelMask,
                   bool flushNow) override;

    // Programs and draws (GfxDeviceGLESDraws.cpp). The stage-1 program of the state, a GLSL
    // program, is bound with its packed values; the built-in matrices it declares are uploaded
    // before a draw only when their source changed since the last upload or the program was bound
    // again, and the memory barriers the draw can observe are issued.
    void SetShadersThreadable(const GpuProgramState& state, const ShaderPropertyStore* localProperties,
                              const ShaderPropertyStore* globalProperties) override;
    bool IsShaderActive(int stage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetWorldMatrix(const Matrix4x4f& world) override;
    void BeforeDrawCall() override;
    // Ranges with a topology outside triangles to points, or with indices past the index buffer, are
    // reported once and skipped.
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     std::uint32_t channelMask) override;
    // DrawBuffers over GL buffers: what the device's buffers and its dynamic geometry both draw with.
    void DrawGeometry(const GLDrawGeometry& geometry, const DrawBuffersRange* ranges, int rangeCount,
                      VertexDeclaration* declaration, std::uint32_t channelMask);
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    // 16-bit indices from startIndex; nothing without an index buffer.
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount,
                                 int instanceCount, int startIndex) override;
    // Orders blending that reads the target where advanced blending is not coherent by itself.
    void RenderTargetBarrier() override;
    // Debug labels of the GL objects, where the driver has labels.
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetTextureName(TextureID texture, const char* name) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData, std::uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, std::uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, std::size_t offset, std::size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, std::size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void* GetNativeVertexBufferPointer(GfxBuffer* buffer) override;
    void* GetNativeIndexBufferPointer(GfxBuffer* buffer) override;
    GLMemoryBarriers& GetMemoryBarriers() { return m_Barriers; }
    // Textures shaders write at image units 0 to 7, bound as images at the next draw where the
    // device has random writes; compute buffers at storage bindings 0 to 7, with the counter the
    // current program declares for its buffer parameter of that index.
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTargets() const override { return m_RandomWriteMaxIndex != -1; }

    // Compute (GfxDeviceGLESCompute.cpp), inert without compute support: no GL call is made then.
    // Buffers made with the compute target get a ComputeBufferID with a record of their own.
    // Storage buffers bound for a kernel count as written by its dispatch, so reading them back
    // afterwards issues the buffer-update barrier first.
    bool HasCompute() const;
    void* GetNativeComputeBufferPointer(ComputeBufferID buffer) override;
    // Size 0 is the whole buffer; a range outside the buffer is refused with an error.
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size,
                              std::size_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size,
                              std::size_t offset) override;
    // Append and counter buffers: the value is written where the counter is now; a count is
    // copied as 4 bytes into the destination buffer, refused past its end.
    void SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                std::uint32_t destinationOffset) override;
    // GLSL compute source; a null handle when it does not compile or link.
    ComputeProgramHandle CreateComputeProgram(const std::uint8_t* code, std::size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    // From the linked program (GfxDeviceGLESComputeReflection.cpp): the thread-group size, the
    // uniform blocks as constant buffers (each joins the list once, by name) and the plain
    // uniforms; with flags 0 (stored bind points not final) also the kernel's constant-buffer and
    // storage-buffer slots.
    void ResolveComputeProgramResources(ComputeProgramHandle& program, ComputeShaderKernel& kernel,
                                        ComputeShaderConstantBuffers& constantBuffers,
                                        ComputeShaderParameters& uniforms, int flags) override;
    // A loose uniform of rows x columns x array size values from size bytes: more is cut off with a
    // warning, less is refused with an error.
    void SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& parameter, int elements,
                           std::size_t size, const void* data) override;
    void CreateComputeConstantBuffers(int count, const std::uint32_t* sizes,
                                      ComputeConstantBufferHandle* out) override;
    void DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers) override;
    void UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers,
                                      std::uint32_t dirtyMask, std::uint64_t dataSize,
                                      const std::uint8_t* data, const std::uint32_t* sizes,
                                      const std::uint32_t* offsets, const int* bindPoints) override;
    void UpdateComputeResources(int textureCount, const TextureBinding* textures,
                                const SamplerBinding* samplers, int bufferCount,
                                const ComputeBufferID* buffers, const int* bufferBindPoints) override;
    void DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y,
                                std::uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                        std::uint32_t argumentsOffset) override;

    // Sparse textures (GfxDeviceGLESSparse.cpp), where the driver has them: 2D storage committed
    // tile by tile. Sizes that are not a multiple of the format's page give the tile size (1, 1).
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int height, int format,
                                          int mipCount) override;
    // Commits and fills one tile of a sparse level (null data decommits it); tail levels are
    // only filled.
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mipLevel,
                                 const std::uint8_t* data, std::size_t size, int rowPitch) override;

    // Textures (GfxDeviceGLESTextures.cpp), each known by its record in the NativeTextureMap.
    // Uploads take every mip level of every face or layer; copies need formats of one block size.
    void SetTextureParams(TextureID texture, const GfxTextureSamplingParams& params) override;
    void UploadTexture2D(TextureID texture, int dimension, const std::uint8_t* data, std::size_t size,
                         int width, int height, int format, int mipCount, std::uint32_t uploadFlags,
                         int usageMode) override;
    void UploadTextureSubData2D(TextureID texture, const std::uint8_t* data, std::size_t size, int mipLevel,
                                int x, int y, int width, int height, int format) override;
    void UploadTextureCube(TextureID texture, const std::uint8_t* data, std::size_t size,
                           std::size_t faceDataSize, int width, int format, int mipCount,
                           std::uint32_t uploadFlags) override;
    void UploadTexture3D(TextureID texture, const std::uint8_t* data, std::size_t size, int width, int height,
                         int depth, int format, int mipCount, std::uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize, int width,
                              int height, int elementCount, int format, int mipCount,
                              std::uint32_t uploadFlags) override;
    void UploadTextureCubeArray(TextureID texture, const std::uint8_t* data, std::size_t elementSize,
                                int width, int cubeCount, int format, int mipCount,
                                std::uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, std::intptr_t nativeTexture, int dimension) override;
    void UnregisterNativeTexture(TextureID texture) override;
    // Builds the mip chain of a render surface's texture from its level 0 at once.
    void GenerateRenderSurfaceMips(RenderSurfaceHandle surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, int sourceMipCount,
                            TextureID destination, int destinationElement, int destinationMip,
                            int destinationMipCount) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                           int height, TextureID destination, int destinationElement, int destinationMip,
                           int destinationX, int destinationY) override;
    void* GetNativeTexturePointer(TextureID texture) override;

    // Rebuilds what belongs to the context after the platform made a new one.
    virtual void RecreateContextResources();

    // Makes the storage of a constant buffer (zeroed without data) or replaces its contents.
    void UpdateConstantBuffer(int id, int size, const void* data) override;

    GLApi& GetApi() { return m_Api; }
    // The pool every GL buffer of the device comes from; null before Init.
    GLBufferPool* GetBufferPool() const { return m_BufferPool; }
    // The uniform buffers programs read; exists once Init succeeded.
    ConstantBufferStore& GetConstantBufferStore() { return *m_ConstantBuffers; }
    // Makes the program current with its patch size (when it is tessellated and the device has
    // tessellation) and switches the clip distances of the mask on, the others off.
    void BindProgram(GLuint program, bool usesTessellation, int patchVertices,
                     std::uint32_t clipDistanceMask);
    // The framebuffer the back buffer is drawn into: name 0 for the window's.
    ContextBoundHandle GetDefaultFramebuffer() const;
    // The current context's render targets; null before Init.
    RenderTargetManagerGLES* GetRenderTargets() const;
    // The default surfaces and the device's back-buffer records take the screen's size.
    void UpdateBackBufferSize(RenderTargetManagerGLES& targets);
    ContextRegistryGLES* GetContextRegistry() const { return m_Registry; }
    TextureUnitsGLES& GetTextureUnits() { return m_TextureUnits; }
    // Binds the requested render target when its binding is still pending.
    void ApplyPendingRenderTarget();
    // Clears the bound framebuffer's colour, depth and stencil, whatever the current states mask.
    void ClearFramebuffer(bool color, bool depth, bool stencil, const ColorRGBAf& colorValue, float depthValue,
                          int stencilValue);
    // Render textures whose mip chains are built when they stop being drawn into.
    void QueueMipGeneration(RenderSurface* surface);
    void ForgetQueuedMips(RenderSurface* surface);
    void GenerateQueuedMips();

private:
    void GenerateSurfaceMips(const RenderSurface& surface);
    // A built-in matrix the current program declares: its slot in the parameters and the store's
    // constant buffer holding it (-1: a plain uniform).
    struct BuiltinMatrixBinding
    {
        const PerDrawMatrixSlot* slot = nullptr;
        int constantBufferSlot = -1;
    };
    void BindBuiltinMatrices(const GpuProgramParameters* parameters);
    void UploadBuiltinMatrix(int matrix, const Matrix4x4f& value);
    void UploadBuiltinMatrices();
    void BindRandomWriteTargets();
    // The record of the identifier, made with the creation values when missing, with a GL name of
    // the target; null without memory.
    TextureInfoGLES* TextureRecordWithName(TextureID texture, GLenum target);
    void UploadTextureLevels(TextureID texture, GLenum target, int format, const std::uint8_t* data,
                             std::size_t size, std::size_t sliceStride, int width, int height, int depth,
                             int mipCount);
    // The two records of a copy, checked as the copy needs them; false, reported, otherwise.
    bool CopyRecords(TextureID source, TextureID destination, const TextureInfoGLES*& sourceInfo,
                     const TextureInfoGLES*& destinationInfo);

    // Resets GL and the call layer's cache for the current context, then applies the device's own
    // viewport and scissor again.
    void ApplyDefaultState();
    // The render-state objects GL is in after ApplyDefaultState, and the front face.
    void ResetRenderStates();
    void ApplyFrontFace();
    void ApplyBlendState(const DeviceBlendStateGLES* state);
    void ApplyDepthState(const DeviceDepthState* state);
    const DeviceBlendStateGLES* BlendWithWriteMasks(const DeviceBlendStateGLES* state, std::uint8_t mask);
    // False for none and for a surface without a buffer behind it.
    bool SurfaceHasStorage(const RenderSurface* surface) const;
    const RenderSurface* TargetColorSurface() const;
    const RenderSurface* TargetDepthSurface() const;
    void ApplySRGBWrite();

    CallLayerGLES m_Api;
    // Made by Init; their GL buffers go while the context is still current.
    GLBufferPool* m_BufferPool = nullptr;
    ConstantBufferStore* m_ConstantBuffers = nullptr;
    DisplaySetGLES m_Displays;
    ContextRegistryGLES* m_Registry = nullptr;
    TextureUnitsGLES m_TextureUnits{m_Api};
    dynamic_array<RenderSurface*> m_PendingMips{kMemDynamicArray};
    dynamic_array<DeviceBlendStateGLES*> m_BlendStates{kMemGfxDevice};
    dynamic_array<DeviceStencilStateGLES*> m_StencilStates{kMemGfxDevice};
    bool m_Initialized = false;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_ScissorRect{0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    bool m_SRGBWriteRequested = false;
    int m_SRGBWriteApplied = -1;
    // 1 while the target is off-screen without an sRGB colour surface.
    int m_LinearOffscreenTarget = -1;
    const DeviceBlendStateGLES* m_CurrentBlend = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    const DeviceRasterState* m_RequestedRaster = nullptr;
    const DeviceStencilStateGLES* m_CurrentStencil = nullptr;
    int m_StencilReference = -1;
    const DeviceBlendStateGLES* m_NoColorBlendState = nullptr;
    const DeviceDepthState* m_NoDepthState = nullptr;
    bool m_OddNegativeScale = false;
    bool m_Wireframe = false;
    GlslGpuProgramGLES* m_CurrentProgram = nullptr;
    const GpuProgramParameters* m_CurrentProgramParams = nullptr;
    dynamic_array<std::uint8_t> m_PropertyBlob = dynamic_array<std::uint8_t>(kMemGfxDevice);
    BuiltinMatrixBinding m_BuiltinMatrices[kBuiltinPerDrawMatrixCount];
    bool m_WorldMatrixDirty = true;
    GLMemoryBarriers m_Barriers;
    struct ComputeBufferRecordGLES
    {
        GfxBufferGLES* buffer;
        std::uint64_t writeEpoch;
        // The atomic counter binding and byte offset last bound with, the slot of the shared
        // counter buffer holding the counter (-1 none) and when it was bound there.
        std::int32_t counterBinding = -1;
        std::int32_t counterOffset = 0;
        std::int32_t counterSlot = -1;
        std::uint64_t counterEpoch = 0;
        // Keeps the counter while it holds no slot; made on first use.
        DataBufferGLES* counter = nullptr;
    };
    ComputeBufferRecordGLES* FindComputeBuffer(ComputeBufferID id);
    // Binds a compute buffer as a storage buffer at the binding (0x7FFFFFFF: none) and, for a
    // counter binding of 0 or more, its counter into the shared counter buffer at the offset. A
    // counter moves into its slot only when another buffer's counter held it (that one is copied
    // back first), so repeated binds keep it on the GPU.
    void BindComputeBuffer(ComputeBufferID id, int binding, int counterBinding, int counterOffset, bool read,
                           bool write);
    void PlaceCounter(ComputeBufferID id, ComputeBufferRecordGLES& record, int counterBinding, int counterOffset);
    DataBufferGLES* OwnCounter(ComputeBufferRecordGLES& record);
    // Gives back what a compute buffer's record holds of the counters.
    void ForgetComputeBuffer(ComputeBufferID id);
    bool AllocateSparseStorage(GLuint name, int format, int mipCount, int width, int height, int& tileWidth,
                               int& tileHeight, int& sparseLevels);
    std::map<ComputeBufferID, ComputeBufferRecordGLES> m_ComputeBuffers;
    static constexpr int kRandomWriteTargetCount = 8;
    static constexpr int kCounterSlotCount = 256;
    // The counters shaders use, 4 bytes a slot, and the compute buffer whose counter each holds.
    DataBufferGLES* m_SharedCounters = nullptr;
    ComputeBufferID m_CounterSlotOwners[kCounterSlotCount] = {};
    // At each index a texture or a compute buffer, at most one of the two.
    TextureID m_RandomWriteTextures[kRandomWriteTargetCount] = {};
    ComputeBufferID m_RandomWriteBuffers[kRandomWriteTargetCount] = {};
    int m_RandomWriteMaxIndex = -1;
};

// Makes the OpenGL device for renderer 8, 11 or 17 and initialises it with the forced context
// level, or the renderer's own default when none is forced. Null, with nothing left behind, when
// the renderer is not an OpenGL one or the initialisation fails.
GfxDevice* CreateGfxDeviceGLES(int renderer);
