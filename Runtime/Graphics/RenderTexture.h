#pragma once
// RenderTexture (ClassID 84): an off-screen render target owning up to three device surfaces, a
// colour surface, a resolve surface for multisampled colour and a depth surface. Its shape is a
// RenderTextureDesc; while no surface exists every property may change, once created each setter
// refuses with its own message and changes nothing. Creation checks the descriptor against the
// device capabilities in a fixed order with its fallbacks (RenderTextureCreate.cpp); release
// destroys the surfaces and keeps the descriptor. The active-target operations bind render
// textures or the back buffer (RenderTextureActive.cpp). Every live texture is in one list, and
// its surfaces are entered in the render-surface owner map. Main thread only.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Textures/Texture.h"

// Colour formats (RenderTextureFormat, 0 to 25), as far as this code names them.
enum : int
{
    kRTColorARGB32 = 0,
    kRTColorDepth = 1,
    kRTColorShadowMap = 3,
    kRTColorDefault = 7,
    kRTColorDefaultHDR = 9,
    kRTColorFormatCount = 26,
};

// DepthBufferFormat.
enum : int
{
    kRTDepthNone = 0,
    kRTDepth16 = 1,
    kRTDepth24Stencil = 2,
    kRTDepthFormatCount = 3,
};

// Bits of RenderTextureDesc::flags.
enum RenderTextureDescFlags : std::uint32_t
{
    kRTFlagMipMap = 0x1,
    kRTFlagAutoGenerateMips = 0x2,
    kRTFlagSRGB = 0x4,
    kRTFlagEyeTexture = 0x8,
    kRTFlagRandomWrite = 0x10,
    kRTFlagCreateOnUse = 0x20,
    kRTFlagDepthSurfaceFlag = 0x40,
    kRTFlagVerticalFlip = 0x80,
    kRTFlagNoResolveSurface = 0x100,
};

// Bits of RenderTextureDesc::memorylessMode.
enum RenderTextureMemoryless : std::uint32_t
{
    kRTMemorylessColor = 1,
    kRTMemorylessDepth = 2,
    kRTMemorylessMSAA = 4,
};

// Eleven 32-bit fields, exchanged whole with scripts and the key of the temporary pool.
struct RenderTextureDesc
{
    std::int32_t width = 256;
    std::int32_t height = 256;
    std::int32_t antiAliasing = 1;
    std::int32_t volumeDepth = 1;
    std::int32_t colorFormat = kRTColorARGB32;
    std::int32_t depthFormat = kRTDepth24Stencil;
    std::int32_t dimension = kTexDim2D;
    std::int32_t shadowSamplingMode = 2;
    std::int32_t vrUsage = 0;
    std::uint32_t flags = kRTFlagAutoGenerateMips | kRTFlagVerticalFlip;
    std::uint32_t memorylessMode = 0;
};
static_assert(sizeof(RenderTextureDesc) == 44, "the descriptor is eleven 32-bit fields");

// Bytes per pixel of each colour format, and of each depth format.
int GetRenderTextureFormatBytes(int colorFormat);
int GetDepthBufferFormatBytes(int depthFormat);
// The mip count of a width x height chain: floor(log2 of the larger side) + 1 (1 for sides below 1).
int CalculateRenderTextureMipCount(int width, int height);

