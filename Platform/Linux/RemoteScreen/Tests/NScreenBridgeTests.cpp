// The remote screen bridge against a peer process of the test's own that creates and sizes the
// segment: segments it must refuse, the size requests it passes on or ignores, the key and mouse
// input it takes, the events it queues, the input reset, and a peer that dies holding the mutex.

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "Platform/Linux/RemoteScreen/NScreenSharedMem.h"
#include "Platform/Linux/RemoteScreen/Tests/RemoteScreenTestFixture.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
using NScreenBridgeTest = RemoteScreenTest;

TEST_F(NScreenBridgeTest, AMissingOrUndersizedSegmentLeavesTheBridgeClosed)
{
    struct Case
    {
        const char* what;
        std::size_t size; // 0: no peer at all
        const char* message;
    };
    const Case cases[] = {
        {"no segment", 0, "NScreenSharedMem: Unable to open shared memory: -1, errno: "},
        {"empty segment", 1, "NScreenSharedMem: Shared memory is 1 bytes, 3686736 needed\n"},
        {"header only", NScreenSharedMem::kHeaderSize, "NScreenSharedMem: Shared memory is 336 bytes, 3686736 needed\n"},
        {"one byte short", RemoteScreenPeer::kFullSize - 1,
         "NScreenSharedMem: Shared memory is 3686735 bytes, 3686736 needed\n"},
    };
    NScreenBridge& bridge = MakeBridge();
    for (const Case& c : cases)
    {
        RemoteScreenPeer peer;
        const int id = RemoteScreenPeer::UniqueID();
        if (c.size != 0)
        {
            ASSERT_TRUE(peer.Start(id, c.size, 1024, 768)) << c.what;
        }
        LogCapture log;
        bridge.Open(id);
        EXPECT_EQ(bridge.GetID(), -1) << c.what;
        EXPECT_NE(log.Output().find(c.message), std::string::npos) << c.what << ": " << log.Output();
        bridge.Update();
        EXPECT_TRUE(m_Screen.requests.empty()) << c.what;
    }
}

TEST_F(NScreenBridgeTest, PassesOnSizesThatFitThePixelAreaAndIgnoresTheRest)
{
    struct Case
    {
        int width, height;
        bool requested;
    };
    const Case cases[] = {
        {800, 600, true},   {1280, 720, true}, {1, 1, true},      {1281, 720, false}, {1920, 1080, false},
        {0, 600, false},    {800, -1, false},  {65536, 65536, false}, {-65536, -65536, false},
    };
    NScreenBridge& bridge = MakeBridgeOnPeer(0, 0);
    RemoteScreenPeer& peer = m_Peer;
    for (const Case& c : cases)
    {
        m_Screen.requests.clear();
        m_Screen.width = 1024;
        m_Screen.height = 768;
        peer.Lock();
        peer.Header().width = c.width;
        peer.Header().height = c.height;
        peer.Unlock();
        bridge.Update();
        const std::vector<std::pair<int, int>> expected =
            c.requested ? std::vector<std::pair<int, int>>{{c.width, c.height}} : std::vector<std::pair<int, int>>{};
        EXPECT_EQ(m_Screen.requests, expected) << c.width << " x " << c.height;
    }
    // Once the screen has the size, nothing more is asked (and without a device nothing is read).
    m_Screen.requests.clear();
    peer.Lock();
    peer.Header().width = 1024;
    peer.Header().height = 768;
    peer.Unlock();
    bridge.Update();
    EXPECT_TRUE(m_Screen.requests.empty());
}

TEST_F(NScreenBridgeTest, TakesKeyEventsUpToTheArraysAndOnlyKnownKinds)
{
    NScreenBridge& bridge = MakeBridgeOnPeer(1024, 768);
    RemoteScreenPeer& peer = m_Peer;
    InputManager& input = m_Input.Get();
    input.SetKeyState(97, true);

    peer.Lock();
    NScreenHeader& header = peer.Header();
    header.mouseAction = 2;
    header.keyEventCount = 3;
    const int codes[] = {32, 98, 97};
    const int kinds[] = {4, 9, 5};
    for (int i = 0; i < 3; ++i)
    {
        header.keyCodes[i] = codes[i];
        header.keyKinds[i] = kinds[i];
    }
    peer.Unlock();
    bridge.Update();
    EXPECT_TRUE(input.GetKey(32));
    EXPECT_FALSE(input.GetKey(98)) << "kind 9 is skipped";
    EXPECT_TRUE(input.GetKeyUp(97));
    peer.Lock();
    EXPECT_EQ(header.keyEventCount, 0);
    // A count past the arrays takes the 32 entries there are; codes outside the numbering change
    // nothing.
    header.keyEventCount = 1000000;
    for (int i = 0; i < NScreenHeader::kMaxKeyEvents; ++i)
    {
        header.keyCodes[i] = i == 31 ? 100 : (i % 2 == 0 ? -5 : 570 + i);
        header.keyKinds[i] = 4;
    }
    peer.Unlock();
    bridge.Update();
    EXPECT_TRUE(input.GetKey(100)) << "the 32nd entry is taken";
    EXPECT_FALSE(input.GetKey(0));
    peer.Lock();
    EXPECT_EQ(header.keyEventCount, 0);
    header.keyEventCount = -7;
    peer.Unlock();
    bridge.Update();
    peer.Lock();
    EXPECT_EQ(header.keyEventCount, 0);
    peer.Unlock();
}

