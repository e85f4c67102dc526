// Stage programs and their sub-programs over a scripted device: variant scoring, the variant
// cache, failed variants giving way to the next best, device programs made once when threads race,
// and destruction through the device.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderSubProgram.h"
#include "Runtime/Shaders/Tests/ScriptedProgramDevice.h"

namespace
{
class ProgramTest : public ::testing::Test
{
protected:
    void UseDevice(GfxDeviceRenderer renderer)
    {
        m_Device = std::make_unique<ScriptedDevice>(renderer);
        SetGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        m_Device.reset();
    }

    static ShaderKeywordSet Keywords(std::initializer_list<int> indices)
    {
        ShaderKeywordSet set;
        for (int index : indices)
            set.Enable(index);
        return set;
    }
    static ShaderSubProgram* MakeSubProgram(const char* code, const ShaderKeywordSet& keywords)
    {
        dynamic_array<std::uint8_t> bytes(kMemShader);
        bytes.assign(reinterpret_cast<const std::uint8_t*>(code),
                     reinterpret_cast<const std::uint8_t*>(code) + std::strlen(code));
        return MOXEL_NEW(ShaderSubProgram, kMemShader, "Test/Shader", 6, bytes, keywords);
    }

    std::unique_ptr<ScriptedDevice> m_Device;
};

constexpr int A = 40, B = 41, D = 43;

TEST(FindBestVariantTest, ScoresSharedKeywordsAndPunishesExtraOnes)
{
    auto set = [](std::initializer_list<int> indices)
    {
        ShaderKeywordSet keywords;
        for (int index : indices)
            keywords.Enable(index);
        return keywords;
    };
    struct Case
    {
        std::vector<ShaderKeywordSet> candidates;
        ShaderKeywordSet request;
        std::vector<ShaderKeywordSet> failed;
        int expected;
    };
    const Case cases[] = {
        {{set({A}), set({A, B})}, set({A, B}), {}, 1},
        {{set({A}), set({A, B})}, set({A}), {}, 0},
        {{set({}), set({D})}, set({A}), {}, 0},
        {{set({A}), set({A})}, set({A}), {}, 0},
        {{set({A}), set({A})}, set({A}), {set({A})}, -1},
        {{set({D})}, set({A}), {}, 0},
        {{set({A, B}), set({A}), set({})}, set({A, B}), {set({A, B})}, 1},
        {{}, set({A}), {}, -1},
        // Keywords of the top word count like the others.
        {{set({255}), set({})}, set({255}), {}, 0},
    };
    for (const Case& test : cases)
    {
        dynamic_array<ShaderKeywordSet> candidates(kMemTempAlloc);
        for (const ShaderKeywordSet& candidate : test.candidates)
            candidates.push_back(candidate);
        dynamic_array<ShaderKeywordSet> failed(kMemTempAlloc);
        for (const ShaderKeywordSet& entry : test.failed)
            failed.push_back(entry);
        EXPECT_EQ(FindBestVariant(test.request, candidates, &failed), test.expected);
    }
}

TEST_F(ProgramTest, CacheGrowsAtTheSeventeenthRequestAndRemembersNull)
{
    UseDevice(kGfxRendererNull);
    Program* program = Program::Create(kMemShader, 1, 1);
    program->AddSubProgram(MakeSubProgram("code", Keywords({D})));
    int status = -1;
    for (int i = 0; i < 16; ++i)
        EXPECT_NE(program->GetSubProgram(Keywords({i}), nullptr, &status), nullptr);
    EXPECT_EQ(program->GetVariantCacheBucketCount(), 32u);
    program->GetSubProgram(Keywords({16}), nullptr, &status);
    EXPECT_EQ(program->GetVariantCacheBucketCount(), 64u);
    EXPECT_EQ(status, kProgramVariantValid);
    // The one device program was made on the first request only.
    EXPECT_EQ(m_Device->created.load(), 1);
    program->Release();
    EXPECT_EQ(m_Device->destroyedSubPrograms.load(), 1);
    EXPECT_EQ(m_Device->destroyedPrograms.load(), 1);
}

TEST_F(ProgramTest, AnAllOnesRequestIsNoEmptyBucket)
{
    UseDevice(kGfxRendererNull);
    Program* program = Program::Create(kMemShader, 2, 1);
    ShaderKeywordSet all;
    for (int k = 0; k < kMaxShaderKeywords; ++k)
        all.Enable(k);
    ShaderSubProgram* plain = MakeSubProgram("plain", Keywords({}));
    ShaderSubProgram* full = MakeSubProgram("full", all);
    program->AddSubProgram(plain);
    program->AddSubProgram(full);
    int status = -1;
    EXPECT_EQ(program->GetSubProgram(all, nullptr, &status), full);
    EXPECT_EQ(program->GetSubProgram(Keywords({}), nullptr, &status), plain);
    EXPECT_EQ(program->GetSubProgram(all, nullptr, &status), full);
    program->Release();
}

TEST_F(ProgramTest, ARejectedVariantGivesWayToTheNextBest)
{
    UseDevice(kGfxRendererOpenGLCore);
    Program* program = Program::Create(kMemShader, 2, 1);
    ShaderSubProgram* best = MakeSubProgram("bad program", Keywords({A, B}));
    ShaderSubProgram* next = MakeSubProgram("good program", Keywords({A}));
    program->AddSubProgram(best);
    program->AddSubProgram(next);
    const ShaderKeywordSet request = Keywords({A, B});
    ShaderKeywordSet failed;
    int status = -1;
    EXPECT_EQ(program->GetSubProgram(request, &failed, &status), best);
    EXPECT_EQ(status, kProgramVariantRetry);
    EXPECT_EQ(failed, Keywords({A, B}));
    const dynamic_array<ShaderKeywordSet>& list = program->LockFailedListRead();
    EXPECT_EQ(list.size(), 1u); // the request and the variant's keywords are one set here
    program->UnlockFailedListRead();
    program->AddFailedVariant(request);
    EXPECT_EQ(program->LockFailedListRead().size(), 1u);
    program->UnlockFailedListRead();
    // The retry is not cached: the next call chooses again and takes the other variant.
    EXPECT_EQ(program->GetSubProgram(request, &failed, &status), next);
    EXPECT_EQ(status, kProgramVariantValid);
    EXPECT_EQ(program->GetSubProgram(request, &failed, &status), next);
    EXPECT_EQ(m_Device->created.load(), 2);
    program->Release();
}

TEST_F(ProgramTest, OnTheNullDeviceNothingFailsAndUnsupportedArrivalsAreDroppedElsewhere)
{
    for (GfxDeviceRenderer renderer : {kGfxRendererNull, kGfxRendererOpenGLCore})
    {
        UseDevice(renderer);
        Program* program = Program::Create(kMemShader, 2, 1);
        ShaderSubProgram* made = MakeSubProgram("bad", Keywords({A}));
        made->EnsureGpuProgram();
        program->AddSubProgram(made);
        const bool kept = renderer == kGfxRendererNull;
        EXPECT_EQ(program->HasSubPrograms(), kept);
        EXPECT_EQ(program->LockFailedListRead().size(), kept ? 0u : 1u);
        program->UnlockFailedListRead();
        int status = -1;
        EXPECT_EQ(program->GetSubProgram(Keywords({A}), nullptr, &status) != nullptr, kept);
        EXPECT_EQ(status, kProgramVariantValid);
        program->Release();
    }
}

TEST_F(ProgramTest, RemovingVariantsMovesTheLastIntoTheGapAndEmptiesTheCache)
{
    UseDevice(kGfxRendererNull);
    Program* program = Program::Create(kMemShader, 3, 1);
    ShaderSubProgram* first = MakeSubProgram("a", Keywords({A}));
    ShaderSubProgram* last = MakeSubProgram("d", Keywords({D}));
    program->AddSubProgram(first);
    program->AddSubProgram(MakeSubProgram("b", Keywords({B})));
    program->AddSubProgram(last);
    int status = -1;
    EXPECT_EQ(program->GetSubProgram(Keywords({A}), nullptr, &status), first);
    dynamic_array<ShaderKeywordSet> remove(kMemTempAlloc);
    remove.push_back(Keywords({A}));
    EXPECT_TRUE(program->HasVariantIn(remove));
    program->RemoveVariants(remove);
    EXPECT_FALSE(program->HasVariantIn(remove));
    ASSERT_EQ(program->GetSubProgramCount(), 2u);
    EXPECT_EQ(program->GetSubProgramAt(0), last);
    EXPECT_EQ(m_Device->destroyedSubPrograms.load(), 1);
    // The cached answer went with the cache.
    EXPECT_NE(program->GetSubProgram(Keywords({A}), nullptr, &status), first);
    program->Release();
    EXPECT_EQ(m_Device->destroyedSubPrograms.load(), 3);
}

TEST_F(ProgramTest, ASecondHolderKeepsTheProgramUntilItReleases)
{
    UseDevice(kGfxRendererNull);
    Program* program = Program::Create(kMemShader, 1, 2);
    program->AddSubProgram(MakeSubProgram("x", Keywords({})));
    program->AddRef();
    program->Release();
    EXPECT_EQ(m_Device->destroyedSubPrograms.load(), 0);
    EXPECT_EQ(program->GetStage(), 2);
    program->Release();
    EXPECT_EQ(m_Device->destroyedSubPrograms.load(), 1);
}

TEST_F(ProgramTest, ShadowKeywordsMarkShadowVariants)
{
    UseDevice(kGfxRendererNull);
    for (int keyword : {5, 6, 7, 8})
    {
        Program* program = Program::Create(kMemShader, 1, 1);
        program->AddSubProgram(MakeSubProgram("x", Keywords({keyword})));
        program->UpdateShadowVariantFlag();
        EXPECT_EQ(program->HasShadowVariants(), keyword != 8) << keyword;
        program->Release();
    }
}

TEST_F(ProgramTest, RacingCreatorsLeaveOneDeviceProgramWithItsParameters)
{
    UseDevice(kGfxRendererOpenGLCore);
    m_Device->describeParameters = true;
    for (int round = 0; round < 20; ++round)
    {
        ShaderSubProgram* subProgram = MakeSubProgram("good", Keywords({}));
        std::atomic<bool> go{false};
        std::atomic<int> sawParameters{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back(
                [&]
                {
                    SetCurrentThreadGfxDevice(m_Device.get());
                    while (!go.load())
                    {
                    }
                    subProgram->CreateGpuProgram();
                    if (subProgram->GetGpuProgram() != nullptr &&
                        subProgram->GetParameters().GetConstantBuffers().size() == 1)
                        sawParameters.fetch_add(1);
                });
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(sawParameters.load(), 2);
        const int made = m_Device->created.exchange(0);
        EXPECT_GE(made, 1);
        EXPECT_EQ(m_Device->destroyedPrograms.exchange(0), made - 1);
        EXPECT_TRUE(subProgram->GetCode().empty());
        EXPECT_TRUE(subProgram->GetName().empty());
        DeleteShaderSubProgram(subProgram);
        EXPECT_EQ(m_Device->destroyedPrograms.exchange(0), 1);
    }
}

// A device tearing down destroys the sub-programs it deferred when the registry no longer names
// it: their programs go back to that device all the same.
TEST_F(ProgramTest, TheDeviceDestroyingASubProgramGetsItsProgramWithoutTheRegistry)
{
    UseDevice(kGfxRendererOpenGLCore);
    ShaderSubProgram* subProgram = MakeSubProgram("code", Keywords({}));
    subProgram->EnsureGpuProgram();
    ASSERT_NE(subProgram->GetGpuProgram(), nullptr);
    SetGfxDevice(nullptr);
    ASSERT_EQ(GetCurrentGfxDeviceOrMain(), nullptr);
    m_Device->DestroySubProgram(subProgram);
    EXPECT_EQ(m_Device->destroyedSubPrograms.load(), 1);
    EXPECT_EQ(m_Device->destroyedPrograms.load(), 1);
}

TEST_F(ProgramTest, ADeviceThatMakesNothingIsAskedAgainAndTheCodeStays)
{
    UseDevice(kGfxRendererOpenGLCore);
    ShaderSubProgram* subProgram = MakeSubProgram("none yet", Keywords({}));
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        subProgram->EnsureGpuProgram();
        EXPECT_EQ(subProgram->GetGpuProgram(), nullptr);
        EXPECT_EQ(m_Device->created.load(), attempt);
    }
    // The device saw the code as text, terminated.
    EXPECT_EQ(m_Device->lastSource, std::string("none yet"));
    EXPECT_EQ(subProgram->GetCode().size(), 8u);
    EXPECT_EQ(subProgram->GetName(), core::string("Test/Shader"));
    DeleteShaderSubProgram(subProgram);
}
} // namespace
