// Tag names from managed strings: the tag manager's numbers, and the errors for null, empty and
// unknown names.

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/ScriptingTagNames.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"

namespace
{
typedef std::vector<std::string> Names;

// The errors logged, as "message @id" (id 0 when no object was named).
Names Errors(const LogCapture& capture)
{
    Names errors;
    for (const LogCapture::Entry& entry : capture.Entries())
    {
        if (entry.mode == kLogModeError)
            errors.push_back(entry.message + " @" + std::to_string(entry.instanceID));
    }
    return errors;
}

std::string At(const char* message, const Object* object)
{
    return std::string(message) + " @" + std::to_string(object != nullptr ? object->GetInstanceID() : 0);
}

class TagNameTest : public ScriptObjectTest
{
protected:
    void SetUp() override
    {
        ScriptObjectTest::SetUp();
        InitializeManagerContextTypes();
        m_Tags = Make<TagManager>();
        ASSERT_NE(m_Tags, nullptr);
        ASSERT_TRUE(SetManagerPtrInContext(kTagManagerIndex, m_Tags));
    }
    void TearDown() override
    {
        SetManagerPtrInContext(kTagManagerIndex, nullptr);
        ScriptObjectTest::TearDown();
    }
    TagManager* m_Tags = nullptr;
};

TEST_F(TagNameTest, LoggedConversionGivesTheTagOrReportsTheBadNameAndGivesMinusOne)
{
    GameObject* context = MakeGameObject("Context");
    struct Case
    {
        const char* name; // null: a null managed string
        Object* context;
        int tag;
        const char* error;
    };
    const Case cases[] = {
        {"MainCamera", context, 5, nullptr},
        {"Untagged", nullptr, 0, nullptr},
        {"Player", context, 6, nullptr},
        {"Enemy", context, -1, "Tag: Enemy is not defined."},
        {"maincamera", nullptr, -1, "Tag: maincamera is not defined."},
        {"", context, -1, "Tag: tag name is null or empty."},
        {nullptr, nullptr, -1, "Tag: tag name is null or empty."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        MonoString* text = c.name != nullptr ? mono_string_new_wrapper(c.name) : nullptr;
        LogCapture capture;
        EXPECT_EQ(TagNameToTagLogged(text, c.context), c.tag);
        const Names expected = c.error != nullptr ? Names{At(c.error, c.context)} : Names{};
        EXPECT_EQ(Errors(capture), expected);
    }
}

TEST_F(TagNameTest, CheckedConversionAnswersKnownNamesWithoutRaising)
{
    EXPECT_EQ(TagNameToTagChecked(mono_string_new_wrapper("MainCamera")), 5);
    EXPECT_EQ(TagNameToTagChecked(mono_string_new_wrapper("Finish")), 2);
}
} // namespace
