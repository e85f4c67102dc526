#pragma once
// Playable: the node type of a playable graph (PlayableGraph.h). A playable belongs to one graph,
// which owns it from AddPlayable on and deletes it with label Director when the graph is destroyed.
// The subclasses (audio, animation and controller playables) override the operations they answer;
// the base answers none of them. Main thread.

#include "Runtime/BaseClasses/ListNode.h"

class PlayableGraph;

class Playable
{
public:
    Playable() = default;
    virtual ~Playable();
    Playable(const Playable&) = delete;
    Playable& operator=(const Playable&) = delete;

    // Whether the playable may be prepared off the main thread: true for every native playable
    // (only a playable driven by a script instance may not).
    virtual bool CanRunMultithreaded() const { return true; }
    // The application pause reaches every playable of a playing graph; the base does nothing.
    virtual void SetApplicationPaused(bool paused);

    // The owning graph, set by AddPlayable; null before.
    PlayableGraph* GetGraph() const { return m_Graph; }

private:
    friend class PlayableGraph;

    ListNode<Playable> m_GraphLink{this};
    PlayableGraph* m_Graph = nullptr;
};
