#pragma once
// Test helper for the remote screen bridge: the object model with the input manager, its event
// queue and the bridge's class, a screen manager of a given size that records (and takes on) the
// resolutions asked of it, and a bridge made through the type registry (deleted at tear-down).

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "Platform/Linux/RemoteScreen/NScreenBridge.h"
#include "Platform/Linux/RemoteScreen/Tests/RemoteScreenPeer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/Tests/ScopedInputManager.h"

class RecordingScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    bool SetResolutionImmediate(int w, int h, bool fullscreen, int refreshRate) override
    {
        requests.push_back({w, h});
        EXPECT_FALSE(fullscreen);
        EXPECT_EQ(refreshRate, 0);
        width = w;
        height = h;
        return true;
    }
    int width = 1024;
    int height = 768;
    std::vector<std::pair<int, int>> requests;
};

class RemoteScreenTest : public testing::Test
{
protected:
    static bool AttachBridgeClass()
    {
        SetModuleInitializationStep([](CallbackRegistry&) { NScreenBridge::RegisterClass(); });
        return true;
    }
    static void DetachBridgeClass() { SetModuleInitializationStep(nullptr); }

    void SetUp() override
    {
        ASSERT_TRUE(m_Input.IsReady());
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        if (m_Bridge != nullptr)
            DeleteObject(m_Bridge);
        SetScreenManager(nullptr);
    }

    NScreenBridge& MakeBridge()
    {
        m_Bridge = static_cast<NScreenBridge*>(
            ProduceObject(TypeOf<NScreenBridge>(), 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_NE(m_Bridge, nullptr);
        return *m_Bridge;
    }

    // The peer makes a full segment wanting width x height, and a new bridge opens it.
    NScreenBridge& MakeBridgeOnPeer(int width, int height, bool robust = false)
    {
        EXPECT_TRUE(m_Peer.Start(RemoteScreenPeer::UniqueID(), RemoteScreenPeer::kFullSize, width, height, robust));
        NScreenBridge& bridge = MakeBridge();
        bridge.Open(m_Peer.ID());
        EXPECT_EQ(bridge.GetID(), m_Peer.ID());
        return bridge;
    }

    RemoteScreenPeer m_Peer;
    ScopedInputManager m_Input{&AttachBridgeClass, &DetachBridgeClass};
    RecordingScreen m_Screen;
    NScreenBridge* m_Bridge = nullptr;
};
