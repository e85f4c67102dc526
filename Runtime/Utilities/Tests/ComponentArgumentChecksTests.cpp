#include "Runtime/BaseClasses/Tests/ComponentLifecycleTestFixture.h"
#include "Runtime/Utilities/ComponentArgumentChecks.h"

using namespace lifecycletest;

namespace
{
// One log entry as "mode line @id message".
std::string Describe(const LogCapture::Entry& entry)
{
    return std::to_string(entry.mode) + " " + std::to_string(entry.line) + " @" +
           std::to_string(entry.instanceID) + " " + entry.message;
}

std::vector<std::string> Described(const LogCapture& capture)
{
    std::vector<std::string> all;
    for (const LogCapture::Entry& entry : capture.Entries())
        all.push_back(Describe(entry));
    return all;
}

std::string LogLine(int mode, int line, const GameObject* go, const std::string& message)
{
    return std::to_string(mode) + " " + std::to_string(line) + " @" +
           std::to_string(go != nullptr ? go->GetInstanceID() : 0) + " " + message;
}

class ComponentArgumentChecksTest : public ComponentLifecycleTest
{
protected:
    void SetUp() override
    {
        ComponentLifecycleTest::SetUp();
        m_Behaviour = MakeClass("MonoBehaviour", "MoxelEngine");
        m_Behaviour->engineType = GetScriptBehaviourType();
        m_Scripting.engineClasses.push_back(m_Behaviour);
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DeleteGameObjectHierarchyUnlocked(*go);
        m_Objects.clear();
        ComponentLifecycleTest::TearDown();
    }
    GameObject* Keep(GameObject* go)
    {
        m_Objects.push_back(go);
        return go;
    }

    FakeClass* m_Behaviour = nullptr;
    std::vector<GameObject*> m_Objects;
};

TEST_F(ComponentArgumentChecksTest, CreatedGameObjectIsNamedActiveAndHasOneTransform)
{
    const struct
    {
        const char* name;
        const char* expected;
    } cases[] = {{"Player", "Player"}, {nullptr, "New Game Object"}, {"", ""}};
    for (const auto& c : cases)
    {
        GameObject* go = CreateGameObjectWithTransform(c.name);
        ASSERT_NE(go, nullptr);
        Keep(go);
        EXPECT_STREQ(go->GetName(), c.expected);
        EXPECT_EQ(ComponentNames(*go), std::vector<std::string>{"Transform"}) << c.expected;
        EXPECT_TRUE(go->IsActive()) << c.expected;
        EXPECT_NE(go->GetInstanceID(), 0);
    }
}

TEST_F(ComponentArgumentChecksTest, AddByNameReturnsTheComponentOrLogsTheRefusalWithTheGameObject)
{
    GameObject* go = Keep(MakeNode("go"));
    LogCapture capture;
    Component* body = AddComponentByName(go, "Rigidbody");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetGameObjectPtr(), go);
    EXPECT_TRUE(capture.Entries().empty());

    // The object model's own refusal text is passed on unchanged, as a plain entry.
    core::string expected(kMemString);
    EXPECT_EQ(AddComponent(*go, "NoSuchComponentClass", &expected), nullptr);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(AddComponentByName(go, "NoSuchComponentClass"), nullptr);
    EXPECT_EQ(Described(capture), std::vector<std::string>{LogLine(kLogModeLog, 35, go, expected.c_str())});
    EXPECT_EQ(ComponentNames(*go), (std::vector<std::string>{"Transform", "Rigidbody"}));
}

TEST_F(ComponentArgumentChecksTest, AddByNameWithoutGameObjectLogsInstanceZero)
{
    LogCapture capture;
    EXPECT_EQ(AddComponentByName(nullptr, "Rigidbody"), nullptr);
    const std::vector<LogCapture::Entry> entries = capture.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, kLogModeLog);
    EXPECT_EQ(entries[0].line, 35);
    EXPECT_EQ(entries[0].instanceID, 0);
}

