#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "Runtime/2D/SpriteMessages.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsMessages.h"
#include "Runtime/Physics2D/Physics2DMessages.h"

// This executable links the engine as the player does, so the whole engine's message table is
// registered here: every message of every module, also of the modules whose code does not exist
// yet, so that message numbers never shift as modules arrive.
namespace
{
struct ExpectedMessage
{
    const char* name;
    std::int32_t options;
    // Null: the message carries nothing.
    const TypeInfo* parameterType;
    const char* scriptParameterName;
    std::int32_t id;
};

// A parameter type the mesh module and this table spell differently; only its presence is checked.
const TypeInfo* const kAnyType = reinterpret_cast<const TypeInfo*>(1);

std::map<std::string, ExpectedMessage> EngineMessageTable()
{
    const TypeInfo* intType = GetNonObjectType(100000);
    const TypeInfo* boolType = GetNonObjectType(100001);
    const TypeInfo* floatType = GetNonObjectType(100002);
    const TypeInfo* collision = GetNonObjectType(100004);
    const TypeInfo* vector3 = GetNonObjectType(100005);
    const TypeInfo* rootMotion = GetNonObjectType(100006);
    const TypeInfo* collision2D = GetNonObjectType(100007);
    const TypeInfo* polygon2D = GetNonObjectType(100010);
    const TypeInfo* gameObject = GetCoreClassType(1);
    const TypeInfo* component = GetCoreClassType(2);
    const TypeInfo* mesh = GetCoreClassType(43);
    const TypeInfo* collider = TypeOf<Collider>();
    const ExpectedMessage table[] = {
        {"OnLayersChanged", 0, nullptr, nullptr, 43},
        {"OnCullSceneChanged", 0, nullptr, nullptr, 26},
        {"OnDidAddComponent", 0, component, nullptr, 27},
        {"OnDidRemoveComponent", 0, component, nullptr, 36},
        {"OnPreCull", 5, nullptr, nullptr, 52},
        {"OnPostRender", 5, nullptr, nullptr, 51},
        {"OnPreRender", 5, nullptr, nullptr, 53},
        {"OnWillRenderObject", 13, nullptr, nullptr, 11},
        {"OnDidModifyMeshDelete", 0, mesh, nullptr, 33},
        {"OnDidModifyMeshBounds", 0, kAnyType, nullptr, 32},
        {"OnDidModifyMesh", 0, kAnyType, nullptr, 31},
        {"OnMeshFilterChanged", 0, nullptr, nullptr, 46},
        {"OnSetPolygon2D", 0, polygon2D, nullptr, 57},
        {"OnSpriteTilingPropertyChange", 0, &SpriteTilingPropertyTag, nullptr, 58},
        {"OnBecameVisible", 1, nullptr, nullptr, 18},
        {"OnBecameInvisible", 1, nullptr, nullptr, 17},
        {"OnTriggerEnter", 1, collider, nullptr, 62},
        {"OnTriggerExit", 1, collider, nullptr, 64},
        {"OnTriggerStay", 9, collider, nullptr, 10},
        {"OnCollisionEnter", 9, collision, nullptr, 2},
        {"OnCollisionExit", 9, collision, nullptr, 4},
        {"OnCollisionStay", 9, collision, nullptr, 6},
        {"OnJointBreak", 1, floatType, nullptr, 41},
        {"OnDidVelocityChange", 12, vector3, nullptr, 8},
        {"OnParticleCollision", 1, gameObject, nullptr, 47},
        {"OnParticleTrigger", 1, nullptr, nullptr, 48},
        {"OnAnimatorMove", 13, nullptr, nullptr, 1},
        {"OnAnimatorMoveBuiltin", 0, rootMotion, nullptr, 13},
        {"OnAnimatorIK", 13, intType, nullptr, 0},
        {"OnApplicationPause", 1, boolType, nullptr, 15},
        {"OnApplicationFocus", 1, boolType, nullptr, 14},
        {"OnApplicationQuit", 1, nullptr, nullptr, 16},
        {"OnServerInitialized", 1, intType, "NetworkPlayer", 56},
        {"OnPlayerConnected", 1, intType, "NetworkPlayer", 49},
        {"OnConnectedToServer", 1, nullptr, nullptr, 24},
        {"OnPlayerDisconnected", 1, intType, "NetworkPlayer", 50},
        {"OnDisconnectedFromServer", 1, intType, "NetworkDisconnection", 38},
        {"OnFailedToConnect", 1, intType, "NetworkConnectionError", 39},
        {"OnFailedToConnectToMasterServer", 1, intType, "NetworkConnectionError", 40},
        {"OnDisconnectedFromMasterServer", 1, intType, "NetworkDisconnection", 37},
        {"OnMasterServerEvent", 1, intType, "MasterServerEvent", 45},
        {"OnLevelWasLoaded", 1, intType, nullptr, 44},
        {"OnTransformChanged", 8, intType, nullptr, 9},
        {"OnBeforeTransformParentChanged", 1, nullptr, nullptr, 19},
        {"OnTransformParentChanged", 1, nullptr, nullptr, 61},
        {"OnTransformChildrenChanged", 1, nullptr, nullptr, 60},
        {"OnRectTransformRemoved", 1, nullptr, nullptr, 55},
        {"OnRectTransformDimensionsChange", 1, nullptr, nullptr, 54},
        {"OnControllerColliderHit", 1, &ControllerHitTag, nullptr, 25},
        {"ForceRecreateCollider", 0, nullptr, nullptr, 12},
        {"OnCompositeColliderAdded", 0, &CompositeCollider2DTypeRecord, nullptr, 22},
        {"OnCompositeColliderRemoved", 0, &CompositeCollider2DTypeRecord, nullptr, 23},
        {"OnCollisionEnter2D", 9, collision2D, nullptr, 3},
        {"OnCollisionExit2D", 9, collision2D, nullptr, 5},
        {"OnCollisionStay2D", 9, collision2D, nullptr, 7},
        {"OnTriggerEnter2D", 1, &Collider2DTypeRecord, nullptr, 63},
        {"OnTriggerExit2D", 1, &Collider2DTypeRecord, nullptr, 65},
        {"OnTriggerStay2D", 1, &Collider2DTypeRecord, nullptr, 66},
        {"OnJointBreak2D", 1, &Joint2DTypeRecord, nullptr, 42},
        {"OnDidModifyMotion", 0, nullptr, nullptr, 34},
        {"OnDidDeleteMotion", 0, nullptr, nullptr, 28},
        {"OnDidModifyAvatar", 0, nullptr, nullptr, 30},
        {"OnDidModifyAnimatorController", 0, nullptr, nullptr, 29},
        {"OnDidModifyOverrideClip", 0, nullptr, nullptr, 35},
        {"OnTerrainChanged", 1, intType, "TerrainChangedFlags", 59},
        {"OnCanvasGroupChanged", 1, nullptr, nullptr, 20},
        {"OnCanvasHierarchyChanged", 1, nullptr, nullptr, 21},
    };
    std::map<std::string, ExpectedMessage> byName;
    for (const ExpectedMessage& message : table)
        byName.emplace(message.name, message);
    return byName;
}

std::string Text(const char* text)
{
    return text != nullptr ? text : "(null)";
}

TEST(EngineMessages, EveryMessageOfTheEngineIsRegisteredOnceAndNumberedAsTheTableSays)
{
    const std::map<std::string, ExpectedMessage> expected = EngineMessageTable();
    ASSERT_EQ(expected.size(), 67u);
    MessageIdentifierList* list = GetMessageIdentifierList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 67u) << "the player registers exactly the engine's messages";

