#pragma once
// Registration of the physics module with the engine's module initialisation, which calls it once, in the
// engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (Rigidbody, the joints, Physics, CharacterController and the
// colliders), an initialise callback that creates and publishes PhysicsModuleInterface and a clean-up
// callback that releases PhysicsModuleInterface, and a run-once callback that registers the collider
// classes when the type registry exists.
void RegisterPhysicsModule();
