#pragma once
// How a module's initialise and clean-up callbacks create and release the object they publish
// through a module-interface pointer (ModuleInterfaces.h). Creating keeps an object that is already
// published, so a pointer is never replaced while set; releasing destroys the object under the
// label it was made with and stores null as its last act.

#include "Runtime/Allocator/MemoryMacros.h"

template <class T>
void CreateModuleInterface(T* (*get)(), void (*set)(T*), MemLabelIdentifier label)
{
    if (get() != nullptr)
        return;
    set(MOXEL_NEW(T, label));
}

template <class T>
void ReleaseModuleInterface(T* (*get)(), void (*set)(T*), MemLabelIdentifier label)
{
    T* module = get();
    if (module == nullptr)
        return;
    MOXEL_DELETE(module, label);
    set(nullptr);
}
