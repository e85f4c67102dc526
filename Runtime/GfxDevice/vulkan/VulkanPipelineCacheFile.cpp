#include "Runtime/GfxDevice/vulkan/VulkanPipelineCacheFile.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/VersionNumber.h"
#include "Runtime/VirtualFileSystem/ApplicationFolders.h"

namespace
{
constexpr std::uint32_t kFileVersion = 1;
// Vendors whose cache data differs from the standard in the header version, and in the size the
// data query needs.
constexpr std::uint32_t kVendorIgnoringHeaderVersion = 0x13B5;
constexpr std::uint32_t kVendorAppendingData = 0x5143;

struct FileHeader
{
    std::uint32_t version;
    EngineVersion engineVersion;
    std::uint32_t dataSize;
    std::uint32_t driverVersion;
};
static_assert(sizeof(FileHeader) == 32, "the file header is 32 bytes");

bool SameHeaders(const VulkanPipelineCacheHeader& a, const VulkanPipelineCacheHeader& b, bool compareVersion)
{
    return a.vendorID == b.vendorID && a.deviceID == b.deviceID &&
           (!compareVersion || a.headerVersion == b.headerVersion) &&
           std::memcmp(a.pipelineCacheUUID, b.pipelineCacheUUID, VK_UUID_SIZE) == 0;
}

class ScopedFile
{
public:
    ScopedFile(const char* path, const char* mode) : m_File(std::fopen(path, mode)) {}
    ~ScopedFile() { Close(); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    std::FILE* Get() const { return m_File; }
    // False when the buffered data could not be written.
    bool Close()
    {
        const bool closed = m_File == nullptr || std::fclose(m_File) == 0;
        m_File = nullptr;
        return closed;
    }

private:
    std::FILE* m_File;
};
} // namespace

void VulkanPipelineCacheFile::Load(VkDevice device, const VkPhysicalDeviceProperties& properties)
{
    Load(device, properties, GetTemporaryCachePath());
}

void VulkanPipelineCacheFile::Load(VkDevice device, const VkPhysicalDeviceProperties& properties,
                                   const core::string& folder)
{
    Destroy();
    m_Device = device;
    m_Properties = properties;
    m_RecordedHeader = {};
    m_RecordedSize = 0;
    if (!folder.empty())
        CreateDirectoryRecursive(folder);
    m_Path = folder + "/vulkan_pso_cache.bin";

    std::uint32_t size = 0;
    std::uint8_t* data = ReadCacheData(size);
    if (data == nullptr)
    {
        CreateCache(nullptr, 0);
        return;
    }
    std::memcpy(&m_RecordedHeader, data, sizeof(m_RecordedHeader));
    m_RecordedSize = size;
    LogPrintf("Vulkan PSO: Cache data successfully loaded [size=%d,path=%s]\n", static_cast<int>(size), m_Path.c_str());
    CreateCache(data, size);
    MOXEL_FREE(kMemTempAlloc, data);
    // A cache Vulkan refused to make from the data is made empty instead; nothing is recorded then.
    if (m_Cache == VK_NULL_HANDLE)
    {
        m_RecordedHeader = {};
        m_RecordedSize = 0;
        CreateCache(nullptr, 0);
    }
}

std::uint8_t* VulkanPipelineCacheFile::ReadCacheData(std::uint32_t& size)
{
    const char* path = m_Path.c_str();
    ScopedFile file(path, "rb");
    if (file.Get() == nullptr)
    {
        LogPrintf("Vulkan PSO: cache data not found [path=%s]\n", path);
        return nullptr;
    }
    FileHeader fileHeader;
    if (std::fread(&fileHeader, sizeof(fileHeader), 1, file.Get()) != 1)
    {
        LogPrintf("Vulkan PSO: Failed to read from cache data file [path=%s]\n", path);
        return nullptr;
    }
    if (fileHeader.version != kFileVersion || !(fileHeader.engineVersion == GetCurrentEngineVersion()) ||
        fileHeader.dataSize <= sizeof(VulkanPipelineCacheHeader))
    {
        LogPrintf("Vulkan PSO: Invalid or outdated moxel cache header [path=%s]\n", path);
        return nullptr;
    }
    VulkanPipelineCacheHeader header;
    if (std::fread(&header, sizeof(header), 1, file.Get()) != 1)
    {
        LogPrintf("Vulkan PSO: Failed to read header from cache data file [path=%s]\n", path);
        return nullptr;
    }
    if (!HeaderMatchesDevice(header))
    {
        LogPrintf("Vulkan PSO: Incompatible header found [Size=%lld] [Version=%d] [Vendor=%x] [Device=%x]\n",
                  static_cast<long long>(sizeof(header)), static_cast<int>(header.headerVersion), header.vendorID,
                  header.deviceID);
        return nullptr;
    }
    // The announced size is only believed as far as the file holds it.
    const long position = std::ftell(file.Get());
    const bool measured = position >= 0 && std::fseek(file.Get(), 0, SEEK_END) == 0;
    const long fileLength = measured ? std::ftell(file.Get()) : -1;
    if (!measured || fileLength < 0 || std::fseek(file.Get(), position, SEEK_SET) != 0 ||
        static_cast<std::uint64_t>(fileLength) < sizeof(FileHeader) + static_cast<std::uint64_t>(fileHeader.dataSize))
    {
        LogPrintf("Vulkan PSO: Failed to read cache data [path=%s]\n", path);
        return nullptr;
    }
    std::uint8_t* data = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, fileHeader.dataSize));
    if (data == nullptr)
    {
        LogPrintf("Vulkan PSO: Failed to read cache data [path=%s]\n", path);
        return nullptr;
    }
    std::memcpy(data, &header, sizeof(header));
    const std::size_t rest = fileHeader.dataSize - sizeof(header);
    if (std::fread(data + sizeof(header), 1, rest, file.Get()) != rest)
    {
        LogPrintf("Vulkan PSO: Failed to read cache data [path=%s]\n", path);
        MOXEL_FREE(kMemTempAlloc, data);
        return nullptr;
    }
    size = fileHeader.dataSize;
    return data;
}

