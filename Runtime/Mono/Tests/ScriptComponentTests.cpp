#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Mono/MonoComponentScriptingBridge.h"
#include "Runtime/Mono/Tests/ScriptObjectTestFixture.h"
#include "Runtime/Serialize/ObjectCopy.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/ComponentArgumentChecks.h"

namespace
{
class ScriptComponentTest : public ScriptObjectTest
{
protected:
    // The game object's components as class names, script components by their managed class.
    static std::vector<std::string> Names(GameObject& go)
    {
        std::vector<std::string> names;
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Component* component = go.GetComponentPtrAtIndex(i);
            if (component->IsDerivedFrom(TypeOf<MonoBehaviour>()))
                names.push_back(std::string("script ") +
                                static_cast<MonoBehaviour*>(component)->GetScriptClassName().c_str());
            else
                names.push_back(component->GetTypeInfo()->name);
        }
        return names;
    }

    static MonoBehaviour* AddScript(GameObject& go, MonoClass* klass, core::string* error = nullptr)
    {
        return static_cast<MonoBehaviour*>(AddComponent(go, GetScriptBehaviourType(), klass, error));
    }

    static Object* BoundObject(MonoObject* instance)
    {
        return GetMonoObjectScriptingBridge()->GetBoundObject(instance);
    }
};

TEST_F(ScriptComponentTest, AddingAScriptClassMakesAManagedInstanceBoundToTheComponent)
{
    GameObject* go = MakeGameObject("go");
    MonoClass* plain = TestClass("PlainBehaviour");
    const int constructedBefore = ConstructedPlainBehaviours();
    core::string error;
    MonoBehaviour* behaviour = AddScript(*go, plain, &error);
    ASSERT_NE(behaviour, nullptr) << error.c_str();
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(Names(*go), (std::vector<std::string>{"Transform", "script PlainBehaviour"}));

    EXPECT_EQ(behaviour->GetClass(), plain);
    EXPECT_TRUE(behaviour->GetScript().IsNull()) << "no script asset is listed for the class";
    EXPECT_STREQ(behaviour->GetScriptFullClassName().c_str(), "MoxelEngine.Tests.PlainBehaviour");
    EXPECT_TRUE(behaviour->HasOwnManagedInstance());
    MonoObject* instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(mono_object_get_class(instance), plain);
    EXPECT_EQ(behaviour->GetScriptingHandle().GetKind(), kScriptingGCHandleStrong);
    EXPECT_EQ(BoundObject(instance), behaviour);
    EXPECT_EQ(ConstructedPlainBehaviours(), constructedBefore + 1);
    EXPECT_EQ(GetScriptBehaviourClass(*behaviour), plain);

    // With a script asset listed, the component takes it and names itself by it.
    MonoScript* script = ScriptFor(plain);
    MonoBehaviour* second = AddScript(*go, plain);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetScript().GetInstanceID(), script->GetInstanceID());
    EXPECT_EQ(second->GetClass(), plain);
    EXPECT_NE(second->GetInstance(), instance);
    EXPECT_EQ(BoundObject(second->GetInstance()), second);

    // Destroying the component unbinds its instance; a handle of our own keeps it to look at.
    ScriptingGCHandle keep;
    keep.AcquireStrong(instance);
    DestroyObjectChecked(behaviour, false);
    EXPECT_EQ(BoundObject(instance), nullptr);
    keep.Release();
}

