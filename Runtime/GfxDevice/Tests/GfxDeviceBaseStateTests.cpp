// The base state every device shares: the transforms and their device form, the state block,
// default-value vertex buffers, the live buffer list and the process-wide identifiers. Matrices
// are checked against a plain product written here, not the math library's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// A null device that keeps the base behaviour of the projection flip (the null device itself
// ignores it).
class BaseStateDevice : public NullGfxDevice
{
public:
    void SetInvertProjectionMatrix(bool invert) override { GfxDevice::SetInvertProjectionMatrix(invert); }
    // Counted, since a new buffer may well take the address of the one deleted before it.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, std::uint32_t flags) override
    {
        ++createdBuffers;
        return NullGfxDevice::CreateBuffer(desc, data, flags);
    }
    int createdBuffers = 0;
};

using Rows = std::vector<std::vector<double>>;

Rows ToRows(const Matrix4x4f& m)
{
    Rows rows(4, std::vector<double>(4));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r][c] = m.Get(r, c);
    return rows;
}

Rows Product(const Rows& a, const Rows& b)
{
    Rows out(4, std::vector<double>(4, 0.0));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k)
                out[r][c] += a[r][k] * b[k][c];
    return out;
}

// What clip space the GPU wants: y flipped when inverting, then z' = s z + w / 2.
Rows DeviceConversion(bool glStyle, bool reversed, bool invertY)
{
    Rows d = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    if (glStyle)
        return d;
    d[1][1] = invertY ? -1.0 : 1.0;
    d[2][2] = reversed ? -0.5 : 0.5;
    d[2][3] = 0.5;
    return d;
}

void ExpectRowsNear(const Matrix4x4f& actual, const Rows& expected, const char* what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.Get(r, c), expected[r][c], 1e-5) << what << " at (" << r << ", " << c << ")";
}

class GfxDeviceBaseStateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedCaps = *GetGraphicsCaps();
        m_Device = static_cast<BaseStateDevice*>(MOXEL_NEW(BaseStateDevice, kMemGfxDevice));
    }
    void TearDown() override
    {
        MOXEL_DELETE(m_Device, kMemGfxDevice);
        *GetGraphicsCaps() = m_SavedCaps;
    }

    GraphicsCaps m_SavedCaps;
    BaseStateDevice* m_Device = nullptr;
};

Matrix4x4f OffCentreFrustum()
{
    Matrix4x4f m;
    m.SetFrustum(-0.3f, 0.7f, -0.2f, 0.6f, 0.5f, 100.0f);
    return m;
}

Matrix4x4f OffCentreOrtho()
{
    Matrix4x4f m;
    m.SetOrtho(-2.0f, 6.0f, -1.0f, 3.0f, 0.1f, 50.0f);
    return m;
}

TEST_F(GfxDeviceBaseStateTest, TheProjectionIsKeptAsPassedAndSentInTheDevicesClipSpace)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    struct Case
    {
        const char* what;
        Matrix4x4f projection;
        bool glStyle;
        bool reversed;
        bool invert;
    };
    const Case cases[] = {
        {"symmetric perspective", perspective, false, false, false},
        {"reversed depth", perspective, false, true, false},
        {"OpenGL clip space stays as it is", perspective, true, false, false},
        {"OpenGL clip space ignores the flip too", perspective, true, false, true},
        {"off-centre frustum", OffCentreFrustum(), false, false, false},
        {"off-centre frustum upside down", OffCentreFrustum(), false, false, true},
        {"off-centre frustum upside down, reversed depth", OffCentreFrustum(), false, true, true},
        {"off-centre orthographic upside down", OffCentreOrtho(), false, false, true},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps()->glStyleClipSpace = c.glStyle;
        GetGraphicsCaps()->reversedDepth = c.reversed;
        m_Device->SetInvertProjectionMatrix(c.invert);
        m_Device->SetProjectionMatrix(c.projection);
        EXPECT_EQ(std::memcmp(m_Device->GetProjectionMatrix().GetPtr(), c.projection.GetPtr(), sizeof(float) * 16),
                  0)
            << c.what;
        ExpectRowsNear(m_Device->GetDeviceProjectionMatrix(),
                       Product(DeviceConversion(c.glStyle, c.reversed, c.invert), ToRows(c.projection)), c.what);
        EXPECT_NE(m_Device->GetMatrixChangeBits() & kGfxProjectionMatrixChanged, 0u) << c.what;
        m_Device->ClearMatrixChangeBits();
    }
}

