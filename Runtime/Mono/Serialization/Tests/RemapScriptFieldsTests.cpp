// The references of script fields through the remapper: enumerated in field order from nested
// classes and arrays, redirected with write-back, kept without it.

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Serialization/RemapScriptFields.h"
#include "Runtime/Mono/Serialization/Tests/ScriptFieldTestFixture.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

namespace
{
using RemapScriptFieldsTest = ScriptFieldTest;

// Records what it is asked and answers from its table (the ID itself when it has none).
class RecordingMapping : public InstanceIDMapping
{
public:
    InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) override
    {
        seen.push_back({oldID, metaFlags});
        const auto found = replacements.find(oldID);
        return found != replacements.end() ? found->second : oldID;
    }
    std::map<InstanceID, InstanceID> replacements;
    std::vector<std::pair<InstanceID, TransferMetaFlags>> seen;
};

TEST_F(RemapScriptFieldsTest, ReferencesAreEnumeratedAndRedirectedThroughNestedDataAndArrays)
{
    GameObject* first = MakeGameObject("first");
    GameObject* second = MakeGameObject("second");
    GameObject* third = MakeGameObject("third");
    const InstanceID a = first->GetInstanceID();
    const InstanceID b = second->GetInstanceID();
    const InstanceID c = third->GetInstanceID();
    MonoObject* wrapperA = ScriptingWrapperForObject(first);
    MonoObject* wrapperB = ScriptingWrapperForObject(second);
    MonoObject* wrapperC = ScriptingWrapperForObject(third);

    for (bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        MonoObject* instance = NewFilled("RemapProbe");
        ASSERT_TRUE(CallWith(instance, "Set", wrapperA, wrapperB));

        RecordingMapping mapping;
        mapping.replacements[a] = c;
        PPtrRemapTransfer remapper(kNoTransferFlags, writeBack);
        remapper.SetIDMapping(&mapping);
        // Flags the starter stacks reach every reference.
        remapper.PushMetaFlag(0x40);
        TransferScriptFieldsRemap(remapper, instance, mono_object_get_class(instance), nullptr);
        remapper.PopMetaFlag();

        // Field order: direct, holder.inner, holder.innerArray's two, then each holder's inner (the
        // null list and null arrays have no elements).
        const std::vector<std::pair<InstanceID, TransferMetaFlags>> expected = {
            {a, 0x40}, {b, 0x40}, {a, 0x40}, {0, 0x40}, {a, 0x40}, {0, 0x40}};
        EXPECT_EQ(mapping.seen, expected);
        MonoObject* redirected = writeBack ? wrapperC : wrapperA;
        EXPECT_EQ(FieldValue<MonoObject*>(instance, "direct"), redirected);
        EXPECT_EQ(Call(instance, "HolderInner"), wrapperB);
        EXPECT_EQ(Call(instance, "HolderArrayFirst"), redirected);
        EXPECT_EQ(Call(instance, "FirstHoldersInner"), redirected);
        EXPECT_TRUE(CallBool(instance, "SecondHolderIsSet"))
            << "a null class element is filled in either mode";
        // Only a writing-back pass stores the empty list it walked.
        EXPECT_EQ(CallBool(instance, "ListIsNull"), !writeBack);
        // A class without references has no commands in the remapper's list: it stays null.
        EXPECT_TRUE(CallBool(instance, "ValuesAreNull"));
        EXPECT_EQ(FieldValue<std::int32_t>(instance, "beforeCalls"), 1);
        EXPECT_EQ(FieldValue<std::int32_t>(instance, "afterCalls"), writeBack ? 1 : 0);
    }
}

TEST_F(RemapScriptFieldsTest, AReferenceToADestroyedObjectBecomesNull)
{
    GameObject* doomed = MakeGameObject("doomed");
    MonoObject* instance = NewFilled("RemapProbe");
    MonoObject* wrapper = ScriptingWrapperForObject(doomed);
    SetField(instance, "direct", wrapper);
    DeleteGameObjectHierarchyUnlocked(*doomed);
    RecordingMapping mapping;
    PPtrRemapTransfer remapper(kNoTransferFlags, false);
    remapper.SetIDMapping(&mapping);
    TransferScriptFieldsRemap(remapper, instance, mono_object_get_class(instance), nullptr);
    ASSERT_FALSE(mapping.seen.empty());
    EXPECT_EQ(mapping.seen[0].first, 0);
    EXPECT_EQ(FieldValue<MonoObject*>(instance, "direct"), nullptr);
}
} // namespace

namespace
{
using ScriptCloneTest = ScriptFieldTest;

TEST_F(ScriptCloneTest, AClonedScriptComponentCopiesItsFieldsAndReferencesItsOwnCopies)
{
    GameObject* original = MakeGameObject("original");
    GameObject* outside = MakeGameObject("outside");
    MonoClass* klass = TestClass("RemapProbe");
    ASSERT_NE(ScriptFor(klass), nullptr);
    auto* behaviour = AddScriptComponent(*original, klass);
    ASSERT_NE(behaviour, nullptr);
    MonoObject* instance = behaviour->GetInstance();
    Call(instance, "Fill");
    ASSERT_TRUE(
        CallWith(instance, "Set", ScriptingWrapperForObject(original), ScriptingWrapperForObject(outside)));

    MonoBehaviour* copiedBehaviour = CloneScriptComponent(*original);
    ASSERT_NE(copiedBehaviour, nullptr);
    GameObject& copy = copiedBehaviour->GetGameObject();
    MonoObject* copied = copiedBehaviour->GetInstance();
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, instance);
    // The reference into the cloned hierarchy now names the copy; the one outside it is kept.
    EXPECT_EQ(FieldValue<MonoObject*>(copied, "direct"), ScriptingWrapperForObject(&copy));
    EXPECT_EQ(Call(copied, "HolderInner"), ScriptingWrapperForObject(outside));
    EXPECT_EQ(Call(copied, "FirstHoldersInner"), ScriptingWrapperForObject(&copy));
    EXPECT_EQ(FieldValue<MonoObject*>(instance, "direct"), ScriptingWrapperForObject(original));
}
} // namespace
