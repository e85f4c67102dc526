// Recording into a command buffer: the record sizes and alignments of the stream format, the
// variable payloads, the refused colour counts, the copied property sheets and their release, and
// the growth of the stream past one growth step.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Graphics/Materials/ShaderPropertyStore.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
std::int32_t IntAt(const RenderingCommandBuffer& buffer, std::size_t offset)
{
    std::int32_t value = 0;
    std::memcpy(&value, buffer.GetStreamData() + offset, 4);
    return value;
}

float FloatAt(const RenderingCommandBuffer& buffer, std::size_t offset)
{
    float value = 0.0f;
    std::memcpy(&value, buffer.GetStreamData() + offset, 4);
    return value;
}

void PluginCallback(int) {}

class RenderingCommandBufferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_OwnsNames = !IsPropertyNameTableCreated();
        if (m_OwnsNames)
            InitPropertyNameTable();
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
        ASSERT_NE(m_Buffer, nullptr);
    }
    void TearDown() override
    {
        m_Buffer->Release();
        if (m_OwnsNames)
            CleanupPropertyNameTable();
    }

    RenderingCommandBuffer* m_Buffer = nullptr;
    bool m_OwnsNames = false;
};

TEST_F(RenderingCommandBufferTest, ANewBufferIsEmptyAndNamedUnnamed)
{
    EXPECT_EQ(std::string(m_Buffer->GetName().c_str()), "Unnamed command buffer");
    EXPECT_EQ(m_Buffer->GetSizeInBytes(), 0u);
    EXPECT_EQ(m_Buffer->GetDrawCount(), 0u);
    EXPECT_EQ(m_Buffer->GetRefCount(), 1);
    EXPECT_EQ(m_Buffer->GetStreamCapacity(), 256u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m_Buffer->GetStreamData()) % 64, 0u)
        << "the block is 64-aligned";
}

