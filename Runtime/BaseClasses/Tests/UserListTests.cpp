// User lists: links kept two-way through swap removals and destruction of either end, and messages
// sent over a list to the targets whose class handles them, with receivers unlinking mid-walk.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/UserList.h"

namespace
{
#define USER_LIST_TEST_CLASS(Name, Base)                                                                     \
    static const TypeInfo* GetClassTypeInfo()                                                                \
    {                                                                                                        \
        return &s_Type;                                                                                      \
    }                                                                                                        \
    const TypeInfo* GetTypeInfo() const override                                                             \
    {                                                                                                        \
        return &s_Type;                                                                                      \
    }                                                                                                        \
    static inline TypeInfo s_Type;                                                                           \
    explicit Name(MemLabelIdentifier label) : Base(label)

// An asset its users link to, such as a clip. Not a component; its class handles no message.
class UsedAsset : public Object
{
public:
    USER_LIST_TEST_CLASS(UsedAsset, Object), m_Users(this) {}
    UserList m_Users;
};

// A component that uses assets through a node; its class handles the ping.
class NodeUser : public Component
{
public:
    USER_LIST_TEST_CLASS(NodeUser, Component), m_Node(this) {}
    UserListNode m_Node;
};

// Inherits the ping handler.
class DerivedNodeUser : public NodeUser
{
public:
    USER_LIST_TEST_CLASS(DerivedNodeUser, NodeUser) {}
};

// A component whose class handles nothing.
class SilentNodeUser : public Component
{
public:
    USER_LIST_TEST_CLASS(SilentNodeUser, Component), m_Node(this) {}
    UserListNode m_Node;
};

// Not a component, linked list to list (as a controller to what overrides it); handles the ping.
class ListUser : public Object
{
public:
    USER_LIST_TEST_CLASS(ListUser, Object), m_Links(this) {}
    UserList m_Links;
};

MessageIdentifier s_Ping;
MessageIdentifier s_Unhandled;
struct RegisterUserListMessages
{
    RegisterUserListMessages()
    {
        RegisterMessageIdentifier(&s_Ping, "OnUserListTestPing", 0, nullptr, nullptr);
        RegisterMessageIdentifier(&s_Unhandled, "OnUserListTestUnhandled", 0, nullptr, nullptr);
    }
} s_RegisterUserListMessages;

struct Delivery
{
    Object* receiver;
    std::int32_t messageID;
    const TypeInfo* dataType;
    std::uint64_t data;
};
std::vector<Delivery> s_Deliveries;
// What a receiver does when it gets the ping, after it was recorded.
std::map<Object*, std::function<void()>> s_OnPing;

void Ping(Object* receiver, std::int32_t id, MessageData& data)
{
    s_Deliveries.push_back({receiver, id, data.type, data.data});
    const auto action = s_OnPing.find(receiver);
    if (action != s_OnPing.end())
        action->second();
}

template <class T>
void Register(const char* name, ClassID classID, const TypeInfo* base)
{
    TypeRegistrationRecord record;
    record.base = base;
    record.factory = &ProduceClassObject<T>;
    record.name = name;
    record.classID = classID;
    record.size = sizeof(T);
    record.storage = &T::s_Type;
    GetTypeRegistry()->RegisterClass(&record);
}

template <class T>
T* Make()
{
    return static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Every entry of the list is answered by its peer: a node names the list and the entry's position,
// a peer list holds the matching back entry.
void ExpectTwoWay(const UserList& list)
{
    for (std::int32_t i = 0; i < list.GetSize(); ++i)
    {
        const UserListEntry& entry = list.GetEntry(i);
        if (entry.indexInPeer == -1)
        {
            const auto* node = static_cast<const UserListNode*>(entry.peer);
            EXPECT_EQ(node->GetList(), &list) << "entry " << i;
            EXPECT_EQ(node->GetIndex(), i) << "entry " << i;
            continue;
        }
        const auto* peer = static_cast<const UserList*>(entry.peer);
        ASSERT_LT(entry.indexInPeer, peer->GetSize()) << "entry " << i;
        const UserListEntry& back = peer->GetEntry(entry.indexInPeer);
        EXPECT_EQ(back.peer, &list) << "entry " << i;
        EXPECT_EQ(back.indexInPeer, i) << "entry " << i;
    }
}

std::vector<Object*> PeerTargets(const UserList& list)
{
    std::vector<Object*> targets;
    for (std::int32_t i = 0; i < list.GetSize(); ++i)
        targets.push_back(list.GetPeerTarget(i));
    return targets;
}

class UserListTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Deliveries.clear();
        s_OnPing.clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        EditorExtension::RegisterClass();
        GameObject::RegisterClass();
        Component::RegisterClass();
        Register<UsedAsset>("UserListTestAsset", 9301, TypeOf<Object>());
        Register<NodeUser>("UserListTestNodeUser", 9302, TypeOf<Component>());
        Register<DerivedNodeUser>("UserListTestDerivedNodeUser", 9303, TypeOf<NodeUser>());
        Register<SilentNodeUser>("UserListTestSilentNodeUser", 9304, TypeOf<Component>());
        Register<ListUser>("UserListTestListUser", 9305, TypeOf<Object>());
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<NodeUser>(), s_Ping, &Ping, nullptr));
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<ListUser>(), s_Ping, &Ping, nullptr));
        handler.ResolveCallbacks();
    }

    void TearDown() override
    {
        s_OnPing.clear();
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        DestroyEventManager();
        ObjectModuleCleanup();
    }
};

