#pragma once
// A process-wide list of names that exists from the runtime's initialisers (or its first use,
// whichever comes first) until the runtime's clean-ups. The list is a static pointer to a heap
// record, so a list defined at namespace scope needs no constructor to run before main and is
// freed while the memory manager still stands. Each name is a separately allocated string whose
// characters never move, so other lists may keep pointers to them until the list is destroyed.
// Main thread only.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class LazyStringList
{
public:
    typedef dynamic_array<core::string*> Names;

    // Constant-initialisable: the pointer is null until Create.
    constexpr explicit LazyStringList(MemLabelIdentifier label) : m_Label(label), m_Names(nullptr) {}

    // Registers Create and Destroy with the runtime's initialise/clean-up table at the order.
    void Register(int order);
    // Allocates the record; nothing when it exists.
    void Create();
    // Frees every string, then the array, then the record.
    void Destroy();

    // The names, created on demand.
    const Names& Get();
    // Appends a copy of the name unless an equal one (same length and bytes) is there already.
    void AddUnique(const char* name);

private:
    static void CreateCallback(void* list);
    static void DestroyCallback(void* list);

    MemLabelIdentifier m_Label;
    Names* m_Names;
};
