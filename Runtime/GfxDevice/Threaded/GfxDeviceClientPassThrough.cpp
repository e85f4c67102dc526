// The client's operations that only pass their values on: a command with the values when
// serialising, else the real device's operation of the same name.

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"

void GfxDeviceClient::SetStereoTarget(int eye)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetStereoTarget), std::int32_t(eye));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetStereoTarget(eye);
}

void GfxDeviceClient::SetActiveStereoEye(int eye)
{
    if (eye == m_State.activeStereoEye)
        return;
    m_State.activeStereoEye = eye;
    m_State.stateChanged = true;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetActiveStereoEye), std::int32_t(eye));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetActiveStereoEye(eye);
}

void GfxDeviceClient::SendVRDeviceEvent(int eventType, int data)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSendVRDeviceEvent), std::int32_t(eventType), std::int32_t(data));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SendVRDeviceEvent(eventType, data);
}

void GfxDeviceClient::IssuePluginEventWithCallback(PluginEventCallback callback, int eventID)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdIssuePluginEventWithCallback), reinterpret_cast<const void*>(callback),
                   std::int32_t(eventID));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->IssuePluginEventWithCallback(callback, eventID);
}

void GfxDeviceClient::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments,
                                               std::uint32_t argumentsOffset)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDrawNullGeometryIndirect), std::int32_t(topology),
                   std::int32_t(arguments), argumentsOffset);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DrawNullGeometryIndirect(topology, arguments, argumentsOffset);
}

void GfxDeviceClient::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indices, int indexCount,
                                              int instanceCount, int startIndex)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDrawIndexedNullGeometry), std::int32_t(topology),
                   static_cast<const void*>(indices), std::int32_t(indexCount), std::int32_t(instanceCount),
                   std::int32_t(startIndex));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DrawIndexedNullGeometry(topology, RealBuffer(indices), indexCount, instanceCount, startIndex);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int x, int y, int width,
                                        int height, TextureID destination, int destinationElement,
                                        int destinationMip, int destinationX, int destinationY)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->CopyTextureRegion(source, sourceElement, sourceMip, x, y, width, height, destination,
                                              destinationElement, destinationMip, destinationX, destinationY);
        return;
    }
    MarkNonReplayable();
    const std::int32_t record[12] = {std::int32_t(source),      sourceElement,  sourceMip,    x,
                                     y,                         width,          height,       std::int32_t(destination),
                                     destinationElement,        destinationMip, destinationX, destinationY};
    ThreadedStreamWriter writer = Writer();
    writer.WriteCommand(kGfxCmdCopyTextureRegion);
    writer.WriteRecord(record, sizeof(record));
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->SetTextureName(texture, name);
        return;
    }
    MarkNonReplayable();
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    // A name longer than any stream item is cut: it only labels the texture for debuggers.
    const std::uint32_t size = std::uint32_t(std::min<std::size_t>(length, kThreadedStreamPieceSize - 1) + 1);
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdSetTextureName), std::int32_t(texture), size);
    writer.WriteText(name != nullptr ? name : "", size);
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // Eight targets: an index outside them would overrun the device's table.
    if (index < 0 || index >= kMaxColorRenderTargets)
    {
        ErrorString("SetRandomWriteTargetTexture: the index must lie between 0 and 7");
        return;
    }
    m_RandomWriteTargetsActive = true;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetRandomWriteTargetTexture), std::int32_t(index), std::int32_t(texture));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetRandomWriteTargetTexture(index, texture);
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargetsActive = false;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        writer.WriteCommand(kGfxCmdClearRandomWriteTargets);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->ClearRandomWriteTargets();
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, std::size_t size,
                                           std::size_t offset)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->SetComputeBufferData(buffer, data, size, offset);
        return;
    }
    if (size > kThreadedStreamMaxBlock || (size > 0 && data == nullptr))
    {
        ErrorString("SetComputeBufferData: the data is missing or too large to send");
        return;
    }
    MarkNonReplayable();
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdSetComputeBufferData), std::int32_t(buffer), std::uint64_t(size),
               std::uint64_t(offset));
    WriteDataBlock(data, size);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, std::size_t size,
                                           std::size_t offset)
{
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->GetComputeBufferData(buffer, destination, size, offset);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdGetComputeBufferData), std::int32_t(buffer), std::uint64_t(size),
               std::uint64_t(offset), static_cast<const void*>(destination));
    SubmitAndWait();
}
