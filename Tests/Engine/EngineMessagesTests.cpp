#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/2D/SpriteMessages.h"
#include "Runtime/Animation/AnimationMessages.h"
#include "Runtime/Assets/SceneMessages.h"
#include "Runtime/BaseClasses/AddComponent.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/BaseClasses/GameObjectMessages.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/RectTransform.h"
#include "Runtime/BaseClasses/TransformMessages.h"
#include "Runtime/Camera/CameraMessages.h"
#include "Runtime/Director/DirectorMessages.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Networking/Legacy/NetworkMessages.h"
#include "Runtime/ParticleSystem/ParticleSystemMessages.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsMessages.h"
#include "Runtime/Physics2D/Physics2DMessages.h"
#include "Runtime/Player/PlayerMessages.h"
#include "Runtime/Renderers/RendererMessages.h"
#include "Runtime/Terrain/TerrainMessages.h"
#include "Runtime/UI/CanvasMessages.h"
#include "Tests/Engine/StartedEngine.h"

// This executable links the engine as the player does, so the whole engine's message table is
// registered here: every message of every module, also of the modules whose code does not exist
// yet, so that message numbers never shift as modules arrive.
namespace
{
struct ExpectedMessage
{
    const MessageIdentifier* record;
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
        {&kOnLayersChanged, "OnLayersChanged", 0, nullptr, nullptr, 43},
        {&kOnCullSceneChanged, "OnCullSceneChanged", 0, nullptr, nullptr, 26},
        {&kOnDidAddComponent, "OnDidAddComponent", 0, component, nullptr, 27},
        {&kOnDidRemoveComponent, "OnDidRemoveComponent", 0, component, nullptr, 36},
        {&kOnPreCull, "OnPreCull", 5, nullptr, nullptr, 52},
        {&kOnPostRender, "OnPostRender", 5, nullptr, nullptr, 51},
        {&kOnPreRender, "OnPreRender", 5, nullptr, nullptr, 53},
        {&kOnWillRenderObject, "OnWillRenderObject", 13, nullptr, nullptr, 11},
        {&kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", 0, mesh, nullptr, 33},
        {&kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", 0, kAnyType, nullptr, 32},
        {&kOnDidModifyMesh, "OnDidModifyMesh", 0, kAnyType, nullptr, 31},
        {&kOnMeshFilterChanged, "OnMeshFilterChanged", 0, nullptr, nullptr, 46},
        {&kOnSetPolygon2D, "OnSetPolygon2D", 0, polygon2D, nullptr, 57},
        {&kOnSpriteTilingPropertyChange, "OnSpriteTilingPropertyChange", 0, &SpriteTilingPropertyTag, nullptr,
         58},
        {&kOnBecameVisible, "OnBecameVisible", 1, nullptr, nullptr, 18},
        {&kOnBecameInvisible, "OnBecameInvisible", 1, nullptr, nullptr, 17},
        {&kOnTriggerEnter, "OnTriggerEnter", 1, collider, nullptr, 62},
        {&kOnTriggerExit, "OnTriggerExit", 1, collider, nullptr, 64},
        {&kOnTriggerStay, "OnTriggerStay", 9, collider, nullptr, 10},
        {&kOnCollisionEnter, "OnCollisionEnter", 9, collision, nullptr, 2},
        {&kOnCollisionExit, "OnCollisionExit", 9, collision, nullptr, 4},
        {&kOnCollisionStay, "OnCollisionStay", 9, collision, nullptr, 6},
        {&kOnJointBreak, "OnJointBreak", 1, floatType, nullptr, 41},
        {&kOnDidVelocityChange, "OnDidVelocityChange", 12, vector3, nullptr, 8},
        {&kOnParticleCollision, "OnParticleCollision", 1, gameObject, nullptr, 47},
        {&kOnParticleTrigger, "OnParticleTrigger", 1, nullptr, nullptr, 48},
        {&kOnAnimatorMove, "OnAnimatorMove", 13, nullptr, nullptr, 1},
        {&kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 0, rootMotion, nullptr, 13},
        {&kOnAnimatorIK, "OnAnimatorIK", 13, intType, nullptr, 0},
        {&kOnApplicationPause, "OnApplicationPause", 1, boolType, nullptr, 15},
        {&kOnApplicationFocus, "OnApplicationFocus", 1, boolType, nullptr, 14},
        {&kOnApplicationQuit, "OnApplicationQuit", 1, nullptr, nullptr, 16},
        {&kOnServerInitialized, "OnServerInitialized", 1, intType, "NetworkPlayer", 56},
        {&kOnPlayerConnected, "OnPlayerConnected", 1, intType, "NetworkPlayer", 49},
        {&kOnConnectedToServer, "OnConnectedToServer", 1, nullptr, nullptr, 24},
        {&kOnPlayerDisconnected, "OnPlayerDisconnected", 1, intType, "NetworkPlayer", 50},
        {&kOnDisconnectedFromServer, "OnDisconnectedFromServer", 1, intType, "NetworkDisconnection", 38},
        {&kOnFailedToConnect, "OnFailedToConnect", 1, intType, "NetworkConnectionError", 39},
        {&kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", 1, intType,
         "NetworkConnectionError", 40},
        {&kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 1, intType,
         "NetworkDisconnection", 37},
        {&kOnMasterServerEvent, "OnMasterServerEvent", 1, intType, "MasterServerEvent", 45},
        {&kOnLevelWasLoaded, "OnLevelWasLoaded", 1, intType, nullptr, 44},
        {&kOnTransformChanged, "OnTransformChanged", 8, intType, nullptr, 9},
        {&kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged", 1, nullptr, nullptr, 19},
        {&kOnTransformParentChanged, "OnTransformParentChanged", 1, nullptr, nullptr, 61},
        {&kOnTransformChildrenChanged, "OnTransformChildrenChanged", 1, nullptr, nullptr, 60},
        {&kOnRectTransformRemoved, "OnRectTransformRemoved", 1, nullptr, nullptr, 55},
        {&kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", 1, nullptr, nullptr, 54},
        {&kOnControllerColliderHit, "OnControllerColliderHit", 1, &ControllerHitTag, nullptr, 25},
        {&kForceRecreateCollider, "ForceRecreateCollider", 0, nullptr, nullptr, 12},
        {&kOnCompositeColliderAdded, "OnCompositeColliderAdded", 0, &CompositeCollider2DTypeRecord, nullptr,
         22},
        {&kOnCompositeColliderRemoved, "OnCompositeColliderRemoved", 0, &CompositeCollider2DTypeRecord,
         nullptr, 23},
        {&kOnCollisionEnter2D, "OnCollisionEnter2D", 9, collision2D, nullptr, 3},
        {&kOnCollisionExit2D, "OnCollisionExit2D", 9, collision2D, nullptr, 5},
        {&kOnCollisionStay2D, "OnCollisionStay2D", 9, collision2D, nullptr, 7},
        {&kOnTriggerEnter2D, "OnTriggerEnter2D", 1, &Collider2DTypeRecord, nullptr, 63},
        {&kOnTriggerExit2D, "OnTriggerExit2D", 1, &Collider2DTypeRecord, nullptr, 65},
        {&kOnTriggerStay2D, "OnTriggerStay2D", 1, &Collider2DTypeRecord, nullptr, 66},
        {&kOnJointBreak2D, "OnJointBreak2D", 1, &Joint2DTypeRecord, nullptr, 42},
        {&kOnDidModifyMotion, "OnDidModifyMotion", 0, nullptr, nullptr, 34},
        {&kOnDidDeleteMotion, "OnDidDeleteMotion", 0, nullptr, nullptr, 28},
        {&kOnDidModifyAvatar, "OnDidModifyAvatar", 0, nullptr, nullptr, 30},
        {&kOnDidModifyAnimatorController, "OnDidModifyAnimatorController", 0, nullptr, nullptr, 29},
        {&kOnDidModifyOverrideClip, "OnDidModifyOverrideClip", 0, nullptr, nullptr, 35},
        {&kOnTerrainChanged, "OnTerrainChanged", 1, intType, "TerrainChangedFlags", 59},
        {&kOnCanvasGroupChanged, "OnCanvasGroupChanged", 1, nullptr, nullptr, 20},
        {&kOnCanvasHierarchyChanged, "OnCanvasHierarchyChanged", 1, nullptr, nullptr, 21},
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

class EngineMessages : public testing::Test
{
protected:
    // The engine numbers the messages when it starts.
    static void SetUpTestSuite() { ASSERT_TRUE(StartEngine(MOXEL_PLAYER_DATA_FOLDER)); }
};

TEST_F(EngineMessages, EveryMessageOfTheEngineIsRegisteredAndNumberedAsTheTableSays)
{
    const std::map<std::string, ExpectedMessage> expected = EngineMessageTable();
    ASSERT_EQ(expected.size(), 67u);
    const MessageIdentifierList* list = GetMessageIdentifierList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->size(), 67u) << "the player registers exactly the engine's messages";
    EXPECT_EQ(GetMaskedMessageCount(), 12);
    std::set<int> ids;
    for (const auto& [name, want] : expected)
    {
        SCOPED_TRACE(name);
        const MessageIdentifier& message = *want.record;
        ASSERT_NE(message.messageName, nullptr) << "never registered";
        EXPECT_EQ(std::string(message.messageName), name);
        EXPECT_EQ(message.options, want.options);
        EXPECT_EQ(Text(message.scriptParameterName), Text(want.scriptParameterName));
        if (want.parameterType == kAnyType)
            EXPECT_NE(message.parameterType, nullptr);
        else
            EXPECT_EQ(message.parameterType, want.parameterType);
        EXPECT_EQ(message.messageID, want.id);
        ids.insert(message.messageID);
    }
    EXPECT_EQ(ids.size(), 67u) << "each record its own number";
}

TEST_F(EngineMessages, TheMaskedMessagesHoldTheLowestNumbersInByteOrderOfTheirNames)
{
    const std::map<std::string, ExpectedMessage> table = EngineMessageTable();
    std::vector<const MessageIdentifier*> byID(67, nullptr);
    for (const auto& [name, want] : table)
        if (want.record->messageID >= 0 && want.record->messageID < 67)
            byID[want.record->messageID] = want.record;
    const int masked = 12;
    ASSERT_LE(masked, 32) << "the supported-message masks are 32 bits wide";
    for (size_t i = 0; i < byID.size(); ++i)
    {
        ASSERT_NE(byID[i], nullptr) << i;
        const bool isMasked = (byID[i]->options & MessageIdentifier::kTrackedInMessageMask) != 0;
        EXPECT_EQ(isMasked, static_cast<int>(i) < masked) << byID[i]->messageName;
        if (i == 0 || (static_cast<int>(i) < masked) != (static_cast<int>(i) - 1 < masked))
            continue;
        EXPECT_LT(std::strcmp(byID[i - 1]->messageName, byID[i]->messageName), 0)
            << byID[i - 1]->messageName << " before " << byID[i]->messageName;
    }
}
} // namespace
