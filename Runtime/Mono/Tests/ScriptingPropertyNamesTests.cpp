// Shader property names from managed strings: the ids of the property-name table.

#include <gtest/gtest.h>

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingPropertyNames.h"
#include "Runtime/Mono/Tests/ScriptingTestRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
TEST(ScriptingStringToPropertyNameTest, EqualNamesShareOneIdAndANullStringHasNone)
{
    ASSERT_TRUE(GetScriptingTestRuntime().started);
    // As the runtime start-up does; the test executable does not run the runtime's initialisers.
    InitPropertyNameTable();
    MonoString* color = mono_string_new_wrapper("_MainColor");
    MonoString* colorAgain = mono_string_new_wrapper("_MainColor");
    MonoString* texture = mono_string_new_wrapper("_MainTexture");
    MonoString* unset = mono_string_new_wrapper("<noninit>");
    const int colorID = ScriptingStringToPropertyName(color);
    EXPECT_GE(colorID, 0);
    EXPECT_EQ(ScriptingStringToPropertyName(colorAgain), colorID);
    const int textureID = ScriptingStringToPropertyName(texture);
    EXPECT_GE(textureID, 0);
    EXPECT_NE(textureID, colorID);
    FastPropertyName direct;
    direct.Init("_MainTexture");
    EXPECT_EQ(direct.index, textureID) << "the same id as the shader code's own lookup";
    EXPECT_EQ(ScriptingStringToPropertyName(unset), -1);
    EXPECT_EQ(ScriptingStringToPropertyName(nullptr), -1);
}
} // namespace
