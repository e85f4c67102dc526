#pragma once
// User lists: two-way links between an object and the objects that use it (a clip and the
// components that play it, a controller and its animators). Either side finds and notifies the
// other and leaves in constant time, by swapping the last entry into the gap. A UserList links to
// other lists (many to many) or to UserListNodes (a node sits in at most one list); both ends are
// members of the objects they stand for, and destroying either end unlinks it from every peer.
// Main thread only; nothing is locked. Ends cannot be copied or moved: peers hold their addresses.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"

class Object;
class UserList;
struct MessageIdentifier;
struct MessageData;

// One link. peer is a UserList, or a UserListNode when indexInPeer is -1; for a list peer,
// indexInPeer is the position of the matching back entry in that list.
struct UserListEntry
{
    void* peer;
    std::int32_t indexInPeer;
};

class UserListNode
{
public:
    explicit UserListNode(Object* target) : m_Target(target), m_Link{nullptr, -1} {}
    ~UserListNode() { Clear(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    // Leaves the node's list; returns the list it left, null when it was in none.
    UserList* Clear();

    Object* GetTarget() const { return m_Target; }
    UserList* GetList() const { return static_cast<UserList*>(m_Link.peer); }
    // Position of the node's entry in its list; -1 when in none.
    std::int32_t GetIndex() const { return m_Link.indexInPeer; }
    bool IsInList() const { return m_Link.peer != nullptr; }

private:
    friend class UserList;

    Object* m_Target;
    // {list, position in it}: the same pair a list keeps for a list peer, so back links of
    // either kind are repaired alike.
    UserListEntry m_Link;
};

class UserList
{
public:
    explicit UserList(Object* target, MemLabelIdentifier label = kMemDynamicArray)
        : m_Target(target), m_Entries(label)
    {
    }
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    // Links the two lists both ways; the same pair may be linked more than once. Links nothing
    // and reports when storage for either entry cannot be had.
    bool AddUser(UserList& other);
    // Moves the node into this list, out of any list it was in before.
    bool AddUser(UserListNode& node);

    // Unlinks every peer (nodes are reset, each peer list loses its back entry) and frees the
    // entry storage.
    void Clear();

    // Swap-removes entry index without touching the peer's back entry: the caller owns that end.
    void RemoveEntryAt(std::int32_t index);
    // The {pointer, index} pair in the peer that points back at entry index.
    UserListEntry& GetBackLink(std::int32_t index) const;

    // Sends the message to the target of every peer, last entry first, through the message
    // handler by the target's own class, so targets need not be components. The walk resumes
    // below both the served position and the current end, so a receiver that unlinks itself
    // makes nobody skipped or served twice, and unlinking others never reads past the end; an
    // entry that a removal swaps from the served part into the unserved part is served again.
    void SendMessage(const MessageIdentifier& message) const;
    void SendMessage(const MessageIdentifier& message, MessageData& data) const;

    bool Reserve(std::uint64_t count);

    Object* GetTarget() const { return m_Target; }
    std::int32_t GetSize() const { return static_cast<std::int32_t>(m_Entries.size()); }
    const UserListEntry& GetEntry(std::int32_t index) const { return m_Entries[index]; }
    // The object behind entry index: the target of the peer node or list.
    Object* GetPeerTarget(std::int32_t index) const;

private:
    Object* m_Target;
    dynamic_array<UserListEntry> m_Entries;
};