TEST_F(ComponentArgumentChecksTest, AddWithTypeRefusalsCarryTheirTextsAndModes)
{
    GameObject* go = Keep(MakeNode("go"));
    FakeClass* plain = MakeClass("Banana", "Fruit");
    const struct
    {
        const char* label;
        ScriptingClassPtr klass;
        std::string entry;
    } cases[] = {
        {"no class", nullptr, LogLine(kLogModeWarning, 54, go, "AddComponent asking for invalid type")},
        {"the behaviour base class", ClassPtr(m_Behaviour),
         LogLine(kLogModeError, 61, nullptr,
                 "AddComponent with MonoBehaviour is not allowed. Create a class that derives from "
                 "MonoBehaviour and "
                 "add it instead.")},
        {"not an engine type", ClassPtr(plain),
         LogLine(kLogModeWarning, 71, nullptr,
                 "AddComponent asking for \"Banana\" which is not a Moxel engine type.")},
    };
    for (const auto& c : cases)
    {
        LogCapture capture;
        EXPECT_EQ(AddComponentWithType(go, c.klass), nullptr) << c.label;
        EXPECT_EQ(Described(capture), std::vector<std::string>{c.entry}) << c.label;
        EXPECT_EQ(ComponentNames(*go), std::vector<std::string>{"Transform"}) << c.label;
    }
}

TEST_F(ComponentArgumentChecksTest, AddWithTypeAddsEngineTypesByNameAndScriptsAsBehaviours)
{
    GameObject* go = Keep(MakeNode("go"));
    FakeClass* rigidbody = MakeClass("Rigidbody", "MoxelEngine");
    FakeClass* script = MakeClass("Mover", "", m_Behaviour);
    MakeScript(script);
    LogCapture capture;

    Component* body = AddComponentWithType(go, ClassPtr(rigidbody));
    ASSERT_NE(body, nullptr);
    EXPECT_STREQ(body->GetTypeInfo()->name, "Rigidbody");

    Component* behaviour = AddComponentWithType(go, ClassPtr(script));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetTypeInfo(), GetScriptBehaviourType());
    EXPECT_EQ(GetScriptBehaviourClass(*behaviour), ClassPtr(script));
    EXPECT_TRUE(capture.Entries().empty()) << Described(capture).front();
    EXPECT_EQ(ComponentNames(*go), (std::vector<std::string>{"Transform", "Rigidbody", "MonoBehaviour"}));
}

TEST_F(ComponentArgumentChecksTest, AddWithTypeLogsTheObjectModelsRefusalWithTheGameObject)
{
    GameObject* go = Keep(MakeNode("go"));
    FakeClass* transform = MakeClass("Transform", "MoxelEngine");
    core::string expected(kMemString);
    EXPECT_EQ(AddComponent(*go, Type("Transform"), nullptr, &expected), nullptr);
    ASSERT_FALSE(expected.empty());

    LogCapture capture;
    EXPECT_EQ(AddComponentWithType(go, ClassPtr(transform)), nullptr);
    EXPECT_EQ(Described(capture), std::vector<std::string>{LogLine(kLogModeLog, 97, go, expected.c_str())});
    EXPECT_EQ(ComponentNames(*go), std::vector<std::string>{"Transform"});
}
TEST_F(ComponentArgumentChecksTest, AddWithTypeReportsInstanceZeroForAGameObjectDestroyedDuringTheAdd)
{
    GameObject* doomed = MakeGameObject("doomed");
    FakeClass* flare = MakeClass("FlareLayer", "MoxelEngine");
    Action() = [doomed](LifeComponent& component, const std::string& event, int mode)
    {
        if (event == "awake" && mode == 4 && std::string(component.GetTypeInfo()->name) == "Camera")
        {
            Action() = nullptr;
            DestroyObjectChecked(doomed, false);
        }
    };
    LogCapture capture;
    EXPECT_EQ(AddComponentWithType(doomed, ClassPtr(flare)), nullptr);
    EXPECT_EQ(Described(capture), std::vector<std::string>{LogLine(
                                      kLogModeLog, 97, nullptr,
                                      "The game object was destroyed while a 'Camera' component was added "
                                      "to it.")});
}
} // namespace