TEST_F(NScreenBridgeTest, MouseButtonsPositionsAndTheEventsTheyQueue)
{
    NScreenBridge& bridge = MakeBridgeOnPeer(1024, 768);
    RemoteScreenPeer& peer = m_Peer;
    InputManager& input = m_Input.Get();
    InputEventQueue& queue = ScopedInputManager::Queue();
    NScreenHeader& header = peer.Header();
    auto set = [&](int x, int y, int button, int action)
    {
        peer.Lock();
        header.mouseX = x;
        header.mouseY = y;
        header.mouseButton = button;
        header.mouseAction = action;
        peer.Unlock();
        // A frame: the bridge's step, then the end-of-frame clearing of the player loop.
        queue.Clear();
        input.ClearFrameState();
        bridge.Update();
    };

    set(100, 50, 0, 2);
    EXPECT_EQ(input.GetMousePosition(), Vector2f(100, 50));
    EXPECT_EQ(input.GetMouseDelta()[0], 100.0f);
    EXPECT_EQ(input.GetMouseDelta()[1], 50.0f);
    ASSERT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(queue.Get(0)->type, kMouseMove);
    EXPECT_EQ(queue.Get(0)->mousePosition, Vector2f(100, 768 - 50)) << "events count y from the top";
    EXPECT_EQ(queue.Get(0)->delta, Vector2f(100, 50));
    EXPECT_EQ(queue.Get(0)->pressure, 1.0f);
    EXPECT_EQ(queue.Get(0)->clickCount, 1);

    set(100, 50, 0, 0);
    EXPECT_EQ(input.GetMouseDelta()[0], 0.0f);
    EXPECT_TRUE(input.GetKey(323));
    ASSERT_EQ(queue.GetCount(), 1u) << "no move without motion";
    EXPECT_EQ(queue.Get(0)->type, kMouseDown);
    EXPECT_EQ(queue.Get(0)->button, 0);

    set(110, 50, 0, 0);
    ASSERT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(queue.Get(0)->type, kMouseDrag);

    set(110, 50, 0, 1);
    EXPECT_FALSE(input.GetKey(323));
    ASSERT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(queue.Get(0)->type, kMouseUp);
    EXPECT_EQ(queue.Get(0)->mousePosition, Vector2f(110, 768 - 50));
    EXPECT_EQ(queue.Get(1)->type, kMouseUp);
    EXPECT_EQ(queue.Get(1)->mousePosition, Vector2f(FLT_MAX, FLT_MAX));
    EXPECT_EQ(queue.Get(1)->button, 0);
    EXPECT_EQ(queue.Get(1)->displayIndex, 0);

    // Button 1 pressed is applied again every frame until the action changes.
    set(110, 50, 1, 0);
    EXPECT_TRUE(input.GetKeyDown(324));
    ASSERT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(queue.Get(0)->type, kMouseDown);
    EXPECT_EQ(queue.Get(0)->button, 1);
    input.SetKeyState(324, false);
    set(120, 50, 1, 0);
    EXPECT_TRUE(input.GetKey(324));

    // Buttons beyond the mouse's seven change no key.
    for (int button : {7, 100, -1, -324})
    {
        set(120, 50, button, 0);
        EXPECT_FALSE(input.GetAnyKeyDown()) << button;
    }
}

TEST_F(NScreenBridgeTest, AnInputResetRestoresTheAxesAndClearsTheRequest)
{
    NScreenBridge& bridge = MakeBridgeOnPeer(1024, 768);
    RemoteScreenPeer& peer = m_Peer;
    NScreenHeader& header = peer.Header();
    InputManager& input = m_Input.Get();
    const std::size_t defaultAxes = input.GetAxes().size();
    input.GetAxes().clear();
    ASSERT_FALSE(input.HasAxis("Horizontal"));
    peer.Lock();
    header.resetRequest = 1;
    header.mouseAction = 0;
    header.keyEventCount = 1;
    header.keyCodes[0] = 32;
    header.keyKinds[0] = 4;
    peer.Unlock();
    bridge.Update();
    peer.Lock();
    EXPECT_EQ(header.resetRequest, 0);
    EXPECT_EQ(header.mouseAction, 2);
    EXPECT_EQ(header.keyEventCount, 0);
    peer.Unlock();
    EXPECT_TRUE(input.HasAxis("Horizontal")) << "the default axes are back";
    EXPECT_EQ(input.GetAxes().size(), defaultAxes);
    EXPECT_FALSE(input.GetKey(32)) << "keys taken in the same frame are reset";
    EXPECT_FALSE(input.GetKey(323));
}

TEST_F(NScreenBridgeTest, APeerThatDiedHoldingTheMutexCostsTheFrameNotThePlayer)
{
    NScreenBridge& bridge = MakeBridgeOnPeer(800, 600);
    RemoteScreenPeer& peer = m_Peer;
    peer.DieHoldingTheMutex();
    LogCapture log;
    bridge.Update();
    bridge.Update();
    EXPECT_TRUE(m_Screen.requests.empty()) << "nothing is read without the lock";
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                            "The remote screen's other process holds its lock; frames skip the exchange until it "
                            "lets go"}))
        << "reported once for a run of skipped frames";
    bridge.Close();
    bridge.Close();
    EXPECT_EQ(bridge.GetID(), -1);
}

TEST_F(NScreenBridgeTest, ARobustMutexWhoseOwnerDiedIsTakenOn)
{
    NScreenBridge& bridge = MakeBridgeOnPeer(800, 600, true);
    RemoteScreenPeer& peer = m_Peer;
    peer.DieHoldingTheMutex();
    bridge.Update();
    EXPECT_EQ(m_Screen.requests, (std::vector<std::pair<int, int>>{{800, 600}}));
    bridge.Update();
    EXPECT_EQ(m_Screen.requests.size(), 1u) << "the mutex is usable again";
}
} // namespace