// Plain ends, without objects behind them, for the link bookkeeping alone.
struct Ends
{
    UserList a{nullptr};
    UserList listPeers[3] = {UserList(nullptr), UserList(nullptr), UserList(nullptr)};
    UserListNode nodePeers[3] = {UserListNode(nullptr), UserListNode(nullptr), UserListNode(nullptr)};
};

TEST(UserListLinks, LinkedListsAnswerEachOtherAndClearingEitherEmptiesBoth)
{
    for (const bool clearFirst : {true, false})
    {
        UserList a(nullptr);
        UserList b(nullptr);
        ASSERT_TRUE(a.AddUser(b));
        ASSERT_EQ(a.GetSize(), 1);
        ASSERT_EQ(b.GetSize(), 1);
        ExpectTwoWay(a);
        ExpectTwoWay(b);
        (clearFirst ? a : b).Clear();
        EXPECT_EQ(a.GetSize(), 0);
        EXPECT_EQ(b.GetSize(), 0);
    }
}

TEST(UserListLinks, ClearingOnePeerSwapsTheLastIntoItsPlaceAndRepairsTheMovedBackLink)
{
    // A is linked to P, Q and R in that order, all nodes or all lists; one of them leaves.
    struct Case
    {
        bool nodes;
        int leaving;
        std::vector<int> remaining; // peers of A afterwards, by position
    };
    const Case cases[] = {
        {true, 0, {2, 1}},  {true, 1, {0, 2}},  {true, 2, {0, 1}},
        {false, 0, {2, 1}}, {false, 1, {0, 2}}, {false, 2, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.nodes ? "nodes" : "lists") << ", leaving " << c.leaving);
        Ends ends;
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(c.nodes ? ends.a.AddUser(ends.nodePeers[i]) : ends.a.AddUser(ends.listPeers[i]));
        if (c.nodes)
            EXPECT_EQ(ends.nodePeers[c.leaving].Clear(), &ends.a);
        else
            ends.listPeers[c.leaving].Clear();

        ASSERT_EQ(ends.a.GetSize(), static_cast<std::int32_t>(c.remaining.size()));
        for (std::size_t position = 0; position < c.remaining.size(); ++position)
        {
            const void* expected = c.nodes ? static_cast<const void*>(&ends.nodePeers[c.remaining[position]])
                                           : static_cast<const void*>(&ends.listPeers[c.remaining[position]]);
            EXPECT_EQ(ends.a.GetEntry(static_cast<std::int32_t>(position)).peer, expected);
        }
        ExpectTwoWay(ends.a);
        for (UserList& peer : ends.listPeers)
            ExpectTwoWay(peer);
        if (c.nodes)
        {
            EXPECT_FALSE(ends.nodePeers[c.leaving].IsInList());
            EXPECT_EQ(ends.nodePeers[c.leaving].GetIndex(), -1);
            EXPECT_EQ(ends.nodePeers[c.leaving].Clear(), nullptr);
        }
    }
}

