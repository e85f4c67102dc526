#include "Runtime/BaseClasses/BootConfig.h"

#include "Runtime/BaseClasses/BootConfigData.h"

namespace
{
// Constant-initialised, so static constructors of other files may use it.
constinit BootConfigData s_BootConfig(kMemBootstrap);
} // namespace

bool InitBootConfig(const char* path, const char* const* argv, int argc)
{
    return s_BootConfig.ReadFile(path, argv, argc);
}

namespace BootConfig
{
void InitFromText(const char* text, const char* const* argv, int argc)
{
    s_BootConfig.AddText(text, argv, argc);
}

void InitFromCommandLine(const char* const* argv, int argc)
{
    s_BootConfig.AddCommandLine(argv, argc);
}

bool HasKey(const char* key)
{
    return s_BootConfig.HasKey(key);
}

const char* GetValue(const char* key, size_t index)
{
    return s_BootConfig.GetValue(key, index);
}
} // namespace BootConfig
