#pragma once
// Starting other programs from the player: an application with arguments, a document or URL given
// to the desktop's opener "xdg-open". Arguments go to the program directly, never through a shell.
// A program the player does not wait for is detached (started through an intermediate process
// that ends at once), so it leaves no zombie behind and outlives the player on its own. The
// player's descriptors opened close-on-exec (its single-instance lock among them) do not reach the
// program. A program that cannot be started is reported and gives false. Main thread.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

// Runs application (searched along PATH when it has no '/') with the arguments, each wrapped in
// '"' when quoteArguments is set. With waitForExit the call returns once the program has ended.
// Reports "LaunchApplication failed to launch <application>" when no process can be made and
// "Error: execv(<application>): <reason>" when the program cannot be run.
bool LaunchApplication(const core::string& application, const dynamic_array<core::string>& arguments,
                       bool quoteArguments, bool waitForExit);
// The same with one unquoted argument, without waiting.
bool LaunchApplication(const core::string& argument, const core::string& application);

// "xdg-open", the desktop's opener of documents and URLs.
core::string GetDesktopOpenerCommand();
// Gives target (a file's path) to the opener, without waiting.
bool OpenWithDefaultApplication(const core::string& target);
// Gives a URL from a script to the opener, without waiting. A URL that begins with '-' is refused
// with an error, since the opener would take it for one of its options.
void PlatformOpenURL(const core::string& url);
