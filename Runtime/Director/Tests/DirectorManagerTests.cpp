// The director manager's two graph lists, its request queue and its safe point, and the
// application pause reaching the playables of the playing graphs only.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableGraph.h"

namespace
{
std::vector<std::string> s_Journal;

// A playable that writes what it hears into the journal under its name; its destruction may
// request the destruction of another graph, as a script's clean-up would.
class JournalPlayable final : public Playable
{
public:
    JournalPlayable(const char* name, bool mainThreadOnly) : m_Name(name), m_MainThreadOnly(mainThreadOnly) {}
    ~JournalPlayable() override
    {
        s_Journal.push_back(m_Name + " destroyed");
        if (m_DestroyOnDestruction != nullptr)
            GetDirectorManager()->PostDestroyRequest(*m_DestroyOnDestruction);
    }
    bool CanRunMultithreaded() const override { return !m_MainThreadOnly; }
    void SetApplicationPaused(bool paused) override
    {
        s_Journal.push_back(m_Name + (paused ? ":true" : ":false"));
    }

    std::string m_Name;
    bool m_MainThreadOnly;
    PlayableGraph* m_DestroyOnDestruction = nullptr;
};

JournalPlayable& AddJournalPlayable(PlayableGraph& graph, const char* name, bool mainThreadOnly = false)
{
    JournalPlayable* playable = MOXEL_NEW(JournalPlayable, kMemDirector, name, mainThreadOnly);
    graph.AddPlayable(*playable);
    return *playable;
}

using Journal = std::vector<std::string>;

class DirectorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CreateDirectorManager();
        ASSERT_NE(GetDirectorManager(), nullptr);
        s_Journal.clear();
    }
    void TearDown() override { DestroyDirectorManager(); }

    DirectorManager& Manager() { return *GetDirectorManager(); }
};

TEST_F(DirectorManagerTest, AGraphPlayedAndStoppedBeforeTheSafePointEndsStoppedHavingCountedBoth)
{
    PlayableGraph& graph = *Manager().CreateGraph();
    EXPECT_TRUE(Manager().IsStoppedGraph(graph));
    EXPECT_EQ(graph.GetFrameId(), PlayableGraph::kInitialFrameId);

    graph.Play();
    EXPECT_TRUE(graph.IsPlaying());
    // The lists change at the safe point only.
    EXPECT_TRUE(Manager().IsStoppedGraph(graph));
    Manager().ApplyGraphRequests();
    EXPECT_TRUE(Manager().IsPlayingGraph(graph));
    EXPECT_FALSE(Manager().IsStoppedGraph(graph));

    graph.Stop();
    graph.Play();
    graph.Stop();
    EXPECT_FALSE(graph.IsPlaying());
    Manager().ApplyGraphRequests();
    EXPECT_TRUE(Manager().IsStoppedGraph(graph));
    EXPECT_FALSE(Manager().IsPlayingGraph(graph));
    EXPECT_EQ(graph.GetFrameId(), PlayableGraph::kInitialFrameId + 4);

    // Playing or stopping twice posts once.
    graph.Stop();
    Manager().ApplyGraphRequests();
    EXPECT_EQ(graph.GetFrameId(), PlayableGraph::kInitialFrameId + 4);
}

TEST_F(DirectorManagerTest, ThePauseReachesThePlayablesOfPlayingGraphsOldestPlayFirst)
{
    PlayableGraph& first = *Manager().CreateGraph();
    PlayableGraph& second = *Manager().CreateGraph();
    PlayableGraph& idle = *Manager().CreateGraph();
    PlayableGraph& manual = *Manager().CreateGraph();
    AddJournalPlayable(first, "first");
    AddJournalPlayable(second, "second a");
    AddJournalPlayable(second, "second b");
    AddJournalPlayable(idle, "idle");
    AddJournalPlayable(manual, "manual");
    second.Play();
    first.Play();
    manual.SetUpdateMode(kPlayableGraphManual);
    manual.Play();
    EXPECT_TRUE(manual.IsPlaying());
    // Not yet applied: nobody is playing.
    Manager().SetApplicationPaused(true);
    EXPECT_TRUE(s_Journal.empty());

    Manager().ApplyGraphRequests();
    EXPECT_FALSE(Manager().IsPlayingGraph(manual));
    Manager().SetApplicationPaused(true);
    Manager().SetApplicationPaused(false);
    EXPECT_EQ(s_Journal, (Journal{"second a:true", "second b:true", "first:true", "second a:false",
                                  "second b:false", "first:false"}));

    // Played again after a stop, the second graph is now the newest.
    s_Journal.clear();
    second.Stop();
    Manager().ApplyGraphRequests();
    second.Play();
    Manager().ApplyGraphRequests();
    Manager().SetApplicationPaused(true);
    EXPECT_EQ(s_Journal, (Journal{"first:true", "second a:true", "second b:true"}));
}

