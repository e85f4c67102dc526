#pragma once
// PlayableGraph: a set of playables (Playable.h) that the director manager (DirectorManager.h)
// keeps in its list of stopped or playing graphs. Playing, stopping and destroying a graph are
// requests that the manager applies at its next safe point (ApplyGraphRequests); the graph's own
// play state changes at once. Graphs are made by the manager (CreateGraph). Main thread.
//
// Not built yet: outputs, connections, local time, the prepare and evaluation passes, handle
// nodes, the resolver and deferred evaluation.

#include <cstdint>

#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Director/Playable.h"

class DirectorManager;

// The time source of a graph.
enum PlayableGraphUpdateMode : std::int32_t
{
    kPlayableGraphDSPClock = 0,
    kPlayableGraphGameTime = 1,
    kPlayableGraphUnscaledGameTime = 2,
    // Never prepared by the manager: a manual graph is never in its playing list.
    kPlayableGraphManual = 3,
};

class PlayableGraph
{
public:
    // The evaluation counter's first value.
    static constexpr std::uint64_t kInitialFrameId = 0xDEADBEEFu;

    PlayableGraph() = default;
    // Deletes every playable of the graph.
    ~PlayableGraph();
    PlayableGraph(const PlayableGraph&) = delete;
    PlayableGraph& operator=(const PlayableGraph&) = delete;

    // Takes the playable (allocated with label Director) out of any graph, appends it to this
    // graph's list and makes this graph its owner.
    void AddPlayable(Playable& playable);
    int GetPlayableCount() const { return m_PlayableCount; }

    // Play: nothing while playing; otherwise the multithreading answer is recomputed while it is
    // still yes (the first playable that must stay on the main thread turns it off for good), a
    // play request goes to the manager unless the graph is manual, and the graph plays.
    void Play();
    // Stop: nothing unless playing; otherwise a stop request goes to the manager and the graph
    // stops playing.
    void Stop();
    bool IsPlaying() const { return m_IsPlaying; }
    bool IsMultithreaded() const { return m_IsMultithreaded; }

    // Setting the manual mode first posts a stop request whatever the play state; leaving the
    // manual mode posts no play request.
    void SetUpdateMode(PlayableGraphUpdateMode mode);
    PlayableGraphUpdateMode GetUpdateMode() const { return m_UpdateMode; }

    // Counts the play, stop and destroy requests the manager applied to the graph.
    std::uint64_t GetFrameId() const { return m_FrameId; }

    // Every playable of the graph hears the application pause, in the order they were added.
    void SetApplicationPaused(bool paused);

private:
    friend class DirectorManager;

    ListNode<PlayableGraph> m_ManagerLink{this};
    List<Playable> m_Playables;
    int m_PlayableCount = 0;
    PlayableGraphUpdateMode m_UpdateMode = kPlayableGraphDSPClock;
    std::uint64_t m_FrameId = kInitialFrameId;
    bool m_IsPlaying = false;
    bool m_IsMultithreaded = true;
    // Set by the manager's PostDestroyRequest: the graph posts nothing more.
    bool m_DestroyRequested = false;
};
