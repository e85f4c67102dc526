#pragma once
// The internal calls of MoxelEngine.Component: its game object and transform, its sibling
// components by type or by name, and the script messages sent to its game object's hierarchy.
// A component without a game object (detached) has nothing to search or send to: those calls
// raise NullReferenceException, as for a destroyed component.

void RegisterComponentBindings();
