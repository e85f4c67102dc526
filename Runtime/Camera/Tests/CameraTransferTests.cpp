// The camera's stored form: its fields after the behaviour's in their stored order, byte for byte
// with the two alignments, read back by the stream reader into a fresh camera, the layout's names,
// types and meta flags, and the repair of out-of-range values after loading.

#include <bit>
#include <memory>

#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/Camera/Tests/CameraTestFixture.h"

namespace
{
class CameraTransferTest : public cameratest::CameraTest
{
protected:
    void TearDown() override
    {
        for (Camera* camera : m_Made)
            DeleteObject(camera);
        m_Made.clear();
        CameraTest::TearDown();
    }

    // A camera on no game object: its stored form starts with a null game object.
    Camera* MakeDetached()
    {
        auto* camera = static_cast<Camera*>(ProduceObject(TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault));
        camera->Reset();
        m_Made.push_back(camera);
        return camera;
    }

    std::vector<Camera*> m_Made;
};

StreamBytes& F32(StreamBytes& bytes, float value)
{
    return bytes.U32(std::bit_cast<std::uint32_t>(value));
}
} // namespace

TEST_F(CameraTransferTest, TheStreamHoldsTheFieldsInTheirOrderAndReadsBackIntoANewCamera)
{
    Camera* camera = MakeDetached();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.125f, 0.25f, 0.5f, 0.75f});
    camera->SetNear(0.5f);
    camera->SetFar(250.0f);
    camera->SetFieldOfView(45.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(7.5f);
    camera->SetDepth(-2.0f);
    camera->SetCullingMask(0x0000F00Fu);
    camera->SetTargetDisplay(2);

    StreamBytes expected;
    expected.Link(0).U8(1).Align(); // the component's game object, the behaviour's enabled byte
    expected.U32(2);
    for (float value : {0.25f, 0.5f, 0.75f, 1.0f, 0.125f, 0.25f, 0.5f, 0.75f, 0.5f, 250.0f, 45.0f})
        F32(expected, value);
    expected.U8(1).Align();
    F32(F32(expected, 7.5f), -2.0f);
    expected.U32(0x0000F00Fu).I32(-1).Link(0).I32(2).I32(3);
    expected.U8(1).U8(1).U8(0).U8(1).Align(); // HDR, MSAA, forced render texture, occlusion culling
    F32(F32(expected, 10.0f), 0.022f);
    expected.U8(0);

    const TestBytes written = WriteObjectStream(*camera);
    ASSERT_GE(written.size(), expected.Bytes().size());
    EXPECT_LE(written.size(), expected.Bytes().size() + 3) << "at most the final alignment follows";
    EXPECT_TRUE(std::equal(expected.Bytes().begin(), expected.Bytes().end(), written.begin()));

    Camera* loaded = MakeDetached();
    const TestReadResult read = ReadObjectStream(*loaded, written);
    EXPECT_FALSE(read.outOfBounds);
    EXPECT_EQ(loaded->GetClearFlags(), 2u);
    EXPECT_EQ(loaded->GetBackgroundColor().g, 0.5f);
    EXPECT_EQ(loaded->GetNormalizedViewportRect().height, 0.75f);
    EXPECT_EQ(loaded->GetNear(), 0.5f);
    EXPECT_EQ(loaded->GetFar(), 250.0f);
    EXPECT_EQ(loaded->GetFieldOfView(), 45.0f);
    EXPECT_TRUE(loaded->GetOrthographic());
    EXPECT_EQ(loaded->GetOrthographicSize(), 7.5f);
    EXPECT_EQ(loaded->GetDepth(), -2.0f);
    EXPECT_EQ(loaded->GetCullingMask(), 0x0000F00Fu);
    EXPECT_EQ(loaded->GetTargetDisplay(), 2);
    // The matrices follow the loaded values once the camera wakes.
    loaded->AwakeFromLoad(kDidLoadFromDisk);
    loaded->SetAspect(1.0f);
    EXPECT_NEAR(loaded->GetProjectionMatrix().Get(1, 1), 1.0f / 7.5f, 1e-6f);
}

TEST_F(CameraTransferTest, TheLayoutNamesItsFieldsWithTheirTypesAndFlags)
{
    Camera* camera = MakeDetached();
    TypeTree tree(kMemTempAlloc);
    ASSERT_TRUE(BuildObjectTypeTree(*camera, tree));
    const std::string layout = DescribeTypeTree(tree);
    for (const char* node : {"m_ClearFlags:unsigned int:0:4", "m_BackGroundColor:ColorRGBA:2097152:16",
                             "m_NormalizedViewPortRect:Rectf:0:16:v2", "near clip plane:float:0:4",
                             "far clip plane:float:0:4", "field of view:float:0:4", "orthographic:bool:16384:1",
                             "orthographic size:float:0:4", "m_CullingMask:BitField:0:4:v2",
                             "m_Bits:unsigned int:4194305:4", "m_RenderingPath:int:0:4",
                             "m_TargetTexture:PPtr<RenderTexture>:0:12", "m_TargetEye:int:0:4",
                             "m_OcclusionCulling:bool:16384:1", "m_StereoMirrorMode:bool:0:1"})
        EXPECT_NE(layout.find(node), std::string::npos) << node << " in\n" << layout;
    EXPECT_LT(layout.find("m_ClearFlags"), layout.find("m_StereoMirrorMode"));
    EXPECT_LT(layout.find("far clip plane"), layout.find("field of view"));
}

TEST_F(CameraTransferTest, ConsistencyRepairsThePlanes)
{
    struct Case
    {
        bool orthographic;
        float nearPlane, farPlane;
        float expectedNear, expectedFar;
    };
    const Case cases[] = {
        {false, 0.0f, 0.005f, 0.01f, 0.02f},
        {false, 1.0f, 100.0f, 1.0f, 100.0f},
        {true, -10.0f, -20.0f, -10.0f, -9.99f},
    };
    for (const Case& c : cases)
    {
        Camera* camera = MakeDetached();
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->CheckConsistency();
        EXPECT_FLOAT_EQ(camera->GetNear(), c.expectedNear);
        EXPECT_FLOAT_EQ(camera->GetFar(), c.expectedFar);
    }
}
