#include "Runtime/BaseClasses/UserList.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
bool IsNodePeer(const UserListEntry& entry)
{
    return entry.indexInPeer == -1;
}

// Room for count more entries, growing by doubling as appending would, so that the appends that
// follow cannot fail.
bool ReserveMore(dynamic_array<UserListEntry>& entries, std::size_t count)
{
    const std::size_t needed = entries.size() + count;
    if (needed <= entries.capacity() && entries.owns_data())
        return true;
    std::size_t capacity = entries.capacity() == 0 ? 1 : entries.capacity();
    while (capacity < needed)
        capacity *= 2;
    return entries.reserve(capacity);
}

void ReportNoStorage()
{
    ErrorString("UserList: no memory for a new link; nothing was linked");
}
} // namespace

UserList* UserListNode::Clear()
{
    UserList* list = GetList();
    if (list != nullptr)
    {
        list->RemoveEntryAt(m_Link.indexInPeer);
        m_Link = {nullptr, -1};
    }
    return list;
}

bool UserList::AddUser(UserList& other)
{
    // Both appends must succeed or neither happens, or one side would point at a missing entry.
    const bool reserved = &other == this ? ReserveMore(m_Entries, 2)
                                         : ReserveMore(m_Entries, 1) && ReserveMore(other.m_Entries, 1);
    if (!reserved)
    {
        ReportNoStorage();
        return false;
    }
    if (&other == this)
    {
        // A self link: the two new entries point at each other.
        const std::int32_t first = GetSize();
        m_Entries.push_back({this, first + 1});
        m_Entries.push_back({this, first});
        return true;
    }
    const std::int32_t hereIndex = GetSize();
    const std::int32_t thereIndex = other.GetSize();
    m_Entries.push_back({&other, thereIndex});
    other.m_Entries.push_back({this, hereIndex});
    return true;
}

bool UserList::AddUser(UserListNode& node)
{
    node.Clear();
    if (!ReserveMore(m_Entries, 1))
    {
        ReportNoStorage();
        return false;
    }
    node.m_Link = {this, GetSize()};
    m_Entries.push_back({&node, -1});
    return true;
}

void UserList::Clear()
{
    // Each peer list loses its back entry by swap removal; that never touches this list, whose
    // entries are walked in place and released afterwards.
    for (std::int32_t i = 0; i < GetSize(); ++i)
    {
        const UserListEntry entry = m_Entries[i];
        if (IsNodePeer(entry))
            static_cast<UserListNode*>(entry.peer)->m_Link = {nullptr, -1};
        else if (entry.peer == this)
            continue; // a self link: both entries go with the storage
        else
            static_cast<UserList*>(entry.peer)->RemoveEntryAt(entry.indexInPeer);
    }
    m_Entries.clear();
}

void UserList::RemoveEntryAt(std::int32_t index)
{
    const std::int32_t last = GetSize() - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        m_Entries[index] = m_Entries[last];
        GetBackLink(index).indexInPeer = index;
    }
    m_Entries.pop_back();
}

UserListEntry& UserList::GetBackLink(std::int32_t index) const
{
    const UserListEntry& entry = m_Entries[index];
    if (IsNodePeer(entry))
        return static_cast<UserListNode*>(entry.peer)->m_Link;
    return static_cast<UserList*>(entry.peer)->m_Entries[entry.indexInPeer];
}

Object* UserList::GetPeerTarget(std::int32_t index) const
{
    const UserListEntry& entry = m_Entries[index];
    if (IsNodePeer(entry))
        return static_cast<const UserListNode*>(entry.peer)->GetTarget();
    return static_cast<const UserList*>(entry.peer)->GetTarget();
}

void UserList::SendMessage(const MessageIdentifier& message) const
{
    MessageData data = {nullptr, 0, nullptr};
    SendMessage(message, data);
}

void UserList::SendMessage(const MessageIdentifier& message, MessageData& data) const
{
    const MessageHandler& handler = GetMessageHandler();
    std::int32_t index = GetSize() - 1;
    while (index >= 0)
    {
        if (Object* target = GetPeerTarget(index))
        {
            const std::uint32_t typeIndex = target->GetTypeInfo()->typeIndex;
            if (handler.HasMessageCallback(typeIndex, message.messageID))
                handler.HandleMessage(target, typeIndex, message.messageID, data);
        }
        // The receiver may have removed entries; resume below both the one just served and the
        // current end.
        index = std::min(index, GetSize()) - 1;
    }
}

bool UserList::Reserve(std::uint64_t count)
{
    if (!m_Entries.reserve(static_cast<std::size_t>(count)))
    {
        ErrorString("UserList: no memory for the requested capacity");
        return false;
    }
    return true;
}