TEST_F(ScriptComponentTest, AddingAScriptClassFromCodeMakesItsScriptAssetOnce)
{
    GameObject* go = MakeGameObject("go");
    MonoClass* plain = TestClass("PlainBehaviour");
    ASSERT_EQ(FindMonoScriptForClass(Manager().GetScripts(), plain), nullptr);

    auto* first = static_cast<MonoBehaviour*>(AddComponentWithType(go, plain));
    ASSERT_NE(first, nullptr);
    MonoScript* made = FindMonoScriptForClass(Manager().GetScripts(), plain);
    ASSERT_NE(made, nullptr) << "the class's script was made and listed";
    m_Made.push_back(made->GetInstanceID());
    EXPECT_LT(made->GetInstanceID(), 0) << "a run-time object";
    EXPECT_EQ(first->GetScript().GetInstanceID(), made->GetInstanceID());
    EXPECT_EQ(made->GetClass(), plain);
    EXPECT_EQ(made->GetScriptType(), kScriptTypeMonoBehaviour);
    EXPECT_STREQ(made->GetScriptFullClassName().c_str(), "MoxelEngine.Tests.PlainBehaviour");
    EXPECT_EQ(first->GetClass(), plain);
    EXPECT_NE(first->GetInstance(), nullptr);

    auto* second = static_cast<MonoBehaviour*>(AddComponentWithType(go, plain));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetScript().GetInstanceID(), made->GetInstanceID()) << "the listed script is taken again";
    EXPECT_EQ(Manager().GetScripts().size(), 1u);
}

TEST_F(ScriptComponentTest, ClonesTakeTheSourcesScriptOrClassAndGetInstancesOfTheirOwn)
{
    // One component of a class no script asset lists, one of a class with a script asset.
    GameObject* go = MakeGameObject("go");
    MonoClass* single = TestClass("SingleBase");
    MonoBehaviour* classOnly = AddScript(*go, single);
    ASSERT_NE(classOnly, nullptr);
    MonoClass* plain = TestClass("PlainBehaviour");
    MonoScript* script = ScriptFor(plain);
    MonoBehaviour* withScript = AddScript(*go, plain);
    ASSERT_NE(withScript, nullptr);
    ASSERT_TRUE(classOnly->GetScript().IsNull());

    auto* copy = static_cast<GameObject*>(CloneObject(*go));
    ASSERT_NE(copy, nullptr);
    for (int i = 0; i < copy->GetComponentCount(); ++i)
        m_Made.push_back(copy->GetComponentPtrAtIndex(i)->GetInstanceID());
    m_Made.push_back(copy->GetInstanceID());
    ASSERT_EQ(Names(*copy), Names(*go));
    for (int i = 1; i <= 2; ++i)
    {
        auto* source = static_cast<MonoBehaviour*>(go->GetComponentPtrAtIndex(i));
        auto* copied = static_cast<MonoBehaviour*>(copy->GetComponentPtrAtIndex(i));
        EXPECT_EQ(copied->GetClass(), source->GetClass()) << i;
        EXPECT_EQ(copied->GetScript().GetInstanceID(), source->GetScript().GetInstanceID()) << i;
        ASSERT_NE(copied->GetInstance(), nullptr) << i;
        EXPECT_NE(copied->GetInstance(), source->GetInstance()) << i;
        EXPECT_EQ(BoundObject(copied->GetInstance()), copied) << i;
    }
    EXPECT_EQ(static_cast<MonoBehaviour*>(copy->GetComponentPtrAtIndex(2))->GetScript().GetInstanceID(),
              script->GetInstanceID());
}

TEST_F(ScriptComponentTest, RequiredScriptClassesAreAddedFirstWhenTheyHaveAScript)
{
    GameObject* go = MakeGameObject("go");
    MonoClass* needs = TestClass("NeedsPlain");
    dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
    ASSERT_TRUE(GetComponentScriptingBridge()->GetRequiredComponents(needs, required));
    ASSERT_EQ(required.size(), 1u);
    EXPECT_EQ(required[0], TestClass("PlainBehaviour"));
    required.clear();
    EXPECT_FALSE(GetComponentScriptingBridge()->GetRequiredComponents(TestClass("PlainBehaviour"), required));

    // Without a script asset the required class cannot be added and is passed over.
    ASSERT_NE(AddScript(*go, needs), nullptr);
    EXPECT_EQ(Names(*go), (std::vector<std::string>{"Transform", "script NeedsPlain"}));

    GameObject* other = MakeGameObject("other");
    ScriptFor(TestClass("PlainBehaviour"));
    MonoBehaviour* added = AddScript(*other, needs);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetClass(), needs);
    EXPECT_EQ(Names(*other),
              (std::vector<std::string>{"Transform", "script PlainBehaviour", "script NeedsPlain"}));
    // The requirement is met now: a second copy adds no second requirement.
    ASSERT_NE(AddScript(*other, needs), nullptr);
    EXPECT_EQ(Names(*other), (std::vector<std::string>{"Transform", "script PlainBehaviour",
                                                       "script NeedsPlain", "script NeedsPlain"}));
}

