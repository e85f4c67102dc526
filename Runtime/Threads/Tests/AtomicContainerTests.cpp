#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/AtomicTaggedList.h"
#include "Tests/Support/BuildConfiguration.h"

namespace
{
void* Payload(std::uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

std::uintptr_t PayloadValue(const AtomicNode* node, int word = 0)
{
    return reinterpret_cast<std::uintptr_t>(node->GetData(word));
}

TEST(AtomicStack, PopsInReverseOrderOfPushes)
{
    AtomicStack stack;
    AtomicNode nodes[3];
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.Pop(), nullptr);
    for (AtomicNode& node : nodes)
        stack.Push(&node);
    EXPECT_FALSE(stack.IsEmpty());
    EXPECT_EQ(stack.Pop(), &nodes[2]);
    EXPECT_EQ(stack.Pop(), &nodes[1]);
    EXPECT_EQ(stack.Pop(), &nodes[0]);
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(AtomicStack, PushAllKeepsChainOrderAboveEarlierNodes)
{
    AtomicStack stack;
    AtomicNode below;
    AtomicNode chain[3];
    stack.Push(&below);
    chain[0].SetNext(&chain[1]);
    chain[1].SetNext(&chain[2]);
    stack.PushAll(&chain[0], &chain[2]);
    EXPECT_EQ(stack.Pop(), &chain[0]);
    EXPECT_EQ(stack.Pop(), &chain[1]);
    EXPECT_EQ(stack.Pop(), &chain[2]);
    EXPECT_EQ(stack.Pop(), &below);
}

TEST(AtomicStack, PopAllTakesTheChainAndLeavesTheStackUsable)
{
    AtomicStack* stack = CreateAtomicStack();
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);

    AtomicNode nodes[2];
    stack->Push(&nodes[0]);
    stack->Push(&nodes[1]);
    AtomicNode* chain = stack->PopAll();
    ASSERT_EQ(chain, &nodes[1]);
    EXPECT_EQ(chain->Next(), &nodes[0]);
    EXPECT_EQ(nodes[0].Next(), nullptr);
    EXPECT_TRUE(stack->IsEmpty());

    stack->Push(&nodes[0]);
    EXPECT_EQ(stack->Pop(), &nodes[0]);
    DestroyAtomicStack(stack);
}

TEST(AtomicQueue, DequeueMovesThePayloadOneNodeBack)
{
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    AtomicNode* item = MOXEL_NEW(AtomicNode, kMemThread);
    item->SetData(0, Payload(11));
    item->SetData(1, Payload(22));
    item->SetData(2, Payload(33));
    queue->Enqueue(item);
    EXPECT_FALSE(queue->IsEmpty());

    AtomicNode* out = queue->Dequeue();
    ASSERT_NE(out, nullptr);
    // The first dummy comes out carrying the item's payload; the item's node stays as the dummy.
    EXPECT_NE(out, item);
    EXPECT_EQ(PayloadValue(out, 0), 11u);
    EXPECT_EQ(PayloadValue(out, 1), 22u);
    EXPECT_EQ(PayloadValue(out, 2), 33u);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);

    // The queue keeps working with the item's node as its dummy; destroying it frees that node.
    out->SetData(0, Payload(44));
    queue->Enqueue(out);
    AtomicNode* again = queue->Dequeue();
    EXPECT_EQ(again, item);
    EXPECT_EQ(PayloadValue(again, 0), 44u);
    MOXEL_DELETE(again, kMemThread);
    DestroyAtomicQueue(queue, kMemThread);
}

