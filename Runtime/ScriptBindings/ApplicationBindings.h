#pragma once
// The internal calls behind the script class MoxelEngine.Application: quitting and cancelling a
// quit, the build's scenes and tags, platform, build and product information, the standard
// folders, the command line, forwarding log entries to the scripts' log events, the target frame
// rate, the stack-trace types, running in the background and the background-loading priority.
// Settings that belong to the player come through ScriptBindingServices.h; the platform's
// language and URL opening are served by the scripting host's desktop-services bindings.

// The registrar of these internal calls (RegisterScriptBindings runs it).
void RegisterApplicationBindings();
