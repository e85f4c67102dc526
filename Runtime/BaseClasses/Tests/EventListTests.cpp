#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/BaseClasses/Tests/ObjectTestFixture.h"

namespace
{
// A listener that records its call and then does what its scenario asks to the sender's list.
struct Listener
{
    std::string name;
    std::vector<std::string>* calls;
    std::vector<Listener*> removeOnCall;
    Listener* addOnCall = nullptr;
    // Run last, with the sender and the event type.
    std::function<void(Object&, std::int32_t)> then;
};

void OnEvent(void* userData, Object* sender, std::int32_t eventType)
{
    Listener* self = static_cast<Listener*>(userData);
    self->calls->push_back(self->name + ":" + std::to_string(eventType));
    for (Listener* other : self->removeOnCall)
        sender->RemoveEvent(&OnEvent, other);
    if (self->addOnCall != nullptr)
        sender->AddEvent(&OnEvent, self->addOnCall);
    if (self->then)
        self->then(*sender, eventType);
}

// Listeners named a, b, c, ... on a new test asset, listed in name order.
struct ListenedAsset
{
    TestAsset* object;
    std::vector<std::string> calls;
    std::vector<Listener> listeners;

    ListenedAsset(TestAsset* asset, int count) : object(asset), listeners(count)
    {
        for (int i = 0; i < count; ++i)
            listeners[i] = Listener{std::string(1, static_cast<char>('a' + i)), &calls, {}, nullptr, {}};
        for (int i = count - 1; i >= 0; --i)
            object->AddEvent(&OnEvent, &listeners[i]);
    }
};

std::vector<std::string> ListOrder(const Object& object)
{
    std::vector<std::string> names;
    for (const EventNode* node = object.GetEventList(); node != nullptr; node = node->next)
        names.push_back(static_cast<Listener*>(node->userData)->name);
    return names;
}

using EventListTest = ObjectModelTest;

struct WalkCase
{
    const char* description;
    // Listeners a..e are added e first, so the list reads a, b, c, d, e.
    std::vector<std::pair<int, int>> removals; // {caller, removed}
    std::vector<std::string> expectedCalls;
    std::vector<std::string> expectedListAfter;
};

TEST_F(EventListTest, WalkSurvivesListenersRemovingThemselvesAndOthers)
{
    const WalkCase cases[] = {
        {"no changes", {}, {"a:1", "b:1", "c:1", "d:1", "e:1"}, {"a", "b", "c", "d", "e"}},
        {"self removal is called once", {{1, 1}}, {"a:1", "b:1", "c:1", "d:1", "e:1"}, {"a", "c", "d", "e"}},
        {"next one removed", {{0, 1}}, {"a:1", "c:1", "d:1", "e:1"}, {"a", "c", "d", "e"}},
        {"a later one removed", {{0, 3}}, {"a:1", "b:1", "c:1", "e:1"}, {"a", "b", "c", "e"}},
        {"two in a row removed ahead", {{0, 2}, {0, 3}}, {"a:1", "b:1", "e:1"}, {"a", "b", "e"}},
        {"an earlier one removed", {{3, 0}}, {"a:1", "b:1", "c:1", "d:1", "e:1"}, {"b", "c", "d", "e"}},
        {"everyone removed by the first", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}, {"a:1"}, {}},
        {"self, then the next ones removed", {{0, 0}, {0, 1}, {0, 2}}, {"a:1", "d:1", "e:1"}, {"d", "e"}},
        {"self, then the last removed", {{2, 2}, {2, 4}}, {"a:1", "b:1", "c:1", "d:1"}, {"a", "b", "d"}},
    };
    for (const WalkCase& c : cases)
    {
        SCOPED_TRACE(c.description);
        TestAsset* object = Make<TestAsset>();
        std::vector<std::string> calls;
        std::vector<Listener> listeners(5);
        for (int i = 0; i < 5; ++i)
            listeners[i] = Listener{std::string(1, static_cast<char>('a' + i)), &calls, {}, nullptr, {}};
        for (const auto& [caller, removed] : c.removals)
            listeners[caller].removeOnCall.push_back(&listeners[removed]);
        for (int i = 4; i >= 0; --i)
            object->AddEvent(&OnEvent, &listeners[i]);

        object->InvokeEvent(1);
        EXPECT_EQ(calls, c.expectedCalls);
        EXPECT_EQ(ListOrder(*object), c.expectedListAfter);
        DeleteObject(object);
    }
}

