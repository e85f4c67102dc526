#include "Runtime/Threads/AtomicTaggedList.h"

void AtomicTaggedList::Load(AtomicNode*& head, std::uint64_t& tag) const
{
    AtomicWord128::Value value = m_Word.Load();
    head = static_cast<AtomicNode*>(value.pointer);
    tag = value.tag;
}

bool AtomicTaggedList::Add(AtomicNode* first, AtomicNode* last, std::uint64_t expectedTag)
{
    for (;;)
    {
        AtomicWord128::Value value = m_Word.Load();
        if (value.tag != expectedTag)
            return false;
        last->SetNext(static_cast<AtomicNode*>(value.pointer));
        if (m_Word.CompareExchange(value, {first, expectedTag}))
            return true;
    }
}

AtomicNode* AtomicTaggedList::TakeIfHead(AtomicNode* expectedHead, std::uint64_t expectedTag)
{
    if (m_Word.CompareExchange({expectedHead, expectedTag}, {nullptr, expectedTag + 1}))
        return expectedHead;
    return nullptr;
}

AtomicNode* AtomicTaggedList::Clear(std::uint64_t newTag)
{
    for (;;)
    {
        AtomicWord128::Value value = m_Word.Load();
        if (m_Word.CompareExchange(value, {nullptr, newTag}))
            return static_cast<AtomicNode*>(value.pointer);
    }
}
