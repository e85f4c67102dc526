#include "Runtime/SerializeIO/ResourceImage.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr std::uint64_t kMaxResourceImageSize = 0xFFFFFFFFull;
constexpr std::size_t kResourceImageAlignment = 16;
} // namespace

bool LoadResourceImage(ResourceImage& image, const core::string& path)
{
    image.m_Data = nullptr;
    image.m_DataSize = 0;
    const std::uint64_t length = GetFileLength(path);
    if (length > kMaxResourceImageSize)
    {
        ErrorString(
            FormatString("Resource image '%s' is 4 GiB or larger and can't be loaded", path.c_str()).c_str());
        return false;
    }

    image.m_DataSize = static_cast<std::uint32_t>(length);
    if (length != 0)
    {
        image.m_Data = static_cast<std::uint8_t*>(
            MOXEL_MALLOC_ALIGNED(kMemResource, static_cast<std::size_t>(length), kResourceImageAlignment));
        if (image.m_Data == nullptr)
        {
            image.m_DataSize = 0;
            return false;
        }
    }

    std::uint64_t got = 0;
    File file;
    const bool opened = file.Open(path, 0, 0);
    if (opened && length != 0)
        got = file.Read(0, image.m_Data, length);
    file.Close();
    if (!opened || got != length)
    {
        if (got < length)
            std::memset(image.m_Data + got, 0, static_cast<std::size_t>(length - got));
        ErrorString("Resource image couldn't be loaded completely");
        return false;
    }
    return true;
}

void FreeResourceImage(ResourceImage& image)
{
    if (image.m_Data != nullptr)
        MOXEL_FREE(kMemResource, image.m_Data);
    image.m_Data = nullptr;
    image.m_DataSize = 0;
}
