#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/Tests/ComponentLifecycleTestFixture.h"

using namespace lifecycletest;

namespace
{
typedef std::vector<std::string> Names;

class AddComponentTest : public ComponentLifecycleTest
{
protected:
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

    std::vector<GameObject*> m_Objects;
};

struct PlanCase
{
    const char* label;
    Names existing; // added first, in order
    const char* requested;
    Names expected; // the component list afterwards
};

TEST_F(AddComponentTest, PlansRequirementsBeforeTheClassesThatNeedThemAndSkipsSatisfiedOnes)
{
    const PlanCase cases[] = {
        {"chain onto an existing transform",
         {"Transform"},
         "FlareLayer",
         {"Transform", "Camera", "FlareLayer"}},
        {"whole chain, transform to the front", {}, "FlareLayer", {"Transform", "Camera", "FlareLayer"}},
        {"requirement already there",
         {"Transform", "Camera"},
         "FlareLayer",
         {"Transform", "Camera", "FlareLayer"}},
        {"two requirements in rule order", {}, "TextMesh", {"Transform", "MeshRenderer", "TextMesh"}},
        {"requirement through the base class",
         {"Transform"},
         "HingeJoint",
         {"Transform", "Rigidbody", "HingeJoint"}},
        {"engine prefix dropped", {"Transform"}, "MoxelEngine.Rigidbody", {"Transform", "Rigidbody"}},
        {"repeatable class added again",
         {"Transform", "BoxCollider"},
         "BoxCollider",
         {"Transform", "BoxCollider", "BoxCollider"}},
    };
    for (const PlanCase& c : cases)
    {
        GameObject* go = Keep(MakeGameObject("go"));
        core::string error;
        for (const std::string& name : c.existing)
            ASSERT_NE(AddComponent(*go, name.c_str(), &error), nullptr) << c.label << ": " << error.c_str();
        Component* made = AddComponent(*go, c.requested, &error);
        ASSERT_NE(made, nullptr) << c.label << ": " << error.c_str();
        EXPECT_STREQ(made->GetTypeInfo()->name, ComponentNames(*go).back().c_str()) << c.label;
        EXPECT_EQ(ComponentNames(*go), c.expected) << c.label;
        EXPECT_TRUE(error.empty()) << c.label << ": " << error.c_str();
        EXPECT_EQ(made->GetGameObjectPtr(), go) << c.label;
    }
}

TEST_F(AddComponentTest, CreatesAttachesResetsAnnouncesAndWakesInThatOrder)
{
    GameObject* go = Keep(MakeNode("go"));
    Events().clear();
    Component* body = AddComponent(*go, Type("Rigidbody"), nullptr, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Events(), Names({"Rigidbody reset", "go.Rigidbody awake 8", "go.Rigidbody reset",
                               "go.Rigidbody reset-from-owner", "go.Transform heard add Rigidbody",
                               "go.Rigidbody heard add Rigidbody", "go.Rigidbody awake 4"}));

    // A first transform goes to the front, reset like any other component.
    GameObject* bare = Keep(MakeGameObject("bare"));
    AddComponent(*bare, "Rigidbody", nullptr);
    Events().clear();
    ASSERT_NE(AddComponent(*bare, "Camera", nullptr), nullptr);
    EXPECT_EQ(ComponentNames(*bare), Names({"Transform", "Rigidbody", "Camera"}));
}

TEST_F(AddComponentTest, RefusalsNameTheRuleAndLeaveTheGameObjectUntouched)
{
    struct RefusalCase
    {
        const char* label;
        Names existing;
        const char* requested;
        std::function<void(GameObject&)> prepare;
        const char* expected;
        bool byType = false;
    };
    const RefusalCase cases[] = {
        {"being destroyed, before the class test",
         {"Transform"},
         "Material",
         [](GameObject& go) { go.WillDestroyGameObject(); },
         "Can't add component to object that is being destroyed.",
         true},
        {"not a component",
         {},
         "Material",
         nullptr,
         "Can't add component because 'Material' is not derived from Component."},
        {"no such class",
         {},
         "MoxelEngine.NoSuchThing",
         nullptr,
         "Can't add component because class 'NoSuchThing' doesn't exist!"},
        {"conflict with an existing component",
         {"Transform", "Rigidbody"},
         "BoxCollider2D",
         nullptr,
         "Can't add component 'BoxCollider2D' to go because it conflicts with the existing 'Rigidbody' "
         "derived "
         "component!"},
        {"requirement conflicting with the planned class",
         {"Transform"},
         "FixedJoint2D",
         nullptr,
         "Can't add component 'Rigidbody2D' to go because it conflicts with the 'Joint' derived component!"},
        {"only once",
         {"Transform", "Rigidbody"},
         "Rigidbody",
         nullptr,
         "Can't add component 'Rigidbody' to go because such a component is already added to the game "
         "object!"},
        {"second transform",
         {"Transform"},
         "Transform",
         nullptr,
         "Can't add component 'Transform' to go because such a component is already added to the game "
         "object!"},
        {"generated prefab",
         {},
         "Rigidbody",
         [](GameObject& go)
         {
             go.SetIsPersistent(true);
             go.SetHideFlags(8);
         },
         "Can't add component 'Rigidbody' to go because the game object is a generated prefab and can only "
         "be "
         "modified through an AssetPostprocessor."},
        {"abstract class",
         {},
         "Collider",
         nullptr,
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is "
         "derived from "
         "'Collider' instead."},
        {"abstract requirement",
         {"Transform"},
         "AudioLowPassFilter",
         nullptr,
         "Adding component failed. Add required component of type 'AudioListener' or 'AudioSource' to the "
         "game "
         "object 'go' first."},
    };
    for (const RefusalCase& c : cases)
    {
        GameObject* go = Keep(MakeGameObject("go"));
        for (const std::string& name : c.existing)
            ASSERT_NE(AddComponent(*go, name.c_str(), nullptr), nullptr) << c.label;
        if (c.prepare)
            c.prepare(*go);
        const Names before = ComponentNames(*go);
        const std::size_t live = GetInstanceIdMap()->GetLiveCount();
        auto add = [&](core::string* error)
        {
            return c.byType ? AddComponent(*go, Type(c.requested), nullptr, error)
                            : AddComponent(*go, c.requested, error);
        };
        core::string error("stale text");
        EXPECT_EQ(add(&error), nullptr) << c.label;
        EXPECT_STREQ(error.c_str(), c.expected) << c.label;
        EXPECT_EQ(ComponentNames(*go), before) << c.label;
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), live) << c.label;
        // Without a string the answer is the same.
        EXPECT_EQ(add(nullptr), nullptr) << c.label;
    }
}

