// Behaviours that come into being together wake in their scripts' execution order, and the
// sort-order table answers a behaviour's ID with its script's order (the scripting host installs
// that lookup when its class is initialised).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/Mono/Tests/BehaviourFrameTestFixture.h"
#include "Runtime/Serialize/TypeSortOrderTable.h"

namespace
{
class BehaviourWakeOrderTest : public BehaviourFrameTest
{
protected:
    void TearDown() override
    {
        GetTypeSortOrderTable().SetOrder(TypeOf<GameObject>(), TypeSortOrderTable::kNoBucketOverride, 0);
        BehaviourFrameTest::TearDown();
    }
};

TEST_F(BehaviourWakeOrderTest, ActivatedBehavioursWakeInTheirScriptsExecutionOrder)
{
    GameObject* go = MakeInactiveGameObject("probe");
    // Made latest order first: by instance ID alone they would wake late, default, early.
    for (const char* name : {"LateAwakeProbe", "DefaultAwakeProbe", "EarlyAwakeProbe"})
        ASSERT_NE(AddProbe(*go, name), nullptr);
    EXPECT_EQ(TakeLog(), "");
    go->SetActive(true);
    EXPECT_EQ(TakeLog(), "early default late");
}

TEST_F(BehaviourWakeOrderTest, ABehavioursIDSortsByItsScriptAndAnyOtherByItsClass)
{
    GameObject* go = MakeActiveGameObject("probe");
    MonoBehaviour* early = AddProbe(*go, "EarlyAwakeProbe");
    MonoBehaviour* late = AddProbe(*go, "LateAwakeProbe");
    MonoBehaviour* plain = AddProbe(*go, "DefaultAwakeProbe");
    auto* scriptless = Make<MonoBehaviour>();
    ASSERT_TRUE(early != nullptr && late != nullptr && plain != nullptr && scriptless != nullptr);
    MonoBehaviour* gone = AddProbe(*MakeActiveGameObject("gone"), "EarlyAwakeProbe");
    ASSERT_NE(gone, nullptr);
    const InstanceID goneID = gone->GetInstanceID();
    DestroyObjectChecked(&gone->GetGameObject(), false);
    ASSERT_EQ(InstanceIDToObject(goneID, false), nullptr);
    // A class's own order stands for objects that are not behaviours.
    GetTypeSortOrderTable().SetOrder(TypeOf<GameObject>(), TypeSortOrderTable::kNoBucketOverride, -3);

    const TypeSortOrderTable& table = GetTypeSortOrderTable();
    const struct
    {
        const char* what;
        InstanceID id;
        const TypeInfo* type;
        std::int32_t order;
    } cases[] = {
        {"script of order -100", early->GetInstanceID(), TypeOf<MonoBehaviour>(), -100},
        {"script of order 7", late->GetInstanceID(), TypeOf<MonoBehaviour>(), 7},
        {"script of the default order", plain->GetInstanceID(), TypeOf<MonoBehaviour>(), 0},
        {"behaviour without a script", scriptless->GetInstanceID(), TypeOf<MonoBehaviour>(), 0},
        // The behaviour's script wins over the class the caller names.
        {"behaviour asked with another class", early->GetInstanceID(), TypeOf<GameObject>(), -100},
        {"game object", go->GetInstanceID(), TypeOf<GameObject>(), -3},
        {"transform", go->GetComponentPtrAtIndex(0)->GetInstanceID(), TypeOf<Transform>(), 0},
        {"destroyed behaviour", goneID, TypeOf<MonoBehaviour>(), 0},
        {"no object", 0, TypeOf<GameObject>(), -3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.GetSecondaryOrder(c.id, c.type), c.order) << c.what;
}

TEST_F(BehaviourWakeOrderTest, AStableSortByExecutionOrderPutsScriptsByTheirOrderAndKeepsEqualOnesAsGiven)
{
    GameObject* go = MakeActiveGameObject("probe");
    MonoBehaviour* late = AddProbe(*go, "LateAwakeProbe");
    MonoBehaviour* plain = AddProbe(*go, "DefaultAwakeProbe");
    MonoBehaviour* early = AddProbe(*go, "EarlyAwakeProbe");
    MonoBehaviour* gone = AddProbe(*MakeActiveGameObject("gone"), "EarlyAwakeProbe");
    ASSERT_TRUE(late != nullptr && plain != nullptr && early != nullptr && gone != nullptr);
    const InstanceID goneID = gone->GetInstanceID();
    DestroyObjectChecked(&gone->GetGameObject(), false);
    const InstanceID transform = go->GetComponentPtrAtIndex(0)->GetInstanceID();

    // Order 0: the game object, its transform, the default script, ID 0 and an ID that names
    // nothing any more; they keep the order they are given in.
    std::vector<InstanceID> ids = {late->GetInstanceID(), go->GetInstanceID(), plain->GetInstanceID(), 0,
                                   early->GetInstanceID(), goneID, transform};
    std::stable_sort(ids.begin(), ids.end(), &CompareInstanceIDsByExecutionOrder);
    EXPECT_EQ(ids, (std::vector<InstanceID>{early->GetInstanceID(), go->GetInstanceID(), plain->GetInstanceID(), 0,
                                            goneID, transform, late->GetInstanceID()}));
    EXPECT_FALSE(CompareInstanceIDsByExecutionOrder(go->GetInstanceID(), transform));
    EXPECT_FALSE(CompareInstanceIDsByExecutionOrder(transform, go->GetInstanceID()));

    // A class's own order places objects that are not behaviours.
    GetTypeSortOrderTable().SetOrder(TypeOf<GameObject>(), TypeSortOrderTable::kNoBucketOverride, -200);
    EXPECT_TRUE(CompareInstanceIDsByExecutionOrder(go->GetInstanceID(), early->GetInstanceID()));
    EXPECT_TRUE(CompareInstanceIDsByExecutionOrder(go->GetInstanceID(), 0)) << "ID 0 has order 0";
    EXPECT_FALSE(CompareInstanceIDsByExecutionOrder(0, go->GetInstanceID()));
}
} // namespace
