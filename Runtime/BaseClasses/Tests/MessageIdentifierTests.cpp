#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
// Stand-ins for the parameter types: only their addresses matter to the numbering.
TypeInfo s_IntType, s_BoolType, s_FloatType, s_Vector3fType, s_CollisionType, s_Collision2DType,
    s_Polygon2DType, s_RootMotionDataType, s_ColliderType, s_Collider2DType, s_CompositeCollider2DType,
    s_ComponentType, s_GameObjectType, s_Joint2DType, s_MeshType, s_ControllerHitTag, s_SpriteTilingTag;

struct EngineMessage
{
    const char* name;
    std::int32_t options;
    const TypeInfo* parameterType;
    const char* scriptParameterName;
    std::int32_t expectedID;
};

// The engine's messages with the numbers they must receive.
const EngineMessage kEngineMessages[] = {
    {"OnAnimatorIK", 13, &s_IntType, nullptr, 0},
    {"OnAnimatorMove", 13, nullptr, nullptr, 1},
    {"OnCollisionEnter", 9, &s_CollisionType, nullptr, 2},
    {"OnCollisionEnter2D", 9, &s_Collision2DType, nullptr, 3},
    {"OnCollisionExit", 9, &s_CollisionType, nullptr, 4},
    {"OnCollisionExit2D", 9, &s_Collision2DType, nullptr, 5},
    {"OnCollisionStay", 9, &s_CollisionType, nullptr, 6},
    {"OnCollisionStay2D", 9, &s_Collision2DType, nullptr, 7},
    {"OnDidVelocityChange", 12, &s_Vector3fType, nullptr, 8},
    {"OnTransformChanged", 8, &s_IntType, nullptr, 9},
    {"OnTriggerStay", 9, &s_ColliderType, nullptr, 10},
    {"OnWillRenderObject", 13, nullptr, nullptr, 11},
    {"ForceRecreateCollider", 0, nullptr, nullptr, 12},
    {"OnAnimatorMoveBuiltin", 0, &s_RootMotionDataType, nullptr, 13},
    {"OnApplicationFocus", 1, &s_BoolType, nullptr, 14},
    {"OnApplicationPause", 1, &s_BoolType, nullptr, 15},
    {"OnApplicationQuit", 1, nullptr, nullptr, 16},
    {"OnBecameInvisible", 1, nullptr, nullptr, 17},
    {"OnBecameVisible", 1, nullptr, nullptr, 18},
    {"OnBeforeTransformParentChanged", 1, nullptr, nullptr, 19},
    {"OnCanvasGroupChanged", 1, nullptr, nullptr, 20},
    {"OnCanvasHierarchyChanged", 1, nullptr, nullptr, 21},
    {"OnCompositeColliderAdded", 0, &s_CompositeCollider2DType, nullptr, 22},
    {"OnCompositeColliderRemoved", 0, &s_CompositeCollider2DType, nullptr, 23},
    {"OnConnectedToServer", 1, nullptr, nullptr, 24},
    {"OnControllerColliderHit", 1, &s_ControllerHitTag, nullptr, 25},
    {"OnCullSceneChanged", 0, nullptr, nullptr, 26},
    {"OnDidAddComponent", 0, &s_ComponentType, nullptr, 27},
    {"OnDidDeleteMotion", 0, nullptr, nullptr, 28},
    {"OnDidModifyAnimatorController", 0, nullptr, nullptr, 29},
    {"OnDidModifyAvatar", 0, nullptr, nullptr, 30},
    {"OnDidModifyMesh", 0, nullptr, nullptr, 31},
    {"OnDidModifyMeshBounds", 0, nullptr, nullptr, 32},
    {"OnDidModifyMeshDelete", 0, &s_MeshType, nullptr, 33},
    {"OnDidModifyMotion", 0, nullptr, nullptr, 34},
    {"OnDidModifyOverrideClip", 0, nullptr, nullptr, 35},
    {"OnDidRemoveComponent", 0, &s_ComponentType, nullptr, 36},
    {"OnDisconnectedFromMasterServer", 1, &s_IntType, "NetworkDisconnection", 37},
    {"OnDisconnectedFromServer", 1, &s_IntType, "NetworkDisconnection", 38},
    {"OnFailedToConnect", 1, &s_IntType, "NetworkConnectionError", 39},
    {"OnFailedToConnectToMasterServer", 1, &s_IntType, "NetworkConnectionError", 40},
    {"OnJointBreak", 1, &s_FloatType, nullptr, 41},
    {"OnJointBreak2D", 1, &s_Joint2DType, nullptr, 42},
    {"OnLayersChanged", 0, nullptr, nullptr, 43},
    {"OnLevelWasLoaded", 1, &s_IntType, nullptr, 44},
    {"OnMasterServerEvent", 1, &s_IntType, "MasterServerEvent", 45},
    {"OnMeshFilterChanged", 0, nullptr, nullptr, 46},
    {"OnParticleCollision", 1, &s_GameObjectType, nullptr, 47},
    {"OnParticleTrigger", 1, nullptr, nullptr, 48},
    {"OnPlayerConnected", 1, &s_IntType, "NetworkPlayer", 49},
    {"OnPlayerDisconnected", 1, &s_IntType, "NetworkPlayer", 50},
    {"OnPostRender", 5, nullptr, nullptr, 51},
    {"OnPreCull", 5, nullptr, nullptr, 52},
    {"OnPreRender", 5, nullptr, nullptr, 53},
    {"OnRectTransformDimensionsChange", 1, nullptr, nullptr, 54},
    {"OnRectTransformRemoved", 1, nullptr, nullptr, 55},
    {"OnServerInitialized", 1, &s_IntType, "NetworkPlayer", 56},
    {"OnSetPolygon2D", 0, &s_Polygon2DType, nullptr, 57},
    {"OnSpriteTilingPropertyChange", 0, &s_SpriteTilingTag, nullptr, 58},
    {"OnTerrainChanged", 1, &s_IntType, "TerrainChangedFlags", 59},
    {"OnTransformChildrenChanged", 1, nullptr, nullptr, 60},
    {"OnTransformParentChanged", 1, nullptr, nullptr, 61},
    {"OnTriggerEnter", 1, &s_ColliderType, nullptr, 62},
    {"OnTriggerEnter2D", 1, &s_Collider2DType, nullptr, 63},
    {"OnTriggerExit", 1, &s_ColliderType, nullptr, 64},
    {"OnTriggerExit2D", 1, &s_Collider2DType, nullptr, 65},
    {"OnTriggerStay2D", 1, &s_Collider2DType, nullptr, 66},
};
constexpr int kEngineMessageCount = sizeof(kEngineMessages) / sizeof(kEngineMessages[0]);

