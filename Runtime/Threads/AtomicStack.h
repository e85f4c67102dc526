#pragma once
// A lock-free last-in-first-out stack of caller-owned AtomicNodes. The top pointer and a tag form
// one 16-byte word; every change advances the tag, so a pop that read an old top cannot succeed
// after the stack changed (no ABA). Any number of threads may push and pop at once. The stack
// never allocates or frees nodes; nodes still on it when it is destroyed remain the caller's.
// Embedded stacks start empty and need no clean-up; CreateAtomicStack makes one with label Thread.

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"

class alignas(16) AtomicStack
{
public:
    AtomicStack() = default;
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node) { PushAll(node, node); }
    // Pushes a chain already linked from first to last; pops then return first, ..., last.
    void PushAll(AtomicNode* first, AtomicNode* last);
    AtomicNode* Pop();
    // Takes the whole chain, top first; null when empty.
    AtomicNode* PopAll();
    bool IsEmpty() const { return m_Top.LoadPointer() == nullptr; }

private:
    AtomicWord128 m_Top;
};

AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
