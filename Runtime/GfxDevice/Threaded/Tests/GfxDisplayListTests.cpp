// Display lists recorded through the threaded device client and played back by the worker: on
// the worker thread (mode 1) and on the calling thread (mode 2), nested, and discarded when they
// hold an operation that cannot be played again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/GfxDevice/Threaded/Tests/TracedDeviceTest.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class GfxDisplayListTest : public TracedDeviceTest
{
protected:
    static RectInt Rect(int size) { return RectInt{0, 0, size, size}; }
};

TEST_P(GfxDisplayListTest, ARecordedListPlaysOnceWhenRecordedAndAgainAtEveryCall)
{
    ASSERT_TRUE(m_Device->BeginRecording());
    m_Device->SetViewport(Rect(1));
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0, 1, 0, 1), 1, 0);
    const std::vector<std::uint8_t> pixels(10000, 7);
    m_Device->SetTextures(kShaderStageVertex, 0, nullptr);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(m_Device->EndRecording(&list, nullptr));
    ASSERT_NE(list, nullptr);
    list->Call(nullptr);
    list->Call(nullptr);
    m_Device->SetViewport(Rect(9));
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
    {
        expected.push_back("SetViewport 0 0 1 1");
        expected.push_back("Clear 1 0 1 0 1 1 0");
        expected.push_back("SetTextures 1 0");
    }
    expected.push_back("SetViewport 0 0 9 9");
    EXPECT_EQ(Calls(), expected);
    list->Release();
}

TEST_P(GfxDisplayListTest, APlaybackInsideAnotherReturnsToTheOuterListAndThenToTheMainStream)
{
    ASSERT_TRUE(m_Device->BeginRecording());
    m_Device->SetViewport(Rect(1));
    GfxDisplayList* inner = nullptr;
    ASSERT_TRUE(m_Device->EndRecording(&inner, nullptr));
    ASSERT_TRUE(m_Device->BeginRecording());
    m_Device->SetViewport(Rect(2));
    inner->Call(nullptr);
    m_Device->SetViewport(Rect(3));
    GfxDisplayList* outer = nullptr;
    ASSERT_TRUE(m_Device->EndRecording(&outer, nullptr));
    inner->Release();
    outer->Call(nullptr);
    m_Device->SetViewport(Rect(4));
    const std::vector<std::string> expected = {"SetViewport 0 0 1 1", "SetViewport 0 0 2 2", "SetViewport 0 0 1 1",
                                               "SetViewport 0 0 3 3", "SetViewport 0 0 2 2", "SetViewport 0 0 1 1",
                                               "SetViewport 0 0 3 3", "SetViewport 0 0 4 4"};
    EXPECT_EQ(Calls(), expected) << "the inner list outlives its owner's reference while it is called";
    outer->Release();
}

TEST_P(GfxDisplayListTest, AnUnrecordableOperationPlaysOnceAndTheRecordingIsDiscarded)
{
    ASSERT_TRUE(m_Device->BeginRecording());
    {
        LogCapture log;
        EXPECT_FALSE(m_Device->BeginRecording());
        EXPECT_NE(log.Output().find("BeginRecording: a display list is already being recorded"), std::string::npos);
    }
    m_Device->SetViewport(Rect(5));
    m_Device->CopyTexture(11, 12);
    GfxDisplayList* list = reinterpret_cast<GfxDisplayList*>(this);
    EXPECT_FALSE(m_Device->EndRecording(&list, nullptr));
    EXPECT_EQ(list, nullptr);
    m_Device->SetViewport(Rect(6));
    const std::vector<std::string> expected = {"SetViewport 0 0 5 5", "CopyTexture 11 12", "SetViewport 0 0 6 6"};
    EXPECT_EQ(Calls(), expected) << "played once, and the routing is back to normal";
    {
        LogCapture log;
        EXPECT_FALSE(m_Device->EndRecording(&list, nullptr));
        EXPECT_NE(log.Output().find("EndRecording: no display list is being recorded"), std::string::npos);
    }
}

