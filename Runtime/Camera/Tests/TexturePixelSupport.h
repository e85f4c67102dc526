#pragma once
// Test helpers for drawing textures into a target on any device: RGBA textures of known texels
// uploaded to the current device, the pixel projection over a target, the check that a drawn pixel
// shows a texel under a half tint, and TexturedObjectsOver, which puts the Texture2D class, the
// GUI texture hooks, the global pass context and the resolved vertex formats over a device's
// shader-objects pixel fixture. The pixel fixtures of the OpenGL and the Vulkan device share them.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Camera/LegacyGUI/GUITextureDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Materials/ShaderPassContext.h"
#include "Runtime/Graphics/Mesh/StaticVertexFormat.h"
#include "Runtime/Graphics/Mesh/VertexFormatManager.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"

namespace guitest
{
using Pixel = std::array<std::uint8_t, 4>;

// The texel (x, y), row 0 at the bottom, of the textures TestTextures makes.
inline Pixel Texel(int x, int y)
{
    return {static_cast<std::uint8_t>(40 * x + 20), static_cast<std::uint8_t>(40 * y + 30), 200, 255};
}

// A drawn pixel showing the texel under a half tint: twice 128/255 of each channel, which rounds a
// channel up by at most one step.
inline testing::AssertionResult ShowsTexel(const Pixel& drawn, const Pixel& texel)
{
    for (int c = 0; c < 4; ++c)
        if (drawn[c] < texel[c] || drawn[c] > texel[c] + 1)
            return testing::AssertionFailure()
                   << "drawn " << int(drawn[0]) << ", " << int(drawn[1]) << ", " << int(drawn[2]) << ", "
                   << int(drawn[3]) << " for texel " << int(texel[0]) << ", " << int(texel[1]) << ", "
                   << int(texel[2]) << ", " << int(texel[3]);
    return testing::AssertionSuccess();
}

// A point of a target, row 0 at the bottom, and the test its pixel must pass.
struct ExpectedPoint
{
    int x;
    int y;
    std::function<testing::AssertionResult(const Pixel&)> shows;
};

// Every point of a width x height read-back (bottom row first) shows what it should. With
// eitherWayUp, the points may instead all show it with rows counted from the top (a device whose
// read-back order of render targets is not yet settled); a mix of the two fails.
inline testing::AssertionResult ShowPoints(const std::vector<Pixel>& pixels, int width, int height,
                                           const std::vector<ExpectedPoint>& points, bool eitherWayUp)
{
    testing::AssertionResult straight = testing::AssertionSuccess();
    testing::AssertionResult mirrored = testing::AssertionSuccess();
    for (const ExpectedPoint& point : points)
    {
        if (straight)
            straight = point.shows(pixels[point.y * width + point.x]) << " at " << point.x << ", " << point.y;
        if (mirrored)
            mirrored = point.shows(pixels[(height - 1 - point.y) * width + point.x])
                       << " at " << point.x << ", " << point.y << " counted from the top";
    }
    if (straight || (eitherWayUp && mirrored))
        return testing::AssertionSuccess();
    if (!eitherWayUp)
        return straight;
    return testing::AssertionFailure() << straight.message() << "; " << mirrored.message();
}

// The pixel projection over a target of width x height, as the screen-space drawing sets it.
inline void LoadPixelMatrix(GfxDevice& device, int width, int height)
{
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height), -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
}

// Textures whose pixel (x, y) is Texel(x, y), point-filtered and uploaded to the current device;
// deleted together.
class TestTextures
{
public:
    Texture2D* Make(int width, int height)
    {
        auto* texture = static_cast<Texture2D*>(
            ProduceObject(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (texture == nullptr)
            return nullptr;
        Adopt(texture);
        texture->Reset();
        texture->SetColorSpaceNoApply(0);
        if (!texture->InitTexture(width, height, kTexFormatRGBA32))
            return nullptr;
        std::uint8_t* bytes = texture->GetWritableImageData()->GetData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Pixel texel = Texel(x, y);
                std::copy(texel.begin(), texel.end(), bytes + 4 * (y * width + x));
            }
        texture->SetFilterMode(0);
        texture->UploadToGfxDevice();
        return texture;
    }

    // A texture made elsewhere, deleted with the others.
    void Adopt(Texture2D* texture) { m_Textures.push_back(texture); }

    void DeleteAll()
    {
        for (Texture2D* texture : m_Textures)
            DeleteObject(texture);
        m_Textures.clear();
    }

private:
    std::vector<Texture2D*> m_Textures;
};
// Textures over a device's shader-objects pixel fixture (Base): the Texture2D class and the GUI
// texture hooks registered, the global pass context and the static vertex formats made, and the
// textures, declaration caches and context gone again at tear-down while the device still exists.
template <class Base>
class TexturedObjectsOver : public Base
{
protected:
    void RegisterTestClasses() override
    {
        ASSERT_TRUE(RegisterTexture2DFactory());
        ASSERT_TRUE(AttachGUITextureClassHooks());
        Base::RegisterTestClasses();
    }

    void SetUp() override
    {
        Base::SetUp();
        if (testing::Test::HasFatalFailure())
            return;
        CreateGlobalShaderPassContext(false);
        ResolveStaticVertexFormats();
    }

    void TearDown() override
    {
        m_Textures.DeleteAll();
        GetVertexFormatManager().ClearDeclarationCaches();
        DestroyGlobalShaderPassContext();
        Base::TearDown();
        AttachCoreClassFactory(28, nullptr, 0);
        AttachCoreClassHooks(131, nullptr, nullptr, nullptr);
    }

    // An RGBA texture whose pixel (x, y), row 0 at the bottom, is Texel(x, y), uploaded to the device.
    Texture2D* MakeTexture(int width, int height) { return m_Textures.Make(width, height); }
    static Pixel Texel(int x, int y) { return guitest::Texel(x, y); }
    static testing::AssertionResult ShowsTexel(const Pixel& drawn, const Pixel& texel)
    {
        return guitest::ShowsTexel(drawn, texel);
    }

    TestTextures m_Textures;
};
} // namespace guitest
