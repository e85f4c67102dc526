#include "Runtime/Physics/PhysicsObjects.h"

namespace
{
physx::PxPhysics* s_Physics = nullptr;
physx::PxScene* s_Scene = nullptr;
physx::PxCooking* s_Cooking = nullptr;
} // namespace

physx::PxPhysics* GetPhysicsSDK()
{
    return s_Physics;
}

physx::PxScene* GetPhysicsScene()
{
    return s_Scene;
}

physx::PxCooking* GetPhysicsCooking()
{
    return s_Cooking;
}

void SetPhysicsObjects(physx::PxPhysics* physics, physx::PxScene* scene, physx::PxCooking* cooking)
{
    s_Physics = physics;
    s_Scene = scene;
    s_Cooking = cooking;
}
