// The script classes GUIStyle and GUIStyleState over their natives: states and offsets handed out
// by a style point into it, those made alone own their values, and finalizing frees each value once.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Core/Modules/ModuleInterfaceLifetime.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/IMGUI/IMGUIModuleInterface.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class GUIStyleBindings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(GetScriptBindingsTestRuntime().started); }

    static std::string Call(const char* method)
    {
        return CallTestsMethod("GUIStyleBindingsProbe", method, {});
    }
};

TEST_F(GUIStyleBindings, StatesAndOffsetsOfAStyleAreItsOwnValues)
{
    // Changed through the state and offset objects, read back through new asks of the style;
    // untouched states keep the default text colour (0, 0, 0, 1).
    EXPECT_EQ(Call("StatesAndOffsetsShareTheStyle"), "same 0.5 4 1 0");
    EXPECT_EQ(Call("StandaloneStateAndOffset"), "1 0.5 4");
    EXPECT_EQ(Call("DropAndFinalize"), "done");
}

TEST_F(GUIStyleBindings, IndicesOutsideTheStyleAreRefused)
{
    EXPECT_EQ(Call("OutOfRangeIndices"), "IndexOutOfRangeException: A GUI style has no state -1;"
                                         "IndexOutOfRangeException: A GUI style has no state 8;"
                                         "IndexOutOfRangeException: A GUI style has no offset -1;"
                                         "IndexOutOfRangeException: A GUI style has no offset 4;");
}

TEST_F(GUIStyleBindings, TheRunningGUIModuleGivesTheEngineAssemblysStyleClass)
{
    CreateModuleInterface(&GetIMGUIModuleInterface, &SetIMGUIModuleInterface, kMemEditorGui);
    ScriptingClassPtr style = GetIMGUIModuleInterface()->GetGUIStyleClass();
    ASSERT_NE(style, nullptr);
    EXPECT_STREQ(mono_class_get_name(style), "GUIStyle");
    EXPECT_STREQ(mono_class_get_namespace(style), "MoxelEngine");
    EXPECT_EQ(mono_class_get_image(style), GetScriptBindingsTestRuntime().engineImage);
    ReleaseModuleInterface(&GetIMGUIModuleInterface, &SetIMGUIModuleInterface, kMemEditorGui);
    EXPECT_EQ(GetIMGUIModuleInterface(), nullptr);
}
} // namespace