TEST_F(EventListTest, RemovedNodesGoBackToThePool)
{
    // The first listener unlinks the node two places ahead, many times over: a walk that lost
    // track of the removed node would never release it and the pool would keep growing.
    std::vector<std::string> calls;
    Listener a{"a", &calls, {}, nullptr, {}}, b{"b", &calls, {}, nullptr, {}}, c{"c", &calls, {}, nullptr, {}};
    a.removeOnCall.push_back(&c);
    size_t bubblesAfterFirst = 0;
    for (int i = 0; i < 2000; ++i)
    {
        TestAsset* object = Make<TestAsset>();
        object->AddEvent(&OnEvent, &c);
        object->AddEvent(&OnEvent, &b);
        object->AddEvent(&OnEvent, &a);
        object->InvokeEvent(0);
        ASSERT_EQ(ListOrder(*object), (std::vector<std::string>{"a", "b"}));
        DeleteObject(object);
        if (i == 0)
            bubblesAfterFirst = GetEventManager()->GetPool()->GetBubbleCount();
    }
    EXPECT_EQ(GetEventManager()->GetPool()->GetBubbleCount(), bubblesAfterFirst);
    EXPECT_EQ(calls.size(), 2u * 2000u + 2u * 2000u); // a and b at the event, again when destroyed
}

TEST_F(EventListTest, ListenersAddedDuringAWalkWaitForTheNextOne)
{
    TestAsset* object = Make<TestAsset>();
    std::vector<std::string> calls;
    Listener late{"late", &calls, {}, nullptr, {}};
    Listener adder{"adder", &calls, {}, &late, {}};
    object->AddEvent(&OnEvent, &adder);
    object->InvokeEvent(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"adder:0"}));
    calls.clear();
    adder.addOnCall = nullptr;
    object->InvokeEvent(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"late:3", "adder:3"}));
    DeleteObject(object);
}

TEST_F(EventListTest, SamePairTwiceMakesTwoNodesAndRemovalTakesTheNewest)
{
    TestAsset* object = Make<TestAsset>();
    std::vector<std::string> calls;
    Listener x{"x", &calls, {}, nullptr, {}};
    Listener y{"y", &calls, {}, nullptr, {}};
    EXPECT_FALSE(object->HasEvent(&OnEvent, &x));
    object->AddEvent(&OnEvent, &x);
    object->AddEvent(&OnEvent, &y);
    object->AddEvent(&OnEvent, &x);
    EXPECT_TRUE(object->HasEvent(&OnEvent, &x));
    object->InvokeEvent(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"x:0", "y:0", "x:0"}));
    object->RemoveEvent(&OnEvent, &x);
    EXPECT_EQ(ListOrder(*object), (std::vector<std::string>{"y", "x"}));
    object->RemoveEvent(&OnEvent, &x);
    object->RemoveEvent(&OnEvent, &x); // no match: nothing happens
    EXPECT_FALSE(object->HasEvent(&OnEvent, &x));
    EXPECT_EQ(ListOrder(*object), (std::vector<std::string>{"y"}));
    DeleteObject(object);
}

TEST_F(EventListTest, ListLongerThanTheWalksStackRecordIsDeliveredCompletely)
{
    TestAsset* object = Make<TestAsset>();
    std::vector<std::string> calls;
    std::vector<Listener> listeners(100);
    for (int i = 99; i >= 0; --i)
    {
        listeners[i] = Listener{std::to_string(i), &calls, {}, nullptr, {}};
        object->AddEvent(&OnEvent, &listeners[i]);
    }
    listeners[0].removeOnCall = {&listeners[50], &listeners[99]};
    object->InvokeEvent(2);
    ASSERT_EQ(calls.size(), 98u);
    EXPECT_EQ(calls.front(), "0:2");
    EXPECT_EQ(calls.back(), "98:2");
    DeleteObject(object);
}

TEST_F(EventListTest, AWalkOfAnyLengthTakesNoMemory)
{
    // A walk in progress holds nothing beyond its listeners' nodes, however long the list: also
    // when memory runs out, every listener hears the event (the destroyed event above all).
    TestAsset* object = Make<TestAsset>();
    std::vector<std::string> calls;
    std::vector<Listener> listeners(200);
    size_t before = 0;
    size_t during = 0;
    for (int i = 199; i >= 0; --i)
    {
        listeners[i] = Listener{std::to_string(i), &calls, {}, nullptr, {}};
        object->AddEvent(&OnEvent, &listeners[i]);
    }
    listeners[0].then = [&during](Object&, std::int32_t) { during = GetMemoryManager().GetTotalAllocatedMemory(); };
    before = GetMemoryManager().GetTotalAllocatedMemory();
    object->InvokeEvent(1);
    EXPECT_EQ(during, before);
    EXPECT_EQ(calls.size(), 200u);
    DeleteObject(object);
}