// Numbers records filled by RegisterMessageIdentifier's rules, in the given registration order.
struct LocalMessages
{
    std::vector<MessageIdentifier> records;
    MessageIdentifierList list{kMemDynamicArray};
    int maskedCount = 0;

    explicit LocalMessages(size_t count) : records(count) {}
    void Add(size_t index, const char* name, std::int32_t options, const TypeInfo* type,
             const char* scriptName)
    {
        records[index] = {name, scriptName, -1, type, options};
        list.push_back(&records[index]);
    }
    void Number() { maskedCount = AssignMessageIDs(list); }
};

TEST(MessageIdentifier, EngineMessagesGetTheirNumbersWhateverTheRegistrationOrder)
{
    // Forward, backward and a stride through the table.
    std::vector<std::vector<int>> orders(3);
    for (int i = 0; i < kEngineMessageCount; ++i)
    {
        orders[0].push_back(i);
        orders[1].push_back(kEngineMessageCount - 1 - i);
        orders[2].push_back((i * 29) % kEngineMessageCount);
    }
    for (const std::vector<int>& order : orders)
    {
        LocalMessages messages(kEngineMessageCount);
        for (int position = 0; position < kEngineMessageCount; ++position)
        {
            const EngineMessage& m = kEngineMessages[order[position]];
            messages.Add(order[position], m.name, m.options, m.parameterType, m.scriptParameterName);
        }
        LogCapture log;
        messages.Number();
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(messages.maskedCount, 12);
        for (int i = 0; i < kEngineMessageCount; ++i)
        {
            EXPECT_EQ(messages.records[i].messageID, kEngineMessages[i].expectedID)
                << kEngineMessages[i].name;
            // After numbering the list is in ID order.
            EXPECT_EQ(messages.list[kEngineMessages[i].expectedID], &messages.records[i]);
        }
    }
}