TEST_F(AddComponentTest, RuleQueriesAnswerWithoutAdding)
{
    GameObject* go = Keep(MakeNode("go"));
    ASSERT_NE(AddComponent(*go, "Rigidbody", nullptr), nullptr);
    ASSERT_NE(AddComponent(*go, "BoxCollider", nullptr), nullptr);
    EXPECT_FALSE(CanAddComponent(*go, Type("Rigidbody")));
    EXPECT_TRUE(CanAddComponent(*go, Type("BoxCollider")));
    EXPECT_FALSE(CanAddComponent(*go, Type("BoxCollider2D")));
    EXPECT_FALSE(CanAddComponent(*go, nullptr));
    EXPECT_EQ(FindConflictingComponent(*go, Type("BoxCollider2D")), go->GetComponentPtrAtIndex(1));
    EXPECT_EQ(FindConflictingComponent(*go, Type("SphereCollider")), nullptr);
    EXPECT_EQ(CountDerivedComponents(*go, Type("Collider")), 1);
    EXPECT_FALSE(AddingComponentAddsTransform(*go, Type("Camera"), nullptr));
    EXPECT_TRUE(AddingComponentAddsTransform(*go, Type("Canvas"), nullptr));
    EXPECT_EQ(ComponentNames(*go), Names({"Transform", "Rigidbody", "BoxCollider"}));

    // A null entry ends the conflict test without refusing.
    GameObject* holed = Keep(MakeGameObject("holed"));
    holed->GetComponentContainer().push_back(ComponentPair{Type("Rigidbody")->typeIndex, nullptr});
    EXPECT_TRUE(CanAddComponent(*holed, Type("BoxCollider2D")));
    holed->GetComponentContainer().clear();
}

