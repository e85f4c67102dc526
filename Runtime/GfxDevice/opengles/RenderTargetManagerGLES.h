#pragma once
// RenderTargetManagerGLES: one per GL context (framebuffers are not shared between contexts). It
// turns render-target setups into framebuffer objects, cached by the names of their attachments,
// and binds them lazily: BindRenderTargets only records the request, ApplyPendingBinding (run before
// GL work on the target) binds it with the requested viewport and scissor, and turns don't-care
// loads into invalidations or clears. Surfaces destroyed under another context are forgotten at
// once and their framebuffers deleted when this context is current again. The default setup is the
// back buffer: the window's framebuffer, or a framebuffer over installed back-buffer surfaces.
// Render thread only; no locks.

#include <cstdint>
#include <map>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/CallLayerGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

class ContextRegistryGLES;
class GfxDeviceGLES;
class GLBlitter;
class ImageReference;

// The names a framebuffer is made of; zero-filled before use so that it compares as a whole.
struct FramebufferKeyGLES
{
    std::uint32_t colorCount;
    std::uint32_t colorTexture[kMaxColorRenderTargets];
    std::uint32_t colorRenderbuffer[kMaxColorRenderTargets];
    std::uint32_t depthTexture;
    std::uint32_t depthRenderbuffer;
    std::uint32_t depthStencilRenderbuffer;
    std::uint32_t mipLevel;
    std::int32_t depthSlice;
    std::int32_t cubeFace;
    std::uint8_t hasDepth;
    std::uint8_t fill[3];

    static FramebufferKeyGLES Of(const RenderTargetSetup& setup);
    // Whether a non-zero name of the key is one of the surface's.
    bool RefersTo(const RenderSurfaceGLES& surface) const;
    bool operator<(const FramebufferKeyGLES& other) const;
};
static_assert(sizeof(FramebufferKeyGLES) == 96, "the framebuffer key is 96 bytes");

// Which setup BindSetupKind and Rebind take.
enum RenderSetupKindGLES : int
{
    kRenderSetupDefault = 0,
    kRenderSetupRequested = 1,
    kRenderSetupActive = 2,
};

class RenderTargetManagerGLES
{
public:
    // No GL call is made here. The record's defaultFramebuffer is this manager's default framebuffer.
    RenderTargetManagerGLES(CallLayerGLES& api, GfxDeviceGLES& device, ContextRecordGLES& record);
    // Frees the cache and queues; deletes no framebuffer (the context may be gone).
    ~RenderTargetManagerGLES();
    RenderTargetManagerGLES(const RenderTargetManagerGLES&) = delete;
    RenderTargetManagerGLES& operator=(const RenderTargetManagerGLES&) = delete;

    // The cached framebuffer of the setup, made on a miss; a framebuffer GL finds incomplete is
    // reported once and the window's framebuffer stands for it.
    GLObjectHandle GetOrCreateFramebuffer(const RenderTargetSetup& setup);
    GLObjectHandle GetColorOnlyFramebuffer(RenderSurfaceGLES* color);
    void RegisterFramebuffer(const RenderTargetSetup& setup, const GLObjectHandle& framebuffer);
    void RegisterDefaultFramebuffer();
    void EnsureDefaultRegistered();
    // The default surfaces become the window's, with the screen size; their addresses come back.
    void ResetDefaultSurfaces(RenderSurfaceGLES** color, RenderSurfaceGLES** depth,
                              const GLObjectHandle& defaultFramebuffer);
    // Copies of the given surfaces become the back buffer, drawn through their framebuffer.
    void SetBackBufferSurfaces(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth);
    void UpdateDefaultSurfaceSize();
    // Forgets every framebuffer without deleting it (the context's objects are gone).
    void Reset();
    GLBlitter& GetBlitter();

    // Binding.
    void BindRenderTargets(const RenderTargetSetup& setup);
    void BindSetupKind(int kind, bool dontCareLoads);
    void ApplyPendingBinding();
    void Rebind(int kind);
    // Flags: 1 colour, 2 depth, 4 stencil; only what the bound surfaces store is cleared.
    void Clear(std::uint32_t flags, const ColorRGBAf& color, float depth, int stencil);
    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    void InvalidateBinding();
    void DiscardAttachments(const bool* colors, bool depthAndStencil);
    void ApplyStoreActions();
    void DiscardDefaultDepthAtFrameEnd();
    void RequestDiscard(RenderSurfaceHandle& surface);
    // Deletes this context's framebuffers of the surface (the others forget it through the
    // registry) and then its GL objects; a target left without it falls back to the default one.
    void DestroySurface(RenderSurfaceGLES* surface, ContextRegistryGLES* registry);
    void ForgetSurface(RenderSurfaceGLES* surface);
    // This manager's context became current again: the back buffer is the window's (copied into
    // the given surfaces when not null), the binding is repaired and queued purges run.
    void OnContextActivated(RenderSurfaceGLES* color, RenderSurfaceGLES* depth);
    void ProcessPendingPurges();
    void EnsureValidBinding();