TEST_F(GfxDeviceBaseStateTest, TheIdentityProjectionMapsDepthToHalfOrReversedHalf)
{
    for (bool reversed : {false, true})
    {
        GetGraphicsCaps()->glStyleClipSpace = false;
        GetGraphicsCaps()->reversedDepth = reversed;
        Matrix4x4f m;
        m.SetIdentity();
        m_Device->CalculateDeviceProjectionMatrix(m, false, false);
        EXPECT_EQ(m.Get(2, 0), 0.0f);
        EXPECT_EQ(m.Get(2, 1), 0.0f);
        EXPECT_EQ(m.Get(2, 2), reversed ? -0.5f : 0.5f);
        EXPECT_EQ(m.Get(2, 3), 0.5f);
    }
}

TEST_F(GfxDeviceBaseStateTest, FlippingAfterTheProjectionNegatesTheWholeRowOnceAndRedoesViewProjection)
{
    GetGraphicsCaps()->glStyleClipSpace = false;
    GetGraphicsCaps()->reversedDepth = false;
    Matrix4x4f view;
    view.SetTRS(Vector3f(1.0f, -2.0f, 5.0f), Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f),
                Vector3f(1.0f, 1.0f, 1.0f));
    m_Device->SetViewMatrix(view);
    m_Device->SetProjectionMatrix(OffCentreFrustum());
    // An off-centre frustum has a term in row 1 besides (1,1) and (1,3): it must flip as well.
    ASSERT_NE(OffCentreFrustum().Get(1, 2), 0.0f);
    m_Device->SetInvertProjectionMatrix(true);
    m_Device->SetInvertProjectionMatrix(true);
    const Rows flipped = Product(DeviceConversion(false, false, true), ToRows(OffCentreFrustum()));
    ExpectRowsNear(m_Device->GetDeviceProjectionMatrix(), flipped, "flipped once");
    ExpectRowsNear(m_Device->GetBuiltinParamValues().matrices[kShaderMatViewProjection], Product(flipped, ToRows(view)),
                   "view-projection");
    EXPECT_EQ(m_Device->GetBuiltinParamValues().vectors[kShaderVecProjectionParams].x, -1.0f);
    m_Device->SetInvertProjectionMatrix(false);
    ExpectRowsNear(m_Device->GetDeviceProjectionMatrix(),
                   Product(DeviceConversion(false, false, false), ToRows(OffCentreFrustum())), "flipped back");
    EXPECT_EQ(m_Device->GetBuiltinParamValues().vectors[kShaderVecProjectionParams].x, 1.0f);
}

TEST_F(GfxDeviceBaseStateTest, TheViewResetsTheWorldAndWorldViewFollowsBoth)
{
    Matrix4x4f view, world;
    view.SetTRS(Vector3f(3.0f, 1.0f, -4.0f), Quaternionf(0.1f, 0.2f, 0.3f, 0.9273618f), Vector3f(1.0f, 1.0f, 1.0f));
    world.SetTRS(Vector3f(-1.0f, 2.0f, 0.5f), Quaternionf(0.0f, 0.0f, 0.7071068f, 0.7071068f),
                 Vector3f(2.0f, 1.0f, 3.0f));
    m_Device->SetWorldMatrix(world);
    m_Device->SetViewMatrix(view);
    ExpectRowsNear(m_Device->GetWorldMatrix(), ToRows(Matrix4x4f().SetIdentity()), "world reset");
    ExpectRowsNear(m_Device->GetWorldViewMatrix(), ToRows(view), "world-view is the view");
    ExpectRowsNear(m_Device->GetBuiltinParamValues().matrices[kShaderMatView], ToRows(view), "view");
    const Rows identity = ToRows(Matrix4x4f().SetIdentity());
    const Rows viewTimesInverse =
        Product(ToRows(view), ToRows(m_Device->GetBuiltinParamValues().matrices[kShaderMatInvView]));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(viewTimesInverse[r][c], identity[r][c], 1e-5);
    m_Device->SetWorldMatrixAndType(world, 4);
    ExpectRowsNear(m_Device->GetWorldViewMatrix(), Product(ToRows(view), ToRows(world)), "view x world");
}

