#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
UpdateBehaviourManager* s_UpdateManager = nullptr;
FixedUpdateBehaviourManager* s_FixedUpdateManager = nullptr;
LateUpdateBehaviourManager* s_LateUpdateManager = nullptr;

template <class Manager>
Manager* ReportMissing(Manager* manager, const char* name)
{
    if (manager == nullptr)
        ErrorString(FormatString("The %s behaviour manager does not exist: the Behaviour class is not "
                                 "initialized.",
                                 name)
                        .c_str());
    return manager;
}

template <class Manager>
void DestroyManager(Manager*& manager)
{
    if (manager != nullptr)
        MOXEL_DELETE(manager, kMemBaseObject);
    manager = nullptr;
}
} // namespace

void BehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    // The node leaves its current list even when it is about to be filed in the same one, so a
    // behaviour added again goes behind the others of its order.
    node.RemoveFromList();
    m_Orders[executionOrder].added.PushBack(node);
}

void BehaviourManager::RunPass(void (Behaviour::*operation)())
{
    for (auto& entry : m_Orders)
        entry.second.main.SpliceBack(entry.second.added);

    // Orders made during the pass hold only waiting nodes, so reaching them here calls nothing.
    for (auto& entry : m_Orders)
    {
        Lists& lists = entry.second;
        // Nodes removed during the pass leave this list with their behaviour and so are not
        // called; nodes added during the pass go to the waiting list.
        List<Behaviour> execute;
        execute.SpliceBack(lists.main);
        while (BehaviourListNode* node = execute.First())
        {
            lists.main.PushBack(*node);
            if (Behaviour* behaviour = node->GetOwner())
                (behaviour->*operation)();
        }
    }
}

void UpdateBehaviourManager::Update()
{
    RunPass(&Behaviour::Update);
}

void FixedUpdateBehaviourManager::Update()
{
    RunPass(&Behaviour::FixedUpdate);
}

void LateUpdateBehaviourManager::Update()
{
    RunPass(&Behaviour::LateUpdate);
}

BehaviourManager* GetBehaviourManager()
{
    return ReportMissing(s_UpdateManager, "update");
}

BehaviourManager* GetFixedBehaviourManager()
{
    return ReportMissing(s_FixedUpdateManager, "fixed-update");
}

BehaviourManager* GetLateBehaviourManager()
{
    return ReportMissing(s_LateUpdateManager, "late-update");
}

bool CreateBehaviourManagers()
{
    if (s_UpdateManager == nullptr)
        s_UpdateManager = MOXEL_NEW(UpdateBehaviourManager, kMemBaseObject);
    if (s_FixedUpdateManager == nullptr)
        s_FixedUpdateManager = MOXEL_NEW(FixedUpdateBehaviourManager, kMemBaseObject);
    if (s_LateUpdateManager == nullptr)
        s_LateUpdateManager = MOXEL_NEW(LateUpdateBehaviourManager, kMemBaseObject);
    if (s_UpdateManager == nullptr || s_FixedUpdateManager == nullptr || s_LateUpdateManager == nullptr)
    {
        ErrorString("The behaviour managers could not be created: out of memory.");
        DestroyBehaviourManagers();
        return false;
    }
    return true;
}

void DestroyBehaviourManagers()
{
    DestroyManager(s_UpdateManager);
    DestroyManager(s_FixedUpdateManager);
    DestroyManager(s_LateUpdateManager);
}