TEST_F(AddComponentTest, ARectTransformRequirementTakesOverTheTransformsPlaceInTheTree)
{
    GameObject* parent = Keep(MakeNode("parent"));
    GameObject* go = MakeNode("go", parent);
    GameObject* child = MakeNode("child", go);
    Events().clear();

    core::string error;
    Component* canvas = AddComponent(*go, "Canvas", &error);
    ASSERT_NE(canvas, nullptr) << error.c_str();
    EXPECT_EQ(ComponentNames(*go), Names({"RectTransform", "Canvas"}));
    TreeTransform* rect = AsTree(*go->GetComponentPtrAtIndex(0));
    EXPECT_EQ(AsTree(*parent->GetComponentPtrAtIndex(0))->m_Children, std::vector<TreeTransform*>({rect}));
    EXPECT_EQ(AsTree(*child->GetComponentPtrAtIndex(0))->m_Father, rect);
    EXPECT_EQ(child->GetParentGameObject(), go);
    EXPECT_NE(std::find(Events().begin(), Events().end(), "go.Transform deleted"), Events().end());
    EXPECT_NE(std::find(Events().begin(), Events().end(), "go.RectTransform did-replace"), Events().end());

    // Without the slot operations the replacement is refused with its message; the requested class
    // is still made beside the transform that stays.
    GameObject* other = Keep(MakeNode("other"));
    SetTransformSlotOperations(nullptr);
    error.clear();
    Component* unplaced = AddComponent(*other, "Canvas", &error);
    EXPECT_STREQ(error.c_str(), "Can't replace the transform of other with a RectTransform component.");
    EXPECT_EQ(ComponentNames(*other), Names({"Transform", "Canvas"}));
    EXPECT_EQ(unplaced, other->GetComponentPtrAtIndex(1));
    SetTransformSlotOperations(&kSlotOperations);
}

TEST_F(AddComponentTest, APlannedComponentThatCannotBeMadeLeavesTheOthers)
{
    // The requirement Rigidbody cannot be made: the transform before it and the requested joint
    // after it are still made, the joint is the result, and the requirement's message is kept.
    const TypeInfo* rigidbody = Type("Rigidbody");
    TypeInfo& rigidbodyStorage = *const_cast<TypeInfo*>(rigidbody);
    const ObjectFactoryFunction rigidbodyFactory = rigidbodyStorage.factory;
    rigidbodyStorage.factory = &ProduceNoObject;
    GameObject* go = Keep(MakeGameObject("go"));
    Events().clear();
    core::string error;
    Component* joint = AddComponent(*go, "HingeJoint", &error);
    rigidbodyStorage.factory = rigidbodyFactory;
    EXPECT_STREQ(error.c_str(), "Failure to create component of type 'Rigidbody' (0x00000036)");
    EXPECT_EQ(ComponentNames(*go), Names({"Transform", "HingeJoint"}));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint, go->GetComponentPtrAtIndex(1));
    EXPECT_TRUE(EventsContaining("will-destroy").empty());

    // The requested class itself cannot be made: the requirements stay and the result is null.
    const TypeInfo* hinge = Type("HingeJoint");
    TypeInfo& hingeStorage = *const_cast<TypeInfo*>(hinge);
    const ObjectFactoryFunction hingeFactory = hingeStorage.factory;
    hingeStorage.factory = &ProduceNoObject;
    GameObject* second = Keep(MakeGameObject("second"));
    error.clear();
    EXPECT_EQ(AddComponent(*second, "HingeJoint", &error), nullptr);
    hingeStorage.factory = hingeFactory;
    EXPECT_STREQ(error.c_str(), "Failure to create component of type 'HingeJoint' (0x0000003B)");
    EXPECT_EQ(ComponentNames(*second), Names({"Transform", "Rigidbody"}));
}