// Each command recorded alone: the id at 0, the payload at 4 (at 8 for pointer payloads), the size
// the format gives it, and whether it takes a render-node slot.
TEST_F(RenderingCommandBufferTest, EachCommandHasTheSizeAndAlignmentOfItsRecord)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    const float four[4] = {1, 2, 3, 4};
    const float two[2] = {1, 1};
    const RenderTargetRef target;
    const RenderTargetRef colors[2];
    struct Case
    {
        const char* name;
        int id;
        std::size_t size;
        bool draw;
        std::function<void(RenderingCommandBuffer&)> record;
    };
    const Case cases[] = {
        {"DrawRenderer", 0, 16, true,
         [](RenderingCommandBuffer& b) { b.AddDrawRenderer(nullptr, nullptr, 0, -1); }},
        {"DrawMesh", 1, 84, true,
         [&](RenderingCommandBuffer& b) { b.AddDrawMesh(nullptr, identity, nullptr, 0, -1, nullptr); }},
        {"DrawProcedural", 2, 92, false,
         [&](RenderingCommandBuffer& b) { b.AddDrawProcedural(identity, nullptr, 0, 0, 3, 1, nullptr); }},
        {"DrawProceduralIndirect", 3, 92, false,
         [&](RenderingCommandBuffer& b)
         { b.AddDrawProceduralIndirect(identity, nullptr, 0, 0, 5, 0, nullptr); }},
        {"DrawMeshInstancedIndirect", 5, 28, true,
         [](RenderingCommandBuffer& b)
         { b.AddDrawMeshInstancedIndirect(nullptr, 0, nullptr, 0, 5, 0, nullptr); }},
        {"SetComputeParam", 6, 20, false,
         [](RenderingCommandBuffer& b)
         {
             const float value = 1.0f;
             b.AddSetComputeParam(nullptr, 1, &value, 4);
         }},
        {"SetComputeTextureParam", 7, 28, false,
         [&](RenderingCommandBuffer& b) { b.AddSetComputeTextureParam(nullptr, 0, 1, target); }},
        {"SetComputeBufferParam", 8, 20, false,
         [](RenderingCommandBuffer& b) { b.AddSetComputeBufferParam(nullptr, 0, 1, 5); }},
        {"DispatchCompute", 9, 32, false,
         [](RenderingCommandBuffer& b) { b.AddDispatchCompute(nullptr, 0, 1, 1, 1); }},
        {"CopyCounterValue", 10, 32, false,
         [](RenderingCommandBuffer& b) { b.AddCopyCounterValue(1, 2, 0); }},
        {"SetRenderTarget", 11, 28, false,
         [&](RenderingCommandBuffer& b) { b.AddSetRenderTarget(target, 0, -1, 0); }},
        {"SetRenderTargetMulti", 12, 128, false,
         [&](RenderingCommandBuffer& b) { b.AddSetRenderTargetMulti(2, colors, target, 0, -1, 0); }},
        {"SetViewport", 13, 20, false, [](RenderingCommandBuffer& b) { b.AddSetViewport(0, 0, 4, 4); }},
        {"CopyTexture", 14, 72, false,
         [](RenderingCommandBuffer& b) { b.AddCopyTexture(rendercommand::CopyTexture{}); }},
        {"Blit", 15, 52, false,
         [&](RenderingCommandBuffer& b) { b.AddBlit(target, target, nullptr, -1, two, two); }},
        {"ClearRenderTarget", 16, 32, false,
         [&](RenderingCommandBuffer& b) { b.AddClearRenderTarget(true, true, four, 1.0f); }},
        {"GetTemporaryRT", 17, 60, false,
         [](RenderingCommandBuffer& b) { b.AddGetTemporaryRT(1, RenderTextureDesc(), 1); }},
        {"ReleaseTemporaryRT", 18, 8, false, [](RenderingCommandBuffer& b) { b.AddReleaseTemporaryRT(1); }},
        {"SetGlobalFloat", 19, 12, false, [](RenderingCommandBuffer& b) { b.AddSetGlobalFloat(1, 2.0f); }},
        {"SetGlobalVector", 20, 24, false, [&](RenderingCommandBuffer& b) { b.AddSetGlobalVector(1, four); }},
        {"SetGlobalMatrix", 21, 72, false,
         [&](RenderingCommandBuffer& b) { b.AddSetGlobalMatrix(1, identity); }},
        {"SetGlobalTexture", 22, 20, false,
         [&](RenderingCommandBuffer& b) { b.AddSetGlobalTexture(1, target); }},
        {"SetGlobalBuffer", 23, 12, false, [](RenderingCommandBuffer& b) { b.AddSetGlobalBuffer(1, 5); }},
        {"SetGlobalFloatArray", 24, 20, false,
         [&](RenderingCommandBuffer& b) { b.AddSetGlobalArray(1, 0, four, 2); }},
        {"SetGlobalVectorArray", 25, 28, false,
         [&](RenderingCommandBuffer& b) { b.AddSetGlobalArray(1, 1, four, 1); }},
        {"SetGlobalMatrixArray", 26, 76, false,
         [&](RenderingCommandBuffer& b) { b.AddSetGlobalArray(1, 2, &identity, 1); }},
        {"SetShaderKeyword", 27, 12, false,
         [](RenderingCommandBuffer& b) { b.AddSetShaderKeyword(3, true); }},
        {"SetViewProjectionMatrices", 28, 136, false,
         [&](RenderingCommandBuffer& b) { b.AddSetViewProjectionMatrices(&identity, &identity); }},
        {"SetGlobalDepthBias", 29, 12, false,
         [](RenderingCommandBuffer& b) { b.AddSetGlobalDepthBias(1.0f, 2.0f); }},
        {"SetShadowSamplingMode", 30, 20, false,
         [&](RenderingCommandBuffer& b) { b.AddSetShadowSamplingMode(target, 1); }},
        {"IssuePluginEvent", 31, 24, false,
         [](RenderingCommandBuffer& b) { b.AddIssuePluginEvent(&PluginCallback, 7); }},
        {"IssuePluginEventAndData", 34, 32, false,
         [](RenderingCommandBuffer& b) { b.AddIssuePluginEventAndData(nullptr, 7, nullptr); }},
        {"IssuePluginCustomBlit", 35, 56, false,
         [&](RenderingCommandBuffer& b) { b.AddIssuePluginCustomBlit(nullptr, 1, target, target, 2, 3); }},
    };
    for (const Case& c : cases)
    {
        m_Buffer->Clear();
        c.record(*m_Buffer);
        EXPECT_EQ(m_Buffer->GetSizeInBytes(), c.size) << c.name;
        EXPECT_EQ(IntAt(*m_Buffer, 0), c.id) << c.name;
        EXPECT_EQ(m_Buffer->GetDrawCount(), c.draw ? 1u : 0u) << c.name;
        // Behind a 12-byte record the id sits at 12 and its payload at 16 either way: a pointer
        // payload skips the 4 bytes it skipped on its own.
        m_Buffer->Clear();
        m_Buffer->AddSetGlobalFloat(1, 1.0f);
        c.record(*m_Buffer);
        const bool pointerPayload = c.id == 10 || c.id == 31 || c.id == 34 || c.id == 35;
        EXPECT_EQ(m_Buffer->GetSizeInBytes(), c.size + (pointerPayload ? 8 : 12)) << c.name;
        EXPECT_EQ(IntAt(*m_Buffer, 12), c.id) << c.name;
    }
}

