#include "Platform/Linux/Services/StackTrace.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>

#include "Platform/Linux/Services/ElfSymbolFile.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
constexpr int kMaxFrames = 128;

Mutex& GetStackTraceLock()
{
    // Never destroyed: reports may take traces while static objects are torn down at exit.
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* lock = new (storage) Mutex();
    return *lock;
}

void AppendFormatted(core::string& output, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendFormatted(core::string& output, const char* format, ...)
{
    char buffer[96];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    if (length > 0)
        output.append(buffer, static_cast<size_t>(length) < sizeof(buffer) ? length : sizeof(buffer) - 1);
}

void AppendFunctionName(core::string& output, const char* name)
{
    if (name[0] == '_' && name[1] == 'Z')
    {
        int status = 0;
        // The demangler hands back memory of the system heap, which only free() may release.
        char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        if (status == 0 && demangled != nullptr)
        {
            output.append(demangled);
            std::free(demangled);
            return;
        }
        std::free(demangled);
    }
    output.append(name);
}

// The file to read a module's symbols from; the main program's own entry has no name.
const char* GetModulePath(const link_map* module)
{
    return module->l_name[0] != '\0' ? module->l_name : "/proc/self/exe";
}

const char* GetModuleDisplayName(const link_map* module, const Dl_info& info)
{
    if (module->l_name[0] != '\0')
        return module->l_name;
    return info.dli_fname != nullptr && info.dli_fname[0] != '\0' ? info.dli_fname : "/proc/self/exe";
}
} // namespace

void GetNativeStackTrace(core::string& output, int framesToSkip)
{
    Mutex::AutoLock lock(GetStackTraceLock());

    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    output.clear();

    // Consecutive frames mostly come from the same module, so its symbol file stays open.
    ElfSymbolFile symbols;
    const link_map* symbolsModule = nullptr;
    bool symbolsOpen = false;

    // The caller's frame is the one that this function returns to; frames before it belong to
    // this function and to whatever sits between it and the capture (sanitizers intercept it).
    long callerFrame = 1;
    for (int i = 0; i < count; ++i)
    {
        if (frames[i] == __builtin_return_address(0))
        {
            callerFrame = i;
            break;
        }
    }
    const long first = callerFrame + (framesToSkip > 0 ? framesToSkip : 0);
    for (long i = first; i < count; ++i)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(frames[i]);
        AppendFormatted(output, "#%ld 0x%016" PRIxPTR " in ", i - first, address);

        // A return address points past its call, which may be the last instruction of the
        // function: look up the call itself.
        const std::uintptr_t lookup = address - 1;
        Dl_info info{};
        link_map* module = nullptr;
        if (dladdr1(reinterpret_cast<void*>(lookup), &info, reinterpret_cast<void**>(&module),
                    RTLD_DL_LINKMAP) == 0 ||
            module == nullptr)
        {
            output.append("??\n");
            continue;
        }

        const char* name = info.dli_sname;
        std::uintptr_t start = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
        if (name == nullptr)
        {
            if (module != symbolsModule)
            {
                symbolsModule = module;
                symbolsOpen = symbols.Open(GetModulePath(module));
            }
            std::uintptr_t linkStart = 0;
            name = symbolsOpen ? symbols.FindFunction(lookup - module->l_addr, linkStart) : nullptr;
            start = linkStart + module->l_addr;
        }

        const char* moduleName = GetModuleDisplayName(module, info);
        if (name != nullptr)
        {
            AppendFunctionName(output, name);
            AppendFormatted(output, " + 0x%" PRIxPTR " (", address - start);
            output.append(moduleName);
            output.append(")\n");
        }
        else
        {
            output.append("?? (");
            output.append(moduleName);
            AppendFormatted(output, " + 0x%" PRIxPTR ")\n", address - module->l_addr);
        }
    }
}
