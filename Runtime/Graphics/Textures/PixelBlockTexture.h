#pragma once
// The common part of the texture classes that keep their pixels in one CPU block of their own
// (cube-map arrays, 2-D arrays, volumes): the block, the readable and uploaded state, and the
// life cycle around the upload that each class does its own way. Loading uploads the block unless
// the pixels come from a resource file; a texture a script made no longer readable keeps its
// device texture through non-forced unloads and is not uploaded again. Main thread only (the
// asynchronous upload is scheduled on the loading thread).

#include <cstdint>

#include "Runtime/Graphics/Textures/Texture.h"

struct AsyncUploadRequest;

class PixelBlockTexture : public Texture
{
public:
    explicit PixelBlockTexture(MemLabelIdentifier label) : Texture(label) {}
    ~PixelBlockTexture() override;

    void CleanupBeforeDelete() override;
    // Uploads the pixels unless they come from a resource file; nothing for modes 0 and 4 without
    // pixels.
    void AwakeFromLoad(int awakeMode) override;
    // Queues the asynchronous upload of streamed pixels.
    void AwakeFromLoadThreaded() override;
    std::uint64_t GetRuntimeMemorySize() const override { return m_DataSize; }
    bool IsReadable() const override { return m_IsReadable; }
    bool CanUploadMipLimited() const override;
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;

    bool IsUploaded() const { return m_Uploaded; }
    // After a script's Apply with makeNoLongerReadable: scripts may no longer touch the pixels and
    // the device texture is neither unloaded (unless forced) nor uploaded again.
    void MakeNoLongerReadable();
    const std::uint8_t* GetPixelData() const { return m_Data; }
    std::uint8_t* GetPixelData() { return m_Data; }
    std::uint64_t GetDataSize() const { return m_DataSize; }

protected:
    // Whether the block can go to the device now, and the upload itself.
    virtual bool CanUpload() const = 0;
    virtual void UploadPixels() = 0;
    void DeleteDeviceTexture();
    // Frees the block and clears its size.
    void FreePixels();
    // The part of a streamed upload every such class fills alike: the format, the resolved path
    // and offset of the resource file, the mip flag; the texture counts as uploaded from then on.
    void FillStreamSource(AsyncUploadRequest& request, int format);

    std::uint8_t* m_Data = nullptr;
    std::uint64_t m_DataSize = 0;
    bool m_Uploaded = false;
    bool m_IsReadable = true;
    bool m_KeepOnDevice = false;
};
