// The data writer's textured built-in shaders read back on the Vulkan device and drawn on lavapipe
// under the validation layer: the GUI texture shader draws the splash screen's quads (texture
// times twice the vertex colour, blended by alpha) and the blit shader its texture times the
// material colour, the same cases as on llvmpipe.

#include <gtest/gtest.h>

#include "Runtime/Camera/Tests/GUITextureVKPixelFixture.h"
#include "Tests/Support/DriverLeakSuppressions.h"
#include "Tools/DataWriter/BuiltinShaders/Tests/BuiltinShaderTestSupport.h"

// SDL's X11 video start keeps D-Bus blocks for the process, and the drivers theirs: not leaks of
// the code under test.
extern "C" const char* __lsan_default_suppressions()
{
    return MOXEL_DRIVER_LEAK_SUPPRESSIONS;
}

namespace
{
using BuiltinTexturedShaderVKPixelTest = builtintest::BuiltinTexturedShaderCases<guitest::GUITextureVKPixelTest>;

TEST_F(BuiltinTexturedShaderVKPixelTest, TheGUITextureShaderDrawsTheSplashQuadsTintedAndBlended)
{
    DrawsTheSplashQuadsTintedAndBlended();
}

TEST_F(BuiltinTexturedShaderVKPixelTest, TheBlitShaderCopiesItsTextureTintedByTheMaterialColour)
{
    CopiesItsTextureTintedByTheMaterialColour();
}
} // namespace
