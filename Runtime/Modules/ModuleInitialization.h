#pragma once
// The one-time set-up of the engine's modules. Each fixed point of the engine's life (internal-call
// registration, the end of class registration, engine initialisation and engine clean-up) calls
// InitializeModulesOnce before firing its own list of the callback registry, so whichever point
// comes first registers every module. Main thread only.

#include "Runtime/Core/Modules/CallbackRegistry.h"

using ModuleRegistrationFunction = void (*)();

constexpr int kModuleCount = 39;

// The module registration functions in the order RegisterAllModules calls them.
extern const ModuleRegistrationFunction kModuleRegistrationOrder[kModuleCount];

// Calls every module registration function once, in kModuleRegistrationOrder.
void RegisterAllModules();

// On its first call for registry: registers all modules, runs the runtime initialisers that have
// not run yet, fires the run-once list with the registry and marks the modules initialised. Later
// calls return at once. The modules register into the process-wide registry (GetCallbackRegistry),
// which is the registry every fixed point passes.
void InitializeModulesOnce(CallbackRegistry& registry);