TEST_F(ScriptComponentTest, SingleInclusionRefusesASecondComponentOfTheDeclaringClassOrItsSubclasses)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* error; // empty: the second is added
    };
    const Case cases[] = {
        {"SingleBase", "SingleBase",
         "Can't add 'SingleBase' to go because a 'SingleBase' is already added to the game "
         "object!"},
        {"SingleBase", "SingleDerived",
         "Can't add 'SingleDerived' to go because a 'SingleBase' is already added to "
         "the game object!"},
        {"SingleDerived", "SingleBase",
         "Can't add 'SingleBase' to go because a 'SingleDerived' is already added to the game object!\nA "
         "GameObject "
         "can only contain one 'SingleBase' component."},
        {"SingleDerived", "SingleDerived",
         "Can't add 'SingleDerived' to go because a 'SingleDerived' is already added to the game object!\nA "
         "GameObject can only contain one 'SingleBase' component."},
        {"SingleBase", "PlainBehaviour", ""},
        {"PlainBehaviour", "PlainBehaviour", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        GameObject* go = MakeGameObject("go");
        ASSERT_NE(AddScript(*go, TestClass(c.first)), nullptr);
        core::string error;
        Component* second = AddScript(*go, TestClass(c.second), &error);
        EXPECT_STREQ(error.c_str(), c.error);
        EXPECT_EQ(second != nullptr, c.error[0] == '\0');
        EXPECT_EQ(go->GetComponentCount(), c.error[0] == '\0' ? 3 : 2);
    }
    EXPECT_EQ(
        GetComponentScriptingBridge()->GetParentTypeDisallowingMultipleInclusion(TestClass("SingleDerived")),
        TestClass("SingleBase"));
    EXPECT_EQ(
        GetComponentScriptingBridge()->GetParentTypeDisallowingMultipleInclusion(TestClass("PlainBehaviour")),
        nullptr);
}

TEST_F(ScriptComponentTest, ClassesThatCannotBeScriptComponentsGiveNoInstance)
{
    struct Case
    {
        const char* className;
        bool hasInstance;
        const char* error; // empty: nothing is logged
    };
    const Case cases[] = {
        {"PlainBehaviour", true, ""},
        {"ThrowingBehaviour", true, "InvalidOperationException: constructor refused"},
        {"AbstractBehaviour", false, ""},
        {"NotABehaviour", false, ""},
        {"GenericBehaviour`1", false, ""},
        {"PlainScriptable", true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoBehaviour* behaviour = Make<MonoBehaviour>();
        LogCapture log;
        behaviour->SetClass(TestClass(c.className));
        EXPECT_EQ(behaviour->GetClass(), TestClass(c.className));
        EXPECT_EQ(behaviour->GetInstance() != nullptr, c.hasInstance);
        const std::vector<LogCapture::Entry> entries = log.Entries();
        if (c.error[0] == '\0')
            EXPECT_TRUE(entries.empty());
        else
        {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, c.error);
            EXPECT_EQ(entries[0].instanceID, behaviour->GetInstanceID());
        }
    }

    // No class leaves the behaviour as it was.
    MonoBehaviour* behaviour = Make<MonoBehaviour>();
    behaviour->SetClass(TestClass("PlainBehaviour"));
    MonoObject* instance = behaviour->GetInstance();
    behaviour->SetClass(nullptr);
    EXPECT_EQ(behaviour->GetInstance(), instance);
    EXPECT_STREQ(behaviour->GetScriptClassName().c_str(), "PlainBehaviour");
}

