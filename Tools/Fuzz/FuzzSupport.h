#pragma once
// Shared by the fuzz targets: the runtime brought up once as the player's start-up does, with the
// log silenced, and the check that turns a broken contract into a finding.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogOutput.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tests/Support/ScratchFolder.h"

namespace fuzz
{
// Main-thread identity and allocators, then the log sent to /dev/null unless asked not to or
// MOXEL_FUZZ_LOG is set (to see why an input is refused): every refused input is reported there,
// which would drown libFuzzer's own output and slow every run down.
inline void StartRuntime(bool quiet = true)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    static FILE* s_Nowhere = quiet && std::getenv("MOXEL_FUZZ_LOG") == nullptr ? std::fopen("/dev/null", "w") : nullptr;
    if (s_Nowhere != nullptr)
        SetLogOutputStream(s_Nowhere);
}

// A folder of the process's own for readers that take a path, removed when the run ends.
inline const ScratchFolder& Scratch()
{
    static ScratchFolder s_Folder;
    return s_Folder;
}

// Replaces the file's contents by the bytes; false when it cannot be written.
inline bool WriteWholeFile(const std::string& path, const std::uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

[[noreturn]] inline void ContractBroken(const char* condition, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: contract broken: %s\n", file, line, condition);
    std::abort();
}

// Takes the input apart: leading bytes as small choices, the rest as the payload.
class InputCursor
{
public:
    InputCursor(const std::uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    // The next byte, or 0 once the input is used up.
    std::uint8_t TakeByte()
    {
        if (m_Size == 0)
            return 0;
        --m_Size;
        return *m_Data++;
    }
    const std::uint8_t* Rest() const { return m_Data; }
    const char* RestAsText() const { return reinterpret_cast<const char*>(m_Data); }
    size_t RestSize() const { return m_Size; }

private:
    const std::uint8_t* m_Data;
    size_t m_Size;
};
} // namespace fuzz

// Aborts, so that libFuzzer keeps the input, when a reader's promise does not hold.
#define FUZZ_CHECK(condition) ((condition) ? (void)0 : fuzz::ContractBroken(#condition, __FILE__, __LINE__))
