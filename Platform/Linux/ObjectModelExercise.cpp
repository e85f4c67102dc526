#include "Platform/Linux/ObjectModelExercise.h"

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/ComponentArgumentChecks.h"

namespace
{
Transform* TransformOf(GameObject& go)
{
    return go.QueryComponent<Transform>();
}
} // namespace

bool RunObjectModelExercise()
{
    GameObject* root = CreateGameObjectWithTransform("Exercise Root");
    GameObject* child = CreateGameObjectWithTransform("Exercise Child");
    if (root == nullptr || child == nullptr)
        return false;
    Transform* rootTransform = TransformOf(*root);
    Transform* childTransform = TransformOf(*child);
    childTransform->SetLocalPosition(Vector3f(0, 1, 0));
    if (!childTransform->SetParent(rootTransform, Transform::kLocalPositionStays))
        return false;
    rootTransform->SetPosition(Vector3f(1, 2, 3));
    const Vector3f world = childTransform->GetPosition();

    auto* copy = static_cast<GameObject*>(CloneObject(*root));
    if (copy == nullptr)
        return false;
    const InstanceID copyID = copy->GetInstanceID();
    LogPrintf(
        "Object model exercise: child at (%g, %g, %g) in world space; instantiated '%s' with %zu child\n",
        world.x, world.y, world.z, copy->GetName(), TransformOf(*copy)->GetChildrenCount());

    const InstanceID rootID = root->GetInstanceID();
    const InstanceID childID = child->GetInstanceID();
    DestroyObjectChecked(copy, false);
    DestroyObjectChecked(root, false);
    const bool gone = InstanceIDToObject(rootID, false) == nullptr &&
                      InstanceIDToObject(childID, false) == nullptr &&
                      InstanceIDToObject(copyID, false) == nullptr;
    LogPrintf("Object model exercise: %s\n",
              gone ? "both trees destroyed" : "objects outlived their destruction");
    return gone;
}