TEST_F(ScriptComponentTest, TheBehaviourHoldsTheSharedCacheOfItsScriptsClassAndGivesItBack)
{
    struct Case
    {
        const char* className;
        bool withScript;
        std::int32_t scriptOrder;
        int scriptType;
        bool scriptableKind;
        std::int32_t executionOrder;
        bool hasInstance;
    };
    const Case cases[] = {
        // A script's own order wins over the class's default.
        {"PlainBehaviour", true, 3, kScriptTypeMonoBehaviour, false, 3, true},
        // A class alone takes its declared default order.
        {"OrderedBehaviour", false, 0, kScriptTypeMonoBehaviour, false, 7, true},
        {"PlainScriptable", false, 0, kScriptTypeScriptableObject, true, 0, true},
        {"AbstractBehaviour", false, 0, kScriptTypeAbstract, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoClass* klass = TestClass(c.className);
        ASSERT_NE(klass, nullptr);
        MonoBehaviour* behaviour = Make<MonoBehaviour>();
        EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeNotCompiled);
        EXPECT_EQ(behaviour->GetClass(), nullptr);

        MonoScriptCache* shared = nullptr;
        std::int32_t held = 0;
        if (c.withScript)
        {
            MonoScript* script = ScriptFor(klass);
            ASSERT_NE(script, nullptr);
            script->SetExecutionOrder(c.scriptOrder);
            shared = script->GetScriptCache();
            ASSERT_NE(shared, nullptr);
            held = shared->referenceCount.load();
            behaviour->SetScript(PPtr<MonoScript>(script));
            EXPECT_EQ(shared->referenceCount.load(), held + 1) << "the script's cache is shared";
        }
        else
            behaviour->SetClass(klass);
        EXPECT_EQ(behaviour->GetClass(), klass);
        EXPECT_EQ(behaviour->GetScriptType(), c.scriptType);
        EXPECT_EQ(behaviour->IsScriptableObjectKind(), c.scriptableKind);
        EXPECT_EQ(behaviour->GetExecutionOrder(), c.executionOrder);
        EXPECT_EQ(behaviour->GetInstance() != nullptr, c.hasInstance);

        behaviour->ReleaseInstance();
        EXPECT_EQ(behaviour->GetClass(), nullptr);
        EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeNotCompiled);
        EXPECT_EQ(behaviour->GetExecutionOrder(), 0);
        EXPECT_EQ(behaviour->GetInstance(), nullptr);
        if (shared != nullptr)
        {
            EXPECT_EQ(shared->referenceCount.load(), held);
            // Destroying a bound behaviour gives its reference back too.
            MonoBehaviour* other = Make<MonoBehaviour>();
            other->SetClass(klass);
            EXPECT_EQ(shared->referenceCount.load(), held + 1);
            DeleteObject(other);
            EXPECT_EQ(shared->referenceCount.load(), held);
        }
    }
}

