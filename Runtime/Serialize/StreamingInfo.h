#pragma once
// A reference to bytes kept in a separate resource file beside the serialized data: where they
// start, how many there are, and the resource file's path. Transfer bodies hand it to the visitors'
// TransferStreamingInfo step, which gives it the fixed form offset, size, path.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

struct StreamingInfo
{
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    core::string path;
};
