#pragma once
// The collection of unused assets: a stop-the-world mark and sweep over every loaded engine object.
// Roots are the components made at run time (script objects only while attached to a game object),
// the global managers, what pending asset-bundle requests hand out, objects flagged to stay loaded
// (hide flag 32), whatever the modules mark from the markReachableObjects callbacks (the scenes'
// per-scene managers among them) and, with includeManagedReferences, whatever script code still
// reaches. Every object loaded from a file (and every other run-time object but game objects,
// transforms and components) that none of them reaches is destroyed; asset bundles never are. Two
// log lines report the count and the time of the four phases.
//
// Main thread only; it runs as the completion of an UnloadUnusedAssetsOperation while the preload
// thread waits, so nothing loads meanwhile.

void UnloadUnusedAssets(bool includeManagedReferences);