TEST_F(ScriptComponentTest, NamesComeFromTheLoadedScriptElseTheClass)
{
    MonoClass* sub = TestClass("PlainBehaviour", "Probe.Sub");
    MonoBehaviour* byClass = Make<MonoBehaviour>();
    byClass->SetClass(sub);
    EXPECT_STREQ(byClass->GetScriptClassName().c_str(), "PlainBehaviour");
    EXPECT_STREQ(byClass->GetScriptFullClassName().c_str(), "Probe.Sub.PlainBehaviour");

    MonoScript* script = ScriptFor(TestClass("Outer/Inner"));
    MonoBehaviour* byScript = Make<MonoBehaviour>();
    byScript->SetScript(PPtr<MonoScript>(script));
    EXPECT_EQ(byScript->GetClass(), TestClass("Outer/Inner"));
    EXPECT_STREQ(byScript->GetScriptClassName().c_str(), "Outer/Inner");
    EXPECT_STREQ(byScript->GetScriptFullClassName().c_str(), "MoxelEngine.Tests.Outer/Inner");
    EXPECT_STREQ(GetComponentScriptingBridge()->GetBehaviourScriptClassName(*byScript).c_str(),
                 "Outer/Inner");

    MonoBehaviour* bare = Make<MonoBehaviour>();
    EXPECT_STREQ(bare->GetScriptClassName().c_str(), "");
    EXPECT_STREQ(bare->GetScriptFullClassName().c_str(), "");
    // A reference to an object that is not loaded gives no script and no class.
    bare->SetScript(PPtr<MonoScript>(987654));
    EXPECT_EQ(bare->GetScript().GetInstanceID(), 987654);
    EXPECT_EQ(bare->GetClass(), nullptr);
    EXPECT_EQ(bare->GetInstance(), nullptr);

    // Own name without a game object, the game object's with one.
    bare->SetName("own");
    EXPECT_STREQ(bare->GetName(), "own");
    GameObject* go = MakeGameObject("go");
    MonoBehaviour* attached = AddScript(*go, sub);
    ASSERT_NE(attached, nullptr);
    attached->SetName("renamed");
    EXPECT_STREQ(go->GetName(), "renamed");
    EXPECT_STREQ(attached->GetName(), "renamed");
}

