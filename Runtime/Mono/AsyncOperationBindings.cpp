#include "Runtime/Mono/AsyncOperationBindings.h"

#include <cstring>

#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingMethods.h"

namespace
{
void StoreOperation(ScriptingObjectPtr managed, AsyncOperation* operation)
{
    std::memcpy(reinterpret_cast<char*>(managed) + kScriptingWrapperNativePointerOffset, &operation,
                sizeof(operation));
}

AsyncOperation& SelfOperation(ScriptingObjectPtr self)
{
    auto* operation = static_cast<AsyncOperation*>(GetScriptingWrapperNativePointer(self));
    if (operation == nullptr)
        RaiseNullReferenceForSelf();
    return *operation;
}

// The finalizer's call: it runs on the finalizer thread, when nothing else can reach the object;
// the field is cleared first so that a second call gives nothing back twice.
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    auto* operation = static_cast<AsyncOperation*>(GetScriptingWrapperNativePointer(self));
    if (operation == nullptr)
        return;
    StoreOperation(self, nullptr);
    operation->Release();
}

bool AsyncOperation_get_isDone(ScriptingObjectPtr self)
{
    return SelfOperation(self).IsDone();
}

float AsyncOperation_get_progress(ScriptingObjectPtr self)
{
    return SelfOperation(self).GetProgress();
}

int AsyncOperation_get_priority(ScriptingObjectPtr self)
{
    return SelfOperation(self).GetPriority();
}

void AsyncOperation_set_priority(ScriptingObjectPtr self, int priority)
{
    SetAsyncOperationPriorityFromScript(SelfOperation(self), priority);
}

bool AsyncOperation_get_allowSceneActivation(ScriptingObjectPtr self)
{
    return SelfOperation(self).GetAllowSceneActivation();
}

void AsyncOperation_set_allowSceneActivation(ScriptingObjectPtr self, bool allow)
{
    SelfOperation(self).SetAllowSceneActivation(allow);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AsyncOperation::InternalDestroy", AsyncOperation_InternalDestroy),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AsyncOperation::get_isDone", AsyncOperation_get_isDone),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AsyncOperation::get_progress", AsyncOperation_get_progress),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AsyncOperation::get_priority", AsyncOperation_get_priority),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AsyncOperation::set_priority", AsyncOperation_set_priority),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AsyncOperation::get_allowSceneActivation",
                            AsyncOperation_get_allowSceneActivation),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.AsyncOperation::set_allowSceneActivation",
                            AsyncOperation_set_allowSceneActivation),
};
} // namespace

ScriptingObjectPtr WrapAsyncOperationForScripts(AsyncOperation* operation)
{
    if (operation == nullptr)
        return nullptr;
    CommonScriptingClasses* common = GetCommonScriptingClassesIfExists();
    ScriptingObjectPtr managed = common != nullptr ? NewScriptingObject(common->asyncOperation) : nullptr;
    if (managed == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    StoreOperation(managed, operation);
    return managed;
}

void RegisterAsyncOperationBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