TEST(UserListLinks, ClearingAListResetsEveryNodeAndLeavesEveryPeerListConsistent)
{
    Ends ends;
    UserList other(nullptr);
    // Each peer list is also linked to another list, so its back entries are not all A's.
    for (UserList& peer : ends.listPeers)
    {
        ASSERT_TRUE(peer.AddUser(other));
        ASSERT_TRUE(ends.a.AddUser(peer));
        ASSERT_TRUE(peer.AddUser(other));
    }
    for (UserListNode& node : ends.nodePeers)
        ASSERT_TRUE(ends.a.AddUser(node));

    ends.a.Clear();
    EXPECT_EQ(ends.a.GetSize(), 0);
    for (UserListNode& node : ends.nodePeers)
    {
        EXPECT_FALSE(node.IsInList());
        EXPECT_EQ(node.GetIndex(), -1);
    }
    for (UserList& peer : ends.listPeers)
    {
        EXPECT_EQ(peer.GetSize(), 2);
        ExpectTwoWay(peer);
    }
    EXPECT_EQ(other.GetSize(), 6);
    ExpectTwoWay(other);
}

TEST(UserListLinks, RepeatedAndSelfLinksStayTwoWayAndClearCompletely)
{
    UserList a(nullptr);
    UserList b(nullptr);
    ASSERT_TRUE(a.AddUser(b));
    ASSERT_TRUE(a.AddUser(a));
    ASSERT_TRUE(b.AddUser(a));
    ASSERT_TRUE(a.AddUser(b));
    EXPECT_EQ(a.GetSize(), 5);
    EXPECT_EQ(b.GetSize(), 3);
    ExpectTwoWay(a);
    ExpectTwoWay(b);

    b.Clear();
    EXPECT_EQ(a.GetSize(), 2); // the self link's two entries
    ExpectTwoWay(a);
    a.Clear();
    EXPECT_EQ(a.GetSize(), 0);
}

TEST(UserListLinks, AddingANodeThatSitsInAnotherListMovesIt)
{
    UserList first(nullptr);
    UserList second(nullptr);
    UserListNode stays(nullptr);
    UserListNode moving(nullptr);
    ASSERT_TRUE(first.AddUser(moving));
    ASSERT_TRUE(first.AddUser(stays));

    ASSERT_TRUE(second.AddUser(moving));
    EXPECT_EQ(moving.GetList(), &second);
    EXPECT_EQ(moving.GetIndex(), 0);
    ASSERT_EQ(first.GetSize(), 1);
    EXPECT_EQ(first.GetEntry(0).peer, &stays);
    ExpectTwoWay(first);
    ExpectTwoWay(second);

    // Adding it to the list it is already in keeps one entry.
    ASSERT_TRUE(second.AddUser(moving));
    EXPECT_EQ(second.GetSize(), 1);
    ExpectTwoWay(second);
}

TEST(UserListLinks, RemoveEntryAtLeavesThePeerEndToTheCaller)
{
    UserList a(nullptr);
    UserList peer(nullptr);
    UserListNode first(nullptr);
    UserListNode last(nullptr);
    ASSERT_TRUE(a.AddUser(first));
    ASSERT_TRUE(a.AddUser(peer));
    ASSERT_TRUE(a.AddUser(last));

    // The caller unlinks the list peer itself: its back entry is found through GetBackLink.
    UserListEntry& back = a.GetBackLink(1);
    EXPECT_EQ(&back, &peer.GetEntry(0));
    EXPECT_EQ(back.peer, &a);
    // A node's back link is its own {list, index} pair.
    EXPECT_EQ(a.GetBackLink(2).peer, &a);
    EXPECT_EQ(a.GetBackLink(2).indexInPeer, 2);
    a.GetBackLink(0).indexInPeer = 5;
    EXPECT_EQ(first.GetIndex(), 5);
    a.GetBackLink(0).indexInPeer = 0;

    a.RemoveEntryAt(1);
    peer.RemoveEntryAt(0);
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.GetEntry(1).peer, &last);
    EXPECT_EQ(last.GetIndex(), 1); // moved entry's back link repaired
    EXPECT_EQ(peer.GetSize(), 0);
    ExpectTwoWay(a);

    // Out-of-range positions change nothing.
    a.RemoveEntryAt(2);
    a.RemoveEntryAt(-1);
    EXPECT_EQ(a.GetSize(), 2);
    ExpectTwoWay(a);
}

