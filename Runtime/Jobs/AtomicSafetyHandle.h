#pragma once
// Safety handles: versioned tokens that scripts attach to native buffers so that a use after the
// buffer was released is caught. A handle points at one of the two version words of a pooled node
// (primary or secondary) and carries the version it was made with; releasing the node advances
// both words, so every handle made from it stops passing its checks. The script binding forwards
// the managed handle's two fields here and raises the script exception with the message of the
// failed result. Scripts use a handle from one thread at a time; creation and release are
// lock-free.

#include <cstdint>

// The outcome of a handle operation. Anything but kAtomicSafetyOk carries a message
// (GetAtomicSafetyResultMessage) that the script binding raises as InvalidOperationException
// for the checks.
enum AtomicSafetyResult : int
{
    kAtomicSafetyOk = 0,
    kAtomicSafetyHandleReleased = 1,    // Release or UseSecondaryVersion on an invalid handle (reported)
    kAtomicSafetyBufferDeallocated = 2, // a failed read, write or deallocate check (not reported)
    kAtomicSafetyOutOfMemory = 3,       // Create found no node (reported by the memory manager)
};

const char* GetAtomicSafetyResultMessage(AtomicSafetyResult result);

struct AtomicSafetyHandle
{
    // Low bits of a version: bit 0 and bit 1 grant or block reading and writing, bit 2 marks a
    // handle that must not be disposed. Versions themselves advance in steps of 8.
    static constexpr std::int32_t kReadFlag = 1;
    static constexpr std::int32_t kWriteFlag = 2;
    static constexpr std::int32_t kUndisposableFlag = 4;
    static constexpr std::int32_t kVersionStep = 8;

    std::uint32_t* versionNode; // the node's primary word, or its secondary word 4 bytes further
    std::int32_t version;

    // A handle on a node from the pool (or a new node), referring to its primary word.
    static AtomicSafetyResult Create(AtomicSafetyHandle& handle);
    // Release and UseSecondaryVersion need a valid handle: its version equals its word with the
    // access flags ignored (so a handle marked undisposable is refused too).
    // Invalidates every handle made from the node and returns the node to the pool. An invalid
    // handle reports "The Handle has already been released." and changes nothing.
    static AtomicSafetyResult Release(const AtomicSafetyHandle& handle);
    // Replaces a valid handle by one on its node's secondary word; invalid handles are reported.
    static AtomicSafetyResult UseSecondaryVersion(AtomicSafetyHandle& handle);
    // Invalidates the secondary handles of the primary handle's node; primary handles stay valid.
    // A secondary or null handle is reported and changes nothing.
    static void BumpSecondaryVersion(const AtomicSafetyHandle& handle);
    // Marks the handle as one that CheckDeallocate refuses.
    static void PrepareUndisposable(AtomicSafetyHandle& handle) { handle.version |= kUndisposableFlag; }

    // Each check first needs the handle's version to match its word, all flags ignored. Then a
    // handle that grants itself the access passes; otherwise the word must not block it and the
    // handle must not grant itself only the other access. CheckDeallocate passes only an exact
    // match of a handle not marked undisposable.
    static AtomicSafetyResult CheckRead(const AtomicSafetyHandle& handle);
    static AtomicSafetyResult CheckWrite(const AtomicSafetyHandle& handle);
    static AtomicSafetyResult CheckDeallocate(const AtomicSafetyHandle& handle);

    bool IsSecondary() const { return (reinterpret_cast<std::uintptr_t>(versionNode) & 7) == 4; }
};

// The pool of handle nodes is created at run-time initialisation with 256 nodes and freed at
// run-time clean-up (nodes of handles still alive are not freed); a handle created before that
// creates the pool first.
constexpr int kAtomicSafetyHandleInitialNodes = 256;
