#include "Runtime/GfxDevice/vulkan/LazyStringList.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

void LazyStringList::Register(int order)
{
    RegisterRuntimeInitializeAndCleanup::Register(&LazyStringList::CreateCallback, &LazyStringList::DestroyCallback,
                                                  order, this);
}

void LazyStringList::CreateCallback(void* list)
{
    static_cast<LazyStringList*>(list)->Create();
}

void LazyStringList::DestroyCallback(void* list)
{
    static_cast<LazyStringList*>(list)->Destroy();
}

void LazyStringList::Create()
{
    if (m_Names == nullptr)
        m_Names = MOXEL_NEW(Names, kMemDynamicArray, m_Label);
}

void LazyStringList::Destroy()
{
    if (m_Names == nullptr)
        return;
    for (core::string* name : *m_Names)
        MOXEL_DELETE(name, m_Label);
    m_Names->clear();
    MOXEL_DELETE(m_Names, kMemDynamicArray);
    m_Names = nullptr;
}

const LazyStringList::Names& LazyStringList::Get()
{
    Create();
    return *m_Names;
}

void LazyStringList::AddUnique(const char* name)
{
    Create();
    const size_t length = std::strlen(name);
    for (const core::string* existing : *m_Names)
    {
        if (existing->size() == length && std::memcmp(existing->c_str(), name, length) == 0)
            return;
    }
    core::string* copy = MOXEL_NEW(core::string, m_Label, name, m_Label);
    if (copy != nullptr && !m_Names->push_back(copy))
        MOXEL_DELETE(copy, m_Label);
}
