#include "Runtime/Mono/UnsafeUtilityBindings.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
// The memory label of a managed allocator value; false for values that name no label.
bool LabelOfAllocator(int allocator, MemLabelIdentifier& label)
{
    switch (allocator)
    {
    case 2:
        label = kMemTempAlloc;
        return true;
    case 3:
        label = kMemTempJobAlloc;
        return true;
    case 4:
        label = kMemNativeArray;
        return true;
    default:
        return false;
    }
}

void* Malloc(std::int32_t size, std::int32_t alignment, std::int32_t allocator)
{
    if (size < 0)
        RaiseArgumentException("Cannot allocate a negative size (%d bytes)", size);
    if (alignment <= 0 || (alignment & (alignment - 1)) != 0)
        RaiseArgumentException("The alignment must be a positive power of two, not %d", alignment);
    MemLabelIdentifier label;
    if (!LabelOfAllocator(allocator, label))
        return nullptr;
    return AllocateWithLabel(static_cast<std::size_t>(size), static_cast<std::size_t>(alignment), label,
                             kAllocDefault, "", __LINE__);
}

void Free(void* memory, std::int32_t allocator)
{
    MemLabelIdentifier label;
    if (LabelOfAllocator(allocator, label))
        FreeWithLabel(memory, label);
}

void MemCpy(void* destination, const void* source, std::int32_t size)
{
    if (size < 0)
        RaiseArgumentException("Cannot copy a negative size (%d bytes)", size);
    std::memcpy(destination, source, static_cast<std::size_t>(size));
}

std::int32_t SizeOfStruct(MonoObject* type)
{
    if (type == nullptr)
        RaiseArgumentNullException("type");
    return ScriptingTypeValueSize(type);
}

void LogError(MonoString* message, MonoString* fileName, std::int32_t line)
{
    core::string text;
    core::string file;
    ScriptingStringToEngineString(text, message);
    ScriptingStringToEngineString(file, fileName);
    ReportLogMessage(text.c_str(), 0, file.c_str(), line, kLogModeErrorNoStackTrace, 0, 0, 0);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.UnsafeUtility::Malloc", Malloc),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.UnsafeUtility::Free", Free),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.UnsafeUtility::MemCpy", MemCpy),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.UnsafeUtility::SizeOfStruct", SizeOfStruct),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.UnsafeUtility::LogError", LogError),
};
} // namespace

void RegisterUnsafeUtilityBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