    AssignMessageIDs();
    EXPECT_EQ(GetMaskedMessageCount(), 12);
    std::map<std::string, int> seen;
    for (const MessageIdentifier* message : *list)
    {
        SCOPED_TRACE(message->messageName);
        ++seen[message->messageName];
        const auto found = expected.find(message->messageName);
        ASSERT_NE(found, expected.end()) << "not a message of the engine";
        const ExpectedMessage& want = found->second;
        EXPECT_EQ(message->options, want.options);
        EXPECT_EQ(Text(message->scriptParameterName), Text(want.scriptParameterName));
        if (want.parameterType == kAnyType)
            EXPECT_NE(message->parameterType, nullptr);
        else
            EXPECT_EQ(message->parameterType, want.parameterType);
        EXPECT_EQ(message->messageID, want.id);
        EXPECT_EQ(GetMessageIdentifier(want.id), message);
    }
    for (const auto& [name, message] : expected)
        EXPECT_EQ(seen[name], 1) << name;
}

TEST(EngineMessages, TheMaskedMessagesHoldTheLowestNumbersWithinTheMaskWidth)
{
    AssignMessageIDs();
    const MessageIdentifierList* list = GetMessageIdentifierList();
    ASSERT_NE(list, nullptr);
    const int masked = GetMaskedMessageCount();
    ASSERT_LE(masked, 32) << "the supported-message masks are 32 bits wide";
    for (const MessageIdentifier* message : *list)
    {
        const bool isMasked = (message->options & MessageIdentifier::kTrackedInMessageMask) != 0;
        EXPECT_EQ(isMasked, message->messageID < masked) << message->messageName;
    }
    // Within each group the numbers follow the byte order of the names.
    for (size_t i = 1; i < list->size(); ++i)
    {
        const MessageIdentifier* previous = (*list)[i - 1];
        const MessageIdentifier* current = (*list)[i];
        if ((previous->messageID < masked) != (current->messageID < masked))
            continue;
        EXPECT_LT(std::strcmp(previous->messageName, current->messageName), 0)
            << previous->messageName << " before " << current->messageName;
    }
}
} // namespace
