#pragma once
// Script objects that own a plain native block rather than an engine object (an animation curve,
// a gradient) keep the block's address in the same field as a wrapper's engine pointer. Natives
// of such classes reach the block through here; a null receiver or an empty field raises
// NullReferenceException "GetRef".

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

inline void SetScriptingNativeBlock(ScriptingObjectPtr holder, void* block)
{
    std::memcpy(reinterpret_cast<char*>(holder) + kScriptingWrapperNativePointerOffset, &block,
                sizeof(block));
}

template <class T>
T& GetScriptingNativeBlockOrRaise(ScriptingObjectPtr holder)
{
    auto* block = static_cast<T*>(GetScriptingWrapperNativePointer(holder));
    if (block == nullptr)
        RaiseNullReferenceExceptionFormatted("GetRef");
    return *block;
}

// A new block in its default state, owned by the holder from now on (the managed constructors'
// Init); InvalidOperationException "The <what> could not be made" when memory runs out.
template <class T>
T& MakeScriptingNativeBlock(ScriptingObjectPtr holder, const char* what)
{
    T* block = MOXEL_NEW(T, kMemNewDelete);
    if (block == nullptr)
        RaiseInvalidOperationException("The %s could not be made", what);
    SetScriptingNativeBlock(holder, block);
    return *block;
}

// Frees the holder's block and clears its field, so that a second call does nothing (the managed
// finalizers' Cleanup); a null holder or an empty field is ignored.
template <class T>
void FreeScriptingNativeBlock(ScriptingObjectPtr holder)
{
    auto* block = static_cast<T*>(GetScriptingWrapperNativePointer(holder));
    if (block == nullptr)
        return;
    SetScriptingNativeBlock(holder, nullptr);
    MOXEL_DELETE(block, kMemNewDelete);
}
