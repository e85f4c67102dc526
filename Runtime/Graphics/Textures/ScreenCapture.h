#pragma once
// Screenshots: a script's request is only recorded; the player loop's capture step, after every
// camera and overlay has drawn and before the frame is presented, reads the back buffer into an
// RGBA32 image (super-sized by reading the frame S x S times, interleaved) and hands it to one
// writer thread that stores it as an RGB PNG. Requests and captures are main-thread work; the
// writer owns its job alone and the main thread meets it only by waiting for the previous file
// before starting the next, and at shutdown.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Image/ImageReference.h"

// An RGBA32 image of the screen, rows bottom first as the device reads them.
class CapturedScreenImage
{
public:
    CapturedScreenImage() = default;
    ~CapturedScreenImage();
    CapturedScreenImage(const CapturedScreenImage&) = delete;
    CapturedScreenImage& operator=(const CapturedScreenImage&) = delete;

    // False, with nothing held, when width x height pixels cannot be had.
    bool Allocate(int width, int height);
    const ImageReference& GetView() const { return m_View; }
    int GetWidth() const { return m_View.GetWidth(); }
    int GetHeight() const { return m_View.GetHeight(); }

private:
    std::uint8_t* m_Pixels = nullptr;
    ImageReference m_View;
};

// The largest capture held in memory, in bytes.
constexpr std::uint64_t kMaxScreenCaptureBytes = 1ull << 30;

// Records a capture for the end of this frame; the path is made absolute, the super size clamped
// to 0-16. A request still pending is replaced.
void RequestScreenshot(const core::string& path, int superSize);
bool IsScreenshotRequested();
// Captures a pending request and hands it to the writer thread; without an image logs "Failed to
// capture screen shot". The request is dropped either way.
void PerformPendingScreenCapture();
// The screen as an image, S x larger on both sides for S of 2 or more; null (reported by the
// caller) when the device fails to read it or the image would be larger than the cap.
CapturedScreenImage* CaptureScreenImage(int superSize);
// Reads a rectangle of the current target and writes it on the calling thread.
void CaptureScreenRectToFile(const core::string& path, int x, int y, int width, int height);
// Waits until a screenshot being written is complete.
void WaitForScreenshotWriter();

// The module's start-up and shutdown: the player-loop step, then the writer is waited for.
void InstallScreenCaptureStep();
void RemoveScreenCaptureStep();