TEST_F(AddComponentTest, ScriptCodeThatDestroysWhatIsBeingAdded)
{
    // The requested class destroys itself when it wakes: the add answers null, its requirements
    // stay.
    GameObject* go = Keep(MakeGameObject("go"));
    Action() = [](LifeComponent& component, const std::string& event, int mode)
    {
        if (event == "awake" && mode == 4 && std::string(component.GetTypeInfo()->name) == "FlareLayer")
            DestroyObjectChecked(&component, false);
    };
    core::string error;
    EXPECT_EQ(AddComponent(*go, "FlareLayer", &error), nullptr);
    EXPECT_EQ(ComponentNames(*go), Names({"Transform", "Camera"}));

    // A requirement deletes the whole game object while it wakes: the add stops at once.
    Events().clear();
    GameObject* doomed = MakeGameObject("doomed");
    Action() = [doomed](LifeComponent& component, const std::string& event, int mode)
    {
        if (event == "awake" && mode == 4 && std::string(component.GetTypeInfo()->name) == "Camera")
        {
            Action() = nullptr;
            DestroyObjectChecked(doomed, false);
        }
    };
    const InstanceID doomedID = doomed->GetInstanceID();
    EXPECT_EQ(AddComponent(*doomed, "FlareLayer", &error), nullptr);
    EXPECT_STREQ(error.c_str(), "The game object was destroyed while a 'Camera' component was added to it.");
    EXPECT_EQ(InstanceIDToObject(doomedID, false), nullptr);
    EXPECT_TRUE(EventsContaining("FlareLayer awake").empty());
}

TEST_F(AddComponentTest, CreatingOneEntryDirectlyRefusesASecondTransform)
{
    GameObject* go = Keep(MakeNode("go"));
    core::string error;
    EXPECT_EQ(CreateAndAttachComponent(*go, Type("Transform"), nullptr, nullptr, &error), nullptr);
    EXPECT_STREQ(error.c_str(), "Can't add a Transform component because one is already added.");
    EXPECT_EQ(CreateAndAttachComponent(*go, Type("Material"), nullptr, nullptr, &error), nullptr);
    EXPECT_EQ(ComponentNames(*go), Names({"Transform"}));
}

TEST_F(AddComponentTest, AddComponentsLogsEachFailingNameAndGoesOn)
{
    GameObject* go = Keep(MakeGameObject("go"));
    LogCapture capture;
    AddComponents(*go, "Transform", "NoSuchThing", "Rigidbody", "Rigidbody", nullptr);
    EXPECT_EQ(ComponentNames(*go), Names({"Transform", "Rigidbody"}));
    EXPECT_EQ(
        Errors(capture),
        Names(
            {At("Can't add component because class 'NoSuchThing' doesn't exist!", nullptr),
             At("Can't add component 'Rigidbody' to go because such a component is already added to the game "
                "object!",
                nullptr)}));
    AddComponents(*go, nullptr);
    EXPECT_EQ(Errors(capture).size(), 2u);
}

class AddScriptComponentTest : public AddComponentTest
{
protected:
    void SetUp() override
    {
        AddComponentTest::SetUp();
        m_Rigidbody = MakeClass("Rigidbody", "MoxelEngine");
        m_Rigidbody->engineType = Type("Rigidbody");
        m_Scripting.engineClasses.push_back(m_Rigidbody);
    }

    static ScriptingClassPtr ClassOf(Component* behaviour)
    {
        return behaviour != nullptr ? static_cast<TestBehaviour*>(behaviour)->m_Class : nullptr;
    }

    FakeClass* m_Rigidbody = nullptr;
};

