#include "Runtime/Mono/AtomicSafetyHandleBindings.h"

#include <cstddef>

#include "Runtime/Jobs/AtomicSafetyHandle.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingExceptions.h"

// The managed struct is {IntPtr versionNode; int version} with sequential layout, so a reference
// to it is a reference to the native handle.
static_assert(sizeof(AtomicSafetyHandle) == 16 && offsetof(AtomicSafetyHandle, versionNode) == 0 &&
                  offsetof(AtomicSafetyHandle, version) == 8,
              "the native handle matches the managed struct");

namespace
{
void RaiseIfFailed(AtomicSafetyResult result)
{
    if (result != kAtomicSafetyOk)
        RaiseInvalidOperationException("%s", GetAtomicSafetyResultMessage(result));
}

void Create_Injected(AtomicSafetyHandle* handle)
{
    // Out of memory leaves a null handle and is reported by the memory manager.
    AtomicSafetyHandle::Create(*handle);
}

void Release_Injected(AtomicSafetyHandle* handle)
{
    AtomicSafetyHandle::Release(*handle);
}

void EnforceAllBufferJobsHaveCompletedAndRelease_Injected(AtomicSafetyHandle* handle)
{
    AtomicSafetyHandle::Release(*handle);
}

void PrepareUndisposable(AtomicSafetyHandle* handle)
{
    handle->version |= AtomicSafetyHandle::kUndisposableFlag;
}

void UseSecondaryVersion(AtomicSafetyHandle* handle)
{
    AtomicSafetyHandle::UseSecondaryVersion(*handle);
}

void BumpSecondaryVersion(AtomicSafetyHandle* handle)
{
    AtomicSafetyHandle::BumpSecondaryVersion(*handle);
}

void CheckReadAndThrowNoEarlyOut_Injected(AtomicSafetyHandle* handle)
{
    RaiseIfFailed(AtomicSafetyHandle::CheckRead(*handle));
}

void CheckWriteAndThrowNoEarlyOut_Injected(AtomicSafetyHandle* handle)
{
    RaiseIfFailed(AtomicSafetyHandle::CheckWrite(*handle));
}

void CheckDeallocateAndThrow_Injected(AtomicSafetyHandle* handle)
{
    RaiseIfFailed(AtomicSafetyHandle::CheckDeallocate(*handle));
}

struct InternalCall
{
    const char* name;
    const void* function;
};

#define SAFETY_HANDLE_CALL(name)                                                                             \
    {                                                                                                        \
        "MoxelEngine.AtomicSafetyHandle::" #name, reinterpret_cast<const void*>(&name)                       \
    }
const InternalCall s_InternalCalls[] = {
    SAFETY_HANDLE_CALL(Create_Injected),
    SAFETY_HANDLE_CALL(Release_Injected),
    SAFETY_HANDLE_CALL(PrepareUndisposable),
    SAFETY_HANDLE_CALL(UseSecondaryVersion),
    SAFETY_HANDLE_CALL(BumpSecondaryVersion),
    SAFETY_HANDLE_CALL(EnforceAllBufferJobsHaveCompletedAndRelease_Injected),
    SAFETY_HANDLE_CALL(CheckReadAndThrowNoEarlyOut_Injected),
    SAFETY_HANDLE_CALL(CheckWriteAndThrowNoEarlyOut_Injected),
    SAFETY_HANDLE_CALL(CheckDeallocateAndThrow_Injected),
};
#undef SAFETY_HANDLE_CALL
} // namespace

void RegisterAtomicSafetyHandleBindings()
{
    for (const InternalCall& call : s_InternalCalls)
        mono_add_internal_call(call.name, call.function);
}
