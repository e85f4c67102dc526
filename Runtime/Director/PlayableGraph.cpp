#include "Runtime/Director/PlayableGraph.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"

Playable::~Playable() = default;

void Playable::SetApplicationPaused(bool) {}

PlayableGraph::~PlayableGraph()
{
    while (ListNode<Playable>* node = m_Playables.First())
    {
        Playable* playable = node->GetOwner();
        node->RemoveFromList();
        MOXEL_DELETE(playable, kMemDirector);
    }
    m_PlayableCount = 0;
}

void PlayableGraph::AddPlayable(Playable& playable)
{
    if (playable.m_Graph != nullptr)
        --playable.m_Graph->m_PlayableCount;
    m_Playables.PushBack(playable.m_GraphLink);
    ++m_PlayableCount;
    playable.m_Graph = this;
}

void PlayableGraph::Play()
{
    if (m_IsPlaying)
        return;
    if (m_IsMultithreaded)
    {
        for (const ListNode<Playable>* node = m_Playables.Begin(); node != m_Playables.End();
             node = node->GetNext())
        {
            m_IsMultithreaded = node->GetOwner()->CanRunMultithreaded();
            if (!m_IsMultithreaded)
                break;
        }
    }
    if (m_UpdateMode != kPlayableGraphManual)
        if (DirectorManager* manager = GetDirectorManager())
            manager->PostPlayRequest(*this);
    m_IsPlaying = true;
}

void PlayableGraph::Stop()
{
    if (!m_IsPlaying)
        return;
    if (DirectorManager* manager = GetDirectorManager())
        manager->PostStopRequest(*this);
    m_IsPlaying = false;
}

void PlayableGraph::SetUpdateMode(PlayableGraphUpdateMode mode)
{
    if (mode == kPlayableGraphManual)
        if (DirectorManager* manager = GetDirectorManager())
            manager->PostStopRequest(*this);
    m_UpdateMode = mode;
}

void PlayableGraph::SetApplicationPaused(bool paused)
{
    for (const ListNode<Playable>* node = m_Playables.Begin(); node != m_Playables.End();
         node = node->GetNext())
        node->GetOwner()->SetApplicationPaused(paused);
}