TEST_F(AddScriptComponentTest, ScriptsAreFoundByNameAndTheirRequirementsPlannedFirst)
{
    FakeClass* helper = MakeClass("Helper", "Game");
    MakeScript(helper);
    FakeClass* orphan = MakeClass("NoAsset", "Game"); // no script asset: skipped without a message
    FakeClass* lowerCase = MakeClass("Camera", "moxelengine");
    lowerCase->engineType = Type("Camera");
    m_Scripting.engineClasses.push_back(lowerCase);
    FakeClass* mover = MakeClass("Mover", "Game");
    mover->declaresRequirements = true;
    mover->required = {nullptr, m_Rigidbody, orphan, helper, lowerCase};
    MakeScript(mover);

    GameObject* go = Keep(MakeGameObject("go"));
    core::string error;
    Component* made = AddComponent(*go, "Game.Mover", &error);
    ASSERT_NE(made, nullptr) << error.c_str();
    EXPECT_TRUE(error.empty()) << error.c_str();
    EXPECT_EQ(ComponentNames(*go),
              Names({"Transform", "Rigidbody", "MonoBehaviour", "Camera", "MonoBehaviour"}));
    EXPECT_EQ(ClassOf(made), ClassPtr(mover));
    EXPECT_EQ(ClassOf(go->GetComponentPtrAtIndex(2)), ClassPtr(helper));
    EXPECT_EQ(made, go->GetComponentPtrAtIndex(4));

    // The requirements are now on the game object: a second behaviour plans only itself.
    ASSERT_NE(AddComponent(*go, "Mover", &error), nullptr) << error.c_str();
    EXPECT_EQ(go->GetComponentCount(), 6);
}

TEST_F(AddScriptComponentTest, AClonedScriptBehaviourTakesItsSourcesScriptFirst)
{
    FakeClass* mover = MakeClass("Mover", "Game");
    MakeScript(mover);
    GameObject* go = Keep(MakeGameObject("go"));
    Component* source = AddComponent(*go, "Mover", nullptr);
    ASSERT_NE(source, nullptr);

    auto* copy = static_cast<GameObject*>(CloneObject(*go));
    ASSERT_NE(copy, nullptr);
    Keep(copy);
    ASSERT_EQ(ComponentNames(*copy), Names({"MonoBehaviour"}));
    Component* copied = copy->GetComponentPtrAtIndex(0);
    EXPECT_EQ(ClassOf(copied), ClassPtr(mover));
    ASSERT_EQ(m_Scripting.copiedScripts.size(), 1u);
    EXPECT_EQ(m_Scripting.copiedScripts[0].first, copied->GetInstanceID());
    EXPECT_EQ(m_Scripting.copiedScripts[0].second, source->GetInstanceID());
}

TEST_F(AddScriptComponentTest, SingleInstanceScriptsRefuseWithOneOfTwoMessages)
{
    FakeClass* base = MakeClass("Base", "Game");
    base->singleInstanceDeclarer = base;
    FakeClass* derived = MakeClass("Derived", "Game", base);
    MakeScript(base);
    MakeScript(derived);

    GameObject* withBase = Keep(MakeGameObject("a"));
    ASSERT_NE(AddComponent(*withBase, "Base", nullptr), nullptr);
    core::string error;
    EXPECT_EQ(AddComponent(*withBase, "Derived", &error), nullptr);
    EXPECT_STREQ(error.c_str(),
                 "Can't add 'Derived' to a because a 'Base' is already added to the game object!");

    GameObject* withDerived = Keep(MakeGameObject("b"));
    ASSERT_NE(AddComponent(*withDerived, "Derived", nullptr), nullptr);
    EXPECT_EQ(AddComponent(*withDerived, "Base", &error), nullptr);
    EXPECT_STREQ(error.c_str(),
                 "Can't add 'Base' to b because a 'Derived' is already added to the game object!\nA "
                 "GameObject can only contain one 'Base' component.");
    EXPECT_EQ(withDerived->GetComponentCount(), 1);
}

