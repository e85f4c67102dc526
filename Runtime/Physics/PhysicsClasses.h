#pragma once
// Registration of the physics module's component classes with the type registry: Collider (56,
// abstract, with its message handlers as class initialise hook), MeshCollider (64, with its mesh
// message handlers), BoxCollider (65), SphereCollider (135) and CapsuleCollider (136). Runs once with the
// other classes' registration, on the main thread, after the core classes and before the type indices are
// assigned.

void RegisterPhysicsClasses();
