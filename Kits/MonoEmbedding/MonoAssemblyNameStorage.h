#pragma once
// The room a caller gives mono_assembly_name_parse. The runtime keeps the layout and size of its
// assembly-name record private, so a caller cannot declare one; it passes this storage instead,
// and the embedding layer fills it with a copy of the record the runtime made for the text. A
// runtime whose record does not fit is refused by the parse.

#include <cstddef>

constexpr std::size_t kMonoAssemblyNameStorageSize = 256;

struct alignas(16) MonoAssemblyNameStorage
{
    unsigned char bytes[kMonoAssemblyNameStorageSize];
};