TEST(AtomicQueue, KeepsArrivalOrderAcrossSingleAndChainEnqueues)
{
    AtomicQueue queue;
    ASSERT_TRUE(queue.Initialize(kMemThread));
    AtomicNode* nodes[5];
    for (int i = 0; i < 5; ++i)
    {
        nodes[i] = MOXEL_NEW(AtomicNode, kMemThread);
        ASSERT_NE(nodes[i], nullptr);
        nodes[i]->SetData(0, Payload(100 + i));
    }
    queue.Enqueue(nodes[0]);
    nodes[1]->SetNext(nodes[2]);
    nodes[2]->SetNext(nodes[3]);
    queue.EnqueueAll(nodes[1], nodes[3]);
    queue.Enqueue(nodes[4]);

    std::vector<std::uintptr_t> order;
    while (AtomicNode* node = queue.Dequeue())
    {
        order.push_back(PayloadValue(node));
        MOXEL_DELETE(node, kMemThread);
    }
    EXPECT_EQ(order, (std::vector<std::uintptr_t>{100, 101, 102, 103, 104}));
    EXPECT_TRUE(queue.IsEmpty());
    // The last node enqueued is the dummy now, and Destroy frees it.
    queue.Destroy();
}

TEST(AtomicTaggedList, AddsOnlyUnderTheExpectedTag)
{
    AtomicTaggedList list;
    AtomicNode nodes[3];
    list.StorePrivate(nullptr, 6);

    EXPECT_FALSE(list.Add(&nodes[0], &nodes[0], 5));
    EXPECT_EQ(list.LoadHead(), nullptr);
    EXPECT_TRUE(list.Add(&nodes[0], &nodes[0], 6));
    nodes[1].SetNext(&nodes[2]);
    EXPECT_TRUE(list.Add(&nodes[1], &nodes[2], 6));

    AtomicNode* head;
    std::uint64_t tag;
    list.Load(head, tag);
    EXPECT_EQ(head, &nodes[1]);
    EXPECT_EQ(tag, 6u);
    EXPECT_EQ(nodes[2].Next(), &nodes[0]);
}

TEST(AtomicTaggedList, TakeIfHeadAdvancesTheTagOnlyForTheExpectedPair)
{
    AtomicTaggedList list;
    AtomicNode node;
    list.StorePrivate(&node, 4);
    EXPECT_EQ(list.TakeIfHead(&node, 3), nullptr);
    EXPECT_EQ(list.LoadHead(), &node);
    EXPECT_EQ(list.TakeIfHead(&node, 4), &node);
    EXPECT_EQ(list.LoadHead(), nullptr);
    EXPECT_EQ(list.LoadTag(), 5u);
    // The same pair cannot be taken twice.
    EXPECT_EQ(list.TakeIfHead(&node, 4), nullptr);
}

TEST(AtomicTaggedList, ClearReturnsTheChainAndSetsTheTag)
{
    AtomicTaggedList list;
    AtomicNode nodes[2];
    list.StorePrivate(nullptr, 1);
    ASSERT_TRUE(list.Add(&nodes[0], &nodes[0], 1));
    ASSERT_TRUE(list.Add(&nodes[1], &nodes[1], 1));
    EXPECT_EQ(list.Clear(2), &nodes[1]);
    EXPECT_EQ(nodes[1].Next(), &nodes[0]);
    EXPECT_EQ(list.LoadHead(), nullptr);
    EXPECT_EQ(list.LoadTag(), 2u);
    // A list cleared into a new state refuses entries meant for the old one.
    EXPECT_FALSE(list.Add(&nodes[0], &nodes[0], 1));
}

