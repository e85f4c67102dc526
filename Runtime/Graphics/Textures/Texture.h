#pragma once
// Texture: the abstract base of every texture class (ClassID 27). It holds what all textures share:
// the sampling settings, the device texture id (taken when the object is made, so every texture
// has one before its pixels reach the device), the colour space and lightmap format, texel size,
// mip count, where the pixels lie in a resource file when they are not stored inline and the
// pending asynchronous upload of such pixels. It keeps the process-wide registry from device
// texture ids back to textures, which uploads fill and clean-up empties, and it pushes setting
// changes to the device, only when a value really changed. Sizes, dimension, readability and the
// device upload are answered by the subclasses. Its stored form is the named-object part only;
// subclasses store the settings, colour space and pixels in their own bodies. Main thread only
// (the asynchronous upload is scheduled on the loading thread).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"

class GfxDevice;

// Sampling settings of a texture, stored as "GLTextureSettings" (version 2; older data holds one
// "m_WrapMode" for all three directions).
struct GLTextureSettings
{
    MOXEL_DECLARE_SERIALIZE(GLTextureSettings)

    std::int32_t m_FilterMode = 1;
    std::int32_t m_Aniso = 1;
    float m_MipBias = 0.0f;
    std::int32_t m_WrapU = 0;
    std::int32_t m_WrapV = 0;
    std::int32_t m_WrapW = 0;

    // Filter mode into 0-2, each wrap mode into 0-3.
    void CheckConsistency();
    // Hands the sampler state of one device texture to device: wrap modes clamped to 0-3, wrap 1
    // for a non-power-of-two 2-D texture where the device's non-power-of-two support is at most
    // restricted, mirror-once (3) as mirrored repeat (2) where the device lacks it, trilinear as
    // bilinear without mips, the anisotropy through the global limits, and a mip bias that is not
    // a finite number as 0. The settings themselves stay. Nothing happens without a device.
    void Apply(GfxDevice* device, TextureID texture, int dimension, bool hasMips, int colorSpace,
               int samplerUsage, bool nonPowerOfTwo) const;
    // Apply on the calling thread's device, else the main device.
    void ApplyOnCurrentDevice(TextureID texture, int dimension, bool hasMips, int colorSpace,
                              int samplerUsage, bool nonPowerOfTwo) const;
};

// Point filtering for the half-float and float formats where the device cannot filter them; the
// change stays in settings.
void RestrictFilteringForTextureFormat(GLTextureSettings& settings, int textureFormat);

// The anisotropy limits every texture is held to (SetAnisotropicFilteringMode sets them); a
// minimum below 1 or a maximum above 16 is reported and then held to 1-16.
void SetAnisoLimits(int minimum, int maximum);
void GetAnisoLimits(int& minimum, int& maximum);
// The anisotropy level a texture's settings get under the current limits.
int GetEffectiveAnisoLevel(const GLTextureSettings& settings);

template <class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    if (transfer.IsVersionAtMost(1))
    {
        std::int32_t wrapMode = m_WrapU;
        transfer.Transfer(wrapMode, "m_WrapMode");
        m_WrapU = m_WrapV = m_WrapW = wrapMode;
        return;
    }
    transfer.Transfer(m_WrapU, "m_WrapU");
    transfer.Transfer(m_WrapV, "m_WrapV");
    transfer.Transfer(m_WrapW, "m_WrapW");
}

struct AsyncUploadRequest;
struct AsyncUploadFence
{
    AsyncUploadRequest* request = nullptr;
    std::int32_t counter = 0;
};
class ImageReference;

