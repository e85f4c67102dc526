// The client's compute operations: programs and constant buffers are handed out as holders whose
// real handles the worker (or, on the direct path, the client) fills; every later command carries
// the holder. Operations on a null program handle do nothing; lists are limited to what the
// worker's tables hold, checked here and again when the worker reads them.

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/Threaded/ClientRecords.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
bool IsComputeListCountValid(int count, const char* operation)
{
    if (count >= 0 && count <= kMaxComputeListEntries)
        return true;
    ErrorString(FormatString("%s: %d entries, at most %d are allowed", operation, count, kMaxComputeListEntries).c_str());
    return false;
}
} // namespace

void GfxDeviceClient::SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetComputeBufferCounterValue), std::int32_t(buffer), value);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetComputeBufferCounterValue(buffer, value);
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                             std::uint32_t destinationOffset)
{
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdCopyComputeBufferCount), std::int32_t(source),
                   std::int32_t(destination), destinationOffset);
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->CopyComputeBufferCount(source, destination, destinationOffset);
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxColorRenderTargets)
    {
        ErrorString("SetRandomWriteTargetBuffer: the index must lie between 0 and 7");
        return;
    }
    m_RandomWriteTargetsActive = true;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetRandomWriteTargetBuffer), std::int32_t(index), std::int32_t(buffer));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetRandomWriteTargetBuffer(index, buffer);
}

ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const std::uint8_t* code, std::size_t size)
{
    if (size > kThreadedStreamMaxBlock || (size > 0 && code == nullptr))
    {
        ErrorString("CreateComputeProgram: the program code is missing or too large");
        return ComputeProgramHandle{};
    }
    auto* holder = MOXEL_NEW(ClientComputeProgram, kMemGfxThread);
    if (holder == nullptr)
        return ComputeProgramHandle{};
    if (ToStream())
    {
        MarkNonReplayable();
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdCreateComputeProgram), static_cast<const void*>(holder),
                   std::uint64_t(size));
        WriteDataBlock(code, size);
    }
    else if (DirectDevice() != nullptr)
        holder->real = DirectDevice()->CreateComputeProgram(code, size);
    return ComputeProgramHandle{holder};
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    ClientComputeProgram* holder = AsClientComputeProgram(program);
    program = ComputeProgramHandle{};
    if (holder == nullptr)
        return;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDestroyComputeProgram), static_cast<const void*>(holder));
        return;
    }
    if (DirectDevice() != nullptr && holder->real.IsValid())
        DirectDevice()->DestroyComputeProgram(holder->real);
    MOXEL_DELETE(holder, kMemGfxThread);
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgramHandle& program, ComputeShaderKernel& kernel,
                                                     ComputeShaderConstantBuffers& constantBuffers,
                                                     ComputeShaderParameters& parameters, int flags)
{
    ClientComputeProgram* holder = AsClientComputeProgram(program);
    if (holder == nullptr)
        return;
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->ResolveComputeProgramResources(holder->real, kernel, constantBuffers, parameters, flags);
        return;
    }
    // The answers are written into the caller's objects, which stay put while the client waits.
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdResolveComputeProgramResources), static_cast<const void*>(holder),
               static_cast<const void*>(&kernel), static_cast<const void*>(&constantBuffers),
               static_cast<const void*>(&parameters), std::int32_t(flags));
    SubmitAndWait();
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const std::uint32_t* sizes,
                                                   ComputeConstantBufferHandle* out)
{
    if (!IsComputeListCountValid(count, "CreateComputeConstantBuffers") || count == 0 || sizes == nullptr ||
        out == nullptr)
        return;
    ClientComputeConstantBuffer* holders[kMaxComputeListEntries] = {};
    for (int i = 0; i < count; ++i)
    {
        holders[i] = MOXEL_NEW(ClientComputeConstantBuffer, kMemGfxThread);
        holders[i]->size = sizes[i];
        out[i] = ComputeConstantBufferHandle{holders[i]};
    }
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdCreateComputeConstantBuffers), std::int32_t(count));
        for (int i = 0; i < count; ++i)
            WriteItem(writer, static_cast<const void*>(holders[i]));
        Submit();
        return;
    }
    if (DirectDevice() == nullptr)
        return;
    ComputeConstantBufferHandle real[kMaxComputeListEntries] = {};
    DirectDevice()->CreateComputeConstantBuffers(count, sizes, real);
    for (int i = 0; i < count; ++i)
        holders[i]->real = real[i];
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers)
{
    if (!IsComputeListCountValid(count, "DestroyComputeConstantBuffers") || count == 0 || buffers == nullptr)
        return;
    ClientComputeConstantBuffer* holders[kMaxComputeListEntries] = {};
    for (int i = 0; i < count; ++i)
    {
        holders[i] = static_cast<ClientComputeConstantBuffer*>(buffers[i].object);
        buffers[i] = ComputeConstantBufferHandle{};
    }
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDestroyComputeConstantBuffers), std::int32_t(count));
        for (int i = 0; i < count; ++i)
            WriteItem(writer, static_cast<const void*>(holders[i]));
        Submit();
        return;
    }
    ComputeConstantBufferHandle real[kMaxComputeListEntries] = {};
    for (int i = 0; i < count; ++i)
    {
        if (holders[i] == nullptr)
            continue;
        real[i] = holders[i]->real;
        MOXEL_DELETE(holders[i], kMemGfxThread);
    }
    if (DirectDevice() != nullptr)
        DirectDevice()->DestroyComputeConstantBuffers(count, real);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers,
                                                   std::uint32_t dirtyMask, std::uint64_t dataSize,
                                                   const std::uint8_t* data, const std::uint32_t* sizes,
                                                   const std::uint32_t* offsets, const int* bindPoints)
{
    if (count == 0 || !IsComputeListCountValid(count, "UpdateComputeConstantBuffers"))
        return;
    if (buffers == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr ||
        dataSize > kThreadedStreamMaxBlock || (dataSize > 0 && data == nullptr))
    {
        ErrorString("UpdateComputeConstantBuffers: missing tables or data");
        return;
    }
    if (!ToStream())
    {
        if (DirectDevice() == nullptr)
            return;
        ComputeConstantBufferHandle real[kMaxComputeListEntries] = {};
        for (int i = 0; i < count; ++i)
            if (const auto* holder = static_cast<const ClientComputeConstantBuffer*>(buffers[i].object))
                real[i] = holder->real;
        DirectDevice()->UpdateComputeConstantBuffers(count, real, dirtyMask, dataSize, data, sizes, offsets,
                                                     bindPoints);
        return;
    }
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdUpdateComputeConstantBuffers), std::int32_t(count), dirtyMask);
    for (int i = 0; i < count; ++i)
        WriteItems(writer, static_cast<const void*>(buffers[i].object), sizes[i], offsets[i],
                   std::int32_t(bindPoints[i]));
    WriteItem(writer, dataSize);
    WriteDataBlock(data, dataSize);
}

