#pragma once
// A global object that lives on the engine heap instead of in static storage: it is created when
// the holder is constructed, at runtime initialisation, or on first access (the policy), always
// under the holder's memory label, and destroyed by the runtime clean-ups. Define the holder as a
// static object; T needs a default constructor. Access is not locked: create from the main thread
// or make sure the object exists before other threads use it.

#include <cstddef>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

enum LazyGlobalPolicy
{
    kLazyGlobalCreateImmediately = 0,
    kLazyGlobalCreateAtInitialization = 1,
    kLazyGlobalCreateOnFirstAccess = 2,
};

template <class T, LazyGlobalPolicy Policy = kLazyGlobalCreateOnFirstAccess>
class LazyGlobal
{
public:
    // Registers the holder's pair with the given order, into the process-wide table unless another
    // table is given.
    explicit LazyGlobal(MemLabelIdentifier label = kMemManager, int order = 0,
                        RuntimeInitializeAndCleanupTable& table = GetRuntimeInitializeAndCleanupTable())
        : m_Object(nullptr), m_Label(label),
          m_Alignment(alignof(T) > kDefaultMemoryAlignment ? alignof(T) : kDefaultMemoryAlignment)
    {
        table.Register(Policy == kLazyGlobalCreateOnFirstAccess ? nullptr : &Initialize, &Cleanup, order,
                       this);
        if (Policy == kLazyGlobalCreateImmediately)
            Create();
    }

    LazyGlobal(const LazyGlobal&) = delete;
    LazyGlobal& operator=(const LazyGlobal&) = delete;

    // The object, created first when it does not exist; null only when its allocation failed.
    T* Get()
    {
        if (m_Object == nullptr)
            Create();
        return m_Object;
    }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

private:
    void Create()
    {
        void* memory = AllocateWithLabel(sizeof(T), m_Alignment, m_Label, kAllocDefault, __FILE__, __LINE__);
        if (memory != nullptr)
            m_Object = new (memory) T();
    }

    static void Initialize(void* userData)
    {
        LazyGlobal* holder = static_cast<LazyGlobal*>(userData);
        if (holder->m_Object == nullptr)
            holder->Create();
    }

    static void Cleanup(void* userData)
    {
        LazyGlobal* holder = static_cast<LazyGlobal*>(userData);
        if (holder->m_Object == nullptr)
            return;
        holder->m_Object->~T();
        FreeWithLabel(holder->m_Object, holder->m_Label);
        holder->m_Object = nullptr;
    }

    T* m_Object;
    MemLabelIdentifier m_Label;
    size_t m_Alignment;
};
