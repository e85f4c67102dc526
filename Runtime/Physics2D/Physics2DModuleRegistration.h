#pragma once
// Registration of the 2-D physics module with the engine's module initialisation, which calls it once, in
// the engine's fixed module order; each call puts one callback into each list of the callback registry.

// Registers its script internal calls (Physics2D, Rigidbody2D, Collider2D, the joints and the effectors),
// an initialise callback that creates and publishes Physics2DModuleInterface and a clean-up callback that
// releases Physics2DModuleInterface.
void RegisterPhysics2DModule();
