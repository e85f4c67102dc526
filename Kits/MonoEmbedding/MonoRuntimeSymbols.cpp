// The runtime's class libraries ship a native helper (libmono-native) that calls back into the
// runtime through symbols it expects the process to export, as the runtime's own executable does.
// The player opens this library privately, and the stock runtime with it, so the helper would
// fail to load and every script that formats a number or touches a file with it. Opening the
// stock runtime again with global scope, when this library is opened, exports its symbols.

#include <dlfcn.h>

#include <cstdio>

namespace
{
__attribute__((constructor)) void ExportRuntimeSymbols()
{
    if (dlopen("libmonosgen-2.0.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL) == nullptr)
        std::fprintf(stderr, "The scripting runtime's symbols could not be exported: %s\n", dlerror());
}
} // namespace
