// RectTransform's request that scripts re-apply their driven properties, as the scripting bridges
// route it to the managed side over the real runtime.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingRectTransform.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

namespace
{
constexpr char kMethodMissing[] =
    "RectTransform.SendReapplyDrivenProperties was not found in the engine's managed assembly.";

std::vector<std::string> Errors(const LogCapture& capture)
{
    std::vector<std::string> errors;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.mode == kLogModeError)
            errors.push_back(entry.message);
    }
    return errors;
}

void RegisterRectTransform()
{
    RectTransform::RegisterFactory();
}
ScriptingTestClassRegistration s_RectTransformRegistration(&RegisterRectTransform);

TEST_F(ScriptObjectTest, RectTransformReapplyRequestReachesTheManagedSideOnlyThroughTheHandler)
{
    RectTransform* transform = Make<RectTransform>();
    ASSERT_NE(transform, nullptr);
    {
        // No wrapper: nothing is asked of the scripts.
        LogCapture capture;
        transform->SendReapplyDrivenProperties();
        EXPECT_TRUE(Errors(capture).empty());
    }

    // The wrapper's own assembly (the tests') has no RectTransform class: the host looked there
    // and says so.
    MonoObject* wrapper = mono_object_new(mono_domain_get(), TestClass("PlainBehaviour"));
    ASSERT_NE(wrapper, nullptr);
    transform->SetScriptingWrapper(wrapper);
    {
        LogCapture capture;
        transform->SendReapplyDrivenProperties();
        EXPECT_EQ(Errors(capture), std::vector<std::string>{kMethodMissing});
    }

    // Without the host's handler the object model asks nothing, wrapper or not.
    UninstallRectTransformScripting();
    {
        LogCapture capture;
        transform->SendReapplyDrivenProperties();
        EXPECT_TRUE(Errors(capture).empty());
    }
    InstallRectTransformScripting();
    transform->SetScriptingWrapper(nullptr);
}
} // namespace
