#pragma once
// The process-wide boot configuration: one BootConfigData (label Bootstrap) that exists before the
// entry point runs and is freed at process exit. The player fills it once at start-up from the
// data folder's "boot.config" and its command-line arguments (without the program name); any part
// of the player may query it afterwards. Filling is not locked: do it before other threads read.

#include <cstddef>

// Reads the file and merges the arguments; false, with the store unchanged, when the file cannot
// be read.
bool InitBootConfig(const char* path, const char* const* argv, int argc);

namespace BootConfig
{
void InitFromText(const char* text, const char* const* argv, int argc);
void InitFromCommandLine(const char* const* argv, int argc);
bool HasKey(const char* key);
const char* GetValue(const char* key, size_t index = 0);
} // namespace BootConfig
