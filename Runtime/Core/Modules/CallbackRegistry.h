#pragma once
// The lists through which engine modules get their three jobs done at fixed points of the engine's
// life: registering their script internal calls, initialising once the engine's classes exist,
// and cleaning up at shutdown. Each module contributes one registration function that puts one
// callback into each of the three lists (in that order: internal calls, initialise, clean-up);
// module initialisation (Runtime/Modules/ModuleInitialization.h) runs all of them once, and each
// fixed point then fires its own list. Main thread only; nothing here locks.

#include <cstdint>

#include "Runtime/Core/Callbacks/CallbackArray.h"

struct CallbackRegistry
{
    // Fired by engine initialisation, before the classes' initialise hooks run.
    CallbackArray<> initialize;
    // Fired by internal-call registration, after the static binding registrars.
    CallbackArray<> registerInternalCalls;
    // Fired by engine clean-up, after the classes' clean-up hooks.
    CallbackArray<> cleanup;
    // Fired once by module initialisation with the registry itself.
    CallbackArray<CallbackRegistry&> runOnce;
    std::uint8_t modulesInitialized = 0;
};

// The process-wide registry, created empty under the Manager label on the first call and freed by
// the runtime clean-ups.
CallbackRegistry& GetCallbackRegistry();

// Adds a callback to the run-once list of the process-wide registry.
bool RegisterRunOnceCallback(void (*callback)(CallbackRegistry& registry));

// What a module registration function does: one entry in each list, in the fixed order. A module
// with nothing to do at one of the points passes NoModuleCallback there; it still takes its entry.
void RegisterModuleCallbacks(void (*registerInternalCalls)(), void (*initialize)(), void (*cleanup)());
void NoModuleCallback();
