// The path-name operations on any text: normalising is idempotent and leaves no "." component,
// no empty component and, for relative results, no ".." and no leading '/'; volume stripping
// and the component helpers stay within the text they are given.

#include <cstring>

#include "Runtime/Utilities/PathNameUtility.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
bool HasComponent(const core::string& path, const char* component)
{
    const dynamic_array<core::string> parts = SplitPathNameComponents(path.c_str(), path.size());
    for (const core::string& part : parts)
    {
        if (part == component)
            return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const bool relative = (input.TakeByte() & 1) != 0;
    // Paths are texts up to their first NUL.
    const core::string path(input.RestAsText(), strnlen(input.RestAsText(), input.RestSize()), kMemTempAlloc);

    const core::string normalized = NormalizePathName(path, relative);
    FUZZ_CHECK(NormalizePathName(normalized, relative) == normalized);
    FUZZ_CHECK(!HasComponent(normalized, "."));
    FUZZ_CHECK(normalized.find("//") == core::string::npos);
    if (relative)
        FUZZ_CHECK(!HasComponent(normalized, "..") && (normalized.empty() || normalized[0] != '/'));

    const core::string stripped = StripPathNameVolume(path);
    FUZZ_CHECK(stripped.size() <= path.size());
    NormalizePathNameWithoutVolume(path, relative);

    const char* last = GetLastPathNameComponent(path.c_str(), path.size());
    FUZZ_CHECK(last >= path.c_str() && last <= path.c_str() + path.size());
    const char* extension = GetPathNameExtension(path.c_str(), path.size());
    FUZZ_CHECK((extension >= path.c_str() && extension <= path.c_str() + path.size()) || *extension == '\0');
    const core::string parent = DeleteLastPathNameComponent(path);
    FUZZ_CHECK(parent.size() <= path.size());
    DeletePathNameExtension(path);
    GetPathNameExtension(path);
    IsVisiblePathName(path);
    const char* below = SkipPathNamePrefix(path.c_str(), normalized.c_str(), normalized.size(), relative);
    FUZZ_CHECK(below >= path.c_str() && below <= path.c_str() + path.size());

    core::string slashes = path;
    ConvertSeparatorsToForwardSlashes(slashes);
    FUZZ_CHECK(slashes.size() == path.size() && slashes.find('\\') == core::string::npos);
    return 0;
}
