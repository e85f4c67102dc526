// The remote screen module's life in the engine: nothing without "nscreenid"; with it the bridge
// object, its segment, its player-loop step and its quit callback, then the clean-up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Linux/RemoteScreen/RemoteScreenModuleRegistration.h"
#include "Platform/Linux/RemoteScreen/Tests/RemoteScreenTestFixture.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Tests/Support/TestCommandLine.h"

namespace
{
using RemoteScreenModuleTest = RemoteScreenTest;

TEST_F(RemoteScreenModuleTest, WithoutTheOptionNothingIsOpenedAndTheStepStaysEmpty)
{
    TestCommandLine commandLine(std::vector<std::string>{"-batchmode"});
    InitializeRemoteScreenBridge();
    EXPECT_EQ(GetRemoteScreenBridge(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateRemoteScreenBridge, nullptr);
    EXPECT_EQ(GetGlobalCallbackLists().beforeShutdown.GetNumRegistered(), 0u);
    ShutdownRemoteScreenBridge();
}

TEST_F(RemoteScreenModuleTest, TheOptionOpensTheBridgeUntilQuitAndCleanUpDeletesIt)
{
    RemoteScreenPeer peer;
    ASSERT_TRUE(peer.Start(RemoteScreenPeer::UniqueID(), RemoteScreenPeer::kFullSize, 800, 600));
    TestCommandLine commandLine(std::vector<std::string>{"-nscreenid", std::to_string(peer.ID())});
    InitializeRemoteScreenBridge();
    NScreenBridge* bridge = GetRemoteScreenBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->GetID(), peer.ID());
    EXPECT_NE(bridge->GetInstanceID(), 0);
    EXPECT_EQ(bridge->GetHideFlags(), 61);
    ASSERT_NE(GetPlayerLoopCallbacks().UpdateRemoteScreenBridge, nullptr);

    GetPlayerLoopCallbacks().UpdateRemoteScreenBridge();
    EXPECT_EQ(m_Screen.requests, (std::vector<std::pair<int, int>>{{800, 600}}));

    // A confirmed quit closes the bridge; later frames skip it.
    GetGlobalCallbackLists().beforeShutdown.Invoke();
    EXPECT_EQ(bridge->GetID(), -1);
    peer.Lock();
    peer.Header().width = 640;
    peer.Header().height = 480;
    peer.Unlock();
    GetPlayerLoopCallbacks().UpdateRemoteScreenBridge();
    EXPECT_EQ(m_Screen.requests.size(), 1u);

    ShutdownRemoteScreenBridge();
    EXPECT_EQ(GetRemoteScreenBridge(), nullptr);
    EXPECT_EQ(GetPlayerLoopCallbacks().UpdateRemoteScreenBridge, nullptr);
    EXPECT_EQ(GetGlobalCallbackLists().beforeShutdown.GetNumRegistered(), 0u);
}
} // namespace