TEST_F(RenderingCommandBufferTest, FieldsLandWhereTheFormatPutsThem)
{
    m_Buffer->AddSetGlobalFloat(77, 2.5f);
    EXPECT_EQ(m_Buffer->GetSizeInBytes(), 12u);
    EXPECT_EQ(IntAt(*m_Buffer, 4), 77);
    EXPECT_EQ(FloatAt(*m_Buffer, 8), 2.5f);

    // Two SetComputeFloatParam records: 12 fixed bytes and 4 value bytes each.
    m_Buffer->Clear();
    const float first = 1.5f, second = 3.0f;
    m_Buffer->AddSetComputeParam(nullptr, 5, &first, 4);
    m_Buffer->AddSetComputeParam(nullptr, 6, &second, 4);
    EXPECT_EQ(IntAt(*m_Buffer, 0), 6);
    EXPECT_EQ(IntAt(*m_Buffer, 12), 4) << "the byte count";
    EXPECT_EQ(FloatAt(*m_Buffer, 16), 1.5f);
    EXPECT_EQ(IntAt(*m_Buffer, 20), 6) << "the second id right after the value bytes";
    EXPECT_EQ(IntAt(*m_Buffer, 28), 6);
    EXPECT_EQ(FloatAt(*m_Buffer, 36), 3.0f);

    // The script's type, name, instance ID order becomes instance ID, type, name.
    m_Buffer->Clear();
    m_Buffer->AddSetRenderTarget(RenderTargetRef{123, 20, -1}, 2, 3, 4);
    EXPECT_EQ(IntAt(*m_Buffer, 4), 123);
    EXPECT_EQ(IntAt(*m_Buffer, 8), 20);
    EXPECT_EQ(IntAt(*m_Buffer, 12), -1);
    EXPECT_EQ(IntAt(*m_Buffer, 16), 2);

    // The clear flags: colour 1, depth and stencil 6.
    m_Buffer->Clear();
    const float color[4] = {0, 0, 0, 1};
    m_Buffer->AddClearRenderTarget(true, false, color, 1.0f);
    m_Buffer->AddClearRenderTarget(false, true, color, 1.0f);
    EXPECT_EQ(IntAt(*m_Buffer, 4 + 16), 6);
    EXPECT_EQ(IntAt(*m_Buffer, 32 + 4 + 16), 1);
}

