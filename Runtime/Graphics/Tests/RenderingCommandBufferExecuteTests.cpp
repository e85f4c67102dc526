// Executing command buffers over a recording null device: targets bound and restored, the
// unknown-command stop, temporaries got, bound and released by name, built-in shader values,
// depth bias and plugin events, and commands naming objects that are gone.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Graphics/Tests/RenderTextureTestFixture.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
int s_PluginEvents = 0;
int s_LastPluginEvent = 0;

void CountPluginEvent(int eventID)
{
    ++s_PluginEvents;
    s_LastPluginEvent = eventID;
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class CommandBufferExecuteTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        m_OwnsNames = !IsPropertyNameTableCreated();
        if (m_OwnsNames)
            InitPropertyNameTable();
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer);
        m_Temp = PropertyNameToID("_CommandTemp");
    }
    void TearDown() override
    {
        m_Buffer->ReleaseTemporaryResources();
        m_Buffer->Release();
        m_Context.properties.Clear(false);
        if (m_OwnsNames)
            CleanupPropertyNameTable();
        RenderTextureTest::TearDown();
    }

    void Execute(int flags = 0)
    {
        m_Buffer->ExecuteCommandBuffer(m_Context, CommandBufferCameraTargets(), flags, nullptr);
    }

    RenderTexture* MakeSized(int size)
    {
        RenderTexture* texture = Make();
        texture->SetWidth(size);
        texture->SetHeight(size);
        return texture;
    }

    static RenderTargetRef Of(RenderTexture* texture)
    {
        return RenderTargetRef{texture->GetInstanceID(), 20, -1};
    }
    RenderTargetRef Temp() const { return RenderTargetRef{0, -1, m_Temp}; }

    // The texture id bound to name in the context's properties (0 when none).
    std::int32_t BoundTextureID(int name) const
    {
        const int record = m_Context.properties.FindTextureRecord(name);
        return record >= 0 ? m_Context.properties.GetTextureRecord(record).textureID : 0;
    }

    ShaderPassContext m_Context{kMemShader};
    RenderingCommandBuffer* m_Buffer = nullptr;
    int m_Temp = 0;
    bool m_OwnsNames = false;
};

TEST_F(CommandBufferExecuteTest, AnEmptyBufferTouchesNothing)
{
    m_Device->SetUserDepthBias(3.0f, 4.0f);
    Execute();
    LogCapture log;
    // Not even the temporaries are set up: the run returned before anything.
    EXPECT_EQ(m_Buffer->FindTempRT(m_Temp), nullptr);
    EXPECT_NE(log.Output().find("m_ActiveTempRTs is NULL"), std::string::npos) << log.Output();
    EXPECT_EQ(m_Context.stateFlag, 1);
}

TEST_F(CommandBufferExecuteTest, TargetsSetByTheBufferAreRestoredAfterTheRun)
{
    RenderTexture* previous = MakeSized(16);
    RenderTexture* target = MakeSized(32);
    ASSERT_TRUE(RenderTexture::SetActive(previous));
    m_Buffer->AddSetRenderTarget(Of(target), 0, -1, 0);
    const float red[4] = {1, 0, 0, 1};
    m_Buffer->AddClearRenderTarget(false, true, red, 1.0f);
    m_Buffer->AddSetViewport(1, 2, 3, 4);
    m_Buffer->AddSetGlobalDepthBias(5.0f, 6.0f);
    m_Device->SetUserDepthBias(1.0f, 2.0f);
    m_Context.stateFlag = 0;
    m_Device->clears.clear();
    Execute();
    ASSERT_EQ(m_Device->clears.size(), 1u);
    EXPECT_EQ(m_Device->clears[0] & 1u, 1u) << "the colour clear";
    EXPECT_EQ(RenderTexture::GetActive(0), previous) << "the previous target is bound again";
    float bias = 0, slope = 0;
    m_Device->GetUserDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 1.0f);
    EXPECT_EQ(slope, 2.0f);
    EXPECT_EQ(m_Context.stateFlag, 0) << "the pass context's flag is put back";

    // With the keep-state flag the buffer's target stays.
    Execute(RenderingCommandBuffer::kExecuteKeepState);
    EXPECT_EQ(RenderTexture::GetActive(0), target);
    m_Device->GetUserDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 5.0f);
}