void VulkanPipelineCacheFile::CreateCache(const void* data, std::size_t size)
{
    VkPipelineCacheCreateInfo info = {};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_CACHE_CREATE_INFO;
    info.initialDataSize = size;
    info.pInitialData = data;
    m_Cache = VK_NULL_HANDLE;
    if (g_VulkanAPI.vkCreatePipelineCache(m_Device, &info, nullptr, &m_Cache) != VK_SUCCESS)
        m_Cache = VK_NULL_HANDLE;
}

bool VulkanPipelineCacheFile::HeaderMatchesDevice(const VulkanPipelineCacheHeader& header) const
{
    VulkanPipelineCacheHeader device = {};
    device.headerVersion = VK_PIPELINE_CACHE_HEADER_VERSION_ONE;
    device.vendorID = m_Properties.vendorID;
    device.deviceID = m_Properties.deviceID;
    std::memcpy(device.pipelineCacheUUID, m_Properties.pipelineCacheUUID, VK_UUID_SIZE);
    return SameHeaders(header, device, m_Properties.vendorID != kVendorIgnoringHeaderVersion);
}

void VulkanPipelineCacheFile::Save()
{
    // No cache, nothing to save (a cache that could not even be made empty).
    if (m_Cache == VK_NULL_HANDLE)
        return;
    std::size_t size = 0;
    g_VulkanAPI.vkGetPipelineCacheData(m_Device, m_Cache, &size, nullptr);
    if (size < sizeof(VulkanPipelineCacheHeader) + 1)
    {
        LogPrintf("Vulkan PSO: No pipeline cache data available, skipping save to disk size[%lld]\n",
                  static_cast<long long>(size));
        return;
    }
    VulkanPipelineCacheHeader header = {};
    std::size_t headerSize = sizeof(header);
    g_VulkanAPI.vkGetPipelineCacheData(m_Device, m_Cache, &headerSize, &header);
    if (header.headerSize != headerSize || headerSize != sizeof(header))
    {
        LogPrintf("Vulkan PSO: Inconsistent pipeline cache header size[%lld], newDataSize[%lld]\n",
                  static_cast<long long>(headerSize), static_cast<long long>(size));
        return;
    }
    if (!HeaderMatchesDevice(header))
    {
        LogPrintf("Vulkan PSO: Invalid vulkan pipeline cache header, skipping save to disk\n");
        return;
    }
    const std::uint64_t bufferSize =
        m_Properties.vendorID == kVendorAppendingData ? size + m_RecordedSize : static_cast<std::uint64_t>(size);
    const bool headerChanged =
        !SameHeaders(header, m_RecordedHeader, m_Properties.vendorID != kVendorIgnoringHeaderVersion);
    if (!headerChanged && m_RecordedSize >= bufferSize)
    {
        LogPrintf("Vulkan PSO: Pipeline cache has not changed skipping save handle[%llx]\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_Cache)));
        return;
    }
    // The file stores the size in 32 bits.
    if (bufferSize > 0xFFFFFFFFu)
        return;
    std::uint8_t* data = static_cast<std::uint8_t*>(MOXEL_MALLOC_NULL(kMemTempAlloc, bufferSize));
    if (data == nullptr)
        return;
    std::size_t written = bufferSize;
    const VkResult result = g_VulkanAPI.vkGetPipelineCacheData(m_Device, m_Cache, &written, data);
    LogPrintf("Vulkan PSO: data extracted [first call size=%d, new size=%d, old size=%d, incomplete=%d]\n",
              static_cast<int>(size), static_cast<int>(written), static_cast<int>(m_RecordedSize),
              result == VK_INCOMPLETE ? 1 : 0);
    const bool sizeChanged = written > m_RecordedSize;
    if (written > bufferSize || (result != VK_SUCCESS && result != VK_INCOMPLETE))
        written = 0;
    if (written > 0 && (headerChanged || sizeChanged))
    {
        const bool success = WriteFile(data, static_cast<std::uint32_t>(written));
        LogPrintf("Vulkan PSO: Saved size[%d] path[%s] success=%d headerChanged=%d sizeChanged=%d\n",
                  static_cast<int>(written), m_Path.c_str(), success ? 1 : 0, headerChanged ? 1 : 0,
                  sizeChanged ? 1 : 0);
        if (success)
        {
            m_RecordedHeader = header;
            m_RecordedSize = written;
        }
    }
    else
    {
        LogPrintf("Vulkan PSO: Pipeline cache has not changed skipping save handle[%llx]\n",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(m_Cache)));
    }
    MOXEL_FREE(kMemTempAlloc, data);
}

bool VulkanPipelineCacheFile::WriteFile(const std::uint8_t* data, std::uint32_t size) const
{
    const core::string temporaryPath = m_Path + ".tmp";
    ScopedFile file(temporaryPath.c_str(), "wb");
    if (file.Get() == nullptr)
    {
        LogPrintf("Vulkan PSO: Failed to open pipeline cache data file for writing path[%s]\n", m_Path.c_str());
        return false;
    }
    FileHeader fileHeader = {kFileVersion, GetCurrentEngineVersion(), size, m_Properties.driverVersion};
    bool success = std::fwrite(&fileHeader, sizeof(fileHeader), 1, file.Get()) == 1 &&
                   std::fwrite(data, 1, size, file.Get()) == size;
    success = file.Close() && success;
    if (success)
        success = std::rename(temporaryPath.c_str(), m_Path.c_str()) == 0;
    if (!success)
        std::remove(temporaryPath.c_str());
    return success;
}

void VulkanPipelineCacheFile::Destroy()
{
    if (m_Cache != VK_NULL_HANDLE)
        g_VulkanAPI.vkDestroyPipelineCache(m_Device, m_Cache, nullptr);
    m_Cache = VK_NULL_HANDLE;
    m_Path.clear();
}
