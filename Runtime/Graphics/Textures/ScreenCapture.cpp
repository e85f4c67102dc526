#include "Runtime/Graphics/Textures/ScreenCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/Image/ImageEncoding.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Graphics/Textures/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Player/PlayerLoopState.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Word.h"

CapturedScreenImage::~CapturedScreenImage()
{
    if (m_Pixels != nullptr)
        FreeWithLabel(m_Pixels, kMemScreenCapture);
}

bool CapturedScreenImage::Allocate(int width, int height)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
    if (width <= 0 || height <= 0 || bytes > kMaxScreenCaptureBytes)
        return false;
    m_Pixels =
        static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemScreenCapture, static_cast<std::size_t>(bytes)));
    if (m_Pixels == nullptr)
        return false;
    m_View = ImageReference(width, height, width * 4, kTexFormatRGBA32, m_Pixels);
    return true;
}

namespace
{
constexpr int kMaxSuperSize = 16;
constexpr const char* kCaptureFailedMessage = "Failed to capture screen shot";

// The pending request: plain main-thread globals.
core::string* s_PendingPath = nullptr;
int s_PendingSuperSize = 0;

// One file is written at a time, by this thread.
Thread s_WriterThread;

struct ScreenshotWriteJob
{
    ScreenshotWriteJob(const core::string& writtenPath, CapturedScreenImage* capturedImage)
        : path(writtenPath), image(capturedImage)
    {
    }

    core::string path;
    CapturedScreenImage* image;
};

void DropPendingRequest()
{
    if (s_PendingPath != nullptr)
        MOXEL_DELETE(s_PendingPath, kMemString);
    s_PendingPath = nullptr;
}

// Converts to RGB (alpha dropped) and stores the PNG at exactly the job's path.
void WriteScreenshot(ScreenshotWriteJob& job)
{
    const ImageReference& rgba = job.image->GetView();
    const int width = rgba.GetWidth();
    const int height = rgba.GetHeight();
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 3u;
    auto* rgb = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemScreenCapture, bytes));
    bool stored = false;
    if (rgb != nullptr)
    {
        const ImageReference converted(width, height, width * 3, kTexFormatRGB24, rgb);
        rgba.BlitInto(converted, kImageBlitCopy);
        stored = StoreImageAsPNGFile(converted, job.path);
        FreeWithLabel(rgb, kMemScreenCapture);
    }
    if (!stored)
        ErrorString(FormatString("Failed to store screen shot (%s)", job.path.c_str()).c_str());
}

void DeleteJob(ScreenshotWriteJob* job)
{
    MOXEL_DELETE(job->image, kMemScreenCapture);
    MOXEL_DELETE(job, kMemScreenCapture);
}

void* ScreenshotWriterThreadEntry(void* userData)
{
    auto* job = static_cast<ScreenshotWriteJob*>(userData);
    WriteScreenshot(*job);
    DeleteJob(job);
    return nullptr;
}

void CaptureScreenshotStep()
{
    if (IsPlayerRenderingEnabled())
        PerformPendingScreenCapture();
}

// Textures sample sharper mips while the frame is read at super size.
struct TextureBias
{
    InstanceID id;
    float bias;
};

dynamic_array<TextureBias> SharpenTextureMips(int superSize)
{
    dynamic_array<TextureBias> saved(kMemTempAlloc);
    dynamic_array<Object*> textures(kMemTempAlloc);
    Object::FindObjectsOfType(TypeOf<Texture>(), textures, false);
    const float extraBias = -std::log2(static_cast<float>(superSize)) - 1.0f;
    for (Object* object : textures)
    {
        auto* texture = static_cast<Texture*>(object);
        saved.push_back(TextureBias{texture->GetInstanceID(), texture->GetSettings().m_MipBias});
        if (texture->HasMipMap() && texture->GetDimension() == kTexDim2D)
            texture->GetSettings().m_MipBias += extraBias;
        texture->ApplySettings();
    }
    return saved;
}

void RestoreTextureMips(const dynamic_array<TextureBias>& saved)
{
    for (const TextureBias& entry : saved)
    {
        auto* texture = static_cast<Texture*>(InstanceIDToObjectOfType(entry.id, TypeOf<Texture>()));
        if (texture == nullptr)
            continue;
        texture->GetSettings().m_MipBias = entry.bias;
        texture->ApplySettings();
    }
}

template <class Hook>
void CallHook(Hook hook)
{
    if (hook != nullptr)
        hook();
}

// Draws the frame's overlays and interface again for one super-size pass. The cameras have no
// render manager to draw them again in this build, so every pass reads the same scene.
void RenderFrameAgain(GfxDevice& device)
{
    PlayerLoopCallbacks& hooks = GetPlayerLoopCallbacks();
    CallHook(hooks.CanvasCameraSpaceHook);
    CallHook(hooks.CanvasWillRenderHook);
    CallHook(hooks.CanvasOverlayPrepareHookB);
    CallHook(hooks.CanvasOverlayPrepareHookA);
    const bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (hooks.GUIRepaintHook != nullptr)
        hooks.GUIRepaintHook(0);
    device.SetSRGBWrite(srgb);
    if (hooks.RenderDisplayOverlayHook != nullptr)
        hooks.RenderDisplayOverlayHook(0);
}

