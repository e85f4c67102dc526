#pragma once
// GfxDevice: the one interface through which the engine reaches the GPU. Exactly one device is
// the process's main device (GfxDeviceRegistry.h); the null device (NullGfxDevice.h) draws
// nothing, the OpenGL device (opengles/GfxDeviceGLES.h) draws through an OpenGL core or ES context.
// The operations are declared in one fixed order that every device keeps; operations added later
// take their place in it. Operations without a base body must be supplied by every device.
//
// A device is used by one thread at a time, the thread that owns it (AcquireThreadOwnership and
// ReleaseThreadOwnership move that ownership). Nothing here throws: creation returns null or a
// surface with its failed flag, state setters return nothing.
//
// Every device shares the base state below: the renderer kind, the back-buffer surfaces, the
// active render-target position, the frame flags and the frame statistics.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxBuffers.h"
#include "Runtime/GfxDevice/GfxDeviceStates.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"

// The platform's OpenGL context record (window and context); other devices never see one.
class GLContext;

class GfxDevice
{
public:
    explicit GfxDevice(MemLabelIdentifier label);
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Forgets every cached piece of API state, so the next draw applies all state again.
    virtual void InvalidateState();
    // Bracket a native plugin's render event on the device's thread: the plugin may change API
    // state behind the device, so both forget the cached state.
    virtual void BeginPluginEvent() { InvalidateState(); }
    virtual void EndPluginEvent() { InvalidateState(); }
    // The device's API level; for OpenGL its context level (GLContextLevel.h), 0 otherwise.
    virtual int GetContextLevel() const { return 0; }
    // How many frames the CPU may run ahead of the GPU (-1 = the driver's default).
    virtual void SetMaxQueuedFrames(int frames) { m_MaxQueuedFrames = frames; }
    // Clears the active render targets: flags are GfxClearFlags.
    virtual void Clear(std::uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;

    // The device object of a render-state descriptor: equal descriptors give the same object, which
    // the device owns. A device without API state objects of its own keeps one per descriptor.
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state)
    {
        return m_States.Get(state);
    }
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state)
    {
        return m_States.Get(state);
    }
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state)
    {
        return m_States.Get(state);
    }
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state)
    {
        return m_States.Get(state);
    }

    // Render surfaces. Creation never returns null: a surface whose API object could not be made
    // carries kRenderSurfaceFailed. Back-buffer surfaces are never destroyed.
    virtual RenderSurface* CreateRenderColorSurface(TextureID textureID, int width, int height, int samples,
                                                    int depth, int dimension, int format,
                                                    std::uint32_t createFlags);
    virtual RenderSurface* CreateRenderDepthSurface(TextureID textureID, int width, int height, int samples,
                                                    int depth, int dimension, int depthFormat,
                                                    std::uint32_t createFlags);
    // Destroys a surface that is not a back-buffer surface and clears the handle.
    virtual void DestroyRenderSurface(RenderSurfaceHandle& handle);
    virtual RenderSurface* GetActiveRenderColorSurface(int index) = 0;
    virtual RenderSurface* GetActiveRenderDepthSurface() = 0;
    virtual int GetActiveRenderTargetCount() = 0;
    virtual int GetActiveRenderTargetWidth();
    virtual int GetActiveRenderTargetHeight();
    virtual bool IsRenderingToBackBuffer();
    virtual RenderSurface* GetBackBufferColorSurface() { return m_BackBufferColor; }
    virtual RenderSurface* GetBackBufferDepthSurface() { return m_BackBufferDepth; }
    // Copies both descriptions into the device's own back-buffer surfaces and marks them so.
    virtual void SetBackBufferColorDepthSurface(RenderSurface* color, RenderSurface* depth);
    // The byte size of this device's surface records.
    virtual std::size_t GetRenderSurfaceSize(bool color) const = 0;
    // A zeroed record of that size (label GfxDevice), samples 1, the colour flag as asked.
    virtual RenderSurface* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurface* surface);
    virtual bool CreateColorRenderSurfacePlatform(RenderSurface* surface, int format) = 0;
    virtual bool CreateDepthRenderSurfacePlatform(RenderSurface* surface, int depthFormat) = 0;
    virtual void DestroyRenderSurfacePlatform(RenderSurface* surface) = 0;
    // Copies the whole record, as many bytes as this device's records of the source's kind have.
    virtual void CopyRenderSurfaceDesc(RenderSurface* dst, const RenderSurface* src);

    // Frames: BeginFrame, the draws, EndFrame, then PresentFrame shows the back buffer.
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    // False while the device is lost; the caller then asks HandleInvalidState and skips the
    // frame when that returns false.
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState() { return true; }
    // Waits until the GPU has finished all work.
    virtual void FinishRendering() = 0;
    // Makes the device usable on the calling thread and gives it back; false when it could not.
    virtual bool AcquireThreadOwnership() { return true; }
    virtual void ReleaseThreadOwnership() {}
    // Reads a rectangle of the current render target as red, green, blue, alpha bytes, bottom row
    // first, into rgba32 (width x height x 4 bytes).
    virtual bool CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32) = 0;
    // Makes a rendering context current (the OpenGL device's contexts).
    virtual void SetActiveContext(GLContext*) {}
    // Draw set-up. Whether a GPU program is bound for the stage (ShaderStage); a device without
    // programs has none.
    virtual bool IsShaderActive(int /*stage*/) const { return false; }
    // Deletes a buffer this device made.
    virtual void DeleteBuffer(GfxBuffer* buffer);
    // The channels (ShaderChannel mask) draws get a default-value stream for when their mesh lacks
    // them, and the default-value buffer of a DefaultVertexBufferKind for at least vertexCount
    // vertices; a device without such buffers gives none.
    virtual std::uint32_t GetDefaultVertexChannels() const { return 0; }
    virtual GfxBuffer* GetDefaultVertexBuffer(int /*kind*/, std::uint32_t /*vertexCount*/) { return nullptr; }
    // The input layout of a key: one declaration per distinct key, owned by the device.
    virtual VertexDeclaration* GetVertexDeclaration(const VertexDeclarationKey& key);
    // Appends, after the streams set, the default-value streams (stride 8) for the wanted channels
    // that present lacks and the device has defaults for: the position-kind buffer for position,
    // colour and texture coordinates, the normal-kind buffer for normal and tangent, each at most
    // once, in channel order. Never past the fourth stream; a buffer the device cannot give is
    // skipped.
    void AddDefaultVertexStreams(MeshBuffers& buffers, std::uint32_t vertexCount,
                                 std::uint32_t wantedChannels, std::uint32_t presentChannels);

    // The API's own device object that native plugins are handed; null for APIs without one
    // (OpenGL keeps its state in the current context).
    virtual void* GetNativeGfxDevice() { return nullptr; }
    virtual void ResetFrameStats();
    // True when that display is present and open for rendering.
    virtual bool GetDisplayHandle(int /*displayIndex*/) { return false; }
    // Binds colour and depth surfaces; reached only through SetRenderTargets.
    virtual void SetRenderTargetsImpl(const RenderTargetSetup& setup) = 0;

    // The only way to bind render targets: colour entries must be colour surfaces and the depth
    // entry a depth surface, else an error is logged and nothing is bound.
    void SetRenderTargets(const RenderTargetSetup& setup);
    // A new record (AllocRenderSurface) with the description of the given surface.
    RenderSurface* CloneRenderSurface(const RenderSurface* surface);

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemoryLabel; }
    int GetMaxQueuedFrames() const { return m_MaxQueuedFrames; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsStateChanged() const { return m_StateChanged; }
    void ClearStateChanged() { m_StateChanged = false; }
    int GetActiveCubemapFace() const { return m_ActiveCubemapFace; }
    int GetActiveMipLevel() const { return m_ActiveMipLevel; }
    int GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    GfxDeviceStats& GetFrameStats() { return m_FrameStats; }

protected:
    MemLabelIdentifier m_MemoryLabel;
    bool m_InsideFrame = false;
    int m_ActiveCubemapFace = -1;
    int m_ActiveMipLevel = 0;
    int m_ActiveDepthSlice = 0;
    bool m_UserBackfaceInversion = false;
    int m_ForcedCullMode = -1; // -1 = none
    bool m_StateChanged = true;
    GfxDeviceStats m_FrameStats;
    GfxDeviceStats m_SavedFrameStats;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    int m_MaxQueuedFrames = -1;
    RenderSurface* m_BackBufferColor = nullptr;
    RenderSurface* m_BackBufferDepth = nullptr;
    DeviceStateCache m_States;
    dynamic_array<VertexDeclaration*> m_VertexDeclarations{kMemGfxDevice};
};

// The base of every device that may also run on a graphics worker thread.
class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelIdentifier label) : GfxDevice(label) {}

    // The device is about to be used on the calling thread: false when it is handed over to the
    // thread that created the client, true when the graphics worker thread starts.
    virtual void BindToCurrentThread(bool /*isWorkerThread*/) {}
};