TEST_F(DirectorManagerTest, AGraphWhoseDestructionWasRequestedPostsNothingMoreAndGoesAtTheSafePoint)
{
    PlayableGraph& graph = *Manager().CreateGraph();
    AddJournalPlayable(graph, "a");
    AddJournalPlayable(graph, "b");
    EXPECT_EQ(graph.GetPlayableCount(), 2);
    graph.Play();
    Manager().PostDestroyRequest(graph);
    graph.Stop();
    graph.Play();
    Manager().PostDestroyRequest(graph);
    EXPECT_TRUE(s_Journal.empty());
    Manager().ApplyGraphRequests();
    EXPECT_EQ(s_Journal, (Journal{"a destroyed", "b destroyed"}));
    Manager().SetApplicationPaused(true);
    EXPECT_EQ(s_Journal.size(), 2u);
}

TEST_F(DirectorManagerTest, RequestsPostedAtTheSafePointFollowInLaterRoundsUpToTen)
{
    // Twelve graphs: destroying one requests the destruction of the next.
    std::vector<PlayableGraph*> graphs;
    std::vector<JournalPlayable*> playables;
    for (int index = 0; index < 12; ++index)
    {
        graphs.push_back(Manager().CreateGraph());
        playables.push_back(&AddJournalPlayable(*graphs.back(), ("g" + std::to_string(index)).c_str()));
        if (index > 0)
            playables[index - 1]->m_DestroyOnDestruction = graphs.back();
    }
    Manager().PostDestroyRequest(*graphs[0]);
    Manager().ApplyGraphRequests();
    // Ten rounds destroyed g0 to g9; the request for g10, posted in the tenth, was dropped.
    ASSERT_EQ(s_Journal.size(), 10u);
    EXPECT_EQ(s_Journal.back(), "g9 destroyed");
    EXPECT_TRUE(Manager().IsStoppedGraph(*graphs[10]));
    // Its destruction was requested all the same: it posts nothing any more.
    graphs[10]->Play();
    Manager().ApplyGraphRequests();
    EXPECT_TRUE(Manager().IsStoppedGraph(*graphs[10]));
    EXPECT_EQ(s_Journal.size(), 10u);

    // The manager's end destroys what is left, once each.
    playables[10]->m_DestroyOnDestruction = nullptr;
    DestroyDirectorManager();
    EXPECT_EQ(s_Journal, (Journal{"g0 destroyed", "g1 destroyed", "g2 destroyed", "g3 destroyed",
                                  "g4 destroyed", "g5 destroyed", "g6 destroyed", "g7 destroyed",
                                  "g8 destroyed", "g9 destroyed", "g10 destroyed", "g11 destroyed"}));
    EXPECT_EQ(GetDirectorManager(), nullptr);
}

TEST_F(DirectorManagerTest, APlayableThatMustStayOnTheMainThreadMakesTheGraphSingleThreadedAtItsPlay)
{
    PlayableGraph& graph = *Manager().CreateGraph();
    AddJournalPlayable(graph, "native");
    graph.Play();
    EXPECT_TRUE(graph.IsMultithreaded());
    AddJournalPlayable(graph, "scripted", true);
    EXPECT_TRUE(graph.IsMultithreaded());
    graph.Stop();
    graph.Play();
    EXPECT_FALSE(graph.IsMultithreaded());
}

TEST_F(DirectorManagerTest, APlayableMovedToAnotherGraphLeavesTheFirst)
{
    PlayableGraph& from = *Manager().CreateGraph();
    PlayableGraph& to = *Manager().CreateGraph();
    JournalPlayable& playable = AddJournalPlayable(from, "moved");
    to.AddPlayable(playable);
    to.AddPlayable(playable);
    EXPECT_EQ(from.GetPlayableCount(), 0);
    EXPECT_EQ(to.GetPlayableCount(), 1);
    EXPECT_EQ(playable.GetGraph(), &to);
    to.Play();
    from.Play();
    Manager().ApplyGraphRequests();
    Manager().SetApplicationPaused(false);
    EXPECT_EQ(s_Journal, (Journal{"moved:false"}));
}
} // namespace