TEST_F(AddScriptComponentTest, UnusableScriptsAreRefusedByTheirStatus)
{
    struct StatusCase
    {
        int status;
        bool editor;
        const char* expected;
    };
    const StatusCase cases[] = {
        {-3, true,
         "Can't add script behaviour S. The scripts file name does not match the name of the class defined "
         "in the script!"},
        {-1, true,
         "Can't add script behaviour S because it is an editor script. To attach a script it needs to be "
         "outside the 'Editor' folder."},
        {-1, false,
         "Script S has not finished compilation yet. Please wait until compilation of the script has "
         "finished and try again."},
        {-4, false, "Can't add script behaviour S. The script class can't be abstract!"},
        {-5, false, "Can't add script behaviour S. The script can't be an interface!"},
        {-6, false, "Can't add script behaviour S. Generic MonoBehaviours are not supported!"},
        {-2, false, "Can't add script behaviour S. The script needs to derive from MonoBehaviour!"},
    };
    FakeClass* klass = MakeClass("S", "Game");
    TestScriptAsset* script = MakeScript(klass);
    GameObject* go = Keep(MakeGameObject("go"));
    for (const StatusCase& c : cases)
    {
        script->m_Status = c.status;
        script->m_Editor = c.editor;
        core::string error;
        EXPECT_FALSE(CanAddScriptBehaviour(script, &error)) << c.status;
        EXPECT_STREQ(error.c_str(), c.expected) << c.status;
        EXPECT_EQ(AddComponent(*go, GetScriptBehaviourType(), ClassPtr(klass), &error), nullptr) << c.status;
        EXPECT_STREQ(error.c_str(), c.expected) << c.status;
    }
    core::string error;
    EXPECT_FALSE(CanAddScriptBehaviour(nullptr, &error));
    EXPECT_STREQ(error.c_str(), "Can't add script behaviour because the script couldn't be found.");
    EXPECT_EQ(go->GetComponentCount(), 0);
}

TEST_F(AddScriptComponentTest, ABehaviourDestroyedWhileItsScriptIsSetIsNotAnswered)
{
    FakeClass* helper = MakeClass("Helper", "Game");
    MakeScript(helper);
    FakeClass* user = MakeClass("User", "Game");
    user->declaresRequirements = true;
    user->required = {helper};
    MakeScript(user);
    m_Scripting.onSetScript = [](Component& behaviour)
    {
        if (static_cast<TestBehaviour&>(behaviour).m_Class != nullptr &&
            Fake(static_cast<TestBehaviour&>(behaviour).m_Class)->name == "User")
            DestroyObjectChecked(&behaviour, true);
    };
    GameObject* go = Keep(MakeGameObject("go"));
    core::string error;
    EXPECT_EQ(AddComponent(*go, "User", &error), nullptr);
    // The helper this add made first stays, with its script.
    ASSERT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(Fake(static_cast<TestBehaviour&>(*go->GetComponentPtrAtIndex(0)).m_Class)->name, "Helper");
    m_Scripting.onSetScript = nullptr;
}

// Rigidbody under AudioLowPassFilter and AudioBehaviour under Joint make the two classes require
// each other.
class MutualRequirementTest : public AddComponentTest
{
protected:
    const std::vector<ModuleClass>& ModuleClasses() const override
    {
        static const std::vector<ModuleClass> classes = {
            {"Joint", 57, "Component", true},
            {"AudioLowPassFilter", 169, "Behaviour", false},
            {"AudioBehaviour", 180, "Joint", false},
            {"Rigidbody", 54, "AudioLowPassFilter", false},
        };
        return classes;
    }
};

TEST_F(MutualRequirementTest, RequestingTheFirstOfTwoClassesThatRequireEachOtherPlansSecondThenFirst)
{
    GameObject* go = Keep(MakeNode("go"));
    ComponentsToAdd plan(kMemTempAlloc);
    ComponentsToAdd pending(kMemTempAlloc);
    ASSERT_TRUE(CollectComponentsToAdd(*go, Type("AudioBehaviour"), nullptr, plan, pending, nullptr));
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_STREQ(plan[0].type->name, "Rigidbody");
    EXPECT_STREQ(plan[1].type->name, "AudioBehaviour");
    EXPECT_EQ(go->GetComponentCount(), 1);

    ASSERT_NE(AddComponent(*go, "AudioBehaviour", nullptr), nullptr);
    EXPECT_EQ(ComponentNames(*go), Names({"Transform", "Rigidbody", "AudioBehaviour"}));
}
} // namespace