TEST_F(RenderingCommandBufferTest, TheSimpleTemporaryFormsFillTheDescriptor)
{
    struct Case
    {
        int depthBits;
        int readWrite;
        bool randomWrite;
        int depthFormat;
        std::uint32_t flags;
    };
    const Case cases[] = {
        {0, 1, false, 0, 0x82}, {16, 0, false, 1, 0x86}, {24, 1, true, 2, 0x92}, {32, 2, true, 2, 0x96}};
    for (const Case& c : cases)
    {
        m_Buffer->Clear();
        m_Buffer->AddGetTemporaryRTSimple(9, 64, 32, c.depthBits, 1, 0, c.readWrite, 2, c.randomWrite, 1);
        rendercommand::GetTemporaryRT record;
        std::memcpy(&record, m_Buffer->GetStreamData() + 4, sizeof(record));
        EXPECT_EQ(record.name, 9);
        EXPECT_EQ(record.desc.width, 64);
        EXPECT_EQ(record.desc.height, 32);
        EXPECT_EQ(record.desc.antiAliasing, 2);
        EXPECT_EQ(record.desc.volumeDepth, 1);
        EXPECT_EQ(record.desc.depthFormat, c.depthFormat) << c.depthBits;
        EXPECT_EQ(record.desc.dimension, 2);
        EXPECT_EQ(record.desc.shadowSamplingMode, 2);
        EXPECT_EQ(record.desc.flags, c.flags) << c.depthBits;
        EXPECT_EQ(record.desc.memorylessMode, 1u);
        EXPECT_EQ(record.simpleArguments, 1);
    }
    m_Buffer->Clear();
    m_Buffer->AddGetTemporaryRTArray(9, 8, 8, 6, 0, 0, 0, 1, 1, false);
    rendercommand::GetTemporaryRT record;
    std::memcpy(&record, m_Buffer->GetStreamData() + 4, sizeof(record));
    EXPECT_EQ(record.desc.volumeDepth, 6);
    EXPECT_EQ(record.desc.dimension, 5);
    EXPECT_EQ(record.desc.memorylessMode, 0u);
}

TEST_F(RenderingCommandBufferTest, AColourCountOutsideOneToEightIsRefusedAndRecordsNothing)
{
    const RenderTargetRef colors[9];
    for (int count : {0, 9, -1})
    {
        LogCapture log;
        m_Buffer->AddSetRenderTargetMulti(count, colors, RenderTargetRef(), 0, -1, 0);
        EXPECT_EQ(m_Buffer->GetSizeInBytes(), 0u) << count;
        EXPECT_NE(log.Output().find("Invalid color buffer count for SetRenderTarget"), std::string::npos)
            << count;
    }
    m_Buffer->AddSetRenderTargetMulti(8, colors, RenderTargetRef(), 0, -1, 0);
    EXPECT_EQ(m_Buffer->GetSizeInBytes(), 128u);
}

TEST_F(RenderingCommandBufferTest, PassAndSubMeshIndicesOutsideTheFieldDoNotBecomeAllPasses)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Buffer->AddDrawMesh(nullptr, identity, nullptr, -7, 65535, nullptr);
    rendercommand::DrawMesh record;
    std::memcpy(&record, m_Buffer->GetStreamData() + 4, sizeof(record));
    EXPECT_NE(record.pass, -1) << "65535 narrowed to 16 bits would draw every pass";
    EXPECT_GT(record.pass, 0);
    EXPECT_LT(record.subMesh, -1) << "a negative sub-mesh stays one no mesh has";
}

