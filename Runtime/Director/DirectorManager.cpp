#include "Runtime/Director/DirectorManager.h"

#include <cstdint>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Director/PlayableGraph.h"

namespace
{
DirectorManager* s_DirectorManager = nullptr;

constexpr int kMaxRequestRounds = 10;

// Takes every waiting request, in the order they were posted (the stack gives the newest first).
AtomicNode* TakeRequestsInPostOrder(AtomicStack& requests)
{
    AtomicNode* reversed = nullptr;
    AtomicNode* node = requests.PopAll();
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        node->SetNext(reversed);
        reversed = node;
        node = next;
    }
    return reversed;
}

void FreeRequests(AtomicNode* node)
{
    while (node != nullptr)
    {
        AtomicNode* next = node->Next();
        MOXEL_DELETE(node, kMemTempJobAlloc);
        node = next;
    }
}

void DestroyGraphsOf(List<PlayableGraph>& list)
{
    while (ListNode<PlayableGraph>* node = list.First())
    {
        PlayableGraph* graph = node->GetOwner();
        node->RemoveFromList();
        MOXEL_DELETE(graph, kMemDirector);
    }
}
} // namespace

DirectorManager::~DirectorManager()
{
    ApplyGraphRequests();
    FreeRequests(m_Requests.PopAll());
    DestroyGraphsOf(m_PlayingGraphs);
    DestroyGraphsOf(m_StoppedGraphs);
    // Posted by the destruction of the graphs just destroyed.
    FreeRequests(m_Requests.PopAll());
}

PlayableGraph* DirectorManager::CreateGraph()
{
    PlayableGraph* graph = MOXEL_NEW(PlayableGraph, kMemDirector);
    m_StoppedGraphs.PushBack(graph->m_ManagerLink);
    return graph;
}

void DirectorManager::PostRequest(PlayableGraph& graph, RequestKind kind)
{
    if (graph.m_DestroyRequested)
        return;
    AtomicNode* node = MOXEL_NEW(AtomicNode, kMemTempJobAlloc);
    node->SetData(0, &graph);
    node->SetData(1, reinterpret_cast<void*>(static_cast<std::intptr_t>(kind)));
    m_Requests.Push(node);
}

void DirectorManager::PostPlayRequest(PlayableGraph& graph)
{
    PostRequest(graph, kPlayRequest);
}

void DirectorManager::PostStopRequest(PlayableGraph& graph)
{
    PostRequest(graph, kStopRequest);
}

void DirectorManager::PostDestroyRequest(PlayableGraph& graph)
{
    PostRequest(graph, kDestroyRequest);
    graph.m_DestroyRequested = true;
}

void DirectorManager::ApplyGraphRequests()
{
    if (m_ApplyingRequests)
        return;
    m_ApplyingRequests = true;
    AtomicNode* requests = TakeRequestsInPostOrder(m_Requests);
    for (int round = 0; round < kMaxRequestRounds && requests != nullptr; ++round)
    {
        for (AtomicNode* node = requests; node != nullptr; node = node->Next())
        {
            PlayableGraph* graph = static_cast<PlayableGraph*>(node->GetData(0));
            const auto kind = static_cast<RequestKind>(reinterpret_cast<std::intptr_t>(node->GetData(1)));
            graph->m_ManagerLink.RemoveFromList();
            ++graph->m_FrameId;
            if (kind == kPlayRequest)
                m_PlayingGraphs.PushBack(graph->m_ManagerLink);
            else if (kind == kStopRequest)
                m_StoppedGraphs.PushBack(graph->m_ManagerLink);
            else if (kind == kDestroyRequest)
                MOXEL_DELETE(graph, kMemDirector);
        }
        FreeRequests(requests);
        requests = TakeRequestsInPostOrder(m_Requests);
    }
    // Posted during the last round: dropped, their graphs stay where they are.
    FreeRequests(requests);
    m_ApplyingRequests = false;
}

void DirectorManager::SetApplicationPaused(bool paused)
{
    for (const ListNode<PlayableGraph>* node = m_PlayingGraphs.Begin(); node != m_PlayingGraphs.End();
         node = node->GetNext())
        node->GetOwner()->SetApplicationPaused(paused);
}

bool DirectorManager::ListHolds(const List<PlayableGraph>& list, const PlayableGraph& graph)
{
    for (const ListNode<PlayableGraph>* node = list.Begin(); node != list.End(); node = node->GetNext())
        if (node->GetOwner() == &graph)
            return true;
    return false;
}

bool DirectorManager::IsPlayingGraph(const PlayableGraph& graph) const
{
    return ListHolds(m_PlayingGraphs, graph);
}

bool DirectorManager::IsStoppedGraph(const PlayableGraph& graph) const
{
    return ListHolds(m_StoppedGraphs, graph);
}

DirectorManager* GetDirectorManager()
{
    return s_DirectorManager;
}

void CreateDirectorManager()
{
    if (s_DirectorManager == nullptr)
        s_DirectorManager = MOXEL_NEW(DirectorManager, kMemDirector);
}

void DestroyDirectorManager()
{
    if (s_DirectorManager == nullptr)
        return;
    DirectorManager* manager = s_DirectorManager;
    MOXEL_DELETE(manager, kMemDirector);
    s_DirectorManager = nullptr;
}