    // Copies out of the bound target (render thread, after ApplyPendingBinding where noted). Each
    // restores the draw and read bindings, and the temporary surfaces it makes are gone after it.
    // Copies a rectangle of the bound colour target 0 into mip 0 of the destination's texture at
    // its origin: a multisampled source is resolved first; then drawn with the blitter from a
    // texture of a normalized format, copied by glCopyTexSubImage2D where the formats allow, blitted,
    // or moved through the CPU as 8-bit RGBA.
    void GrabIntoTexture(RenderSurfaceGLES* destination, int x, int y, int width, int height);
    // Resolves the source, a colour attachment of the active framebuffer, into the destination
    // where targets do not resolve themselves.
    void ResolveColor(RenderSurfaceGLES* destination, const RenderSurfaceGLES& source);
    // Copies the active framebuffer's depth into the depth surface (needs framebuffer blits).
    void ResolveDepth(RenderSurfaceGLES* surface);
    // Reads a rectangle of the bound colour target 0 into the image at (destX, destY), through the
    // installed image writer; false when nothing was written.
    bool ReadPixels(ImageReference& image, int x, int y, int width, int height, int destX, int destY);
    // Whether reading the source needs a single-sample copy first (destination may be null).
    bool NeedsIntermediateResolve(const RenderSurfaceGLES& source,
                                  const RenderSurfaceGLES* destination) const;
    GLObjectHandle GetDepthOnlyFramebuffer(RenderSurfaceGLES* depth);

    const RenderTargetSetup& GetActiveSetup() const { return m_Active; }
    const RenderTargetSetup& GetRequestedSetup() const { return m_Requested; }
    GLObjectHandle GetActiveFramebuffer() const { return m_ActiveFramebuffer; }
    GLObjectHandle GetRequestedFramebuffer() const { return m_RequestedFramebuffer; }
    GLObjectHandle GetDefaultFramebuffer() const { return m_Record.defaultFramebuffer; }
    RenderSurfaceGLES* GetDefaultColorSurface() { return &m_DefaultColor; }
    RenderSurfaceGLES* GetDefaultDepthSurface() { return &m_DefaultDepth; }
    bool IsBindingPending() const { return m_BindingPending; }
    std::size_t GetFramebufferCount() const { return m_Framebuffers.size(); }

private:
    using FramebufferCache = std::map<FramebufferKeyGLES, GLObjectHandle>;

    GLObjectHandle CreateFramebuffer(const RenderTargetSetup& setup);
    void AttachColor(const RenderSurfaceGLES& surface, GLenum attachment, const RenderTargetSetup& setup,
                     GLenum target);
    void AttachDepth(const RenderSurfaceGLES& surface, const RenderTargetSetup& setup, bool multiview,
                     GLenum target);
    void AttachTexture(const RenderTargetSetup& setup, const RenderSurfaceGLES& surface, GLenum attachment,
                       GLuint texture, GLenum target, bool multiview);
    void LabelFramebuffer(const RenderTargetSetup& setup, const GLObjectHandle& framebuffer);
    void RebuildDefaultSetup();
    void ApplyRectangles();
    // Detaches and deletes the cached framebuffer, then erases it; returns the next entry.
    FramebufferCache::iterator DeleteEntry(FramebufferCache::iterator entry);
    static bool RemoveFromSetup(RenderTargetSetup& setup, const RenderSurface* surface);
    // Multisampled targets that need an explicit resolve.
    bool ResolvesExplicitly() const;
    void ResolveIntoSurface(RenderSurfaceGLES* destination, const RenderSurfaceGLES& source);
    // A single-sample copy of the source in the destination's format, bound for reading; null when
    // none is needed or it cannot be made.
    RenderSurfaceGLES* CreateResolvedCopy(const RenderSurfaceGLES& source,
                                          const RenderSurfaceGLES& destination);
    void DestroyResolvedCopy(RenderSurfaceGLES* copy);
    // Framebuffer blits with GL_NEAREST; readBuffer 3 + i reads colour attachment i (the window's
    // framebuffer reads its back buffer). Nothing without framebuffer blits; bindings are restored.
    void BlitFramebufferRect(const GLObjectHandle& read, const GLObjectHandle& draw, int readBuffer,
                             const RectInt& source, const RectInt& destination, bool depth);
    void BlitFramebuffer(const GLObjectHandle& read, const GLObjectHandle& draw, int readBuffer, int width,
                         int height, bool depth);

    CallLayerGLES& m_Api;
    GfxDeviceGLES& m_Device;
    ContextRecordGLES& m_Record;
    FramebufferCache m_Framebuffers;
    RenderTargetSetup m_Default;
    RenderTargetSetup m_Active;
    GLObjectHandle m_ActiveFramebuffer;
    RectInt m_AppliedViewport{0, 0, 0, 0};
    RectInt m_AppliedScissor{0, 0, 0, 0};
    bool m_ActiveValid = false;
    RenderTargetSetup m_Requested;
    GLObjectHandle m_RequestedFramebuffer;
    RectInt m_RequestedViewport{0, 0, 0, 0};
    RectInt m_RequestedScissor{0, 0, 0, 0};
    bool m_RequestedValid = false;
    bool m_BindingPending = true;
    GLBlitter* m_Blitter = nullptr;
    RenderSurfaceGLES m_DefaultColor{};
    RenderSurfaceGLES m_DefaultDepth{};
    dynamic_array<std::uint32_t> m_PurgedTextures = dynamic_array<std::uint32_t>(kMemDynamicArray);
    dynamic_array<std::uint32_t> m_PurgedRenderbuffers = dynamic_array<std::uint32_t>(kMemDynamicArray);
    bool m_DefaultRegistered = false;
};