// Property blocks are copied when recorded; Clear drops the copies and numbering starts again.
TEST_F(RenderingCommandBufferTest, PropertyBlocksAreCopiedAndClearReleasesTheCopies)
{
    const int colorID = PropertyNameToID("_Color");
    ShaderPropertyStore* block = ShaderPropertyStore::Create(kMemShader);
    ASSERT_NE(block, nullptr);
    block->SetVector(colorID, Vector4f(1, 0, 0, 1), 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    m_Buffer->AddDrawMesh(nullptr, identity, nullptr, 0, 0, nullptr);
    m_Buffer->AddDrawMesh(nullptr, identity, nullptr, 0, 0, block);
    ASSERT_EQ(m_Buffer->GetPropertySheetCount(), 1);
    rendercommand::DrawMesh record;
    std::memcpy(&record, m_Buffer->GetStreamData() + 4, sizeof(record));
    EXPECT_EQ(record.sheet, -1);
    std::memcpy(&record, m_Buffer->GetStreamData() + 84 + 4, sizeof(record));
    EXPECT_EQ(record.sheet, 0);

    ShaderPropertyStore* copy = m_Buffer->GetPropertySheet(0);
    ASSERT_NE(copy, block);
    copy->AddRef();
    block->SetVector(colorID, Vector4f(0, 1, 0, 1), 0);
    EXPECT_EQ(copy->GetVectorAt(copy->Find(colorID, kShaderPropVector)).x, 1.0f) << "later changes stay out";

    // A copy of the buffer holds its own reference.
    RenderingCommandBuffer* twin = MOXEL_NEW(RenderingCommandBuffer, kMemRenderer, *m_Buffer);
    EXPECT_EQ(copy->GetRefCount(), 3);
    EXPECT_EQ(twin->GetSizeInBytes(), m_Buffer->GetSizeInBytes());
    EXPECT_EQ(twin->GetDrawCount(), 2u);
    EXPECT_EQ(std::memcmp(twin->GetStreamData(), m_Buffer->GetStreamData(), m_Buffer->GetSizeInBytes()), 0);
    twin->Release();
    EXPECT_EQ(copy->GetRefCount(), 2);

    m_Buffer->Clear();
    EXPECT_EQ(copy->GetRefCount(), 1) << "Clear dropped the buffer's reference";
    EXPECT_EQ(m_Buffer->GetPropertySheetCount(), 0);
    EXPECT_EQ(m_Buffer->GetDrawCount(), 0u);
    copy->Release();
    m_Buffer->AddDrawMesh(nullptr, identity, nullptr, 0, 0, block);
    std::memcpy(&record, m_Buffer->GetStreamData() + 4, sizeof(record));
    EXPECT_EQ(record.sheet, 0);
    block->Release();
}

TEST_F(RenderingCommandBufferTest, SetGlobalColorAndVectorRecordTheSame)
{
    const float value[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    m_Buffer->AddSetGlobalVector(3, value);
    RenderingCommandBuffer* other = RenderingCommandBuffer::Create(kMemRenderer);
    other->AddSetGlobalVector(3, value);
    ASSERT_EQ(other->GetSizeInBytes(), m_Buffer->GetSizeInBytes());
    EXPECT_EQ(std::memcmp(other->GetStreamData(), m_Buffer->GetStreamData(), 24), 0);
    other->Release();
}

// One array record larger than the growth step: the stream grows to hold all of it.
TEST_F(RenderingCommandBufferTest, AnArrayLargerThanOneGrowthStepIsStoredWhole)
{
    std::vector<Matrix4x4f> matrices(300);
    for (std::size_t i = 0; i < matrices.size(); ++i)
    {
        matrices[i].SetIdentity();
        matrices[i].m_Data[12] = static_cast<float>(i);
    }
    m_Buffer->AddSetGlobalFloat(1, 1.0f);
    m_Buffer->AddSetGlobalArray(2, 2, matrices.data(), 300);
    const std::size_t expected = 12 + 4 + 8 + 300 * 64;
    ASSERT_EQ(m_Buffer->GetSizeInBytes(), expected);
    EXPECT_GE(m_Buffer->GetStreamCapacity(), expected);
    EXPECT_EQ(FloatAt(*m_Buffer, expected - 64 + 48), 299.0f) << "the last matrix's translation";
}

TEST_F(RenderingCommandBufferTest, TemporaryLookupsOutsideExecutionLogAndFindNothing)
{
    LogCapture log;
    const int name = PropertyNameToID("_Temp");
    EXPECT_EQ(m_Buffer->FindTempRT(name), nullptr);
    EXPECT_EQ(m_Buffer->FindTempRTIndex(name), -1);
    EXPECT_NE(
        log.Output().find("CommandBuffer Unnamed command buffer FindTempRTPair _Temp called while command "
                          "buffer is not setup for execution (m_ActiveTempRTs is NULL)"),
        std::string::npos)
        << log.Output();
    EXPECT_NE(log.Output().find("FindTempRTIndex _Temp called while"), std::string::npos) << log.Output();
}
} // namespace