TEST_F(CommandBufferExecuteTest, AnUnknownCommandStopsTheRunIsLoggedAndTargetsAreRestored)
{
    RenderTexture* target = MakeSized(16);
    m_Buffer->SetName(core::string("Broken", kMemString));
    m_Buffer->AddSetRenderTarget(Of(target), 0, -1, 0);
    m_Buffer->AddSetGlobalFloat(PropertyNameToID("_Before"), 1.0f);
    m_Buffer->AddSetGlobalFloat(PropertyNameToID("_After"), 2.0f);
    // The third record's id becomes 40, which no command has.
    const std::int32_t unknown = 40;
    std::memcpy(const_cast<std::uint8_t*>(m_Buffer->GetStreamData()) + 40, &unknown, 4);
    // Reported through the log-once set (outside the initialised runtime it reports every time).
    LogCapture log;
    Execute();
    EXPECT_EQ(
        Count(log.Output(), "Unknown RenderingCommandBuffer command: 40 (previous command: 19) in Broken"),
        1u)
        << log.Output();
    EXPECT_TRUE(m_Context.properties.HasProperty(PropertyNameToID("_Before")));
    EXPECT_FALSE(m_Context.properties.HasProperty(PropertyNameToID("_After")));
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr) << "the back buffer is bound again";
}

TEST_F(CommandBufferExecuteTest, AMissingTemporaryOrDestroyedTextureLeavesTheTargetsAlone)
{
    RenderTexture* previous = MakeSized(16);
    RenderTexture* gone = MakeSized(16);
    const RenderTargetRef goneRef = Of(gone);
    for (std::size_t i = 0; i < m_Made.size(); ++i)
        if (m_Made[i] == gone)
            m_Made.erase(m_Made.begin() + static_cast<std::ptrdiff_t>(i));
    DeleteObject(gone);
    ASSERT_TRUE(RenderTexture::SetActive(previous));
    m_Buffer->AddSetRenderTarget(Temp(), 0, -1, 0);
    m_Buffer->AddSetRenderTarget(goneRef, 0, -1, 0);
    // The camera's built-in targets other than its own target are absent without a camera.
    m_Buffer->AddSetRenderTarget(RenderTargetRef{0, 3, -1}, 0, -1, 0);
    LogCapture log;
    Execute(RenderingCommandBuffer::kExecuteKeepState);
    EXPECT_EQ(RenderTexture::GetActive(0), previous);
    EXPECT_NE(
        log.Output().find("CommandBuffer: temporary render texture _CommandTemp not found while executing "
                          "Unnamed command buffer (SetRenderTarget)"),
        std::string::npos)
        << log.Output();
    EXPECT_NE(
        log.Output().find("CommandBuffer: built-in render texture type 3 not found while executing Unnamed "
                          "command buffer (SetRenderTarget)"),
        std::string::npos)
        << log.Output();

    // The camera target without a camera is the back buffer, without a warning.
    m_Buffer->Clear();
    m_Buffer->AddSetRenderTarget(RenderTargetRef{0, 2, -1}, 0, -1, 0);
    LogCapture quiet;
    Execute(RenderingCommandBuffer::kExecuteKeepState);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_EQ(quiet.Output(), "");
}