TEST(AtomicTaggedList, NodeExchangeNextReturnsThePreviousLink)
{
    AtomicNode a;
    AtomicNode b;
    EXPECT_EQ(a.ExchangeNext(&b), nullptr);
    EXPECT_EQ(a.ExchangeNext(nullptr), &b);
    EXPECT_EQ(a.Next(), nullptr);
}
// Producers take nodes from a shared pool stack, stamp a unique number into them and enqueue
// them; consumers dequeue, record the number and push the node back onto the pool. Nodes cycle
// quickly between both containers, so a lost, duplicated or ABA-corrupted node shows up as a
// number seen twice or never, or as a pool that does not end with every node.
TEST(AtomicContainers, ConcurrentProducersAndConsumersLoseAndDuplicateNothing)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr int kPoolNodes = 64;
    const int itemsPerProducer = kSanitizerBuild ? 4000 : 40000;
    const int totalItems = kProducers * itemsPerProducer;

    AtomicStack pool;
    for (int i = 0; i < kPoolNodes; ++i)
        pool.Push(MOXEL_NEW(AtomicNode, kMemThread));
    AtomicQueue* queue = CreateAtomicQueue(kMemThread);
    ASSERT_NE(queue, nullptr);

    std::vector<std::atomic<std::uint8_t>> seen(totalItems);
    std::atomic<int> consumed{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back(
            [&, p]
            {
                for (int i = 0; i < itemsPerProducer; ++i)
                {
                    AtomicNode* node;
                    while ((node = pool.Pop()) == nullptr)
                        std::this_thread::yield();
                    const std::uintptr_t number = static_cast<std::uintptr_t>(p * itemsPerProducer + i);
                    node->SetData(0, Payload(number));
                    node->SetData(1, Payload(~number));
                    queue->Enqueue(node);
                }
            });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back(
            [&]
            {
                while (consumed.load() < totalItems)
                {
                    AtomicNode* node = queue->Dequeue();
                    if (node == nullptr)
                    {
                        std::this_thread::yield();
                        continue;
                    }
                    const std::uintptr_t number = PayloadValue(node, 0);
                    if (number < static_cast<std::uintptr_t>(totalItems) && PayloadValue(node, 1) == ~number)
                        seen[number].fetch_add(1);
                    consumed.fetch_add(1);
                    pool.Push(node);
                }
            });
    for (std::thread& thread : threads)
        thread.join();

    int missing = 0;
    int duplicated = 0;
    for (std::atomic<std::uint8_t>& count : seen)
    {
        missing += count.load() == 0;
        duplicated += count.load() > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(duplicated, 0);
    EXPECT_EQ(consumed.load(), totalItems);
    EXPECT_TRUE(queue->IsEmpty());

    // One node is the queue's dummy now; the queue's first dummy joined the pool instead. Every
    // node must be in exactly one of the two places.
    std::vector<AtomicNode*> pooled;
    for (AtomicNode* node = pool.PopAll(); node != nullptr; node = node->Next())
        pooled.push_back(node);
    EXPECT_EQ(pooled.size(), static_cast<size_t>(kPoolNodes));
    std::sort(pooled.begin(), pooled.end());
    EXPECT_EQ(std::adjacent_find(pooled.begin(), pooled.end()), pooled.end());
    for (AtomicNode* node : pooled)
        MOXEL_DELETE(node, kMemThread);
    DestroyAtomicQueue(queue, kMemThread);
}

// Threads pop and push back the same few nodes as fast as they can, so pops constantly read tops
// that another thread takes and returns in between; the tag must make every such pop fail.
TEST(AtomicStack, ConcurrentPopAndPushKeepsEveryNodeExactlyOnce)
{
    constexpr int kThreads = 4;
    constexpr int kNodes = 4;
    const int rounds = kSanitizerBuild ? 5000 : 100000;

    AtomicStack stack;
    AtomicNode nodes[kNodes];
    for (AtomicNode& node : nodes)
    {
        node.SetData(0, Payload(0));
        stack.Push(&node);
    }
    std::atomic<int> owners[kNodes] = {};
    std::atomic<int> sharedOwnership{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < rounds; ++i)
                {
                    AtomicNode* node = stack.Pop();
                    if (node == nullptr)
                        continue;
                    std::atomic<int>& owner = owners[node - nodes];
                    if (owner.fetch_add(1) != 0)
                        sharedOwnership.fetch_add(1);
                    node->SetData(0, Payload(PayloadValue(node) + 1));
                    owner.fetch_sub(1);
                    stack.Push(node);
                }
            });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(sharedOwnership.load(), 0);
    std::vector<AtomicNode*> remaining;
    while (AtomicNode* node = stack.Pop())
        remaining.push_back(node);
    ASSERT_EQ(remaining.size(), static_cast<size_t>(kNodes));
    std::sort(remaining.begin(), remaining.end());
    EXPECT_EQ(std::adjacent_find(remaining.begin(), remaining.end()), remaining.end());
}
} // namespace
