#pragma once
// A tagged list word: a chain of AtomicNodes and a version tag in one 16-byte word, embedded in
// the object that owns it (a job group keeps its jobs and continuations in one). The owner gives
// the tag its meaning; operations keep it, set it or advance it, and the owner only moves it
// forward. Add succeeds only while the tag holds the expected value, which lets a list accept
// entries only in one state of its owner.

#include <cstdint>

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicWord128.h"

class alignas(16) AtomicTaggedList
{
public:
    AtomicTaggedList() = default;
    AtomicTaggedList(const AtomicTaggedList&) = delete;
    AtomicTaggedList& operator=(const AtomicTaggedList&) = delete;

    void Load(AtomicNode*& head, std::uint64_t& tag) const;
    AtomicNode* LoadHead() const { return static_cast<AtomicNode*>(m_Word.LoadPointer()); }
    std::uint64_t LoadTag() const { return m_Word.LoadTag(); }
    // Only while no other thread can see the word.
    void StorePrivate(AtomicNode* head, std::uint64_t tag) { m_Word.StorePrivate(head, tag); }

    // Prepends the chain first..last while the tag equals expectedTag; false once it differs.
    bool Add(AtomicNode* first, AtomicNode* last, std::uint64_t expectedTag);
    // {expectedHead, expectedTag} becomes {null, expectedTag + 1}; returns expectedHead on success.
    AtomicNode* TakeIfHead(AtomicNode* expectedHead, std::uint64_t expectedTag);
    // Swaps in {null, newTag} whatever the word held and returns the previous chain.
    AtomicNode* Clear(std::uint64_t newTag);

private:
    AtomicWord128 m_Word;
};
