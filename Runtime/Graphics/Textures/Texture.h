#pragma once
// Texture: the abstract base of every texture class (ClassID 27). It holds what all textures share:
// the sampling settings, the colour space and lightmap format, texel size, mip count and where the
// pixels lie in a resource file when they are not stored inline. Sizes, dimension and readability
// are answered by the subclasses. Its stored form is the named-object part only; subclasses store
// the settings, colour space and pixels in their own bodies. Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"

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
};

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

class Texture : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Texture, NamedObject, 27)

    explicit Texture(MemLabelIdentifier label);
    ~Texture() override = default;

    void Reset() override;
    void CheckConsistency() override;
    bool IgnoresReferenceTracking() const override { return true; }

    virtual int GetDataWidth() const = 0;
    virtual int GetDataHeight() const = 0;
    virtual int GetDimension() const = 0;
    virtual bool IsReadable() const { return true; }
    virtual Vector2f GetTexelSize() const { return m_TexelSize; }
    bool HasMipMap() const { return m_MipCount > 1; }
    int GetStoredMipCount() const { return m_MipCount; }

    const GLTextureSettings& GetSettings() const { return m_TextureSettings; }
    GLTextureSettings& GetSettings() { return m_TextureSettings; }
    int GetColorSpace() const { return m_ColorSpace; }
    void SetColorSpaceNoApply(int colorSpace) { m_ColorSpace = colorSpace; }
    int GetLightmapFormat() const { return m_LightmapFormat; }
    void SetLightmapFormatNoApply(int format) { m_LightmapFormat = format; }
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

    // The process-wide texture quality the active quality level sets: the anisotropic filtering
    // mode (0 off, 1 per texture, 2 forced on) and the master texture limit (top mip levels that
    // uploads leave out). Both start at 0 and only change here. Textures have no device side yet,
    // so nothing is re-applied to loaded textures and reloadTextures has nothing to reload. Main
    // thread.
    static void SetAnisotropicFilteringMode(int mode);
    static int GetAnisotropicFilteringMode();
    static void SetMasterTextureLimit(int limit, bool reloadTextures);
    static int GetMasterTextureLimit();

protected:
    GLTextureSettings m_TextureSettings;
    std::int32_t m_LightmapFormat = 0;
    std::int32_t m_ColorSpace = 0;
    Vector2f m_TexelSize{1.0f, 1.0f};
    std::int32_t m_MipCount = 1;
    StreamingInfo m_StreamData;
};
