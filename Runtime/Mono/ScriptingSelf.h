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
