#pragma once
// Drawing textures for real on the Vulkan device over lavapipe: the Vulkan shader objects' pixel
// fixture with the textures of TexturedObjectsOver (the Texture2D class, the global pass context,
// the resolved vertex formats) and the pixel projection over the fixture's target. Points are
// checked either way up: the device's row order of render targets is being settled.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Camera/Tests/TexturePixelSupport.h"
#include "Runtime/Shaders/Tests/ShaderObjectsVKPixelFixture.h"

namespace guitest
{
class GUITextureVKPixelTest : public TexturedObjectsOver<shadertest::ShaderObjectsVKPixelTest>
{
protected:
    void LoadTargetPixelMatrix() { LoadPixelMatrix(*m_Device, kTargetWidth, kTargetHeight); }

    static testing::AssertionResult ShowPoints(const std::vector<Pixel>& pixels,
                                               const std::vector<ExpectedPoint>& points)
    {
        return guitest::ShowPoints(pixels, kTargetWidth, kTargetHeight, points, true);
    }
};
} // namespace guitest
