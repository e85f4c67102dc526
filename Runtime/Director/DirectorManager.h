#pragma once
// DirectorManager: the one owner of the playable graphs (PlayableGraph.h), from the director
// module's initialisation to its clean-up. Every graph is in one of two lists, stopped or playing.
// A graph's play, stop and destroy requests wait on a lock-free stack and take effect at the
// manager's safe points (ApplyGraphRequests). Graphs and lists belong to the main thread.
//
// Not built yet: the director stages of the player loop with their per-stage graph lists and
// output callbacks, the director clocks, deferred evaluation and the script callback cache. So a
// graph's prepare passes (graph start, stop and destroy) do not run when its requests are applied.

#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Threads/AtomicStack.h"

class PlayableGraph;

class DirectorManager
{
public:
    DirectorManager() = default;
    // Applies the requests still waiting, then destroys every graph left in either list.
    ~DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;

    // A new graph, in the stopped list.
    PlayableGraph* CreateGraph();

    // Queue a request for the graph. None is queued once the graph's destruction was requested:
    // from then on the graph may only be forgotten. A graph of the manager is destroyed through
    // its request only.
    void PostPlayRequest(PlayableGraph& graph);
    void PostStopRequest(PlayableGraph& graph);
    void PostDestroyRequest(PlayableGraph& graph);

    // The safe point: applies the waiting requests in the order they were posted. Each takes the
    // graph out of its list and counts one evaluation; a play request puts it into the playing
    // list, a stop request into the stopped list, a destroy request deletes it. Requests posted
    // while these are applied follow in a later round, at most 10 rounds in all; what is posted
    // during the tenth round is dropped. Nothing while it is already applying.
    void ApplyGraphRequests();

    // The application pause: every playing graph hears it, oldest play request first.
    void SetApplicationPaused(bool paused);

    bool IsPlayingGraph(const PlayableGraph& graph) const;
    bool IsStoppedGraph(const PlayableGraph& graph) const;

private:
    enum RequestKind
    {
        kPlayRequest = 0,
        kStopRequest = 1,
        kDestroyRequest = 2,
    };

    void PostRequest(PlayableGraph& graph, RequestKind kind);
    static bool ListHolds(const List<PlayableGraph>& list, const PlayableGraph& graph);

    List<PlayableGraph> m_PlayingGraphs;
    List<PlayableGraph> m_StoppedGraphs;
    AtomicStack m_Requests;
    bool m_ApplyingRequests = false;
};

// The module's manager, or null outside its initialisation and clean-up.
DirectorManager* GetDirectorManager();

// The module's initialise and clean-up: make the manager; destroy it with every graph left.
void CreateDirectorManager();
void DestroyDirectorManager();
