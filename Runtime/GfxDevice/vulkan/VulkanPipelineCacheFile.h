#pragma once
// The device-wide VkPipelineCache and its file "vulkan_pso_cache.bin" in the application's
// temporary cache folder, kept between runs. Load creates the cache from the file when the file was
// written by this engine version for the same GPU and driver build, else empty; Save writes the
// cache back only when it grew or now belongs to another device. Created, loaded, saved and
// destroyed on the device's thread while nothing creates pipelines.
//
// The file: u32 file version 1; the engine version's five i32; u32 size N of the Vulkan cache data;
// u32 the writing device's driverVersion; then the N bytes vkGetPipelineCacheData gave, which start
// with the standard 32-byte Vulkan cache header. A save writes a temporary file beside it and
// renames it over the old one, so a failed save never leaves a damaged file.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/vulkan/VulkanEntryPoints.h"

// The standard header at the start of Vulkan pipeline cache data.
struct VulkanPipelineCacheHeader
{
    std::uint32_t headerSize;
    std::uint32_t headerVersion;
    std::uint32_t vendorID;
    std::uint32_t deviceID;
    std::uint8_t pipelineCacheUUID[VK_UUID_SIZE];
};
static_assert(sizeof(VulkanPipelineCacheHeader) == 32, "the Vulkan cache header is 32 bytes");

class VulkanPipelineCacheFile
{
public:
    VulkanPipelineCacheFile() = default;
    ~VulkanPipelineCacheFile() { Destroy(); }
    VulkanPipelineCacheFile(const VulkanPipelineCacheFile&) = delete;
    VulkanPipelineCacheFile& operator=(const VulkanPipelineCacheFile&) = delete;

    // The file in the temporary cache folder, for the device described by the properties.
    void Load(VkDevice device, const VkPhysicalDeviceProperties& properties);
    // The file in the given folder (created when missing).
    void Load(VkDevice device, const VkPhysicalDeviceProperties& properties, const core::string& folder);
    void Save();
    void Destroy();

    VkPipelineCache GetCache() const { return m_Cache; }
    const core::string& GetPath() const { return m_Path; }
    std::uint64_t GetRecordedSize() const { return m_RecordedSize; }

private:
    bool HeaderMatchesDevice(const VulkanPipelineCacheHeader& header) const;
    // Reads and checks the file; the cache data (owned, TempAlloc) and its size, or null.
    std::uint8_t* ReadCacheData(std::uint32_t& size);
    void CreateCache(const void* data, std::size_t size);
    bool WriteFile(const std::uint8_t* data, std::uint32_t size) const;

    VkDevice m_Device = VK_NULL_HANDLE;
    VkPipelineCache m_Cache = VK_NULL_HANDLE;
    VulkanPipelineCacheHeader m_RecordedHeader = {};
    std::uint64_t m_RecordedSize = 0;
    core::string m_Path;
    VkPhysicalDeviceProperties m_Properties = {};
};
