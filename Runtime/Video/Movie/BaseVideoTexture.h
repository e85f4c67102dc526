#pragma once
// BaseVideoTexture: the abstract texture whose pixels are frames of a video source (a camera or a
// movie), ClassID 237. It owns a frame buffer of data width x data height ARGB32 pixels, the GPU
// texture they are uploaded to, a playing flag and a did-update-this-frame flag. Every live video
// texture is in one process-wide list; the player-loop step UpdateVideoTextures walks it once per
// frame, clearing each texture's update flag and asking the playing ones for a new frame.
// Subclasses deliver frames through UpdateVideoFrame. Main thread only.

#include <cstdint>

#include "Runtime/Graphics/Textures/Texture.h"

class BaseVideoTexture : public Texture
{
    MOXEL_DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture)

    explicit BaseVideoTexture(MemLabelIdentifier label);
    ~BaseVideoTexture() override;
    // Deletes the GPU texture before the base gives its id back.
    void CleanupBeforeDelete() override;

    // Takes the next frame of the source into the frame buffer and uploads it, when there is one.
    virtual void UpdateVideoFrame() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }

    // Sets the data size, warns when a side is not a power of two and the device cannot sample such
    // textures, makes the frame buffer (opaque black) and the GPU texture with its sampler settings.
    // A size below 1 or too large to address keeps no buffer and reports it.
    void InitVideoMemory(int width, int height);
    void ReleaseVideoMemory();
    // Uploads the frame buffer and marks the frame updated; nothing without a buffer.
    void UploadTextureData();
    // The YUYV frame of data width x data height into the frame buffer (see YUYVConversion.h).
    void ConvertYUYVToImageBuffer(const std::uint8_t* frame);
    std::uint8_t* GetImageBuffer() const { return m_ImageBuffer; }
    std::size_t GetImageBufferSize() const;

    bool IsPlaying() const { return m_IsPlaying; }
    bool DidUpdateThisFrame() const { return m_DidUpdateThisFrame; }

    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    int GetDimension() const override { return kTexDim2D; }
    bool SupportsNonPowerOfTwo() const override { return true; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(const ImageReference& destination, int blitMode, bool pickMipBySize, int image) const override;

    // The player-loop step: every listed texture's update flag cleared, then a frame asked of each
    // playing one.
    static void UpdateVideoTextures();
    // Every listed texture stopped, its device texture unloaded and made again (the quit).
    static void StopVideoTextures();
    // Every listed texture paused (a scene change that replaces the loaded scenes).
    static void PauseVideoTextures();
    static std::size_t GetVideoTextureCount();

protected:
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;

private:
    std::uint8_t* m_ImageBuffer = nullptr;
    int m_DataWidth = 0;
    int m_DataHeight = 0;
    bool m_Uploaded = false;
};
