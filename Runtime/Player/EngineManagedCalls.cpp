#include "Runtime/Player/EngineManagedCalls.h"

#include "Runtime/Mono/ScriptingInvocation.h"

namespace
{
// Null when there is nothing to call.
const ScriptingMethodHandle* FindHelper(EngineHelperMethod method)
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesIfExists();
    if (common == nullptr || (common->*method).IsNull())
        return nullptr;
    return &(common->*method);
}
} // namespace

void CallEngineHelper(EngineHelperMethod method)
{
    const ScriptingMethodHandle* helper = FindHelper(method);
    if (helper == nullptr)
        return;
    ScriptingInvocation invocation(*helper);
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void CallEngineHelper(EngineHelperMethod method, std::int32_t argument)
{
    const ScriptingMethodHandle* helper = FindHelper(method);
    if (helper == nullptr)
        return;
    ScriptingInvocation invocation(*helper);
    invocation.Arguments().AddInt(argument);
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}
