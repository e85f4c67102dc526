// The destruction of the current scene's objects when a scene replaces it, over a started engine.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Player/SceneLoadCleanup.h"
#include "Runtime/Utilities/ComponentArgumentChecks.h"
#include "Tests/Engine/StartedEngine.h"

namespace
{
class UnloadGameSceneTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartEngine(MOXEL_PLAYER_DATA_FOLDER)); }

    static GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* go = CreateGameObjectWithTransform(name);
        if (go != nullptr && parent != nullptr)
            go->QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>(),
                                                       Transform::kLocalPositionStays);
        return go;
    }
};

TEST_F(UnloadGameSceneTest, TheScenesObjectsGoAndTheMarkedSurvivorsStay)
{
    GameObject* root = Make("Scene Root");
    GameObject* child = Make("Scene Child", root);
    GameObject* survivor = Make("Survivor");
    GameObject* survivorChild = Make("Survivor Child", survivor);
    ASSERT_TRUE(root && child && survivor && survivorChild);
    // Hide flag 4 keeps an object through scene unloads.
    survivor->SetHideFlags(4);
    survivorChild->SetHideFlags(4);
    const InstanceID gone[] = {root->GetInstanceID(), child->GetInstanceID()};
    const InstanceID kept[] = {survivor->GetInstanceID(), survivorChild->GetInstanceID()};

    LogCapture capture;
    UnloadGameScene();
    for (InstanceID id : gone)
        EXPECT_EQ(InstanceIDToObject(id, false), nullptr) << id;
    for (InstanceID id : kept)
        EXPECT_NE(InstanceIDToObject(id, false), nullptr) << id;
    const std::string output = capture.Output();
    EXPECT_EQ(output.rfind("UnloadTime: ", 0), 0u) << output;
    EXPECT_NE(output.find(" ms\n"), std::string::npos) << output;
    DestroyObjectChecked(survivor, false);
}
} // namespace
