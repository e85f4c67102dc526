// The software cursor drawn for real on llvmpipe: the cursor texture the window layer hands over,
// placed so that its hotspot (from the image's top-left corner) falls on the mouse position, the
// device's matrices put back afterwards, and nothing drawn without a cursor texture or while the
// cursor is hidden.

#include <gtest/gtest.h>

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Tests/GUITexturePixelFixture.h"
#include "Runtime/Graphics/Textures/ScreenManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Input/SoftwareCursor.h"

using namespace guitest;

namespace
{
class TargetScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return kWidth; }
    int GetHeight() const override { return kHeight; }
    bool GetShowCursor() const override { return showCursor; }
    void SetShowCursor(bool show) override { showCursor = show; }
    bool showCursor = true;
};

// The window layer's current cursor as the hooks hand it over.
Texture2D* s_CursorTexture = nullptr;
Vector2f s_CursorHotspot(0.0f, 0.0f);
Texture2D* CursorTexture()
{
    return s_CursorTexture;
}
Vector2f CursorHotspot()
{
    return s_CursorHotspot;
}
bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::equal(a.GetPtr(), a.GetPtr() + 16, b.GetPtr());
}

const PlatformInputHooks kCursorHooks = {nullptr,        nullptr,        nullptr, nullptr,
                                         &CursorTexture, &CursorHotspot, nullptr};

class SoftwareCursorTest : public GUITexturePixelTest
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(InputManager::RegisterFactory());
        GUITexturePixelTest::RegisterTestClasses();
    }

    void SetUp() override
    {
        GUITexturePixelTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Input = static_cast<InputManager*>(
            ProduceObject(TypeOf<InputManager>(), 0, kMemManager, kCreateObjectDefault));
        ASSERT_NE(m_Input, nullptr);
        ASSERT_TRUE(SetManagerPtrInContext(kInputManagerIndex, m_Input));
        SetScreenManager(&m_Screen);
        m_PreviousHooks = SetPlatformInputHooks(&kCursorHooks);
        s_CursorTexture = nullptr;
        s_CursorHotspot = Vector2f(0.0f, 0.0f);
    }

    void TearDown() override
    {
        SetPlatformInputHooks(m_PreviousHooks);
        s_CursorTexture = nullptr;
        SetScreenManager(nullptr);
        SetManagerPtrInContext(kInputManagerIndex, nullptr);
        if (m_Input != nullptr)
            DeleteObject(m_Input);
        GUITexturePixelTest::TearDown();
        AttachCoreClassFactory(13, nullptr, 0);
    }

    std::vector<Pixel> DrawCursor(const Vector2f& mouse)
    {
        m_Input->SetMousePosition(mouse);
        ClearTarget();
        DrawSoftwareCursor(0);
        return ReadTarget();
    }

    TargetScreen m_Screen;
    InputManager* m_Input = nullptr;
    const PlatformInputHooks* m_PreviousHooks = nullptr;
};

TEST_F(SoftwareCursorTest, TheHotspotFallsOnTheMouseAndTheImageHangsDownFromIt)
{
    s_CursorTexture = MakeTexture(4, 4);
    ASSERT_NE(s_CursorTexture, nullptr);
    struct CursorCase
    {
        Vector2f hotspot;
        Vector2f mouse;
        int left; // the image's left column in the target
        int top;  // the target row of the image's top row
    };
    // The mouse position is in window pixels, y upwards; the rectangle's corner is truncated.
    for (const CursorCase& c :
         {CursorCase{{1.0f, 2.0f}, {20.0f, 10.0f}, 19, 11}, CursorCase{{0.0f, 0.0f}, {20.7f, 10.9f}, 20, 9},
          CursorCase{{3.0f, 3.0f}, {40.0f, 20.0f}, 37, 22}})
    {
        SCOPED_TRACE(testing::Message() << "hotspot " << c.hotspot.x << ", " << c.hotspot.y << " mouse "
                                        << c.mouse.x << ", " << c.mouse.y);
        s_CursorHotspot = c.hotspot;
        const std::vector<Pixel> pixels = DrawCursor(c.mouse);
        EXPECT_EQ(DrawnBounds(pixels), (std::array<int, 4>{c.left, c.top - 3, c.left + 4, c.top + 1}));
        // Image row r from the top is the texture's row 3 - r.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                EXPECT_TRUE(ShowsTexel(At(pixels, c.left + column, c.top - row), Texel(column, 3 - row)))
                    << "image pixel " << column << ", " << row;
    }
}

TEST_F(SoftwareCursorTest, TheDevicesMatricesAndItsOwnViewportAreWhatTheCursorLeaves)
{
    s_CursorTexture = MakeTexture(2, 2);
    ASSERT_NE(s_CursorTexture, nullptr);
    Matrix4x4f world;
    world.SetIdentity();
    world.Get(0, 3) = 0.25f;
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(1, 1) = 2.0f;
    Matrix4x4f projection;
    projection.SetOrtho(-3.0f, 5.0f, -1.0f, 7.0f, 0.5f, 30.0f);
    m_Device->SetProjectionMatrix(projection);
    m_Device->SetViewMatrix(view);
    m_Device->SetWorldMatrix(world);
    m_Device->SetViewport(RectInt{2, 3, 10, 12});

    const std::vector<Pixel> pixels = DrawCursor(Vector2f(8.0f, 8.0f));
    EXPECT_EQ(DrawnBounds(pixels), (std::array<int, 4>{8, 6, 10, 8})) << "drawn over the whole display";
    EXPECT_TRUE(SameMatrix(m_Device->GetProjectionMatrix(), projection));
    EXPECT_TRUE(SameMatrix(m_Device->GetViewMatrix(), view));
    EXPECT_TRUE(SameMatrix(m_Device->GetWorldMatrix(), world));
    EXPECT_EQ(m_Device->GetViewport(), (RectInt{0, 0, kWidth, kHeight})) << "the display's viewport stays";
}

TEST_F(SoftwareCursorTest, NothingIsDrawnWithoutACursorTextureOrWhileTheCursorIsHidden)
{
    Texture2D* texture = MakeTexture(4, 4);
    ASSERT_NE(texture, nullptr);
    const std::array<int, 4> nothing = {0, 0, 0, 0};

    EXPECT_EQ(DrawnBounds(DrawCursor(Vector2f(20.0f, 10.0f))), nothing) << "a hardware cursor has no texture";

    s_CursorTexture = texture;
    m_Screen.showCursor = false;
    EXPECT_EQ(DrawnBounds(DrawCursor(Vector2f(20.0f, 10.0f))), nothing) << "hidden";

    m_Screen.showCursor = true;
    SetPlatformInputHooks(nullptr);
    EXPECT_EQ(DrawnBounds(DrawCursor(Vector2f(20.0f, 10.0f))), nothing) << "no window layer";
    SetPlatformInputHooks(&kCursorHooks);
    EXPECT_NE(DrawnBounds(DrawCursor(Vector2f(20.0f, 10.0f))), nothing) << "shown again";
}
} // namespace
