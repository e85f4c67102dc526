#pragma once
// The scripting manager (MonoManager) the build writes into the global-managers file: it names the
// assemblies the player loads from the data folder's "Managed" folder, the engine assembly first,
// then the reserved engine slot the player never loads, then the game's own assemblies, each with
// the kind its name gives it.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class MonoManager;

// A new manager (the caller deletes it) over the game's assembly file names; null when it could
// not be made.
MonoManager* MakeGameMonoManager(const dynamic_array<core::string>& gameAssemblies);
