#pragma once
// The behaviour managers: the drivers of the three per-frame callbacks of running behaviours
// (Update once per frame, FixedUpdate once per fixed time step, LateUpdate once per frame late).
// Each keeps its behaviours by execution order (ascending, signed), and within one order in the
// order they were added. A behaviour added during a pass waits for the next pass; one removed
// before its turn is not called. A behaviour registers one list node of its own per manager and
// removes itself by unlinking that node (ListNode::RemoveFromList or RemoveBehaviour). The three
// managers exist between Behaviour::InitializeClass and Behaviour::CleanupClass. Main thread only.

#include <cstdint>
#include <map>
#include <utility>

#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Core/Containers/STLAllocator.h"

class Behaviour;

typedef ListNode<Behaviour> BehaviourListNode;

class BehaviourManager
{
public:
    BehaviourManager() = default;
    // Frees the lists of every order; nodes still registered are left unlinked.
    virtual ~BehaviourManager() = default;
    BehaviourManager(const BehaviourManager&) = delete;
    BehaviourManager& operator=(const BehaviourManager&) = delete;

    // Runs one pass of the manager's callback over its behaviours.
    virtual void Update() = 0;

    // Unlinks the node from any list and files it at the end of the order's waiting list; the
    // first behaviour of an order makes the order's lists, which then live as long as the manager.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    static void RemoveBehaviour(BehaviourListNode& node) { node.RemoveFromList(); }

protected:
    // One pass: every order's waiting list joins its main list, then order by order each node is
    // taken from a local copy of the main list, put back at its end and its owner called.
    void RunPass(void (Behaviour::*operation)());

private:
    struct Lists
    {
        List<Behaviour> main;
        List<Behaviour> added;
    };
    typedef std::map<int, Lists, std::less<int>, stl_allocator<std::pair<const int, Lists>, kMemBaseObject>>
        OrderMap;

    OrderMap m_Orders;
};

// Calls Behaviour::Update.
class UpdateBehaviourManager final : public BehaviourManager
{
public:
    void Update() override;
};

// Calls Behaviour::FixedUpdate.
class FixedUpdateBehaviourManager final : public BehaviourManager
{
public:
    void Update() override;
};

// Calls Behaviour::LateUpdate.
class LateUpdateBehaviourManager final : public BehaviourManager
{
public:
    void Update() override;
};

// The managers; null (reported) outside the life of the behaviour class.
BehaviourManager* GetBehaviourManager();
BehaviourManager* GetFixedBehaviourManager();
BehaviourManager* GetLateBehaviourManager();

// Makes the three managers (nothing when they exist); false, with an error, when memory could not
// be had. DestroyBehaviourManagers deletes them.
bool CreateBehaviourManagers();
void DestroyBehaviourManagers();