TEST_F(GfxDeviceBaseStateTest, TheStateBlockRoundTripsAndCopiesBetweenDevices)
{
    Matrix4x4f projection;
    projection.SetPerspective(45.0f, 1.0f, 1.0f, 10.0f);
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetUserDepthBias(1.5f, -2.0f);
    m_Device->SetStereoScaleOffset(Vector2f(0.5f, 1.0f), Vector2f(0.25f, 0.0f));
    m_Device->SetInvertCulling(true);

    BaseStateDevice other;
    other.ClearStateChanged();
    other.CopyContextDataFrom(m_Device);
    EXPECT_EQ(std::memcmp(other.GetProjectionMatrix().GetPtr(), projection.GetPtr(), sizeof(float) * 16), 0);
    float bias = 0.0f, slope = 0.0f;
    other.GetUserDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 1.5f);
    EXPECT_EQ(slope, -2.0f);
    EXPECT_TRUE(other.GetUserBackfaceInversion());
    EXPECT_EQ(other.GetBuiltinParamValues().vectors[kShaderVecStereoScaleOffset], Vector4f(0.5f, 1.0f, 0.25f, 0.0f));
    EXPECT_TRUE(other.IsStateChanged()) << "the source's flag comes along";

    std::vector<std::uint8_t> saved(GfxDevice::kStateBlockSize);
    other.SaveStateBlock(saved.data());
    other.SetUserDepthBias(0.0f, 0.0f);
    other.RestoreStateBlock(saved.data());
    other.GetUserDepthBias(&bias, nullptr);
    EXPECT_EQ(bias, 1.5f);
}

TEST_F(GfxDeviceBaseStateTest, DefaultVertexBuffersGrowToThePowerOfTwoAndAreReusedWhileLargeEnough)
{
    struct Step
    {
        int kind;
        std::size_t vertices;
        std::uint32_t size;
        bool reused;
    };
    const Step steps[] = {
        {kDefaultVertexBufferFloatNormal, 0, 28, false},
        {kDefaultVertexBufferFloatNormal, 5, 224, false},
        {kDefaultVertexBufferFloatNormal, 3, 224, true},
        {kDefaultVertexBufferFloatNormal, 8, 224, true},
        {kDefaultVertexBufferPosition, 9, 128, false},
        {kDefaultVertexBufferPosition, 16, 128, true},
    };
    for (const Step& step : steps)
    {
        const int createdBefore = m_Device->createdBuffers;
        const DefaultVertexBuffer got = m_Device->GetDefaultVertexBuffer(step.kind, step.vertices);
        ASSERT_NE(got.buffer, nullptr);
        EXPECT_EQ(got.stride, step.kind == kDefaultVertexBufferFloatNormal ? 28u : 8u);
        EXPECT_EQ(got.buffer->GetSize(), step.size) << step.vertices;
        EXPECT_EQ(m_Device->createdBuffers == createdBefore, step.reused) << step.vertices;
    }
    // The replaced buffer was deleted: only the two current ones are alive.
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 2);
    EXPECT_EQ(m_Device->GetDefaultVertexBuffer(3, 1).buffer, nullptr);
    EXPECT_EQ(m_Device->GetDefaultVertexBuffer(-1, 1).buffer, nullptr);
    m_Device->ReleaseDefaultVertexBuffers();
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 0);
}