TEST(MessageIdentifier, TrackedMessagesComeFirstAndPrefixesSortFirst)
{
    LocalMessages messages(5);
    messages.Add(0, "OnTriggerStay2D", MessageIdentifier::kSendToScripts, nullptr, nullptr);
    messages.Add(1, "OnCollisionEnter2D", 9, nullptr, nullptr);
    messages.Add(2, "OnTriggerStay", 9, nullptr, nullptr);
    messages.Add(3, "OnCollisionEnter", 9, nullptr, nullptr);
    messages.Add(4, "Aardvark", 0, nullptr, nullptr);
    messages.Number();
    EXPECT_EQ(messages.maskedCount, 3);
    const char* expected[] = {"OnCollisionEnter", "OnCollisionEnter2D", "OnTriggerStay", "Aardvark",
                              "OnTriggerStay2D"};
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_STREQ(messages.list[i]->messageName, expected[i]);
        EXPECT_EQ(messages.list[i]->messageID, i);
    }
}

TEST(MessageIdentifier, ConflictingDefinitionsAreReportedAndBothAreNumbered)
{
    static const char kPlayer[] = "NetworkPlayer";
    static const char kPlayerCopy[] = "NetworkPlayer"; // the same text in another object
    const char* const kDefinitionsText = "There are conflicting definitions of the message: OnPing. The "
                                         "parameter of one message has to be the same "
                                         "across all definitions of that message.";
    const char* const kOptionsText = "There are conflicting options of the message: OnPing";

    struct ConflictCase
    {
        const char* name;
        const TypeInfo* type;
        const char* scriptName;
        std::int32_t options;
        std::vector<std::string> expected;
    };
    const ConflictCase cases[] = {
        {"Identical", &s_IntType, kPlayer, 1, {}},
        {"ParameterType", &s_FloatType, kPlayer, 1, {kDefinitionsText}},
        {"ScriptParameterName", &s_IntType, kPlayerCopy, 1, {kDefinitionsText}},
        {"Options", &s_IntType, kPlayer, 9, {kOptionsText}},
        {"Everything", nullptr, nullptr, 0, {kDefinitionsText, kDefinitionsText, kOptionsText}},
    };
    for (const ConflictCase& c : cases)
    {
        LocalMessages messages(3);
        messages.Add(0, "OnPing", 1, &s_IntType, kPlayer);
        messages.Add(1, "OnOther", 0, nullptr, nullptr);
        messages.Add(2, "OnPing", c.options, c.type, c.scriptName);
        LogCapture log;
        messages.Number();
        std::vector<std::string> reported;
        for (const LogCapture::Entry& entry : log.Entries())
        {
            EXPECT_EQ(entry.mode, kLogModeError) << c.name;
            reported.push_back(entry.message);
        }
        EXPECT_EQ(reported, c.expected) << c.name;
        // Each definition keeps a number of its own.
        EXPECT_NE(messages.records[0].messageID, messages.records[2].messageID) << c.name;
        EXPECT_GE(messages.records[2].messageID, 0) << c.name;
    }
}

TEST(MessageIdentifier, TooManyTrackedMessagesAreReported)
{
    std::vector<std::string> names;
    for (int i = 0; i < 33; ++i)
        names.push_back("OnTracked" + std::to_string(100 + i));
    LocalMessages messages(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        messages.Add(i, names[i].c_str(), MessageIdentifier::kTrackedInMessageMask, nullptr, nullptr);
    LogCapture log;
    messages.Number();
    EXPECT_EQ(messages.maskedCount, 33);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "33 messages are tracked in the supported-message mask, which holds only 32.");
}
} // namespace
