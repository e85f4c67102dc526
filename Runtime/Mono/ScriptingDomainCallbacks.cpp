#include "Runtime/Mono/ScriptingDomainCallbacks.h"

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Utilities/Word.h"

namespace
{
CallbackArray<> s_DomainLoadCallbacks;
CallbackArray<> s_DomainUnloadCallbacks;
} // namespace

void RegisterScriptingDomainCallbacks(void (*onLoad)(), void (*onUnload)())
{
    s_DomainLoadCallbacks.Register(onLoad);
    s_DomainUnloadCallbacks.Register(onUnload);
}

void InvokeScriptingDomainLoadCallbacks()
{
    s_DomainLoadCallbacks.Invoke();
}

void InvokeScriptingDomainUnloadCallbacks()
{
    s_DomainUnloadCallbacks.Invoke();
}

ScriptingMethodHandle FindCorlibMethod(const char* nameSpace, const char* className, const char* methodName)
{
    MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, className);
    const ScriptingMethodHandle method = FindScriptingMethodInClass(klass, methodName, -1);
    if (method.IsNull())
        ErrorString(FormatString("Unable to find method %s in corlib %s.%s", methodName, nameSpace, className)
                        .c_str());
    return method;
}