// Records the initial data of the buffers it makes.
class ContentsDevice : public NullGfxDevice
{
public:
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* data, std::uint32_t flags) override
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        contents.assign(bytes, bytes + desc.size);
        return NullGfxDevice::CreateBuffer(desc, data, flags);
    }
    std::vector<std::uint8_t> contents;
};

TEST_F(GfxDeviceBaseStateTest, DefaultVertexBuffersHoldTheDefaultsOfTheirKind)
{
    const float normalAndTangent[7] = {0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f};
    std::vector<std::uint32_t> floatWords(7);
    std::memcpy(floatWords.data(), normalAndTangent, sizeof(normalAndTangent));
    struct Case
    {
        int kind;
        bool swapped;
        std::vector<std::uint32_t> words; // of one vertex
    };
    const Case cases[] = {
        {kDefaultVertexBufferPosition, false, {0xFFFFFFFFu, 0u}},
        {kDefaultVertexBufferNormal, false, {0x00FF0000u, 0x000000FFu}},
        {kDefaultVertexBufferNormal, true, {0x000000FFu, 0x00FF0000u}},
        {kDefaultVertexBufferFloatNormal, false, floatWords},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps()->swapVertexColourWords = c.swapped;
        ContentsDevice device;
        ASSERT_NE(device.GetDefaultVertexBuffer(c.kind, 3).buffer, nullptr);
        const std::size_t perVertex = c.words.size() * 4;
        ASSERT_EQ(device.contents.size(), perVertex * 4) << "three vertices round up to four";
        for (std::size_t v = 0; v < 4; ++v)
            EXPECT_EQ(std::memcmp(device.contents.data() + v * perVertex, c.words.data(), perVertex), 0)
                << "kind " << c.kind << " vertex " << v;
    }
}

TEST_F(GfxDeviceBaseStateTest, LiveBuffersAreListedOnceAndLeaveTheListWhenDeleted)
{
    const GfxBufferDesc desc = {64, kGfxBufferTargetIndex, kGfxBufferUsageDynamic, 2};
    GfxBuffer* a = m_Device->CreateBuffer(desc, nullptr, 0);
    GfxBuffer* b = m_Device->CreateBuffer(desc, nullptr, 0);
    GfxBuffer* c = m_Device->CreateBuffer(desc, nullptr, 0);
    EXPECT_EQ(a->GetDesc().target, kGfxBufferTargetIndex);
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 3);
    m_Device->RegisterBuffer(a); // moves to the tail, stays once
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 3);
    m_Device->DeleteBuffer(b);
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 2);
    m_Device->UnregisterBuffer(nullptr);
    m_Device->DeleteBuffer(a);
    m_Device->DeleteBuffer(c);
    m_Device->DeleteBuffer(nullptr);
    EXPECT_EQ(m_Device->GetLiveBufferCount(), 0);
}

TEST(GfxDeviceIdentifiers, EightThreadsNeverGetTheSameIdentifierTwice)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    NullGfxDevice device;
    std::vector<std::vector<TextureID>> textures(kThreads);
    std::vector<std::vector<ComputeBufferID>> buffers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                textures[t].push_back(device.CreateTextureID());
                buffers[t].push_back(device.CreateComputeBufferID());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    std::set<TextureID> allTextures;
    std::set<ComputeBufferID> allBuffers;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each thread sees its own ids rise: the counters only go up.
        EXPECT_TRUE(std::is_sorted(textures[t].begin(), textures[t].end()));
        allTextures.insert(textures[t].begin(), textures[t].end());
        allBuffers.insert(buffers[t].begin(), buffers[t].end());
    }
    EXPECT_EQ(allTextures.size(), static_cast<std::size_t>(kThreads * kPerThread));
    EXPECT_EQ(allBuffers.size(), static_cast<std::size_t>(kThreads * kPerThread));
    // Ids up to 10 belong to the engine's own textures; compute-buffer id 0 means none.
    EXPECT_GT(*allTextures.begin(), 10u);
    EXPECT_GT(*allBuffers.begin(), 0u);
}

