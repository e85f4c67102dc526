#include "Runtime/Mono/CrashSignalHandlers.h"

#include <dlfcn.h>
#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogOutput.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoRuntimeInitialization.h"

namespace
{
constexpr std::size_t kNameBufferSize = 8192;
constexpr int kFramesAbovePrinter = 3;
// The handler's own frames, two name buffers and the unwinder's cursor, with room for the
// sanitizers' larger frames.
constexpr std::size_t kAlternateStackSize = 256 * 1024;
alignas(16) unsigned char s_AlternateStack[kAlternateStackSize];
bool s_AlternateStackInstalled = false;

// The unwinder is opened privately: its library also defines the C++ exception unwinder's entry
// points, which must not replace the system's for the rest of the process.
struct Unwinder
{
    int (*getContext)(unw_context_t*) = nullptr;
    int (*initLocal)(unw_cursor_t*, unw_context_t*) = nullptr;
    int (*step)(unw_cursor_t*) = nullptr;
    int (*getRegister)(unw_cursor_t*, unw_regnum_t, unw_word_t*) = nullptr;
    int (*getProcedureName)(unw_cursor_t*, char*, std::size_t, unw_word_t*) = nullptr;

    bool IsComplete() const
    {
        return getContext != nullptr && initLocal != nullptr && step != nullptr && getRegister != nullptr &&
               getProcedureName != nullptr;
    }
};
Unwinder s_Unwinder;

template <class Function>
void Resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
}

void LoadUnwinder()
{
    if (s_Unwinder.IsComplete())
        return;
    void* library = dlopen("libunwind.so.8", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        LogPrintf("Crash reports will have no native stack: %s\n", dlerror());
        return;
    }
    Resolve(library, "_Ux86_64_getcontext", s_Unwinder.getContext);
    Resolve(library, "_ULx86_64_init_local", s_Unwinder.initLocal);
    Resolve(library, "_ULx86_64_step", s_Unwinder.step);
    Resolve(library, "_ULx86_64_get_reg", s_Unwinder.getRegister);
    Resolve(library, "_ULx86_64_get_proc_name", s_Unwinder.getProcedureName);
}

// Makes the handlers' own stack the calling thread's signal stack.
bool UseOwnSignalStack()
{
    stack_t stack = {};
    stack.ss_sp = s_AlternateStack;
    stack.ss_size = sizeof(s_AlternateStack);
    return sigaltstack(&stack, nullptr) == 0;
}

void InstallAlternateStack()
{
    if (s_AlternateStackInstalled)
        return;
    s_AlternateStackInstalled = UseOwnSignalStack();
}

// Where the log's text goes now; read without locks.
int LogDescriptor()
{
    const int descriptor = fileno(GetLogOutputStream());
    return descriptor >= 0 ? descriptor : STDERR_FILENO;
}

