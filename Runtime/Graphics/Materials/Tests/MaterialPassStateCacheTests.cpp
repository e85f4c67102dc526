// When a material records its passes: over a device that records, a normal pass applied through
// the cache is recorded once and replayed after; grab passes and passes whose state is read from
// properties at apply time are applied every time and never recorded; without the cache flag, or
// while passes are applied from graphics jobs, no entry is made at all.

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDisplayList.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Materials/ShaderPassLookup.h"
#include "Runtime/Shaders/Tests/ScriptedDeviceShaderTest.h"

using namespace shadertest;

namespace
{
// Records as the threaded client does: every BeginRecording is answered with an empty list.
class RecordingDevice : public ScriptedDevice
{
public:
    RecordingDevice() : ScriptedDevice(kGfxRendererOpenGLCore) {}
    bool BeginRecording() override
    {
        ++begun;
        return true;
    }
    bool EndRecording(GfxDisplayList** list, const ShaderPropertyStore*) override
    {
        ++ended;
        *list = MOXEL_NEW(GfxDisplayList, kMemGfxDevice, kMemGfxDevice, "", 0, ClientRecordingContext());
        return true;
    }
    int begun = 0;
    int ended = 0;
};

class MaterialPassStateCacheTest : public ScriptedDeviceShaderTest<RecordingDevice>
{
protected:
    Material* MaterialOf(const SerializedPass& pass)
    {
        Shader* shader = MakeShader("Test/Recorded", {}, {SubShaderOf(0, {pass})});
        return shader != nullptr ? Material::CreateMaterial(shader, 0) : nullptr;
    }

    // Passes applied by three SetPass calls, and recordings begun.
    std::pair<int, int> SetPassThreeTimes(Material& material, int flags)
    {
        const int passesBefore = m_Device.GetFrameStats().setPassCalls;
        const int begunBefore = m_Device.begun;
        for (int i = 0; i < 3; ++i)
            material.SetPass(0, m_Context, 0, flags);
        return {m_Device.GetFrameStats().setPassCalls - passesBefore, m_Device.begun - begunBefore};
    }

    std::size_t Entries(const Material& material) const
    {
        return material.GetSharedMaterialData()->passStateCache.GetEntryCount();
    }

    ShaderPassContext m_Context{kMemShader};
};

TEST_F(MaterialPassStateCacheTest, ANormalPassIsRecordedOnceAndReplayedAfter)
{
    Material* material = MaterialOf(NormalPass("Plain", "ALWAYS"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(SetPassThreeTimes(*material, kApplyPassUseCache), std::make_pair(1, 1));
    EXPECT_EQ(m_Device.ended, 1);
    EXPECT_EQ(Entries(*material), 1u);
}

TEST_F(MaterialPassStateCacheTest, GrabAndPropertyDrivenPassesAreAppliedEveryTimeAndNeverRecorded)
{
    SerializedPass dynamic = NormalPass("Dynamic", "ALWAYS");
    dynamic.m_State.zTest.name.index = PropertyID("_UndeclaredZTest");
    for (const SerializedPass& pass : {GrabPassNamed(""), dynamic})
    {
        Material* material = MaterialOf(pass);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(SetPassThreeTimes(*material, kApplyPassUseCache), std::make_pair(3, 0));
        EXPECT_EQ(Entries(*material), 1u) << "the entry exists and stays empty";
    }
}

TEST_F(MaterialPassStateCacheTest, WithoutTheCacheFlagOrFromGraphicsJobsNoEntryIsMade)
{
    Material* material = MaterialOf(NormalPass("Plain", "ALWAYS"));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(SetPassThreeTimes(*material, 0), std::make_pair(3, 0));
    EXPECT_EQ(Entries(*material), 0u);
    m_Context.graphicsJobs = 1;
    EXPECT_EQ(SetPassThreeTimes(*material, kApplyPassUseCache), std::make_pair(3, 0));
    EXPECT_EQ(Entries(*material), 0u);
}

TEST_F(MaterialPassStateCacheTest, EveryChangeOfTheMaterialEmptiesItsCache)
{
    Material* material = MaterialOf(NormalPass("Plain", "ALWAYS"));
    ASSERT_NE(material, nullptr);
    const int floatID = PropertyID("_Recorded");
    const auto changes = {
        +[](Material& m, int id) { m.SetFloat(id, 2.0f); },
        +[](Material& m, int) { m.EnableKeyword(core::string("RECORDED_KEYWORD")); },
        +[](Material& m, int) { m.SetShader(m.GetShader()); },
    };
    for (auto change : changes)
    {
        material->SetPass(0, m_Context, 0, kApplyPassUseCache);
        ASSERT_EQ(Entries(*material), 1u);
        change(*material, floatID);
        EXPECT_EQ(Entries(*material), 0u);
    }
}
} // namespace
