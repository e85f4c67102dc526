#pragma once
// The internal calls behind the script classes MoxelEngine.MonoBehaviour (its coroutines, invokes,
// GUI layout flag and script class name) and MoxelEngine.Coroutine (the release of a finalized
// coroutine). Main thread, except the release, which the finalizer thread calls.

// Registers the internal calls; one of the static binding registrars.
void RegisterMonoBehaviourBindings();
