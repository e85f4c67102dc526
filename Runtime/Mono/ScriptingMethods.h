#pragma once
// Managed methods as small value handles, found by name in a class and its bases; managed objects
// created plain or constructed; methods invoked with their exceptions handed back, never raised.
// Safe on any thread attached to the runtime; construction refuses unattached threads.

#include <cstdint>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Mono/MonoTypes.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

class Object;
class ScriptingArguments;

typedef MonoObject* ScriptingObjectPtr;
typedef MonoClass* ScriptingClassPtr;

// A method and whether it takes an implicit this; {null, 0} is no method.
struct ScriptingMethodHandle
{
    MonoMethod* method = nullptr;
    std::uint8_t isInstance = 0;

    bool IsNull() const { return method == nullptr; }
    bool operator==(const ScriptingMethodHandle& other) const
    {
        return method == other.method && isInstance == other.isInstance;
    }
};

// Filters of the method search; 0 is none.
enum ScriptingMethodSearchFlags : int
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodWithoutParameters = 4,
    kScriptingMethodThisClassOnly = 8,
};

// False when the flags exclude a method of that kind: bit 2 instance methods, bit 1 static ones,
// bit 4 methods with parameters.
bool MethodMatchesSearchFlags(int flags, bool isInstance, int parameterCount);
// Whether the flags hold any of the filter bits 1, 2 and 4.
bool HasMethodSearchFilter(int flags);

// The first method of that exact name the class declares, in the runtime's order, with that many
// parameters (-1: any), that is not an uninstantiated generic definition and passes the filter;
// when the class has none, its parent, and so on (flag 8: the class alone). A method declared in a
// derived class hides one of the same name in its base. A method whose signature cannot be read
// ends the search: the runtime's loader error is logged and no method is found.
ScriptingMethodHandle FindScriptingMethodInClassFiltered(ScriptingClassPtr klass, const char* name,
                                                         int parameterCount, int flags);
ScriptingMethodHandle FindScriptingMethodInClass(ScriptingClassPtr klass, const char* name,
                                                 int parameterCount);

// The handle of a raw method; the empty handle for null or for a method whose signature cannot be
// read (the loader error is logged then).
ScriptingMethodHandle MakeScriptingMethodHandle(MonoMethod* method);
// The implementation of the method that the object's class uses.
ScriptingMethodHandle GetVirtualScriptingMethod(ScriptingObjectPtr object, ScriptingMethodHandle method);
// Appends a handle for every method the class itself declares, in the runtime's order.
void GetScriptingMethodsOfClass(ScriptingClassPtr klass, dynamic_array<ScriptingMethodHandle>& out);

// Questions about a method; the handle must not be empty.
const char* ScriptingMethodGetName(ScriptingMethodHandle method);
inline bool ScriptingMethodIsInstance(ScriptingMethodHandle method)
{
    return method.isInstance != 0;
}
int ScriptingMethodGetParamCount(ScriptingMethodHandle method);
MonoType* ScriptingMethodGetReturnType(ScriptingMethodHandle method);
// The type of the parameter at index (from 0); null for a negative index or one past the last.
MonoType* ScriptingMethodGetParamType(ScriptingMethodHandle method, int index);
bool ScriptingMethodHasAttribute(ScriptingMethodHandle method, ScriptingClassPtr attributeClass);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodHandle method);

// A new object of the class in the current domain, without running a constructor; null for a null
// class or when the runtime makes none.
ScriptingObjectPtr NewScriptingObject(ScriptingClassPtr klass);
// A new object on which the parameterless constructor has run (see CallDefaultConstructor).
ScriptingObjectPtr NewScriptingObjectConstructed(ScriptingClassPtr klass, ScriptingObjectPtr* exception);

// Runs the parameterless constructor the object's class declares, with its exception in
// *exception (null when it threw none or the class declares no such constructor). On a thread that
// is not attached to the runtime it logs "Thread is not attached to scripting runtime" and asks
// the runtime nothing.
void CallDefaultConstructor(ScriptingObjectPtr object, ScriptingObjectPtr* exception);
// The same, logging the exception; a null object is ignored.
void CallDefaultConstructorLogged(ScriptingObjectPtr object);

// The native address a managed wrapper holds in its first field; null for a null object. Read by
// nearly every binding, so it is kept inline.
inline void* GetScriptingWrapperNativePointer(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    void* pointer;
    std::memcpy(&pointer, reinterpret_cast<const char*>(wrapper) + kScriptingWrapperNativePointerOffset,
                sizeof(pointer));
    return pointer;
}

inline ScriptingObjectPtr ScriptingNullForClass(ScriptingClassPtr)
{
    return nullptr;
}
void InitScriptingObject(ScriptingObjectPtr object);
unsigned GetScriptingObjectSize(ScriptingObjectPtr object);

// Calls the method on target (null for a static method; for a value type the address of its data)
// with the arguments (null for none). A managed exception comes back in *exception, which must not
// be null; the result is the runtime's (null for a method without a return value). An argument
// list that refused an argument is not passed: nothing is called and the result is null.
ScriptingObjectPtr InvokeScriptingMethod(ScriptingMethodHandle method, void* target,
                                         ScriptingArguments* arguments, ScriptingObjectPtr* exception);