void GfxDeviceClient::SetComputeUniform(ComputeProgramHandle program, const ComputeUniform& parameter, int elements,
                                        std::size_t size, const void* data)
{
    if (AsClientComputeProgram(program) == nullptr)
        return;
    if (size > kThreadedStreamMaxBlock || (size > 0 && data == nullptr))
    {
        ErrorString("SetComputeUniform: missing or oversized data");
        return;
    }
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->SetComputeUniform(RealComputeProgram(program), parameter, elements, size, data);
        return;
    }
    // The caller's values may change as soon as this returns: they travel in the stream.
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdSetComputeUniform), static_cast<const void*>(program.object),
               parameter.name, parameter.type, parameter.location, parameter.arraySize, parameter.rows,
               parameter.columns, std::int32_t(elements), std::uint64_t(size));
    WriteDataBlock(data, size);
}

void GfxDeviceClient::UpdateComputeResources(int textureCount, const TextureBinding* textures,
                                             const SamplerBinding* samplers, int bufferCount,
                                             const ComputeBufferID* buffers, const int* bufferBindPoints)
{
    if (!IsComputeListCountValid(textureCount, "UpdateComputeResources") ||
        !IsComputeListCountValid(bufferCount, "UpdateComputeResources"))
        return;
    if ((textureCount > 0 && textures == nullptr) || (bufferCount > 0 && (buffers == nullptr || bufferBindPoints == nullptr)))
    {
        ErrorString("UpdateComputeResources: a list is missing its entries");
        return;
    }
    if (!ToStream())
    {
        if (DirectDevice() != nullptr)
            DirectDevice()->UpdateComputeResources(textureCount, textures, samplers, bufferCount, buffers,
                                                   bufferBindPoints);
        return;
    }
    // Samplers run parallel to the textures; a missing list travels as a flag.
    ThreadedStreamWriter writer = Writer();
    WriteItems(writer, std::uint32_t(kGfxCmdUpdateComputeResources), std::int32_t(textureCount),
               std::int32_t(samplers != nullptr ? 1 : 0), std::int32_t(bufferCount));
    writer.WriteInline(textures, std::uint64_t(textureCount) * sizeof(TextureBinding));
    if (samplers != nullptr)
        writer.WriteInline(samplers, std::uint64_t(textureCount) * sizeof(SamplerBinding));
    writer.WriteInline(buffers, std::uint64_t(bufferCount) * sizeof(ComputeBufferID));
    writer.WriteInline(bufferBindPoints, std::uint64_t(bufferCount) * sizeof(int));
    Submit();
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    if (AsClientComputeProgram(program) == nullptr)
        return;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdSetComputeProgram), static_cast<const void*>(program.object));
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->SetComputeProgram(RealComputeProgram(program));
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, std::uint32_t x, std::uint32_t y,
                                             std::uint32_t z)
{
    if (AsClientComputeProgram(program) == nullptr)
        return;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDispatchComputeProgram), static_cast<const void*>(program.object), x,
                   y, z);
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DispatchComputeProgram(RealComputeProgram(program), x, y, z);
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID arguments,
                                                     std::uint32_t argumentsOffset)
{
    if (AsClientComputeProgram(program) == nullptr)
        return;
    if (ToStream())
    {
        ThreadedStreamWriter writer = Writer();
        WriteItems(writer, std::uint32_t(kGfxCmdDispatchComputeProgramIndirect),
                   static_cast<const void*>(program.object), std::int32_t(arguments), argumentsOffset);
        Submit();
    }
    else if (DirectDevice() != nullptr)
        DirectDevice()->DispatchComputeProgramIndirect(RealComputeProgram(program), arguments, argumentsOffset);
}
