#include "Platform/Linux/Services/StackTrace.h"

#include <atomic>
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

// A frame that no loaded module holds is code compiled at run time; the describer installed by
// the scripting host may know it. Read by any thread that takes a trace.
std::atomic<ManagedFrameDescriber> s_ManagedFrameDescriber{nullptr};

// The label that stands in for the module of a frame of compiled managed code, padded so that the
// method descriptions line up.
constexpr char kManagedFrameLabel[] = "[Mono JITed code]                  ";
static_assert(sizeof(kManagedFrameLabel) - 1 == 35, "the label is 35 characters wide");

// Appends the rest of the line for an address that no module covers.
void AppendUnknownFrame(core::string& output, void* address)
{
    if (ManagedFrameDescriber describer = s_ManagedFrameDescriber.load(std::memory_order_acquire))
    {
        core::string description(kMemString);
        if (describer(address, description) && !description.empty())
        {
            output.append(kManagedFrameLabel);
            output.append(description);
            output.append("\n");
            return;
        }
    }
    output.append("??\n");
}
} // namespace

void SetManagedFrameDescriber(ManagedFrameDescriber describer)
{
    s_ManagedFrameDescriber.store(describer, std::memory_order_release);
}

void FormatStackFrames(void* const* frames, int count, int framesToSkip, core::string& output)
{
    // Consecutive frames mostly come from the same module, so its symbol file stays open.
    ElfSymbolFile symbols;
    const link_map* symbolsModule = nullptr;
    bool symbolsOpen = false;

    const int first = framesToSkip > 0 ? framesToSkip : 0;
    for (int i = first; i < count; ++i)
    {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(frames[i]);
        AppendFormatted(output, "#%d 0x%016" PRIxPTR " in ", i - first, address);

        // A return address points past its call, which may be the last instruction of the
        // function: look up the call itself.
        const std::uintptr_t lookup = address - 1;
        Dl_info info{};
        link_map* module = nullptr;
        if (dladdr1(reinterpret_cast<void*>(lookup), &info, reinterpret_cast<void**>(&module),
                    RTLD_DL_LINKMAP) == 0 ||
            module == nullptr)
        {
            AppendUnknownFrame(output, frames[i]);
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

void GetNativeStackTrace(core::string& output, int framesToSkip)
{
    Mutex::AutoLock lock(GetStackTraceLock());

    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    output.clear();

    // The caller's frame is the one that this function returns to; frames before it belong to
    // this function and to whatever sits between it and the capture (sanitizers intercept it).
    int callerFrame = 1;
    for (int i = 0; i < count; ++i)
    {
        if (frames[i] == __builtin_return_address(0))
        {
            callerFrame = i;
            break;
        }
    }
    if (callerFrame < count)
        FormatStackFrames(frames + callerFrame, count - callerFrame, framesToSkip, output);
}
