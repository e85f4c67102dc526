#include "Runtime/Mono/ScriptingInternalCalls.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Mono/AsyncOperationBindings.h"
#include "Runtime/Mono/AtomicSafetyHandleBindings.h"
#include "Runtime/Mono/BehaviourBindings.h"
#include "Runtime/Mono/ComponentBindings.h"
#include "Runtime/Mono/CursorBindings.h"
#include "Runtime/Mono/DesktopServicesBindings.h"
#include "Runtime/Mono/GameObjectBindings.h"
#include "Runtime/Mono/InputBindings.h"
#include "Runtime/Mono/MonoBehaviourBindings.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ObjectBindings.h"
#include "Runtime/Mono/PropertyNameUtilsBindings.h"
#include "Runtime/Mono/ScriptableObjectBindings.h"
#include "Runtime/Mono/SystemInfoBindings.h"
#include "Runtime/Mono/UnsafeUtilityBindings.h"

namespace
{
// The bindings registered ahead of the modules, in this order.
void (*const kStaticRegistrars[])() = {
    &RegisterAtomicSafetyHandleBindings,
    &RegisterUnsafeUtilityBindings,
    &RegisterPropertyNameUtilsBindings,
    &RegisterSystemInfoBindings,
    &RegisterDesktopServicesBindings,
    &RegisterInputBindings,
    &RegisterCursorBindings,
    &RegisterObjectBindings,
    &RegisterComponentBindings,
    &RegisterBehaviourBindings,
    &RegisterMonoBehaviourBindings,
    &RegisterGameObjectBindings,
    &RegisterAsyncOperationBindings,
    &RegisterScriptableObjectBindings,
};
} // namespace

void RegisterScriptingInternalCall(const ScriptingInternalCall& call)
{
    mono_add_internal_call(call.GetName(), call.GetEntryPoint());
}

void RegisterScriptingInternalCalls(const ScriptingInternalCall* calls, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        RegisterScriptingInternalCall(calls[i]);
}

void RegisterAllInternalCalls()
{
    for (void (*registrar)() : kStaticRegistrars)
        registrar();
    GetCallbackRegistry().registerInternalCalls.Invoke();
}

namespace ScriptingInternalCallDetail
{
void RaisePending(std::uint32_t handle)
{
    // The exception object stays on this frame's stack from here on, where the collector sees it.
    MonoObject* exception = mono_gchandle_get_target(handle);
    mono_gchandle_free(handle);
    RaiseWithRuntime(reinterpret_cast<MonoException*>(exception));
}

void RaiseWithRuntime(MonoException* exception)
{
    // Calling through a pointer declared not to return lets instrumented builds forget the
    // abandoned native frames before the runtime unwinds them.
    typedef void (*NoReturnRaise)(MonoException*) __attribute__((noreturn));
    reinterpret_cast<NoReturnRaise>(mono_raise_exception)(exception);
}
} // namespace ScriptingInternalCallDetail
