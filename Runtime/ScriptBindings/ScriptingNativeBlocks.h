#pragma once
// Script objects that own a plain native block rather than an engine object (an animation curve,
// a gradient) keep the block's address in the same field as a wrapper's engine pointer. Natives
// of such classes reach the block through here; a null receiver or an empty field raises
// NullReferenceException "GetRef".

#include <cstring>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

inline void SetScriptingNativeBlock(ScriptingObjectPtr holder, void* block)
{
    std::memcpy(reinterpret_cast<char*>(holder) + kScriptingWrapperNativePointerOffset, &block, sizeof(block));
}

template <class T>
T& GetScriptingNativeBlockOrRaise(ScriptingObjectPtr holder)
{
    auto* block = static_cast<T*>(GetScriptingWrapperNativePointer(holder));
    if (block == nullptr)
        RaiseNullReferenceExceptionFormatted("GetRef");
    return *block;
}