void WriteAll(int descriptor, const char* text, std::size_t length)
{
    while (length > 0)
    {
        const ssize_t written = write(descriptor, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

std::size_t TextLength(const char* text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Appends into a fixed buffer, dropping what does not fit.
struct FixedText
{
    char* buffer;
    std::size_t capacity;
    std::size_t length = 0;

    void Append(char character)
    {
        if (length + 1 < capacity)
            buffer[length++] = character;
    }
    void Append(const char* text)
    {
        while (*text != '\0')
            Append(*text++);
    }
    void Repeat(char character, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Append(character);
    }
};

std::size_t DecimalDigits(unsigned long value, char (&digits)[24])
{
    std::size_t count = 0;
    do
    {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return count;
}
} // namespace

std::size_t FormatCrashFrameLine(char* buffer, std::size_t capacity, int index, const void* address,
                                 const char* name)
{
    FixedText line{buffer, capacity};
    line.Append('#');
    // The index left-aligned in three columns.
    char digits[24];
    const bool negative = index < 0;
    const unsigned long magnitude =
        negative ? static_cast<unsigned long>(-static_cast<long>(index)) : static_cast<unsigned long>(index);
    const std::size_t digitCount = DecimalDigits(magnitude, digits);
    const std::size_t indexWidth = digitCount + (negative ? 1 : 0);
    if (negative)
        line.Append('-');
    for (std::size_t i = digitCount; i > 0; --i)
        line.Append(digits[i - 1]);
    if (indexWidth < 3)
        line.Repeat(' ', 3 - indexWidth);
    // The address as a pointer in sixteen columns: zeros after "0x", or a right-aligned "(nil)".
    constexpr std::size_t kAddressWidth = 16;
    if (address == nullptr)
    {
        line.Repeat(' ', kAddressWidth - 5);
        line.Append("(nil)");
    }
    else
    {
        std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
        char hex[2 * sizeof(value)];
        std::size_t hexCount = 0;
        while (value != 0)
        {
            hex[hexCount++] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        }
        line.Append("0x");
        if (hexCount + 2 < kAddressWidth)
            line.Repeat('0', kAddressWidth - 2 - hexCount);
        for (std::size_t i = hexCount; i > 0; --i)
            line.Append(hex[i - 1]);
    }
    line.Append(" in ");
    line.Append(name != nullptr ? name : "");
    line.Append('\n');
    if (capacity > 0)
        buffer[line.length] = '\0';
    return line.length;
}

__attribute__((noinline)) void PrintNativeStackTrace()
{
    if (!s_Unwinder.IsComplete())
        return;
    unw_context_t context;
    unw_cursor_t cursor;
    if (s_Unwinder.getContext(&context) != 0 || s_Unwinder.initLocal(&cursor, &context) != 0)
        return;
    for (int i = 0; i < kFramesAbovePrinter; ++i)
        if (s_Unwinder.step(&cursor) <= 0)
            return;
    const int descriptor = LogDescriptor();
    char rawName[kNameBufferSize];
    char line[kNameBufferSize + 64];
    for (int index = 0; s_Unwinder.step(&cursor) > 0; ++index)
    {
        unw_word_t instructionPointer = 0;
        s_Unwinder.getRegister(&cursor, UNW_REG_IP, &instructionPointer);
        unw_word_t offset = 0;
        rawName[0] = '\0';
        const bool named =
            s_Unwinder.getProcedureName(&cursor, rawName, sizeof(rawName), &offset) == 0 && rawName[0] != '\0';
        const char* name = rawName;
        if (!named)
        {
            // Code the runtime compiled has no symbol; the runtime names its method while it is up.
            const char* managed = IsMonoRuntimeInitialized() && mono_pmip != nullptr
                                      ? mono_pmip(reinterpret_cast<void*>(instructionPointer))
                                      : nullptr;
            name = managed != nullptr ? managed : (rawName[0] != '\0' ? rawName : "(Unknown)");
        }
        const std::size_t length = FormatCrashFrameLine(line, sizeof(line), index,
                                                        reinterpret_cast<void*>(instructionPointer), name);
        WriteAll(descriptor, line, length);
    }
}

// The unwinder reads the stack of code it may know nothing about (the runtime's compiled methods
// keep no unwind tables), so a step can read unmapped memory. The handler runs with the crash
// signals blocked, and a fault there would kill the process before the abort and the rest of the
// report: a fault during the walk ends the trace instead.
sigjmp_buf s_StackWalkRecovery;

void EndStackWalkOnFault(int)
{
    siglongjmp(s_StackWalkRecovery, 1);
}

// Lets the stack walk fault: the handler runs with the crash signals blocked.
void CatchFaultsOfTheStackWalk()
{
    struct sigaction recovery = {};
    recovery.sa_handler = &EndStackWalkOnFault;
    recovery.sa_flags = SA_ONSTACK | SA_NODEFER;
    sigemptyset(&recovery.sa_mask);
    sigset_t faults;
    sigemptyset(&faults);
    for (int signalNumber : {SIGSEGV, SIGBUS})
    {
        sigaction(signalNumber, &recovery, nullptr);
        sigaddset(&faults, signalNumber);
    }
    pthread_sigmask(SIG_UNBLOCK, &faults, nullptr);
}

void HandleCrashSignal(int, siginfo_t*, void*)
{
    static const char kCrashLine[] = "Receiving unhandled NULL exception\n";
    WriteAll(LogDescriptor(), kCrashLine, TextLength(kCrashLine));
    // The walk runs in this frame, which its frame count starts from. The mask saved here, restored
    // by the jump back, is the handler's: the crash signals blocked again.
    if (sigsetjmp(s_StackWalkRecovery, 1) == 0)
    {
        CatchFaultsOfTheStackWalk();
        PrintNativeStackTrace();
    }
    // The scripting runtime's own abort handler would report the abort as another crash.
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(SIGABRT, &defaultAction, nullptr);
    abort();
}

void InstallCrashSignalHandler(int signalNumber)
{
    LoadUnwinder();
    InstallAlternateStack();
    struct sigaction action = {};
    action.sa_sigaction = &HandleCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (sigaction(signalNumber, &action, nullptr) != 0)
        LogPrintf("Error setting signal handler for signal %d\n", signalNumber);
}

void ReclaimCrashSignalStack()
{
    if (!s_AlternateStackInstalled)
        return;
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == s_AlternateStack)
        return;
    if (!UseOwnSignalStack())
        LogPrintf("Error setting the signal stack (errno %d)\n", errno);
}

void InstallCrashSignalHandlers()
{
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        InstallCrashSignalHandler(signalNumber);
    mono_set_signal_chaining(1);
}