class Texture : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Texture, NamedObject, 27)

    explicit Texture(MemLabelIdentifier label);
    ~Texture() override = default;

    void Reset() override;
    void CheckConsistency() override;
    bool IgnoresReferenceTracking() const override { return true; }
    // Leaves the id registry and gives the device texture id back; subclasses delete their device
    // textures first.
    void CleanupBeforeDelete() override;
    // Names the device texture too, when the texture has an id and the name changes.
    void SetName(const char* name) override;

    // Pushes the current sampling settings to the device.
    virtual void ApplySettings();
    virtual TextureID GetTextureID() const { return m_TexID; }
    virtual int GetGLWidth() const { return GetDataWidth(); }
    virtual int GetGLHeight() const { return GetDataHeight(); }
    virtual Vector2f GetTexelSize() const { return m_TexelSize; }
    virtual bool HasMipMap() const { return m_MipCount > 1; }
    virtual int CountMipmaps() const { return m_MipCount; }
    virtual int GetSamplerUsageValue() const { return 2; }
    virtual bool SupportsNonPowerOfTwo() const { return false; }
    // Whether the pixels can be had again, so the texture may be unloaded and uploaded anew.
    virtual bool CanUploadMipLimited() const { return true; }
    // Elements a copy can address: 1 for 2-D textures, 6 for cubes, layers of arrays and volumes,
    // 6 x count for cube arrays.
    virtual int GetSliceCount() const { return 1; }
    // True for render textures that render depth: copies take only whole levels of them.
    virtual bool GetRenderTargetFlag() const { return false; }
    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetDimension() const = 0;
    virtual bool IsReadable() const { return true; }
    virtual void UnloadFromGfxDevice(bool forceUnloadAll) = 0;
    virtual void UploadToGfxDevice() = 0;
    // The pixels of one image into destination (see SharedTextureData::ExtractImage); false, with
    // an error, when the texture keeps none.
    virtual bool ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize, int image) const = 0;
    // True when the pixels come (or came) from a resource file through the asynchronous road, so
    // the class skips its own upload.
    virtual bool ReloadToGfxDevice();
    // Lets the class add where its streamed pixels lie and what they are: format, stream path and
    // offset, sizes and the flags of the request.
    virtual void FillAsyncUploadRequest(AsyncUploadRequest& /*request*/, int /*fillArgument*/) {}
    int GetStoredMipCount() const { return m_MipCount; }

    // On the loading thread: queues the upload of pixels that stay in a resource file (nothing for
    // a texture without a stream path or without an upload manager).
    void QueueAsyncUpload(int uploadFlags, int fillArgument);
    // The request queued last and its counter then (empty when none).
    const AsyncUploadFence& GetAsyncUploadFence() const { return m_AsyncUploadFence; }
    // Gets a non-readable texture's pixels back from its file before a re-upload: false when there
    // are pixels or the texture is readable; otherwise the object is read again when it belongs to
    // a file, its run-time sampling settings are kept and applied, and the answer is true.
    bool ReloadFromDiskIfNoData(const void* data, bool readable);
    // Whether the object's file still holds it (false for objects made at run time).
    bool IsAvailableOnDisk() const;

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    // Each setter stores its value and applies the settings only when the value changed (a mip bias
    // that is not a number always counts as changed).
    void SetFilterMode(int mode);
    void SetAnisoLevel(int level);
    void SetWrapModeU(int mode);
    void SetWrapModeV(int mode);
    void SetWrapModeW(int mode);
    void SetWrapMode(int mode);
    void SetMipMapBias(float bias);
    void SetColorSpace(int colorSpace);
    void SetLightmapFormat(int format);
    int GetColorSpace() const { return m_ColorSpace; }
    void SetColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    // The colour space handed to the device: the texture's own while the project renders in linear
    // colour space, else 0.
    int GetColorSpaceForDevice() const;
    int GetLightmapFormat() const { return m_LightmapFormat; }
    void SetLightmapFormatNoApply(int format) { m_LightmapFormat = format; }
    // The API handle of the device texture on the calling thread's device.
    void* GetNativeTextureID() const;

    // A count of users beside the object model; the last release destroys the texture.
    void AddUsageRef() { ++m_UsageCount; }
    void ReleaseUsageRef();
    int GetUsageCount() const { return m_UsageCount; }

    // The texture registered under a device texture id by its upload; null when none.
    static Texture* FindTextureByID(TextureID id);
    // Enters the texture under id unless the id is registered already (or is 0).
    static void RegisterTextureID(TextureID id, Texture* texture);
    static void UnregisterTextureID(TextureID id);
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    StreamingInfo& GetStreamData() { return m_StreamData; }

    // Whether the pixels of a stored texture lie in a resource file for this transfer: the texture
    // is not readable and the transfer does not ask for the pixels (flag 0x1000000).
    template <class TransferFunction>
    bool IsImageDataStreamed(const TransferFunction& transfer) const
    {
        return !IsReadable() && !transfer.NeedsFlag(kTransferLoadAllImageData);
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }

    // The transfer option under which non-readable textures still get their pixels.
    static constexpr TransferFlags kTransferLoadAllImageData = 0x1000000;

    // The process-wide texture quality the active quality level and scripts set: the anisotropic
    // filtering mode (0 off, 1 per texture, 2 forced on; starts at 1) with its forced minimum (9)
    // and global maximum (16), and the master texture limit (top mip levels that uploads leave out;
    // starts at 0). A changed mode re-applies every loaded texture; a changed limit re-uploads
    // those that can be uploaded again when asked to. Main thread.
    static void SetAnisotropicFilteringMode(int mode, bool force = false);
    static int GetAnisotropicFilteringMode();
    // -1 stands for the default of either value.
    static void SetGlobalAnisotropicFilteringLimits(int forcedMinimum, int globalMaximum);
    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static int GetMasterTextureLimit();
    // Unloads and/or uploads every loaded texture in instance-ID order (procedural textures aside),
    // for a device whose textures must be dropped or rebuilt.
    static void ReloadAllTextures(bool unload, bool upload, bool forceUnloadAll);

protected:
    // Puts the settings in step with the device; subclasses that keep more device textures apply
    // to each of them.
    void ApplySettingsTo(TextureID id, bool hasMips, bool nonPowerOfTwo);

    GLTextureSettings m_TextureSettings;
    TextureID m_TexID = 0;
    std::int32_t m_UsageCount = 0;
    std::int32_t m_LightmapFormat = 0;
    std::int32_t m_ColorSpace = 0;
    Vector2f m_TexelSize{1.0f, 1.0f};
    std::int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
    // The last asynchronous upload queued and its counter then; the request is the manager's.
    AsyncUploadFence m_AsyncUploadFence;
};