TEST_F(CommandBufferExecuteTest, TemporariesAreGotBoundAndReleasedByName)
{
    const int global = PropertyNameToID("_Global");
    RenderTextureDesc small;
    small.width = small.height = 16;
    RenderTextureDesc large = small;
    large.width = large.height = 32;
    m_Buffer->AddGetTemporaryRT(m_Temp, small, 0);
    // Got again under its name: the new one replaces the first, which goes back to the pool.
    m_Buffer->AddGetTemporaryRT(m_Temp, large, 1);
    m_Buffer->AddSetRenderTarget(Temp(), 0, -1, 0);
    m_Buffer->AddSetGlobalTexture(global, Temp());
    Execute(RenderingCommandBuffer::kExecuteKeepState);
    RenderTexture* active = RenderTexture::GetActive(0);
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->GetDescriptor().width, 32);
    EXPECT_EQ(active->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(BoundTextureID(global), static_cast<std::int32_t>(active->GetTextureID()));
    EXPECT_EQ(BoundTextureID(m_Temp), static_cast<std::int32_t>(active->GetTextureID()))
        << "the temporary is a global texture under its name";
    EXPECT_EQ(m_Buffer->FindTempRT(m_Temp), active);
    RenderTexture::SetActive(nullptr);
    m_Buffer->ReleaseTemporaryResources();
    EXPECT_EQ(m_Buffer->FindTempRT(m_Temp), nullptr);

    // Released within the run: later lookups of the name fail.
    m_Buffer->Clear();
    m_Buffer->AddGetTemporaryRT(m_Temp, small, 0);
    m_Buffer->AddReleaseTemporaryRT(m_Temp);
    m_Buffer->AddSetGlobalTexture(global, Temp());
    LogCapture log;
    Execute();
    EXPECT_NE(
        log.Output().find("temporary render texture _CommandTemp not found while executing Unnamed command "
                          "buffer (SetGlobalTexture)"),
        std::string::npos)
        << log.Output();
}

TEST_F(CommandBufferExecuteTest, TaggedNamesWriteTheDeviceBuiltinsOnlyWhenTheTableHasThem)
{
    const int builtinVector = static_cast<int>(kBuiltinParamVectorTag) | 3;
    const int outOfTable = static_cast<int>(kBuiltinParamVectorTag) | 0x3FFFFFFF;
    const float value[4] = {1, 2, 3, 4};
    m_Buffer->AddSetGlobalVector(builtinVector, value);
    m_Buffer->AddSetGlobalVector(outOfTable, value);
    m_Buffer->AddSetGlobalFloat(PropertyNameToID("_Plain"), 7.0f);
    m_Device->GetBuiltinParamValues().changed = 0;
    Execute();
    const Vector4f written = m_Device->GetBuiltinParamValues().vectors[3];
    EXPECT_EQ(written.z, 3.0f);
    EXPECT_EQ(m_Device->GetBuiltinParamValues().changed, 1);
    EXPECT_FALSE(m_Context.properties.HasProperty(builtinVector));
    EXPECT_TRUE(m_Context.properties.HasProperty(outOfTable))
        << "an index past the table is an ordinary name";
    EXPECT_TRUE(m_Context.properties.HasProperty(PropertyNameToID("_Plain")));
}

TEST_F(CommandBufferExecuteTest, KeywordsMatricesAndPluginEventsReachTheContextAndDevice)
{
    Matrix4x4f view;
    view.SetIdentity();
    view.m_Data[12] = 5.0f;
    m_Buffer->AddSetShaderKeyword(7, true);
    m_Buffer->AddSetShaderKeyword(9, false);
    m_Buffer->AddSetViewProjectionMatrices(&view, nullptr);
    m_Buffer->AddIssuePluginEvent(&CountPluginEvent, 42);
    m_Context.keywords.Enable(9);
    s_PluginEvents = 0;
    const Matrix4x4f before = m_Device->GetViewMatrix();
    Execute(RenderingCommandBuffer::kExecuteKeepState);
    EXPECT_TRUE(m_Context.keywords.IsEnabled(7));
    EXPECT_FALSE(m_Context.keywords.IsEnabled(9));
    EXPECT_EQ(m_Device->GetViewMatrix().m_Data[12], 5.0f);
    EXPECT_EQ(s_PluginEvents, 1);
    EXPECT_EQ(s_LastPluginEvent, 42);
    // Without the keep-state flag the view goes back.
    m_Device->SetViewMatrix(before);
    Execute();
    EXPECT_EQ(m_Device->GetViewMatrix().m_Data[12], before.m_Data[12]);
    EXPECT_NE(before.m_Data[12], 5.0f);
}

