#include "Runtime/ScriptBindings/ComputeBufferBindings.h"

#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/Graphics/ComputeBuffer.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingArrays.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptingNativeBlocks.h"

namespace
{
ComputeBuffer& Self(ScriptingObjectPtr self)
{
    return GetScriptingNativeBlockOrRaise<ComputeBuffer>(self);
}

ComputeBuffer* BufferOrNull(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? static_cast<ComputeBuffer*>(GetScriptingWrapperNativePointer(wrapper)) : nullptr;
}

void ComputeBuffer_InitBuffer(ScriptingObjectPtr self, int count, int stride, int type)
{
    RaiseNullReferenceIfNull(self);
    if (count <= 0)
        RaiseArgumentException("ComputeBuffer count (%d) must be greater than zero", count);
    if (stride <= 0)
        RaiseArgumentException("ComputeBuffer stride (%d) must be greater than zero", stride);
    ComputeBuffer* buffer =
        ComputeBuffer::Make(static_cast<std::size_t>(count), static_cast<std::size_t>(stride), type);
    if (buffer == nullptr)
        RaiseInvalidOperationException("The %s could not be made", "compute buffer");
    SetScriptingNativeBlock(self, buffer);
}

// Release and Dispose on the main thread, the finalizer on its own thread.
void ComputeBuffer_DestroyBuffer(ScriptingObjectPtr self)
{
    ComputeBuffer* buffer = BufferOrNull(self);
    if (buffer == nullptr)
        return;
    SetScriptingNativeBlock(self, nullptr);
    ComputeBuffer::Destroy(buffer);
}

int ComputeBuffer_get_count(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetCount());
}

int ComputeBuffer_get_stride(ScriptingObjectPtr self)
{
    return static_cast<int>(Self(self).GetStride());
}

// The byte range [managedStart, managedStart + count) x elementSize of array: raises unless the
// range lies inside the array; sizes are 64-bit products.
struct ManagedRange
{
    void* data;
    std::size_t bytes;
    std::size_t bufferOffset;
};

ManagedRange CheckedRange(ScriptingArrayPtr array, int managedStart, int bufferStart, int count, int elementSize)
{
    if (array == nullptr)
        RaiseArgumentNullException("data");
    if (managedStart < 0 || bufferStart < 0 || count < 0 || elementSize <= 0)
        RaiseArgumentException("Bad indices/count arguments (managedBufferStartIndex:%d computeBufferStartIndex:%d "
                               "count:%d)",
                               managedStart, bufferStart, count);
    const std::uint64_t arrayBytes =
        GetArrayLength64(array) *
        static_cast<std::uint64_t>(GetScriptingArrayElementSize(mono_object_get_class(reinterpret_cast<MonoObject*>(array))));
    const std::uint64_t element = static_cast<std::uint64_t>(elementSize);
    const std::uint64_t start = static_cast<std::uint64_t>(managedStart) * element;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * element;
    if (start > arrayBytes || bytes > arrayBytes - start)
        RaiseArgumentException("Bad indices/count arguments (managedBufferStartIndex:%d computeBufferStartIndex:%d "
                               "count:%d)",
                               managedStart, bufferStart, count);
    return ManagedRange{static_cast<char*>(GetScriptingArrayElementAddress(array, 0, 1)) + start,
                        static_cast<std::size_t>(bytes),
                        static_cast<std::size_t>(static_cast<std::uint64_t>(bufferStart) * element)};
}

void ComputeBuffer_InternalSetData(ScriptingObjectPtr self, ScriptingArrayPtr array, int managedStart,
                                   int bufferStart, int count, int elementSize)
{
    ComputeBuffer& buffer = Self(self);
    const ManagedRange range = CheckedRange(array, managedStart, bufferStart, count, elementSize);
    buffer.SetData(range.data, range.bytes, range.bufferOffset);
}

void ComputeBuffer_InternalGetData(ScriptingObjectPtr self, ScriptingArrayPtr array, int managedStart,
                                   int bufferStart, int count, int elementSize)
{
    ComputeBuffer& buffer = Self(self);
    const ManagedRange range = CheckedRange(array, managedStart, bufferStart, count, elementSize);
    buffer.GetData(range.data, range.bytes, range.bufferOffset);
}

void ComputeBuffer_SetCounterValue(ScriptingObjectPtr self, std::uint32_t value)
{
    Self(self).SetCounterValue(value);
}

void ComputeBuffer_CopyCount(ScriptingObjectPtr source, ScriptingObjectPtr destination, int destinationOffsetBytes)
{
    ComputeBuffer::CopyCount(BufferOrNull(source), BufferOrNull(destination),
                             static_cast<std::uint32_t>(destinationOffsetBytes));
}

void ComputeBuffer_INTERNAL_CALL_GetNativeBufferPtr(ScriptingObjectPtr self, void** pointer)
{
    const ComputeBuffer& buffer = Self(self);
    GfxDevice* device = GetCurrentGfxDeviceOrMain();
    *pointer = device != nullptr ? device->GetNativeComputeBufferPointer(buffer.GetBufferID()) : nullptr;
}

#define COMPUTE_BUFFER_CALL(name, native) SCRIPTING_INTERNAL_CALL("MoxelEngine.ComputeBuffer::" name, native)

const ScriptingInternalCall kInternalCalls[] = {
    COMPUTE_BUFFER_CALL("InitBuffer", ComputeBuffer_InitBuffer),
    COMPUTE_BUFFER_CALL("DestroyBuffer", ComputeBuffer_DestroyBuffer),
    COMPUTE_BUFFER_CALL("get_count", ComputeBuffer_get_count),
    COMPUTE_BUFFER_CALL("get_stride", ComputeBuffer_get_stride),
    COMPUTE_BUFFER_CALL("InternalSetData", ComputeBuffer_InternalSetData),
    COMPUTE_BUFFER_CALL("InternalGetData", ComputeBuffer_InternalGetData),
    COMPUTE_BUFFER_CALL("SetCounterValue", ComputeBuffer_SetCounterValue),
    COMPUTE_BUFFER_CALL("CopyCount", ComputeBuffer_CopyCount),
    COMPUTE_BUFFER_CALL("INTERNAL_CALL_GetNativeBufferPtr", ComputeBuffer_INTERNAL_CALL_GetNativeBufferPtr),
};

#undef COMPUTE_BUFFER_CALL
} // namespace

void RegisterComputeBufferBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
