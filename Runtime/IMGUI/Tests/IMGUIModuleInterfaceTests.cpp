#include <gtest/gtest.h>

#include "Runtime/IMGUI/IMGUIModuleInterface.h"

namespace
{
ScriptingClassPtr s_Answer = nullptr;
ScriptingClassPtr AnswerStyleClass()
{
    return s_Answer;
}

TEST(IMGUIModuleInterface, GivesTheStyleClassOfTheInstalledGetterAndNullWithoutOne)
{
    IMGUIModuleInterface module;
    SetGUIStyleScriptingClassGetter(nullptr);
    EXPECT_EQ(module.GetGUIStyleClass(), nullptr);

    // Any address stands for a class here: the interface hands on what the getter gives.
    int stand = 0;
    s_Answer = reinterpret_cast<ScriptingClassPtr>(&stand);
    SetGUIStyleScriptingClassGetter(&AnswerStyleClass);
    EXPECT_EQ(module.GetGUIStyleClass(), s_Answer);
    s_Answer = nullptr;
    EXPECT_EQ(module.GetGUIStyleClass(), nullptr) << "asked afresh at every call";
    SetGUIStyleScriptingClassGetter(nullptr);
}
} // namespace