TEST_P(GfxDisplayListTest, ListsNestedMoreThanFourDeepSkipTheInnermostCall)
{
    std::vector<GfxDisplayList*> lists;
    for (int level = 0; level < 6; ++level)
    {
        ASSERT_TRUE(m_Device->BeginRecording());
        m_Device->SetViewport(Rect(level + 1));
        if (!lists.empty())
            lists.back()->Call(nullptr);
        GfxDisplayList* list = nullptr;
        LogCapture log;
        ASSERT_TRUE(m_Device->EndRecording(&list, nullptr));
        m_Device->FinishRendering();
        EXPECT_EQ(log.Output().find("nest more than 4") != std::string::npos, level >= 4)
            << "the recording's own playback nests " << level + 1 << " deep";
        lists.push_back(list);
    }
    const std::size_t before = Calls().size();
    LogCapture log;
    lists.back()->Call(nullptr);
    const std::vector<std::string> calls = Calls();
    const std::vector<std::string> expected = {"SetViewport 0 0 6 6", "SetViewport 0 0 5 5", "SetViewport 0 0 4 4",
                                               "SetViewport 0 0 3 3"};
    EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()), expected);
    EXPECT_NE(log.Output().find("Display lists nest more than 4 levels deep"), std::string::npos);
    for (GfxDisplayList* list : lists)
        list->Release();
}

INSTANTIATE_TEST_SUITE_P(Modes, GfxDisplayListTest, testing::Values(kThreaded, kClientOnCallingThread));

TEST(GfxDisplayListRouting, WithoutAWorkerThreadDrawsGoStraightToTheDeviceWhileStateIsRecorded)
{
    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(kClientOnCallingThread, trace);
    ASSERT_TRUE(device->BeginRecording());
    device->SetViewport(RectInt{0, 0, 7, 7});
    device->DrawBuffers(nullptr, nullptr, 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"DrawBuffers none 0 decl 0 mask 0"}));
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(device->EndRecording(&list, nullptr));
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"DrawBuffers none 0 decl 0 mask 0", "SetViewport 0 0 7 7"}));
    list->Release();
    DestroyTracedDevice(device);
}
} // namespace

namespace
{
// The recorded bytes read back by the command layout alone: each command a 32-bit id and its
// payload items, pointers on multiples of 8, the list closed by the end command.
TEST(GfxDisplayListBytes, ARecordingHoldsEachCommandWithItsPayloadInOrder)
{
    GfxTrace trace;
    GfxDevice* device = MakeTracedDevice(kClientOnCallingThread, trace);
    ASSERT_TRUE(device->BeginRecording());
    device->SetViewport(RectInt{1, 2, 3, 4});
    device->Clear(kGfxClearDepth, ColorRGBAf(0.5f, 0.25f, 0, 1), 0.75f, 9);
    device->SetInvertCulling(true);
    GfxBlendState blend{};
    const DeviceBlendState* state = device->CreateBlendState(blend);
    device->SetBlendState(state);
    device->DrawNullGeometry(kPrimitiveTriangleStrip, 6, 2);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(device->EndRecording(&list, nullptr));

    const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(list->GetBytes());
    std::size_t position = 0;
    const auto u32 = [&] {
        std::uint32_t value;
        std::memcpy(&value, bytes + position, 4);
        position += 4;
        return value;
    };
    const auto f32 = [&] {
        float value;
        std::memcpy(&value, bytes + position, 4);
        position += 4;
        return value;
    };
    const auto ptr = [&] {
        position = (position + 7) & ~std::size_t(7);
        const void* value;
        std::memcpy(&value, bytes + position, 8);
        position += 8;
        return value;
    };
    EXPECT_EQ(u32(), 10027u);
    EXPECT_EQ(std::vector<std::uint32_t>({u32(), u32(), u32(), u32()}), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(u32(), 10003u);
    EXPECT_EQ(u32(), std::uint32_t(kGfxClearDepth));
    EXPECT_EQ(std::vector<float>({f32(), f32(), f32(), f32(), f32()}),
              (std::vector<float>{0.5f, 0.25f, 0, 1, 0.75f}));
    EXPECT_EQ(u32(), 9u);
    EXPECT_EQ(u32(), 10004u);
    EXPECT_EQ(u32(), 1u) << "a flag is a 32-bit 0 or 1";
    EXPECT_EQ(u32(), 10008u) << "the state record is made inside the recording";
    EXPECT_EQ(ptr(), static_cast<const void*>(state));
    EXPECT_EQ(u32(), 10012u);
    EXPECT_EQ(ptr(), static_cast<const void*>(state));
    EXPECT_EQ(u32(), 10168u);
    EXPECT_EQ(std::vector<std::uint32_t>({u32(), u32(), u32()}), (std::vector<std::uint32_t>{1, 6, 2}));
    EXPECT_EQ(u32(), 10124u);
    EXPECT_EQ(position, list->GetSize()) << "nothing follows the end command";
    list->Release();
    DestroyTracedDevice(device);
}
} // namespace
