#include "Runtime/BaseClasses/ActiveGameObjectLists.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
ActiveGameObjectLists* s_ActiveGameObjectLists = nullptr;

void MakeEmpty(ActiveGameObjectNode& head)
{
    head.next = &head;
    head.previous = &head;
    head.owner = nullptr;
}

void UnlinkAll(ActiveGameObjectNode& head)
{
    ActiveGameObjectNode* node = head.next;
    while (node != &head)
    {
        ActiveGameObjectNode* following = node->next;
        node->next = nullptr;
        node->previous = nullptr;
        node = following;
    }
    MakeEmpty(head);
}
} // namespace

void ActiveGameObjectNode::Unlink()
{
    if (previous == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    next = nullptr;
    previous = nullptr;
}

void ActiveGameObjectNode::InsertBefore(ActiveGameObjectNode& head)
{
    Unlink();
    previous = head.previous;
    next = &head;
    head.previous->next = this;
    head.previous = this;
}

ActiveGameObjectLists* GetActiveGameObjectLists()
{
    return s_ActiveGameObjectLists;
}

bool CreateActiveGameObjectLists()
{
    if (s_ActiveGameObjectLists != nullptr)
        return true;
    s_ActiveGameObjectLists = MOXEL_NEW(ActiveGameObjectLists, kMemBaseObject);
    if (s_ActiveGameObjectLists == nullptr)
    {
        ErrorString("The lists of active game objects could not be allocated.");
        return false;
    }
    MakeEmpty(s_ActiveGameObjectLists->tagged);
    MakeEmpty(s_ActiveGameObjectLists->untagged);
    return true;
}

void DestroyActiveGameObjectLists()
{
    if (s_ActiveGameObjectLists == nullptr)
        return;
    UnlinkAll(s_ActiveGameObjectLists->tagged);
    UnlinkAll(s_ActiveGameObjectLists->untagged);
    MOXEL_DELETE(s_ActiveGameObjectLists, kMemBaseObject);
    s_ActiveGameObjectLists = nullptr;
}
