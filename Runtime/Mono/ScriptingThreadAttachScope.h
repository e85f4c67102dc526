#pragma once
// Attachment of engine threads to the scripting runtime. A thread calls managed code only while it
// is attached. The main thread is attached for good when the runtime starts; any other thread
// that calls script code (audio callbacks, platform callbacks) opens a ScriptingThreadAttachScope
// on its own stack around the call.
//
// Under the latest runtime a thread is attached while at least one scope is open on it: scopes
// nest, the first attaches, the last to close detaches, and a registry guarded by one mutex counts
// them. Under the legacy runtime a thread, once attached, stays attached and no count is kept.
// Scopes on the main thread do nothing.

#include "Runtime/Mono/MonoTypes.h"

class ScriptingThreadAttachScope
{
public:
    // domain: the domain of the script about to be called.
    explicit ScriptingThreadAttachScope(MonoDomain* domain);
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;
};

// True when the calling thread is attached to the runtime and may call managed code. The stock
// runtime aborts when an unattached thread asks for its current managed thread, so this asks for
// the thread's current domain, which only attached threads have.
bool IsCurrentThreadAttachedToScripting();

// How many threads are attached through scopes right now (latest runtime only).
int GetScopeAttachedScriptingThreadCount();
