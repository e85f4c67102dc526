#pragma once
// Registration of the engine's internal calls: the natives that managed code calls by their
// script-visible names ("MoxelEngine.Transform::get_position"). Every binding registers its
// natives here and nowhere else, because registration is what makes a native's raised managed
// exceptions safe:
//
// A native raises a managed exception with the Raise functions of ScriptingExceptions.h, which
// never return. Registered here, a native runs inside a trampoline: a raise unwinds the native's
// C++ frames (every destructor runs: strings are freed, locks released) back to the trampoline,
// which hands the exception to the runtime only after the native's frames are gone. A native
// registered with the runtime directly would skip those destructors.
//
// How a binding file registers its calls:
//
//     namespace
//     {
//     int Transform_get_childCount(MonoObject* self)
//     {
//         Transform* transform = ...;
//         if (transform == nullptr)
//             RaiseNullReferenceForSelf();
//         return transform->GetChildCount();
//     }
//
//     const ScriptingInternalCall kTransformCalls[] = {
//         SCRIPTING_INTERNAL_CALL("MoxelEngine.Transform::get_childCount", Transform_get_childCount),
//     };
//     } // namespace
//
//     void RegisterTransformBindings()
//     {
//         RegisterScriptingInternalCalls(kTransformCalls);
//     }
//
// and RegisterTransformBindings joins the registrar table of RegisterAllInternalCalls
// (ScriptingInternalCalls.cpp); a module registers its registrar as its internal-call callback
// (RegisterModuleCallbacks) instead. Natives take and return what the managed declaration passes:
// managed objects as MonoObject* (or MonoString*, MonoArray*), value types by value, ref and out
// parameters as pointers. The names must stay valid for the life of the process (literals).
// Registration runs on the main thread before any script runs.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "Runtime/Mono/MonoTypes.h"

// A managed bool argument as it arrives: one byte of which only zero or non-zero counts (a C++
// bool parameter would take any other byte value as an invalid bool). Natives pass on exactly
// value != 0; bool results are returned as bool.
using ScriptingBool = std::uint8_t;

// One native under its script-visible name; made only by SCRIPTING_INTERNAL_CALL.
class ScriptingInternalCall
{
public:
    const char* GetName() const { return m_Name; }
    // The trampoline the runtime calls.
    const void* GetEntryPoint() const { return m_EntryPoint; }

private:
    ScriptingInternalCall(const char* name, const void* entryPoint) : m_Name(name), m_EntryPoint(entryPoint)
    {
    }
    template <auto Native>
    friend ScriptingInternalCall MakeScriptingInternalCall(const char* name);

    const char* m_Name;
    const void* m_EntryPoint;
};

void RegisterScriptingInternalCall(const ScriptingInternalCall& call);
void RegisterScriptingInternalCalls(const ScriptingInternalCall* calls, std::size_t count);
template <std::size_t N>
void RegisterScriptingInternalCalls(const ScriptingInternalCall (&calls)[N])
{
    RegisterScriptingInternalCalls(calls, N);
}

// Runs the static binding registrars, then the internal-call callbacks the modules registered.
// Called once while the runtime starts, after the root domain exists.
void RegisterAllInternalCalls();

namespace ScriptingInternalCallDetail
{
// How many trampolines' natives run on this thread since its latest call into managed code. Read
// and written on every internal call, so it is kept inline.
inline thread_local int t_NativeDepth = 0;

// True while a trampoline's native runs on this thread outside any managed call it made: a raise
// then unwinds to that trampoline.
inline bool IsInsideNative()
{
    return t_NativeDepth > 0;
}

// Marks a trampoline's native as running.
class NativeFrame
{
public:
    NativeFrame() { ++t_NativeDepth; }
    ~NativeFrame() { --t_NativeDepth; }
    NativeFrame(const NativeFrame&) = delete;
    NativeFrame& operator=(const NativeFrame&) = delete;
};
} // namespace ScriptingInternalCallDetail

// Around a call from native code into managed code (InvokeScriptingMethod and the static calls):
// a native that managed code calls in turn raises to its own trampoline, never across the managed
// frames to one further out.
class ScriptingManagedCallScope
{
public:
    ScriptingManagedCallScope() : m_SavedDepth(ScriptingInternalCallDetail::t_NativeDepth)
    {
        ScriptingInternalCallDetail::t_NativeDepth = 0;
    }
    ~ScriptingManagedCallScope() { ScriptingInternalCallDetail::t_NativeDepth = m_SavedDepth; }
    ScriptingManagedCallScope(const ScriptingManagedCallScope&) = delete;
    ScriptingManagedCallScope& operator=(const ScriptingManagedCallScope&) = delete;

private:
    int m_SavedDepth;
};

// What follows is the machinery behind SCRIPTING_INTERNAL_CALL.
namespace ScriptingInternalCallDetail
{
// What a raise inside a native throws: a GC handle that keeps the exception object alive and in
// place while the native's frames unwind.
struct PendingException
{
    std::uint32_t handle;
};

// Frees the handle and raises its exception in the calling script; never returns.
[[noreturn]] void RaisePending(std::uint32_t handle);
// Hands the exception to the runtime, which unwinds from the caller's frame to the managed
// handler without running destructors.
[[noreturn]] void RaiseWithRuntime(MonoException* exception);

template <auto Native>
struct Trampoline;

template <typename Result, typename... Arguments, Result (*Native)(Arguments...)>
struct Trampoline<Native>
{
    static Result Invoke(Arguments... arguments)
    {
        std::uint32_t pending;
        {
            NativeFrame frame;
            try
            {
                return Native(std::forward<Arguments>(arguments)...);
            }
            catch (const PendingException& exception)
            {
                pending = exception.handle;
            }
        }
        // The native's frames and this one's scope are gone; the runtime unwinds from here.
        RaisePending(pending);
    }
};
} // namespace ScriptingInternalCallDetail

template <auto Native>
ScriptingInternalCall MakeScriptingInternalCall(const char* name)
{
    return ScriptingInternalCall(
        name, reinterpret_cast<const void*>(&ScriptingInternalCallDetail::Trampoline<Native>::Invoke));
}

#define SCRIPTING_INTERNAL_CALL(name, native) MakeScriptingInternalCall<&native>(name)
