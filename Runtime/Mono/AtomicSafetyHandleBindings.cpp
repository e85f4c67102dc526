#include "Runtime/Mono/AtomicSafetyHandleBindings.h"

#include <cstddef>

#include "Runtime/Jobs/AtomicSafetyHandle.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"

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

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AtomicSafetyHandle::Create_Injected", Create_Injected),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AtomicSafetyHandle::Release_Injected", Release_Injected),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AtomicSafetyHandle::PrepareUndisposable", PrepareUndisposable),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AtomicSafetyHandle::UseSecondaryVersion", UseSecondaryVersion),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AtomicSafetyHandle::BumpSecondaryVersion", BumpSecondaryVersion),
    SCRIPTING_INTERNAL_CALL(
        "MoxelEngine.AtomicSafetyHandle::EnforceAllBufferJobsHaveCompletedAndRelease_Injected",
        EnforceAllBufferJobsHaveCompletedAndRelease_Injected),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AtomicSafetyHandle::CheckReadAndThrowNoEarlyOut_Injected",
                            CheckReadAndThrowNoEarlyOut_Injected),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AtomicSafetyHandle::CheckWriteAndThrowNoEarlyOut_Injected",
                            CheckWriteAndThrowNoEarlyOut_Injected),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AtomicSafetyHandle::CheckDeallocateAndThrow_Injected",
                            CheckDeallocateAndThrow_Injected),
};
} // namespace

void RegisterAtomicSafetyHandleBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