TEST(UserListLinks, ReserveKeepsTheLinks)
{
    UserList a(nullptr);
    UserListNode node(nullptr);
    UserList peer(nullptr);
    ASSERT_TRUE(a.AddUser(node));
    ASSERT_TRUE(a.AddUser(peer));
    ASSERT_TRUE(a.Reserve(64));
    ASSERT_TRUE(a.Reserve(1)); // never shrinks below the entries
    EXPECT_EQ(a.GetSize(), 2);
    ExpectTwoWay(a);
    ExpectTwoWay(peer);
}

TEST_F(UserListTest, DestroyingEitherObjectUnlinksItFromEveryPeer)
{
    auto* asset = Make<UsedAsset>();
    auto* otherAsset = Make<UsedAsset>();
    auto* user = Make<NodeUser>();
    auto* keptUser = Make<NodeUser>();
    auto* listUser = Make<ListUser>();
    ASSERT_TRUE(asset->m_Users.AddUser(user->m_Node));
    ASSERT_TRUE(asset->m_Users.AddUser(listUser->m_Links));
    ASSERT_TRUE(asset->m_Users.AddUser(keptUser->m_Node));
    ASSERT_TRUE(otherAsset->m_Users.AddUser(listUser->m_Links));

    // A user goes: the asset's list closes the gap.
    DeleteObject(user);
    EXPECT_EQ(PeerTargets(asset->m_Users), (std::vector<Object*>{keptUser, listUser}));
    ExpectTwoWay(asset->m_Users);

    // The asset goes: its node user is reset and its list user keeps only the other asset.
    DeleteObject(asset);
    EXPECT_FALSE(keptUser->m_Node.IsInList());
    EXPECT_EQ(PeerTargets(listUser->m_Links), std::vector<Object*>{otherAsset});
    ExpectTwoWay(listUser->m_Links);

    DeleteObject(listUser);
    EXPECT_EQ(otherAsset->m_Users.GetSize(), 0);
    DeleteObject(otherAsset);
    DeleteObject(keptUser);
}

TEST_F(UserListTest, SendMessageReachesExactlyTheTargetsWhoseClassHandlesIt)
{
    auto* asset = Make<UsedAsset>();
    auto* user = Make<NodeUser>();
    auto* derived = Make<DerivedNodeUser>();
    auto* silent = Make<SilentNodeUser>();
    auto* listUser = Make<ListUser>();
    auto* peerAsset = Make<UsedAsset>(); // a list peer whose class handles nothing
    UserListNode detached(nullptr);      // a link without an object behind it
    ASSERT_TRUE(asset->m_Users.AddUser(user->m_Node));
    ASSERT_TRUE(asset->m_Users.AddUser(silent->m_Node));
    ASSERT_TRUE(asset->m_Users.AddUser(listUser->m_Links));
    ASSERT_TRUE(asset->m_Users.AddUser(detached));
    ASSERT_TRUE(asset->m_Users.AddUser(peerAsset->m_Users));
    ASSERT_TRUE(asset->m_Users.AddUser(derived->m_Node));

    MessageData data = {TypeOf<Object>(), 77, nullptr};
    asset->m_Users.SendMessage(s_Ping, data);
    ASSERT_EQ(s_Deliveries.size(), 3u);
    // Last entry first.
    EXPECT_EQ(s_Deliveries[0].receiver, derived);
    EXPECT_EQ(s_Deliveries[1].receiver, listUser);
    EXPECT_EQ(s_Deliveries[2].receiver, user);
    for (const Delivery& d : s_Deliveries)
    {
        EXPECT_EQ(d.messageID, s_Ping.messageID);
        EXPECT_EQ(d.dataType, TypeOf<Object>());
        EXPECT_EQ(d.data, 77u);
    }

    // Without an argument every receiver gets an empty one.
    s_Deliveries.clear();
    asset->m_Users.SendMessage(s_Ping);
    ASSERT_EQ(s_Deliveries.size(), 3u);
    for (const Delivery& d : s_Deliveries)
    {
        EXPECT_EQ(d.dataType, nullptr);
        EXPECT_EQ(d.data, 0u);
    }

    // The other direction: the list user's list reaches the asset, whose class handles nothing.
    s_Deliveries.clear();
    listUser->m_Links.SendMessage(s_Ping);
    asset->m_Users.SendMessage(s_Unhandled);
    EXPECT_TRUE(s_Deliveries.empty());

    for (Object* object : std::vector<Object*>{asset, user, derived, silent, listUser, peerAsset})
        DeleteObject(object);
}