TEST_F(CommandBufferExecuteTest, CommandsNamingGoneOrWronglyTypedObjectsDoNothing)
{
    RenderTexture* texture = MakeSized(16);
    Matrix4x4f identity;
    identity.SetIdentity();
    // A render texture where a mesh, a material and a compute shader are expected, and ids no
    // object has: each command does nothing.
    const int id = texture->GetInstanceID();
    m_Buffer->AddDrawRenderer(texture, nullptr, 0, 0);
    m_Buffer->AddCopyCounterValue(12345, 54321, 0);
    m_Buffer->AddSetComputeBufferParam(nullptr, 0, 1, 5);
    m_Buffer->AddDispatchCompute(nullptr, 0, 1, 1, 1);
    std::uint8_t* stream = const_cast<std::uint8_t*>(m_Buffer->GetStreamData());
    m_Buffer->AddDrawMesh(nullptr, identity, nullptr, 0, -1, nullptr);
    // The DrawMesh record names the texture as its mesh and material.
    const std::size_t drawAt = m_Buffer->GetSizeInBytes() - 80;
    stream = const_cast<std::uint8_t*>(m_Buffer->GetStreamData());
    std::memcpy(stream + drawAt + 64, &id, 4);
    std::memcpy(stream + drawAt + 68, &id, 4);
    LogCapture log;
    Execute();
    EXPECT_EQ(log.Output(), "");
    EXPECT_EQ(m_Buffer->GetDrawCount(), 2u);
}
TEST_F(CommandBufferExecuteTest, SeveralColourTargetsAreBoundTogetherAndCopiesReachTheDevice)
{
    RenderTexture* first = MakeSized(16);
    RenderTexture* second = MakeSized(16);
    const RenderTargetRef colors[2] = {Of(first), Of(second)};
    m_Buffer->AddSetRenderTargetMulti(2, colors, Of(first), 0, -1, 0);
    rendercommand::CopyTexture element{};
    element.source = Of(first);
    element.destination = Of(second);
    element.mode = rendercommand::kCopyElementAndMip;
    m_Buffer->AddCopyTexture(element);
    rendercommand::CopyTexture unknownMode = element;
    unknownMode.mode = 9;
    m_Buffer->AddCopyTexture(unknownMode);
    Execute(RenderingCommandBuffer::kExecuteKeepState);
    EXPECT_EQ(RenderTexture::GetActive(0), first);
    EXPECT_EQ(RenderTexture::GetActive(1), second);
    ASSERT_EQ(m_Device->copies.size(), 1u) << "an unknown copy mode copies nothing";
    EXPECT_EQ(m_Device->copies[0].kind, "element");
    EXPECT_EQ(m_Device->copies[0].source, first->GetTextureID());
    EXPECT_EQ(m_Device->copies[0].destination, second->GetTextureID());

    // One colour target missing: nothing is bound.
    RenderTexture::SetActive(nullptr);
    m_Buffer->Clear();
    const RenderTargetRef withMissing[2] = {Of(first), Temp()};
    m_Buffer->AddSetRenderTargetMulti(2, withMissing, Of(first), 0, -1, 0);
    LogCapture log;
    Execute(RenderingCommandBuffer::kExecuteKeepState);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_NE(log.Output().find("(SetRenderTarget color buffer)"), std::string::npos) << log.Output();
}
} // namespace
