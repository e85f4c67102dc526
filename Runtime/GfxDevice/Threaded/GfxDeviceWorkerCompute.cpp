// The worker's side of the compute commands: the real handles come from the client's holders
// (created here, freed here when the client destroys them), lists are read into tables of at most
// kMaxComputeListEntries entries, and program code and constant data arrive as data blocks.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Threaded/ClientRecords.h"
#include "Runtime/GfxDevice/Threaded/CommandWriting.h"
#include "Runtime/GfxDevice/Threaded/GfxCommands.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

namespace
{
bool IsListCount(std::int32_t count)
{
    return count >= 0 && count <= kMaxComputeListEntries;
}

ComputeProgramHandle ReadProgram(ThreadedStreamReader& reader)
{
    ClientComputeProgram* holder = nullptr;
    ReadItem(reader, holder);
    return holder != nullptr ? holder->real : ComputeProgramHandle{};
}
} // namespace

bool GfxDeviceWorker::RunComputeCommand(std::uint32_t id)
{
    GfxDevice& real = *m_RealDevice;
    ThreadedStreamReader& reader = *m_Reader;
    switch (id)
    {
    case kGfxCmdSetComputeBufferCounterValue:
    {
        std::int32_t buffer = 0;
        std::uint32_t value = 0;
        ReadItems(reader, buffer, value);
        real.SetComputeBufferCounterValue(ComputeBufferID(buffer), value);
        return true;
    }
    case kGfxCmdCopyComputeBufferCount:
    {
        std::int32_t source = 0, destination = 0;
        std::uint32_t offset = 0;
        ReadItems(reader, source, destination, offset);
        real.CopyComputeBufferCount(ComputeBufferID(source), ComputeBufferID(destination), offset);
        return true;
    }
    case kGfxCmdSetRandomWriteTargetBuffer:
    {
        std::int32_t index = 0, buffer = 0;
        ReadItems(reader, index, buffer);
        if (index < 0 || index >= kMaxColorRenderTargets)
            return false;
        real.SetRandomWriteTargetBuffer(index, ComputeBufferID(buffer));
        return true;
    }
    case kGfxCmdCreateComputeProgram:
    {
        ClientComputeProgram* holder = nullptr;
        std::uint64_t size = 0;
        ReadItems(reader, holder, size);
        if (holder == nullptr)
            return false;
        const auto* code = static_cast<const std::uint8_t*>(reader.ReadBlock(size));
        holder->real = real.CreateComputeProgram(code, code != nullptr ? std::size_t(size) : 0);
        reader.Release();
        return true;
    }
    case kGfxCmdDestroyComputeProgram:
    {
        ClientComputeProgram* holder = nullptr;
        ReadItem(reader, holder);
        if (holder == nullptr)
            return false;
        if (holder->real.IsValid())
            real.DestroyComputeProgram(holder->real);
        MOXEL_DELETE(holder, kMemGfxThread);
        return true;
    }
    case kGfxCmdResolveComputeProgramResources:
    {
        ClientComputeProgram* holder = nullptr;
        ComputeShaderKernel* kernel = nullptr;
        ComputeShaderConstantBuffers* constantBuffers = nullptr;
        ComputeShaderParameters* parameters = nullptr;
        std::int32_t flags = 0;
        ReadItems(reader, holder, kernel, constantBuffers, parameters, flags);
        if (holder != nullptr && kernel != nullptr && constantBuffers != nullptr && parameters != nullptr)
            real.ResolveComputeProgramResources(holder->real, *kernel, *constantBuffers, *parameters, flags);
        reader.Release();
        SignalEvent(kEventCompletion);
        return true;
    }
    case kGfxCmdCreateComputeConstantBuffers:
    case kGfxCmdDestroyComputeConstantBuffers:
    {
        std::int32_t count = 0;
        ReadItem(reader, count);
        if (!IsListCount(count))
            return false;
        ClientComputeConstantBuffer* holders[kMaxComputeListEntries] = {};
        for (std::int32_t i = 0; i < count; ++i)
            ReadItem(reader, holders[i]);
        ComputeConstantBufferHandle handles[kMaxComputeListEntries] = {};
        if (id == kGfxCmdCreateComputeConstantBuffers)
        {
            std::uint32_t sizes[kMaxComputeListEntries] = {};
            for (std::int32_t i = 0; i < count; ++i)
                sizes[i] = holders[i] != nullptr ? holders[i]->size : 0;
            real.CreateComputeConstantBuffers(count, sizes, handles);
            for (std::int32_t i = 0; i < count; ++i)
                if (holders[i] != nullptr)
                    holders[i]->real = handles[i];
        }
        else
        {
            for (std::int32_t i = 0; i < count; ++i)
            {
                if (holders[i] == nullptr)
                    continue;
                handles[i] = holders[i]->real;
                MOXEL_DELETE(holders[i], kMemGfxThread);
            }
            real.DestroyComputeConstantBuffers(count, handles);
        }
        reader.Release();
        return true;
    }
    case kGfxCmdUpdateComputeConstantBuffers:
    {
        std::int32_t count = 0;
        std::uint32_t dirtyMask = 0;
        ReadItems(reader, count, dirtyMask);
        if (!IsListCount(count))
            return false;
        ComputeConstantBufferHandle handles[kMaxComputeListEntries] = {};
        std::uint32_t sizes[kMaxComputeListEntries] = {};
        std::uint32_t offsets[kMaxComputeListEntries] = {};
        int bindPoints[kMaxComputeListEntries] = {};
        for (std::int32_t i = 0; i < count; ++i)
        {
            ClientComputeConstantBuffer* holder = nullptr;
            std::int32_t bindPoint = 0;
            ReadItems(reader, holder, sizes[i], offsets[i], bindPoint);
            handles[i] = holder != nullptr ? holder->real : ComputeConstantBufferHandle{};
            bindPoints[i] = bindPoint;
        }
        std::uint64_t dataSize = 0;
        ReadItem(reader, dataSize);
        const auto* data = static_cast<const std::uint8_t*>(reader.ReadBlock(dataSize));
        real.UpdateComputeConstantBuffers(count, handles, dirtyMask, data != nullptr ? dataSize : 0, data, sizes,
                                          offsets, bindPoints);
        reader.Release();
        return true;
    }
    case kGfxCmdUpdateComputeResources:
    {
        std::int32_t textureCount = 0, hasSamplers = 0, bufferCount = 0;
        ReadItems(reader, textureCount, hasSamplers, bufferCount);
        if (!IsListCount(textureCount) || !IsListCount(bufferCount))
            return false;
        const auto* textures = static_cast<const TextureBinding*>(
            reader.ReadInline(std::uint64_t(textureCount) * sizeof(TextureBinding)));
        const auto* samplers = hasSamplers != 0 ? static_cast<const SamplerBinding*>(reader.ReadInline(
                                                      std::uint64_t(textureCount) * sizeof(SamplerBinding)))
                                                : nullptr;
        const auto* buffers = static_cast<const ComputeBufferID*>(
            reader.ReadInline(std::uint64_t(bufferCount) * sizeof(ComputeBufferID)));
        const auto* bindPoints =
            static_cast<const int*>(reader.ReadInline(std::uint64_t(bufferCount) * sizeof(int)));
        real.UpdateComputeResources(textures != nullptr ? textureCount : 0, textures, samplers,
                                    buffers != nullptr ? bufferCount : 0, buffers, bindPoints);
        reader.Release();
        return true;
    }
    case kGfxCmdSetComputeUniform:
    {
        const ComputeProgramHandle program = ReadProgram(reader);
        ComputeUniform parameter;
        std::int32_t elements = 0;
        std::uint64_t size = 0;
        ReadItems(reader, parameter.name, parameter.type, parameter.location, parameter.arraySize, parameter.rows,
                  parameter.columns, elements, size);
        const void* data = reader.ReadBlock(size);
        if (data != nullptr)
            real.SetComputeUniform(program, parameter, elements, static_cast<std::size_t>(size), data);
        reader.Release();
        return true;
    }
    case kGfxCmdSetComputeProgram:
        real.SetComputeProgram(ReadProgram(reader));
        return true;
    case kGfxCmdDispatchComputeProgram:
    {
        const ComputeProgramHandle program = ReadProgram(reader);
        std::uint32_t x = 0, y = 0, z = 0;
        ReadItems(reader, x, y, z);
        real.DispatchComputeProgram(program, x, y, z);
        reader.Release();
        return true;
    }
    case kGfxCmdDispatchComputeProgramIndirect:
    {
        const ComputeProgramHandle program = ReadProgram(reader);
        std::int32_t arguments = 0;
        std::uint32_t offset = 0;
        ReadItems(reader, arguments, offset);
        real.DispatchComputeProgramIndirect(program, ComputeBufferID(arguments), offset);
        reader.Release();
        return true;
    }
    default:
        return false;
    }
}
