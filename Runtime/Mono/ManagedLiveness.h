#pragma once
// The scripting host's answer to the collection of unused assets: which engine objects script code
// still reaches. It runs the scripting runtime's liveness calculation over the managed
// counterpart of the engine's Object class and marks the engine object behind every live wrapper;
// a script object's own scan (with managed references followed) marks its script and whatever its
// managed instance reaches instead of its serialized references. Installed while the scripting
// bridges run; main thread.

// Installs the queries and the script object's scan; the bridges' start calls it.
void InstallManagedReferenceQueries();
void UninstallManagedReferenceQueries();
