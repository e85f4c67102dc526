#pragma once
// Reporting a message once: for failures that repeat every frame, LogMessageOnce reports a given
// text only the first time it is seen for the same object (instance ID) and mode, until the
// remembered set is cleared. The set exists between run-time initialisation and run-time
// clean-up; outside that window every call reports. Safe to call from any thread.

#include <cstddef>

#include "Runtime/Core/Containers/String.h"

// The remembered set holds at most this many keys; a new key beyond it empties the set first, so
// memory stays bounded and each message still appears at most once per fill.
constexpr size_t kLogMessageOnceMaxKeys = 8192;

// Reports message through ReportLogMessage (no file or line) unless the same (instanceID, mode,
// text) was already reported since the set was last cleared.
void LogMessageOnce(const core::string& message, int mode, int instanceID);
// Forgets every remembered message; the set itself stays.
void ClearLogMessageOnceCache();
