#pragma once
// The engine object behind the wrapper an internal call is invoked on.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethods.h"

// The object of that class behind the wrapper; a wrapper whose object is gone (or of another
// class) raises NullReferenceException, so call it from an internal call only.
template <class T>
T& ScriptingSelf(ScriptingObjectPtr self)
{
    auto* object = static_cast<Object*>(GetScriptingWrapperNativePointer(self));
    if (object == nullptr || !object->IsDerivedFrom<T>())
        RaiseNullReferenceForSelf();
    return *static_cast<T*>(object);
}

// An engine-object argument the operation needs: a null wrapper, or one whose object is gone (or
// of another class), raises NullReferenceException as for the receiver itself.
template <class T>
T& ScriptingObjectArgument(ScriptingObjectPtr argument)
{
    return ScriptingSelf<T>(argument);
}

// An engine-object argument that may be left out: null for a null wrapper, or one whose object is
// gone or of another class.
template <class T>
T* ScriptingOptionalObject(ScriptingObjectPtr argument)
{
    auto* object = static_cast<Object*>(GetScriptingWrapperNativePointer(argument));
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}