TEST_F(EventListTest, ListenersMayRaiseEventsAgainWhileTheyAreCalled)
{
    // a raises event 7 from event 1; in that inner walk b removes c, so the outer walk skips c too.
    ListenedAsset asset(Make<TestAsset>(), 4);
    asset.listeners[1].removeOnCall = {&asset.listeners[2]};
    asset.listeners[0].then = [](Object& sender, std::int32_t type)
    {
        if (type == 1)
            sender.InvokeEvent(7);
    };
    asset.object->InvokeEvent(1);
    EXPECT_EQ(asset.calls, (std::vector<std::string>{"a:1", "a:7", "b:7", "d:7", "b:1", "d:1"}));
    EXPECT_EQ(ListOrder(*asset.object), (std::vector<std::string>{"a", "b", "d"}));
    DeleteObject(asset.object);
    const size_t bubbles = GetEventManager()->GetPool()->GetBubbleCount();

    // a removes itself and raises event 7, in which b removes itself: the outer walk, still at a,
    // goes on past both to c.
    for (int round = 0; round < 500; ++round)
    {
        ListenedAsset again(Make<TestAsset>(), 3);
        again.listeners[0].removeOnCall = {&again.listeners[0]};
        again.listeners[1].removeOnCall = {&again.listeners[1]};
        again.listeners[0].then = [](Object& sender, std::int32_t type)
        {
            if (type == 1)
                sender.InvokeEvent(7);
        };
        again.object->InvokeEvent(1);
        ASSERT_EQ(again.calls, (std::vector<std::string>{"a:1", "b:7", "c:7", "c:1"}));
        ASSERT_EQ(ListOrder(*again.object), (std::vector<std::string>{"c"}));
        DeleteObject(again.object);
    }
    EXPECT_EQ(GetEventManager()->GetPool()->GetBubbleCount(), bubbles);
}

TEST_F(EventListTest, AListenerThatDestroysTheSenderEndsTheWalk)
{
    // b destroys the sender: every listener hears the destroyed event, and the walk that was
    // running calls nobody after b, whose node went with the list.
    size_t bubbles = 0;
    for (int round = 0; round < 400; ++round)
    {
        const bool removesItselfFirst = round % 2 == 1;
        ListenedAsset asset(Make<TestAsset>(), 4);
        if (removesItselfFirst)
            asset.listeners[1].removeOnCall = {&asset.listeners[1]};
        asset.listeners[1].then = [](Object& sender, std::int32_t type)
        {
            if (type == 1)
                DeleteObject(&sender);
        };
        asset.object->InvokeEvent(1);
        if (removesItselfFirst)
            ASSERT_EQ(asset.calls, (std::vector<std::string>{"a:1", "b:1", "a:2", "c:2", "d:2"}));
        else
            ASSERT_EQ(asset.calls, (std::vector<std::string>{"a:1", "b:1", "a:2", "b:2", "c:2", "d:2"}));
        if (round == 1)
            bubbles = GetEventManager()->GetPool()->GetBubbleCount();
    }
    EXPECT_EQ(GetEventManager()->GetPool()->GetBubbleCount(), bubbles);
}

TEST_F(EventListTest, DestroyedEventReleasesTheWholeListAndListenersNeedNotRemoveThemselves)
{
    std::vector<std::string> calls;
    Listener keeper{"keeper", &calls, {}, nullptr, {}};
    Listener late{"late", &calls, {}, nullptr, {}};
    keeper.addOnCall = &late; // adding during the destroyed event must not leak either
    size_t bubblesAfterFirst = 0;
    for (int i = 0; i < 1000; ++i)
    {
        TestAsset* object = Make<TestAsset>();
        object->AddEvent(&OnEvent, &keeper);
        object->AddEvent(&OnEvent, &keeper);
        DeleteObject(object);
        if (i == 0)
            bubblesAfterFirst = GetEventManager()->GetPool()->GetBubbleCount();
    }
    EXPECT_EQ(calls.size(), 2000u);
    EXPECT_EQ(calls.front(), "keeper:2");
    EXPECT_EQ(GetEventManager()->GetPool()->GetBubbleCount(), bubblesAfterFirst);
}

} // namespace
