#pragma once
// The physics kit objects that the physics module works with: the physics object, the one scene
// and the cooking object. Physics start-up installs them once it has made them and removes them
// (null) before it releases them; every user treats null as physics not running. Main thread only.

namespace physx
{
class PxCooking;
class PxPhysics;
class PxScene;
} // namespace physx

physx::PxPhysics* GetPhysicsSDK();
physx::PxScene* GetPhysicsScene();
physx::PxCooking* GetPhysicsCooking();
void SetPhysicsObjects(physx::PxPhysics* physics, physx::PxScene* scene, physx::PxCooking* cooking);
