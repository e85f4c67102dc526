#pragma once
// Starting other programs from the player. LaunchApplication runs an executable in a child process
// and does not wait for it; OpenFileWithDefaultViewer hands a document (a log file, say) to the
// desktop's viewer with xdg-open. Neither goes through a shell, so the path is never parsed as a
// command. Failures are logged; callers ignore the outcome.

// Runs the executable at path with the path as its only argument.
bool LaunchApplication(const char* path);
// Opens the document at path in the desktop's default viewer.
bool OpenFileWithDefaultViewer(const char* path);
