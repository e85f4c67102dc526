// The animator's part in script classes over the real runtime: the state callbacks in the module
// slots with their checks, and the animator flags of new script caches.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Animation/StateMachineBehaviourScripting.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMethodTable.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

namespace
{
class StateMachineBehaviourScriptingTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        RegisterStateMachineBehaviourScripting();
    }
    void TearDown() override
    {
        UnregisterStateMachineBehaviourScripting();
        ScriptObjectTest::TearDown();
    }
    static std::string MethodName(ScriptingMethodHandle method)
    {
        return method.IsNull() ? "" : std::string(mono_class_get_name(mono_method_get_class(method.method))) + "." +
                                          mono_method_get_name(method.method);
    }
};

TEST_F(StateMachineBehaviourScriptingTest, StateCallbacksFillTheModuleSlotsAndTheCachesCarryTheFlags)
{
    const char* const names[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
                                 "OnStateIK", "OnStateMachineEnter", "OnStateMachineExit"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(GetScriptMethodSlotName(kFirstModuleSlot + i), names[i]);

    LogCapture capture;
    MonoScriptCache* probe = GetOrCreateScriptCache(TestClass("StateProbe"), nullptr, 0);
    for (const LogCapture::Entry& entry : capture.Entries())
        ADD_FAILURE() << "logged: " << entry.message;
    EXPECT_EQ(probe->scriptType, kScriptTypeScriptableObject);
    EXPECT_TRUE(probe->isStateMachineBehaviour);
    EXPECT_FALSE(probe->isSharedBetweenAnimators);
    EXPECT_EQ(MethodName(probe->methods[kFirstModuleSlot]), "StateProbe.OnStateEnter");
    EXPECT_EQ(MethodName(probe->methods[kFirstModuleSlot + 5]), "StateProbe.OnStateMachineEnter");
    // The base class's own empty callbacks fill the slots the script does not override.
    EXPECT_EQ(MethodName(probe->methods[kFirstModuleSlot + 1]), "StateMachineBehaviour.OnStateExit");
    probe->Release();

    MonoScriptCache* shared = GetOrCreateScriptCache(TestClass("SharedStateProbe"), nullptr, 0);
    EXPECT_TRUE(shared->isStateMachineBehaviour);
    EXPECT_TRUE(shared->isSharedBetweenAnimators);
    shared->Release();

    MonoScriptCache* plain = GetOrCreateScriptCache(TestClass("PlainStart"), nullptr, 0);
    EXPECT_FALSE(plain->isStateMachineBehaviour);
    EXPECT_FALSE(plain->isSharedBetweenAnimators);
    plain->Release();
}

TEST_F(StateMachineBehaviourScriptingTest, StateCallbacksWithOtherParametersAreReportedAndLeftOut)
{
    LogCapture capture;
    MonoScriptCache* wrong = GetOrCreateScriptCache(TestClass("WrongStateProbe"), nullptr, 0);
    std::set<std::string> messages;
    for (const LogCapture::Entry& entry : capture.Entries())
        messages.insert(entry.message);
    EXPECT_EQ(messages, (std::set<std::string>{
                            "Script error (WrongStateProbe): OnStateExit.\nThe function must have exactly 3 "
                            "parameters.\nThe function will be ignored.",
                            "Script error(WrongStateProbe): OnStateUpdate.\nThe function parameters have to be of "
                            "type: Animator and AnimatorStateInfo and Int32.\nThe function will be ignored.",
                            "Script error (WrongStateProbe): OnStateMachineExit.\nThe function must have exactly 2 "
                            "parameters.\nThe function will be ignored.",
                        }));
    for (int slot = kFirstModuleSlot; slot < kScriptMethodSlotCount; ++slot)
        EXPECT_TRUE(wrong->methods[slot].IsNull()) << slot;
    wrong->Release();

    // Without the registration the slots are empty again and the names are not looked up.
    UnregisterStateMachineBehaviourScripting();
    EXPECT_EQ(GetScriptMethodSlotName(kFirstModuleSlot), nullptr);
    RegisterStateMachineBehaviourScripting();
}
} // namespace