class RenderTexture : public Texture
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(RenderTexture, Texture, 84)

    explicit RenderTexture(MemLabelIdentifier label);
    // Gives secondaryTextureID back to the device.
    ~RenderTexture() override;

    // Releases the surfaces (with the active-target check), has the cameras drop the texture,
    // leaves the list and the texture-id registry, then the texture clean-up.
    void CleanupBeforeDelete() override;
    // Sanitises loaded values, enters the list at its front and recomputes texel size and mips.
    void AwakeFromLoad(int awakeMode) override;
    // The descriptor's memory size times the sample count: the one the surfaces were made with, or
    // before creation the requested one (1 to 32).
    std::uint64_t GetRuntimeMemorySize() const override;
    void ApplySettings() override;

    int GetDataWidth() const override { return m_Desc.width; }
    int GetDataHeight() const override { return m_Desc.height; }
    int GetDimension() const override { return m_Desc.dimension; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(const ImageReference&, int, bool, int) const override { return false; }
    int GetShadowSamplingMode() const { return m_Desc.shadowSamplingMode; }
    // The depth formats 1 and 3 render depth.
    bool GetRenderTargetFlag() const override;
    bool IsMemoryless() const { return (m_Desc.memorylessMode & kRTMemorylessColor) != 0; }
    // volumeDepth for 3-D, 2-D array and cube array, 6 for a cube, else 1.
    int GetSliceCount() const override;
    int GetVRUsage() const { return m_Desc.vrUsage; }

    // Setters: each refuses on a created texture with its own message (with the instance ID).
    void SetWidth(int width);
    void SetHeight(int height);
    void SetAntiAliasing(int samples);
    void SetVolumeDepth(int depth);
    void SetDimension(int dimension);
    void SetColorFormat(int format);
    void SetDepthFormat(int format);
    void SetMipMap(bool mipMap);
    void SetAutoGenerateMips(bool generate);
    void SetSRGBReadWrite(bool sRGB);
    void SetVRUsage(int usage);
    void SetEyeTexture(bool eyeTexture);
    void SetAllocateWithVRDevice(bool vrDevice);
    void SetRandomWrite(bool randomWrite);
    void SetMemorylessMode(std::uint32_t mode);
    void SetShadowSamplingMode(int mode);
    // The whole descriptor, each field through its setter's rules; refused once created.
    void SetRenderTextureDesc(const RenderTextureDesc& desc);
    const RenderTextureDesc& GetDescriptor() const { return m_Desc; }
    bool GetMipMap() const { return (m_Desc.flags & kRTFlagMipMap) != 0; }
    bool GetAutoGenerateMips() const { return (m_Desc.flags & kRTFlagAutoGenerateMips) != 0; }
    bool GetSRGBReadWrite() const { return (m_Desc.flags & kRTFlagSRGB) != 0; }
    // Sets or clears kCreateOnUse (the pool and the script descriptor entry).
    void SetCreateOnUse(bool createOnUse);

    // Creation and release (RenderTextureCreate.cpp). Given surfaces are aliased instead of made.
    bool CreateSurfaces(RenderSurfaceHandle* givenColor, RenderSurfaceHandle* givenDepth);
    bool Create() { return CreateSurfaces(nullptr, nullptr); }
    // Created: the colour or the depth surface exists.
    bool IsCreated() const { return m_ColorSurface.IsValid() || m_DepthSurface.IsValid(); }
    // With the active-target check: the active texture reports and the back buffer becomes active.
    void Release();
    void DestroySurfaces();
    // Releases every texture's surfaces (device reset, recreated context); the active one reports
    // and leaves the back buffer active. Each is created again on its next use.
    static void ReleaseAll();
    // The texture, created when needed; null when it is null or could not be created.
    static RenderTexture* EnsureCreated(RenderTexture* texture);
    // The memory size of a descriptor's surfaces, in 64-bit arithmetic.
    static std::uint64_t CalculateMemorySize(int width, int height, int volumeDepth, int colorFormat,
                                             int depthFormat, int dimension, bool mipMap);

    void GenerateMips();
    void DiscardContents(bool color, bool depth);
    // Null discards the back buffer's surfaces.
    static void DiscardContents(RenderTexture* texture, bool color, bool depth);
    void MarkRestoreExpected();
    void ResolveAntiAliasedSurfaceInto(RenderTexture* target);
    void ResolveAntiAliasedSurface();
    void* GetNativeDepthBufferPtr() const;
    // Binds the texture to the named texture property of the global shader properties, with scale
    // (1, 1) and offset (0, 0); nothing before the global pass context exists.
    void SetGlobalShaderProperty(int nameID);
    // The depth format is above 1 (the back buffer's depth surface for null).
    static bool SupportsStencil(const RenderTexture* texture);

    // Active render targets (RenderTextureActive.cpp). Options of SetActive and SetActiveSurfaces:
    enum SetActiveFlags : std::uint32_t
    {
        kKeepViewport = 0x1,
        kResolveRetainedTargets = 0x2,
        kDontCareColor = 0x4,
        kDontCareDepth = 0x8,
        kPassedOnFlag = 0x10,
        kNoResolve = 0x20,
    };
    // Binds the texture (created when needed) or, for null, the back buffer; false, with nothing
    // bound, for a texture that cannot be created. The mip level passes only for a texture with mips.
    static bool SetActive(RenderTexture* texture, int mipLevel = 0, int cubeFace = -1, int depthSlice = 0,
                          std::uint32_t flags = 0);
    // Binds count (1 to 8) colour surfaces and a depth surface, null ones standing for the back
    // buffer's, with their pending load and store actions; false, with an error, for another count.
    static bool SetActiveSurfaces(int count, RenderSurface* const* colors, RenderSurface* depth,
                                  RenderTexture* const* textures, int mipLevel, int cubeFace, int depthSlice,
                                  std::uint32_t flags);
    // Clears colour, depth and stencil of the texture, in place when it is bound, else by binding it
    // and the previous targets again.
    static void ClearAll(RenderTexture* texture);
    // The owner of the active colour surface at colorIndex (of the active depth surface when there is
    // no colour surface); null for the back buffer.
    static RenderTexture* GetActive(int colorIndex);
    static bool IsFlipped(const RenderTexture* texture);
    void SetFlippedTexelSize(bool flipped);
    // The region of the current target copied into this texture (created when needed).
    void GrabPixels(int x, int y, int width, int height);
    // The rectangle limited to the texture: negative origins move into the size, the size stops at
    // the texture's width less x and height less y. False when nothing is left.
    static bool ClampGrabRect(const RenderTexture* texture, int& x, int& y, int& width, int& height);
    static void GrabRegion(RenderSurface* color, RenderSurface* depth, int x, int y, int width, int height);

    RenderSurfaceHandle GetColorSurfaceHandle() const { return m_ColorSurface; }
    RenderSurfaceHandle GetResolveSurfaceHandle() const { return m_ResolveSurface; }
    RenderSurfaceHandle GetDepthSurfaceHandle() const { return m_DepthSurface; }
    TextureID GetSecondaryTextureID() const { return m_SecondaryTexID; }
    bool GetDepthHasTexture() const { return m_DepthHasTexture; }
    std::uint64_t GetAccountedBytes() const { return m_AccountedBytes; }
    bool GetAllocateWithVRDevice() const { return m_AllocateWithVRDevice; }

    // The list of every live render texture, newest first.
    static RenderTexture* GetFirstInList() { return s_ListHead; }
    RenderTexture* GetNextInList() const { return m_ListNext; }
    static int GetListCount();
    // Bytes of every created texture, added at creation and subtracted at release.
    static std::uint64_t GetCreatedBytes() { return s_CreatedBytes; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    // False (and reported with message) when the texture is created.
    bool RefuseWhenCreated(const char* message) const;
    void UpdateTexelSizeAndMipCount(bool mipsUsable);
    void InsertInList();
    void RemoveFromList();

    RenderTextureDesc m_Desc;
    TextureID m_SecondaryTexID = 0;
    RenderSurfaceHandle m_ColorSurface;
    RenderSurfaceHandle m_ResolveSurface;
    RenderSurfaceHandle m_DepthSurface;
    std::uint64_t m_AccountedBytes = 0;
    std::int32_t m_SurfaceSamples = 0; // the sample count of the surfaces; 0 while not created
    RenderTexture* m_ListNext = nullptr;
    RenderTexture* m_ListPrevious = nullptr;
    bool m_InList = false;
    bool m_DepthHasTexture = false;
    bool m_AllocateWithVRDevice = false;

    static RenderTexture* s_ListHead;
    static std::uint64_t s_CreatedBytes;
};

// Resolves the default formats (7 and 9) to the device's.
int ResolveRenderTextureFormat(int colorFormat);
// sRGB reads and writes stay only where requested, in linear colour space and not for the device's
// default HDR format.
bool IsRenderTextureSRGBAllowed(bool requested, int resolvedColorFormat);

// The setup flags a SetActive option word gives the device.
std::uint8_t GetRenderTargetSetupFlags(std::uint32_t setActiveFlags);
// Resolves the multisampled targets that stop being bound, binds the setup, sets the viewport and
// tells the device whether the projection is inverted. textures holds one entry per colour slot.
void ApplyRenderTargetSetup(const RenderTargetSetup& setup, RenderTexture* const* textures, std::uint32_t flags);
// Binds the surfaces with their pending actions straight on the device: no resolves, no viewport.
bool SetRenderTargetsWithPendingActions(int count, RenderSurface* const* colors, RenderSurface* depth, int mipLevel,
                                        int cubeFace, int depthSlice, std::uint8_t setupFlags);

// Attaches the factory to the record of ClassID 84.
bool RegisterRenderTextureFactory();