TEST_F(ScriptComponentTest, WhileTheWorldPlaysMissingAndUnusableScriptsAreReported)
{
    struct Case
    {
        const char* description;
        bool attached;
        // Run on a behaviour of PlainBehaviour (attached to "hero") or a fresh one without class;
        // everything logged meanwhile is compared with warnings.
        void (*act)(MonoBehaviour&);
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"abstract class",
         true,
         [](MonoBehaviour& b) { b.SetClass(TestClass("AbstractBehaviour")); },
         {"The class named 'MoxelEngine.Tests.AbstractBehaviour' is abstract. The script class can't be "
          "abstract!"}},
        {"class of no behaviour",
         true,
         [](MonoBehaviour& b) { b.SetClass(TestClass("NotABehaviour")); },
         {"The class named 'MoxelEngine.Tests.NotABehaviour' is not derived from MonoBehaviour or "
          "ScriptableObject!"}},
        {"script that is not loaded, set twice",
         true,
         [](MonoBehaviour& b)
         {
             b.SetScript(PPtr<MonoScript>(987654));
             b.SetScript(PPtr<MonoScript>(987654));
         },
         {"The referenced script on this Behaviour is missing!",
          "The referenced script on this Behaviour (Game Object 'hero') is missing!"}},
        {"no class without a game object",
         false,
         [](MonoBehaviour& b) { b.SetClass(nullptr); },
         {"The referenced script on this Behaviour (Game Object '<null>') is missing!"}},
        {"usable class", true, [](MonoBehaviour& b) { b.SetClass(TestClass("PlainBehaviour")); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        MonoBehaviour* behaviour = c.attached
                                       ? AddScript(*MakeGameObject("hero"), TestClass("PlainBehaviour"))
                                       : Make<MonoBehaviour>();
        ASSERT_NE(behaviour, nullptr);
        LogCapture log;
        SetWorldPlaying(true);
        c.act(*behaviour);
        SetWorldPlaying(false);
        std::vector<std::string> warnings;
        for (const LogCapture::Entry& entry : log.Entries())
        {
            EXPECT_EQ(entry.mode & kLogModeWarning, kLogModeWarning) << entry.message;
            EXPECT_EQ(entry.instanceID, behaviour->GetInstanceID());
            warnings.push_back(entry.message);
        }
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(ScriptComponentTest, DestroyNotificationIsRecordedOnce)
{
    MonoBehaviour* behaviour = Make<MonoBehaviour>();
    EXPECT_FALSE(behaviour->IsDestroyNotified());
    LogCapture log;
    behaviour->WillDestroyComponent();
    EXPECT_TRUE(behaviour->IsDestroyNotified());
    EXPECT_TRUE(IsScriptBehaviourDestroyNotified(*behaviour));
    EXPECT_TRUE(log.Entries().empty());
    behaviour->WillDestroyComponent();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(
        log.Entries()[0].message,
        "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
    EXPECT_TRUE(behaviour->IsDestroyNotified());
}

TEST_F(ScriptComponentTest, TheStoredScriptReferenceIsBoundWhenRead)
{
    MonoClass* plain = TestClass("PlainBehaviour");
    MonoScript* script = ScriptFor(plain);
    MonoBehaviour* source = Make<MonoBehaviour>();
    source->SetScript(PPtr<MonoScript>(script));
    source->SetName("stored");

    TypeTree tree(kMemTypeTree);
    ASSERT_TRUE(GenerateTypeTree(*source, tree));
    EXPECT_STREQ(tree.Root().Type(), "MonoBehaviour");
    // Copies through memory leave the owner out.
    const char* const names[] = {"m_Enabled", "m_Script", "m_Name"};
    const char* const types[] = {"UInt8", "PPtr<MonoScript>", "string"};
    TypeTreeIterator child = tree.Root().FirstChild();
    for (std::size_t i = 0; i < std::size(names); ++i)
    {
        ASSERT_FALSE(child.IsNull()) << names[i];
        EXPECT_STREQ(child.Name(), names[i]);
        EXPECT_STREQ(child.Type(), types[i]);
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull());

    dynamic_array<std::uint8_t> buffer(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, buffer));
    MonoBehaviour* read = Make<MonoBehaviour>();
    const int constructedBefore = ConstructedPlainBehaviours();
    ASSERT_TRUE(ReadObjectFromVector(*read, buffer, kTransferCopyThroughMemory));
    EXPECT_EQ(read->GetScript(), source->GetScript());
    EXPECT_STREQ(read->GetName(), "stored");
    EXPECT_EQ(read->GetClass(), plain);
    ASSERT_NE(read->GetInstance(), nullptr);
    EXPECT_EQ(BoundObject(read->GetInstance()), read);
    EXPECT_EQ(ConstructedPlainBehaviours(), constructedBefore + 1);

    // Reading the same reference again keeps the instance.
    MonoObject* instance = read->GetInstance();
    ASSERT_TRUE(ReadObjectFromVector(*read, buffer, kTransferCopyThroughMemory));
    EXPECT_EQ(read->GetInstance(), instance);
    EXPECT_EQ(ConstructedPlainBehaviours(), constructedBefore + 1);
}
TEST_F(ScriptComponentTest, ARemapThatWritesBackRebindsTheScript)
{
    struct Mapping : InstanceIDMapping
    {
        InstanceID from = 0;
        InstanceID to = 0;
        std::vector<InstanceID> seen;
        InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags) override
        {
            seen.push_back(oldID);
            return oldID == from ? to : oldID;
        }
    };
    MonoScript* original = ScriptFor(TestClass("PlainBehaviour"));
    MonoScript* replacement = ScriptFor(TestClass("PlainBehaviour", "Probe.Sub"));
    MonoBehaviour* behaviour = Make<MonoBehaviour>();
    behaviour->SetScript(PPtr<MonoScript>(original));
    Mapping mapping;
    mapping.from = original->GetInstanceID();
    mapping.to = replacement->GetInstanceID();

    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack ? "write-back" : "observing");
        mapping.seen.clear();
        PPtrRemapTransfer remap(kNoTransferFlags, writeBack);
        remap.SetIDMapping(&mapping);
        behaviour->VirtualTransferRemap(remap);
        EXPECT_NE(std::find(mapping.seen.begin(), mapping.seen.end(), original->GetInstanceID()),
                  mapping.seen.end());
        MonoScript* expected = writeBack ? replacement : original;
        EXPECT_EQ(behaviour->GetScript().GetInstanceID(), expected->GetInstanceID());
        EXPECT_EQ(behaviour->GetClass(), expected->GetClass());
        ASSERT_NE(behaviour->GetInstance(), nullptr);
        EXPECT_EQ(mono_object_get_class(behaviour->GetInstance()), expected->GetClass());
    }
}
} // namespace