TEST(FlipRectVertically, MeasuresFromTheBottomAndClipsToTheArea)
{
    struct Case
    {
        RectInt in;
        int height;
        int y, h;
    };
    const Case cases[] = {
        {{5, 10, 30, 20}, 100, 70, 20},
        {{5, 90, 30, 20}, 100, 0, 10},
        {{0, 0, 8, 100}, 100, 0, 100},
        {{0, 120, 8, 10}, 100, 0, 0},
    };
    for (const Case& c : cases)
    {
        RectInt r = c.in;
        FlipRectVertically(r, c.height);
        EXPECT_EQ(r.x, c.in.x);
        EXPECT_EQ(r.width, c.in.width);
        EXPECT_EQ(r.y, c.y) << c.in.y;
        EXPECT_EQ(r.height, c.h) << c.in.y;
    }
}
} // namespace

namespace
{
struct RecordingCommand : GfxAsyncCommand
{
    void Complete() override { order->push_back(-id); }
    int id = 0;
    std::vector<int>* order = nullptr;
    GfxDevice* ranWith = nullptr;
};

void RunRecordingCommand(GfxAsyncCommand* command, void* userData)
{
    auto* recording = static_cast<RecordingCommand*>(command);
    recording->ranWith = command->device;
    recording->order->push_back(recording->id * *static_cast<int*>(userData));
}

TEST(GfxDeviceAsyncJobs, TheBaseRunsEachJobInOrderWithItsDeviceThenCompletesIt)
{
    NullGfxDevice device;
    std::vector<int> order;
    RecordingCommand commands[3];
    GfxAsyncCommand* data[3];
    for (int i = 0; i < 3; ++i)
    {
        commands[i].id = i + 1;
        commands[i].order = &order;
        data[i] = &commands[i];
    }
    int factor = 10;
    device.ExecuteAsync(3, &RunRecordingCommand, data, &factor, JobFence());
    EXPECT_EQ(order, (std::vector<int>{10, -1, 20, -2, 30, -3}));
    for (const RecordingCommand& command : commands)
        EXPECT_EQ(command.ranWith, &device);
    EXPECT_EQ(device.GetAsyncFenceCount(), 0) << "nothing was left to wait for";
}
std::vector<std::string> s_ContextChangeCalls;

TEST(GfxDeviceContextChange, EachFlagBitAsksItsLayerInTurn)
{
    GfxContextChangeHooks& hooks = GetGfxContextChangeHooks();
    const GfxContextChangeHooks saved = hooks;
    hooks.reloadTextures = [] { s_ContextChangeCalls.push_back("textures"); };
    hooks.releaseRenderTextures = [] { s_ContextChangeCalls.push_back("render textures"); };
    NullGfxDevice device;
    struct Case
    {
        int flags;
        std::vector<std::string> calls;
        int errors;
    } cases[] = {
        {0, {}, 0},
        {1, {"render textures"}, 0},
        {2, {}, 1},
        {4, {"textures"}, 0},
        {7, {"textures", "render textures"}, 1},
    };
    for (const Case& c : cases)
    {
        s_ContextChangeCalls.clear();
        LogCapture log;
        device.ReloadShadersAfterContextChange(c.flags);
        EXPECT_EQ(s_ContextChangeCalls, c.calls) << c.flags;
        const std::vector<std::string> messages = log.Messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string("Cannot reload shaders on this platform")),
                  c.errors)
            << c.flags;
    }
    // Without installed layers nothing is asked.
    hooks = GfxContextChangeHooks();
    s_ContextChangeCalls.clear();
    device.ReloadShadersAfterContextChange(5);
    EXPECT_TRUE(s_ContextChangeCalls.empty());
    hooks = saved;
}
} // namespace
