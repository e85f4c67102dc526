// Display-list recording on the client: between BeginRecording and EndRecording the recordable
// operations go into the recording stream (the operations that are never recorded keep going to
// the real device or the main stream); EndRecording turns the bytes into a GfxDisplayList and
// plays it once, so that the recorded state takes effect now.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/DisplayListPatches.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"
#include "Runtime/Logging/LogAssert.h"

bool GfxDeviceClient::BeginRecording()
{
    // There is one recording context: a second recording would write into the open one.
    if (m_RecordingDepth != 0)
    {
        ErrorString("BeginRecording: a display list is already being recorded");
        return false;
    }
    m_RecordingDepth = 1;
    ClientRecordingContext& recording = m_Contexts[1];
    std::memcpy(recording.shaderActive, m_Contexts[0].shaderActive, sizeof(recording.shaderActive));
    recording.shadersSet = false;
    recording.stencilRefBits = 0;
    recording.nonReplayable = false;
    ClearPatches(recording.patches);
    m_CurrentContext = &recording;
    m_Serialize = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const ShaderPropertyStore* globalProperties)
{
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth == 0)
    {
        ErrorString("EndRecording: no display list is being recorded");
        return false;
    }
    ClientRecordingContext& recording = m_Contexts[1];
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdEndDisplayList);
    }
    const bool replayable = !recording.nonReplayable;
    auto* list = MOXEL_NEW(GfxDisplayList, kMemGfxDevice, kMemGfxDevice, m_RecordingStream.GetBuffer(),
                           m_RecordingStream.GetCurrentSize(), recording);
    m_RecordingStream.Rewind();
    recording.calledLists.clear();
    ClearPatches(recording.patches);
    m_RecordingDepth = 0;
    m_CurrentContext = &m_Contexts[0];
    m_Serialize = m_Threaded && m_ThreadOwnershipCount == 0;
    if (list == nullptr)
        return false;
    list->CallOn(*this, GetPropertySheetView(globalProperties));
    if (!replayable)
    {
        list->Release();
        return false;
    }
    if (outList != nullptr)
        *outList = list;
    else
        list->Release();
    return true;
}

void GfxDeviceClient::PlayDisplayList(GfxDisplayList& list, const ShaderPropertySheetView& sheet)
{
    if (ToStream() && list.GetLargestPatchItem() > PatchItemLimit())
    {
        // Values no item of the stream can carry would leave the worker reading past the command.
        // Outside a recording the list plays on this thread once the worker has run what is
        // queued; a recording cannot keep such a call.
        if (m_RecordingDepth != 0)
        {
            ErrorString("A display-list call's parameter values are too large to record; the call is left out");
            MarkNonReplayable();
            return;
        }
        AcquireThreadOwnership();
        if (m_Worker != nullptr && DirectDevice() != nullptr)
        {
            list.PatchInPlace(sheet, GetBuiltinParamValues());
            m_Worker->CallDisplayList(list);
        }
        ReleaseThreadOwnership();
        return;
    }
    if (ToStream())
    {
        // A call in the main stream holds its reference until the worker has played it; a call
        // recorded into another list is held by that list for as long as it lives.
        list.AddRef();
        if (m_RecordingDepth != 0)
            m_CurrentContext->calledLists.push_back(&list);
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdCallDisplayList), static_cast<const void*>(&list));
        if (!list.WritePatchValues(writer, sheet, GetBuiltinParamValues()))
            ErrorString("A display-list call's parameter values do not fit the command stream");
        return;
    }
    if (m_Worker != nullptr && DirectDevice() != nullptr)
    {
        list.PatchInPlace(sheet, GetBuiltinParamValues());
        m_Worker->CallDisplayList(list);
    }
}

std::uint64_t GfxDeviceClient::PatchItemLimit()
{
    ThreadedByteStream& stream = GetCurrentStream();
    return stream.GetMode() == StreamRingBuffer::kModeThreadedRing ? stream.GetWriterSize() / 2
                                                                    : kThreadedStreamMaxBlock;
}

void GfxDeviceClient::SetRecordedShaderStages(const bool (&active)[kClientShaderStageCount])
{
    std::memcpy(m_CurrentContext->shaderActive, active, sizeof(active));
}