TEST_F(UserListTest, ReceiversThatUnlinkDuringSendMessageNeverMakeTheWalkSkipOrOverrun)
{
    // Five node users in positions 0..4; the walk starts at 4. One receiver acts when pinged.
    struct Case
    {
        const char* name;
        int actor;
        std::function<void(UserList&, std::vector<NodeUser*>&)> action;
        std::vector<int> expectedOrder;
    };
    const Case cases[] = {
        {"the last clears its own node",
         4,
         [](UserList&, std::vector<NodeUser*>& u) { u[4]->m_Node.Clear(); },
         {4, 3, 2, 1, 0}},
        {"a middle one clears its own node",
         2,
         [](UserList&, std::vector<NodeUser*>& u) { u[2]->m_Node.Clear(); },
         {4, 3, 2, 1, 0}},
        {"the first clears its own node",
         0,
         [](UserList&, std::vector<NodeUser*>& u) { u[0]->m_Node.Clear(); },
         {4, 3, 2, 1, 0}},
        // u4 is swapped from the served end into position 1 and is served again there.
        {"one clears a receiver not yet reached",
         3,
         [](UserList&, std::vector<NodeUser*>& u) { u[1]->m_Node.Clear(); },
         {4, 3, 2, 4, 0}},
        {"one clears a receiver already reached",
         2,
         [](UserList&, std::vector<NodeUser*>& u) { u[4]->m_Node.Clear(); },
         {4, 3, 2, 1, 0}},
        {"one clears itself and two others",
         3,
         [](UserList&, std::vector<NodeUser*>& u)
         {
             u[3]->m_Node.Clear();
             u[0]->m_Node.Clear();
             u[4]->m_Node.Clear();
         },
         {4, 3, 1, 2}},
        {"one clears the whole list",
         3,
         [](UserList& list, std::vector<NodeUser*>&) { list.Clear(); },
         {4, 3}},
        {"one destroys itself",
         2,
         [](UserList&, std::vector<NodeUser*>& u)
         {
             DeleteObject(u[2]);
             u[2] = nullptr;
         },
         {4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        s_Deliveries.clear();
        s_OnPing.clear();
        auto* asset = Make<UsedAsset>();
        std::vector<NodeUser*> users;
        for (int i = 0; i < 5; ++i)
        {
            users.push_back(Make<NodeUser>());
            ASSERT_TRUE(asset->m_Users.AddUser(users.back()->m_Node));
        }
        std::vector<Object*> byPosition(users.begin(), users.end());
        s_OnPing[users[c.actor]] = [&] { c.action(asset->m_Users, users); };

        asset->m_Users.SendMessage(s_Ping);
        std::vector<Object*> expected;
        for (int i : c.expectedOrder)
            expected.push_back(byPosition[i]);
        std::vector<Object*> reached;
        for (const Delivery& d : s_Deliveries)
            reached.push_back(d.receiver);
        EXPECT_EQ(reached, expected);
        ExpectTwoWay(asset->m_Users);

        s_OnPing.clear();
        for (NodeUser* user : users)
            DeleteObject(user);
        DeleteObject(asset);
    }
}
} // namespace
