// The sprite masks' shared resources and class hooks: the stencil states follow the device's
// create and destroy callbacks, the mask resources wait for the player's graphics, and the class
// clean-up takes back exactly its own device callbacks.

#include <gtest/gtest.h>

#include "Runtime/2D/Tests/SpriteMaskTestFixture.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"

namespace
{
int s_Calls = 0;
void CountCall()
{
    ++s_Calls;
}
// A null device that keeps one state object per distinct description, as real devices do.
class StateKeepingDevice : public NullGfxDevice
{
public:
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        return GfxDevice::CreateStencilState(state);
    }
};
} // namespace

class SpriteMaskResourceTest : public SpriteMaskTest
{
protected:
    void SetUp() override
    {
        SpriteMaskTest::SetUp();
        m_SavedDevice = GetCurrentGfxDevice();
        SetCurrentThreadGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetCurrentThreadGfxDevice(m_SavedDevice);
        SpriteMask::ForgetStencilStates();
        SpriteMaskTest::TearDown();
    }

    StateKeepingDevice m_Device;
    GfxDevice* m_SavedDevice = nullptr;
};

TEST_F(SpriteMaskResourceTest, TheStencilStatesAreMadeWithTheDeviceAndForgottenWithIt)
{
    SpriteMask::ForgetStencilStates();
    ASSERT_EQ(SpriteMask::GetStencilState(0), nullptr);
    GetGfxDeviceCreateCallbacks().Invoke();
    const DeviceStencilState* back = SpriteMask::GetStencilState(0);
    const DeviceStencilState* front = SpriteMask::GetStencilState(1);
    ASSERT_TRUE(back != nullptr && front != nullptr);
    // The back position raises the stencil value, the front one lowers it; both always pass.
    EXPECT_EQ(back->sourceState.front.passOp, 3);
    EXPECT_EQ(front->sourceState.front.passOp, 4);
    EXPECT_EQ(back->sourceState.back.func, 8);
    EXPECT_EQ(front->sourceState.enabled, 1);
    EXPECT_EQ(SpriteMask::GetStencilState(2), nullptr);
    // Made only where missing.
    GetGfxDeviceCreateCallbacks().Invoke();
    EXPECT_EQ(SpriteMask::GetStencilState(0), back);
    GetGfxDeviceDestroyCallbacks().Invoke();
    EXPECT_EQ(SpriteMask::GetStencilState(0), nullptr);
    EXPECT_EQ(SpriteMask::GetStencilState(1), nullptr);
}

TEST_F(SpriteMaskResourceTest, TheMaskResourcesWaitForThePlayersGraphics)
{
    SpriteMask::ForgetStencilStates();
    GetGlobalCallbackLists().playerGraphicsInitialized.Invoke();
    EXPECT_NE(SpriteMask::GetStencilState(0), nullptr);
    // No shader can be found here (no script mapper, no built-in resources): no material is made.
    EXPECT_EQ(SpriteMask::GetMaskMaterial(), 0);
}

TEST_F(SpriteMaskResourceTest, CleanUpRemovesItsOwnDeviceCallbacksAndMovesTheLaterOnesDown)
{
    CallbackArray<>& create = GetGfxDeviceCreateCallbacks();
    CallbackArray<>& destroy = GetGfxDeviceDestroyCallbacks();
    // After the mask's own entry: another function, and the mask's function with user data (never
    // called here: it is taken out before the list runs).
    const auto withUserData = reinterpret_cast<void (*)(void*)>(&SpriteMask::CreateStencilStates);
    int userData = 0;
    ASSERT_TRUE(create.Register(&CountCall));
    ASSERT_TRUE(create.Register(withUserData, &userData));
    const std::uint32_t createCount = create.GetNumRegistered();
    const std::uint32_t destroyCount = destroy.GetNumRegistered();

    SpriteMask::CleanupClass();
    EXPECT_EQ(create.GetNumRegistered(), createCount - 1);
    EXPECT_EQ(destroy.GetNumRegistered(), destroyCount - 1);
    EXPECT_EQ(SpriteMask::GetMaskMaterial(), 0);
    create.Unregister(withUserData, &userData);
    EXPECT_EQ(create.GetNumRegistered(), createCount - 2) << "the entry with user data stayed";
    // The later entry moved down and still runs; the mask's own entry is gone.
    SpriteMask::ForgetStencilStates();
    s_Calls = 0;
    create.Invoke();
    EXPECT_EQ(s_Calls, 1);
    EXPECT_EQ(SpriteMask::GetStencilState(0), nullptr);
    create.Unregister(&CountCall);

    // A second clean-up finds nothing of its own and changes nothing; the next start registers again.
    SpriteMask::CleanupClass();
    EXPECT_EQ(create.GetNumRegistered(), createCount - 3);
    EXPECT_EQ(destroy.GetNumRegistered(), destroyCount - 1);
    SpriteMask::InitializeClass();
    EXPECT_EQ(create.GetNumRegistered(), createCount - 2);
    EXPECT_EQ(destroy.GetNumRegistered(), destroyCount);
}
