#pragma once
// A 16-byte {pointer, tag} word changed only by the processor's 16-byte compare-exchange
// (cmpxchg16b, enabled by -mcx16). The halves are read with two 8-byte atomic loads, tag first:
// every user only moves the tag forward, so a pair whose pointer was read after its tag can only
// be newer than the tag, and a compare-exchange expecting that pair then fails. This keeps reads
// free of locked instructions while every change stays one atomic 16-byte operation.

#include <cstdint>

class alignas(16) AtomicWord128
{
public:
    struct Value
    {
        void* pointer;
        std::uint64_t tag;
    };

    AtomicWord128() = default;
    AtomicWord128(const AtomicWord128&) = delete;
    AtomicWord128& operator=(const AtomicWord128&) = delete;

    Value Load() const
    {
        Value value;
        value.tag = __atomic_load_n(&m_Words[1], __ATOMIC_ACQUIRE);
        value.pointer = reinterpret_cast<void*>(__atomic_load_n(&m_Words[0], __ATOMIC_ACQUIRE));
        return value;
    }
    void* LoadPointer() const
    {
        return reinterpret_cast<void*>(__atomic_load_n(&m_Words[0], __ATOMIC_ACQUIRE));
    }
    std::uint64_t LoadTag() const { return __atomic_load_n(&m_Words[1], __ATOMIC_ACQUIRE); }

    // Only while no other thread can see the word.
    void StorePrivate(void* pointer, std::uint64_t tag)
    {
        __atomic_store_n(&m_Words[0], reinterpret_cast<std::uint64_t>(pointer), __ATOMIC_RELAXED);
        __atomic_store_n(&m_Words[1], tag, __ATOMIC_RELEASE);
    }

    // One full-barrier 16-byte compare-exchange.
    bool CompareExchange(Value expected, Value desired)
    {
        return __sync_bool_compare_and_swap(AsPair(), Pack(expected), Pack(desired));
    }

private:
    static unsigned __int128 Pack(Value value)
    {
        return (static_cast<unsigned __int128>(value.tag) << 64) |
               reinterpret_cast<std::uint64_t>(value.pointer);
    }
    unsigned __int128* AsPair() { return reinterpret_cast<unsigned __int128*>(m_Words); }

    std::uint64_t m_Words[2] = {0, 0}; // pointer, tag
};

static_assert(sizeof(AtomicWord128) == 16 && alignof(AtomicWord128) == 16, "one 16-byte word");
