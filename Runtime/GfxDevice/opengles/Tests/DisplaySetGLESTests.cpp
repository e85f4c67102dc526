// Secondary displays of the OpenGL device over a fake display list (SDL sees one display here):
// display 0 stays the main window, displays open once, present in index order before the main
// window, and the main context is active again afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengles/ContextRegistryGLES.h"
#include "Runtime/GfxDevice/opengles/DisplaySetGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/GLContextFixture.h"

namespace
{
// Three displays: the primary, a present one and an absent one. Windows are the display's index
// plus 100, contexts the addresses of slots of an array.
struct FakeDisplays
{
    static inline std::vector<std::string> events;
    static inline int windowsMade = 0;
    static inline bool refuseWindows = false;
    static inline char contexts[8];
    // The device's registry, asked whether a context's record is gone when its window goes.
    static inline ContextRegistryGLES* registry = nullptr;

    static constexpr GLDisplayServices kServices = {
        []() { return 4; },
        [](int index, GLDisplayInfo& info)
        {
            if (index > 3)
                return false;
            info = GLDisplayInfo{640 + index, 480 + index, index != 3, index == 0};
            return true;
        },
        [](int index, int, int) -> void*
        {
            if (refuseWindows)
                return nullptr;
            ++windowsMade;
            return reinterpret_cast<void*>(static_cast<std::uintptr_t>(100 + index));
        },
        [](void* window) -> GLContext*
        {
            return reinterpret_cast<GLContext*>(&contexts[reinterpret_cast<std::uintptr_t>(window) - 100]);
        },
        [](void* window, GLContext* context)
        {
            const bool recorded = registry != nullptr && registry->Find(context) != nullptr;
            events.push_back("destroy " + std::to_string(reinterpret_cast<std::uintptr_t>(window) - 100) +
                             (recorded ? " recorded" : ""));
        },
        [](void* window) { events.push_back("swap " + std::to_string(reinterpret_cast<std::uintptr_t>(window) - 100)); },
    };
};

class DisplaySetGLESTest : public GLContextTest<false>
{
protected:
    void SetUp() override
    {
        FakeDisplays::events.clear();
        FakeDisplays::windowsMade = 0;
        FakeDisplays::refuseWindows = false;
        SetGLDisplayServices(&FakeDisplays::kServices);
        GLContextTest<false>::SetUp();
    }
    void TearDown() override
    {
        GLContextTest<false>::TearDown();
        SetGLDisplayServices(nullptr);
    }
};

TEST_F(DisplaySetGLESTest, SecondaryDisplaysOpenOncePresentInOrderAndCloseWithTheDevice)
{
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->GetDisplayHandle(0)) << "the main window serves display 0";
    EXPECT_FALSE(device->GetDisplayHandle(3)) << "an absent display";
    EXPECT_FALSE(device->GetDisplayHandle(4)) << "past the list";
    EXPECT_FALSE(device->ActivateDisplay(1)) << "not open yet";
    EXPECT_EQ(FakeDisplays::windowsMade, 0);

    EXPECT_TRUE(device->GetDisplayHandle(2));
    EXPECT_TRUE(device->GetDisplayHandle(1));
    EXPECT_TRUE(device->GetDisplayHandle(1));
    EXPECT_EQ(FakeDisplays::windowsMade, 2) << "an open display makes no second window";

    EXPECT_TRUE(device->ActivateDisplay(2));
    EXPECT_EQ(device->GetViewport().width, 642);
    EXPECT_EQ(device->GetViewport().height, 482);
    EXPECT_FALSE(device->ActivateDisplay(7));
    EXPECT_EQ(device->GetViewport().width, 642) << "a refused activation changes nothing";

    // The main window renders with the platform's current context; display 2's is active now.
    m_Platform.current = m_Platform.Record();
    ContextRegistryGLES* registry = static_cast<GfxDeviceGLES*>(device)->GetContextRegistry();
    ASSERT_NE(registry->GetCurrentRecord()->context, m_Platform.Record());
    const int presentsBefore = m_Platform.presents;
    device->PresentFrame();
    EXPECT_EQ(FakeDisplays::events, (std::vector<std::string>{"swap 1", "swap 2"}));
    EXPECT_EQ(m_Platform.presents, presentsBefore + 1) << "then the main window";
    EXPECT_EQ(registry->GetCurrentRecord()->context, m_Platform.Record())
        << "the main window's context is the device's again";
    EXPECT_EQ(m_Platform.current, m_Platform.Record()) << "and stays the platform's current one";
    FakeDisplays::registry = registry;
    EXPECT_EQ(FakeDisplays::registry->GetRecordCount(), 3u) << "one record per display context";

    FakeDisplays::events.clear();
    MOXEL_DELETE(device, kMemGfxDevice);
    FakeDisplays::registry = nullptr;
    EXPECT_EQ(FakeDisplays::events, (std::vector<std::string>{"destroy 1", "destroy 2"}))
        << "the records went before the windows";
}

TEST_F(DisplaySetGLESTest, ADisplayWhoseWindowCannotBeMadeStaysClosed)
{
    FakeDisplays::refuseWindows = true;
    GfxDevice* device = CreateGfxDeviceGLES(kGfxRendererOpenGLCore);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(device->GetDisplayHandle(1));
    EXPECT_FALSE(device->ActivateDisplay(1));
    device->PresentFrame();
    EXPECT_TRUE(FakeDisplays::events.empty());
    MOXEL_DELETE(device, kMemGfxDevice);
}
} // namespace
