// The client's operations that synchronise with the worker: frames and present pacing (at most
// one presented frame ahead of the worker), CPU fences, the hand-over of the real device to the
// client thread and back, read-backs that wait for their answer, and the frame statistics.

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

int GfxDeviceClient::GetPresentOverride()
{
    if (m_Threaded)
        return 1;
    return DirectDevice() != nullptr ? DirectDevice()->GetPresentOverride() : 0;
}

void GfxDeviceClient::BeginFrame()
{
    m_State.insideFrame = true;
    m_State.stateChanged = true;
    if (ToStream())
    {
        if (m_PresentPending && m_Worker != nullptr && m_Threaded)
            m_Worker->WaitForEvent(GfxDeviceWorker::kEventFramePresented);
        m_PresentPending = false;
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdBeginFrame);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->BeginFrame();
    if (DirectDevice() != nullptr)
        m_DeviceCacheKey = DirectDevice()->GetDeviceCacheKey();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_State.insideFrame)
        return;
    m_State.insideFrame = false;
    m_State.stateChanged = true;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdEndFrame);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->EndFrame();
}

void GfxDeviceClient::PresentFrameForDisplay(int displayIndex)
{
    m_BackBufferColorRecord.state = kClientSurfaceUntouched;
    m_BackBufferDepthRecord.state = kClientSurfaceUntouched;
    if (!ToStream())
    {
        if (DirectDevice() == nullptr)
            return;
        if (displayIndex == -1)
            DirectDevice()->PresentFrame();
        else
            DirectDevice()->PresentFrameForDisplay(displayIndex);
        return;
    }
    ++m_PresentCount;
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    const std::int32_t record[3] = {wasPending ? 0 : 1, displayIndex, m_PresentCount};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdPresentFrameForDisplay);
    writer.WriteRecord(record, sizeof(record));
    Submit();
}

bool GfxDeviceClient::IsValidState()
{
    if (WorkerFailed())
        return false;
    return DirectDevice() != nullptr ? DirectDevice()->IsValidState() : true;
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // A worker that stopped on a command it could not read cannot be brought back.
    if (WorkerFailed() || DirectDevice() == nullptr)
        return false;
    const bool insideFrame = m_State.insideFrame;
    if (insideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool valid = DirectDevice()->HandleInvalidState();
    ReleaseThreadOwnership();
    if (valid && insideFrame)
        BeginFrame();
    return valid;
}

void GfxDeviceClient::Flush()
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdFlush);
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->Flush();
}

void GfxDeviceClient::FinishRendering()
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdFinishRendering);
        SubmitAndWait();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->FinishRendering();
}

std::uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    if (ToStreamThreaded())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdInsertCPUFence);
        Submit();
    }
    m_LastCPUFence = NextCPUFence(m_LastCPUFence);
    return m_LastCPUFence;
}

std::uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? NextCPUFence(m_LastCPUFence) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(std::uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    if (static_cast<std::int32_t>(fence - m_LastCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitOnCPUFence(fence);
}

bool GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return true;
    // A job's commands wait in its own stream: the device stays with the worker.
    if (IsJobClient())
        return false;
    if (++m_ThreadOwnershipCount != 1)
        return true;
    ThreadedStreamWriter writer(m_MainStream, 0, false);
    writer.WriteCommand(kGfxCmdAcquireThreadOwnership);
    m_MainStream.SubmitWriteData();
    if (m_Worker != nullptr && m_Worker->HasThread())
        m_Worker->WaitForCompletion();
    bool acquired = true;
    if (DirectDevice() != nullptr)
        acquired = DirectDevice()->AcquireThreadOwnership();
    SetRealGfxDeviceThread();
    m_Serialize = false;
    return acquired;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded || IsJobClient())
        return;
    // An unmatched release would hand the device back while nobody has taken it.
    if (m_ThreadOwnershipCount <= 0)
    {
        ErrorString("ReleaseThreadOwnership without a matching AcquireThreadOwnership");
        return;
    }
    if (--m_ThreadOwnershipCount != 0)
        return;
    if (DirectDevice() != nullptr)
        DirectDevice()->ReleaseThreadOwnership();
    m_Serialize = true;
    ThreadedStreamWriter writer(m_MainStream, 0, false);
    writer.WriteCommand(kGfxCmdReleaseThreadOwnership);
    m_MainStream.SubmitWriteData();
    if (m_Worker != nullptr && m_Worker->HasThread())
        m_Worker->WaitForCompletion();
}

bool GfxDeviceClient::CaptureScreenshot(int left, int bottom, int width, int height, std::uint8_t* rgba32)
{
    if (!ToStream())
        return DirectDevice() != nullptr && DirectDevice()->CaptureScreenshot(left, bottom, width, height, rgba32);
    bool result = false;
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdCaptureScreenshot), std::int32_t(left), std::int32_t(bottom),
               std::int32_t(width), std::int32_t(height), static_cast<const void*>(rgba32),
               static_cast<const void*>(&result));
    SubmitAndWait();
    return result;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                    int destY)
{
    if (!ToStream())
        return DirectDevice() != nullptr &&
               DirectDevice()->ReadbackImage(image, left, bottom, width, height, destX, destY);
    bool result = false;
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdReadbackImage), static_cast<const void*>(&image), std::int32_t(left),
               std::int32_t(bottom), std::int32_t(width), std::int32_t(height), std::int32_t(destX),
               std::int32_t(destY), static_cast<const void*>(&result));
    SubmitAndWait();
    return result;
}

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->ImmediateVertex(x, y, z);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdImmediateVertex), x, y, z);
    Submit();
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdImmediateColor), r, g, b, a);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->ImmediateColor(r, g, b, a);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, std::uint32_t channelMask)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->ImmediateBegin(type, channelMask);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdImmediateBegin), std::int32_t(type), std::int32_t(channelMask));
    Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    BeforeDrawCall();
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->ImmediateEnd();
        return;
    }
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdImmediateEnd);
    Submit();
}

void GfxDeviceClient::ResetFrameStats()
{
    m_FrameStats.ResetFrame();
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdResetFrameStats);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->ResetFrameStats();
}

void GfxDeviceClient::SaveFrameStats()
{
    m_SavedFrameStats.CopyFrameFiguresFrom(m_FrameStats);
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdSaveFrameStats);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SaveFrameStats();
}

void GfxDeviceClient::RestoreFrameStats()
{
    m_FrameStats.CopyFrameFiguresFrom(m_SavedFrameStats);
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdRestoreFrameStats);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->RestoreFrameStats();
}

void GfxDeviceClient::SyncFrameStats()
{
    if (m_Threaded && m_Worker != nullptr)
    {
        m_Worker->GetFrameStats(m_FrameStats);
        if (ToStream())
        {
            ThreadedStreamWriter writer = Writer();
            writer.WriteCommand(kGfxCmdSyncFrameStats);
        }
        return;
    }
    if (DirectDevice() != nullptr)
        m_FrameStats.CopyFrameFiguresFrom(DirectDevice()->GetFrameStats());
}

void GfxDeviceClient::FlushCommandStream()
{
    // Publishing what is written wakes a sleeping worker; nothing new is written.
    if (IsJobClient())
        m_JobStream->SubmitWriteData();
    else if (m_Threaded)
        m_MainStream.SubmitWriteData();
}
