#pragma once
// The script API's internal calls: one file per area of the managed API (MoxelEngine.Mathf, ...),
// each with its registrar, all run by RegisterScriptBindings in a fixed order.
//
// The scripting host registers its own static bindings and then fires the internal-call callbacks
// while the runtime starts; InstallScriptBindings puts RegisterScriptBindings on that list, so it
// must run before the runtime starts (the player calls it first thing in its scripting start-up).

// Adds RegisterScriptBindings to the internal-call callbacks once; later calls do nothing.
void InstallScriptBindings();

// Runs every area's registrar. Called by the runtime start through the callbacks.
void RegisterScriptBindings();
