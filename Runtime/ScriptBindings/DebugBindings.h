#pragma once
// The internal calls behind the script classes MoxelEngine.Debug and MoxelEngine.DebugLogHandler.
// Every managed log call and every logged managed exception reaches the central log through
// DebugLogHandler, with its log type and the instance ID of its context object (0 for none, for a
// destroyed object and for calls from threads other than the main thread, which never touch the
// context's engine object). The player has no developer console, so its three calls answer false
// or do nothing, as do the debugger and drawing calls.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterDebugBindings();