// Tile pixel (k, j) of pass (xi, yi) becomes result pixel (k S + xi, j S + yi).
void InterleaveTile(const ImageReference& tile, const ImageReference& result, int superSize, int xi, int yi)
{
    for (int j = 0; j < tile.GetHeight(); ++j)
    {
        const auto* from = reinterpret_cast<const std::uint32_t*>(tile.GetRowPtr(j));
        std::uint8_t* row = result.GetRowPtr(j * superSize + yi);
        for (int k = 0; k < tile.GetWidth(); ++k)
            std::memcpy(row + (static_cast<std::size_t>(k) * superSize + xi) * 4, from + k, 4);
    }
}

CapturedScreenImage* CaptureSuperSized(GfxDevice& device, int left, int bottom, int width, int height,
                                       int superSize)
{
    auto* result = MOXEL_NEW(CapturedScreenImage, kMemScreenCapture);
    CapturedScreenImage tile;
    const std::uint64_t resultBytes = static_cast<std::uint64_t>(width) * height * superSize * superSize * 4u;
    if (resultBytes > kMaxScreenCaptureBytes || !result->Allocate(width * superSize, height * superSize) ||
        !tile.Allocate(width, height))
    {
        MOXEL_DELETE(result, kMemScreenCapture);
        return nullptr;
    }
    const bool srgb = device.GetSRGBWrite();
    const dynamic_array<TextureBias> biases = SharpenTextureMips(superSize);
    int anisoMinimum = 0;
    int anisoMaximum = 0;
    GetAnisoLimits(anisoMinimum, anisoMaximum);
    SetAnisoLimits(16, 16);
    for (int yi = 0; yi < superSize; ++yi)
        for (int xi = 0; xi < superSize; ++xi)
        {
            RenderFrameAgain(device);
            device.CaptureScreenshot(left, bottom, width, height, tile.GetView().GetImageData());
            InterleaveTile(tile.GetView(), result->GetView(), superSize, xi, yi);
        }
    SetAnisoLimits(anisoMinimum, anisoMaximum);
    RestoreTextureMips(biases);
    device.SetSRGBWrite(srgb);
    return result;
}
} // namespace

void RequestScreenshot(const core::string& path, int superSize)
{
    DropPendingRequest();
    s_PendingPath = MOXEL_NEW(core::string, kMemString, PathToAbsolutePath(path));
    s_PendingSuperSize = std::clamp(superSize, 0, kMaxSuperSize);
}

bool IsScreenshotRequested()
{
    return s_PendingPath != nullptr;
}

CapturedScreenImage* CaptureScreenImage(int superSize)
{
    GfxDevice* device = GetCurrentGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return nullptr;
    const int width = screen->GetWidth();
    const int height = screen->GetHeight();
    if (superSize >= 2)
        return CaptureSuperSized(*device, 0, 0, width, height, superSize);
    auto* image = MOXEL_NEW(CapturedScreenImage, kMemScreenCapture);
    if (!image->Allocate(width, height) ||
        !device->CaptureScreenshot(0, 0, width, height, image->GetView().GetImageData()))
    {
        MOXEL_DELETE(image, kMemScreenCapture);
        return nullptr;
    }
    return image;
}

void PerformPendingScreenCapture()
{
    if (s_PendingPath == nullptr)
        return;
    if (CapturedScreenImage* image = CaptureScreenImage(s_PendingSuperSize))
    {
        auto* job = MOXEL_NEW(ScreenshotWriteJob, kMemScreenCapture, *s_PendingPath, image);
        s_WriterThread.WaitForExit();
        if (!s_WriterThread.Run(&ScreenshotWriterThreadEntry, job))
        {
            ErrorString("Failed to start the screen shot writer thread");
            DeleteJob(job);
        }
    }
    else
        ErrorString(kCaptureFailedMessage);
    DropPendingRequest();
}

void CaptureScreenRectToFile(const core::string& path, int x, int y, int width, int height)
{
    GfxDevice* device = GetCurrentGfxDevice();
    auto* image = MOXEL_NEW(CapturedScreenImage, kMemScreenCapture);
    if (device == nullptr || !image->Allocate(width, height) ||
        !device->CaptureScreenshot(x, y, width, height, image->GetView().GetImageData()))
    {
        MOXEL_DELETE(image, kMemScreenCapture);
        ErrorString(kCaptureFailedMessage);
        return;
    }
    auto* job = MOXEL_NEW(ScreenshotWriteJob, kMemScreenCapture, path, image);
    ScreenshotWriterThreadEntry(job);
}

void WaitForScreenshotWriter()
{
    s_WriterThread.WaitForExit();
}

void InstallScreenCaptureStep()
{
    GetPlayerLoopCallbacks().CaptureScreenshot = &CaptureScreenshotStep;
}

void RemoveScreenCaptureStep()
{
    GetPlayerLoopCallbacks().CaptureScreenshot = nullptr;
    WaitForScreenshotWriter();
}
