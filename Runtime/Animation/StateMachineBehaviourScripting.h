#pragma once
// The animator's part in script classes: the callbacks of state-machine behaviours (the script
// classes an animator controller's states run) in the script method table's module slots 22 to
// 28, each with its signature check, and the two animator flags of every new script cache (the
// class derives from StateMachineBehaviour; it carries SharedBetweenAnimators). The file stays
// beside the animation module but builds into the scripting host, whose tables it fills; its
// run-time initialisation registers it. Main thread.

struct MonoScriptCache;

// Fills slots 22 to 28 and hooks the cache-created callbacks; the clean-up empties them again.
void RegisterStateMachineBehaviourScripting();
void UnregisterStateMachineBehaviourScripting();

// Sets the cache's animator flags from its class.
void SetStateMachineBehaviourFlags(MonoScriptCache& cache);
