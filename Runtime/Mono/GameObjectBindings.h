#pragma once
// The internal calls behind the script class MoxelEngine.GameObject: creation (plain and
// primitive), its transform, layer, tag and active state, its component queries and additions,
// the searches by tag and by path, its scene, and its script messages; and the search over every
// loaded object of MoxelEngine.Resources. Main thread.

// Registers the internal calls; one of the static binding registrars.
void RegisterGameObjectBindings();
