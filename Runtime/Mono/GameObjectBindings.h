#pragma once
// The internal calls behind the script classes MoxelEngine.GameObject (its script messages and
// component queries), MoxelEngine.Component (its game object) and MoxelEngine.Object (Destroy and
// DestroyImmediate). Main thread.

// Registers the internal calls; one of the static binding registrars.
void RegisterGameObjectBindings();
