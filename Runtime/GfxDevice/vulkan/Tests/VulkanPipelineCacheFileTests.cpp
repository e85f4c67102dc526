#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/vulkan/Tests/VulkanDeviceTest.h"
#include "Runtime/GfxDevice/vulkan/VulkanPipelineCacheFile.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Utilities/VersionNumber.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
std::vector<std::uint8_t> g_FakeCacheData;
int g_CacheDataQueries = 0;

// What lavapipe cannot give: cache data beyond the header (its caches stay header-only).
VKAPI_ATTR VkResult VKAPI_CALL FakeGetPipelineCacheData(VkDevice, VkPipelineCache, size_t* size, void* data)
{
    ++g_CacheDataQueries;
    if (data == nullptr)
    {
        *size = g_FakeCacheData.size();
        return VK_SUCCESS;
    }
    const size_t copied = std::min(*size, g_FakeCacheData.size());
    std::memcpy(data, g_FakeCacheData.data(), copied);
    *size = copied;
    return copied < g_FakeCacheData.size() ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR VkResult VKAPI_CALL RefusingCreatePipelineCache(VkDevice, const VkPipelineCacheCreateInfo*,
                                                           const VkAllocationCallbacks*, VkPipelineCache* cache)
{
    *cache = VK_NULL_HANDLE;
    return VK_ERROR_OUT_OF_HOST_MEMORY;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <class T>
void Append(std::vector<std::uint8_t>& bytes, const T& value)
{
    const std::uint8_t* raw = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}
} // namespace

class VulkanPipelineCacheFileTest : public VulkanDeviceTest
{
protected:
    void SetUp() override
    {
        VulkanDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        g_VulkanAPI.vkGetPhysicalDeviceProperties(m_Context->physicalDevice, &m_Properties);
        m_Path = m_Folder / "vulkan_pso_cache.bin";
    }

    VulkanPipelineCacheHeader DeviceHeader() const
    {
        VulkanPipelineCacheHeader header = {32, VK_PIPELINE_CACHE_HEADER_VERSION_ONE, m_Properties.vendorID,
                                            m_Properties.deviceID, {}};
        std::memcpy(header.pipelineCacheUUID, m_Properties.pipelineCacheUUID, VK_UUID_SIZE);
        return header;
    }

    // A file as the device writes it, with the given cache header and extra bytes after it.
    std::vector<std::uint8_t> MakeFile(const VulkanPipelineCacheHeader& header, std::uint32_t extraBytes,
                                       const EngineVersion& version, std::uint32_t announcedSize = 0) const
    {
        std::vector<std::uint8_t> bytes;
        Append(bytes, std::uint32_t{1});
        Append(bytes, version);
        Append(bytes, announcedSize != 0 ? announcedSize : std::uint32_t{32} + extraBytes);
        Append(bytes, m_Properties.driverVersion);
        Append(bytes, header);
        bytes.insert(bytes.end(), extraBytes, 0);
        return bytes;
    }

    VkPhysicalDeviceProperties m_Properties = {};
    ScratchFolder m_Folder;
    std::string m_Path;
};

TEST_F(VulkanPipelineCacheFileTest, MissingFileGivesAnEmptyCacheAndOneLine)
{
    LogCapture log;
    VulkanPipelineCacheFile file;
    file.Load(m_Device, m_Properties, m_Folder.Path().c_str());
    EXPECT_NE(file.GetCache(), VK_NULL_HANDLE);
    EXPECT_EQ(file.GetRecordedSize(), 0u);
    EXPECT_EQ(log.Output(), "Vulkan PSO: cache data not found [path=" + m_Path + "]\n");
}

TEST_F(VulkanPipelineCacheFileTest, DamagedOrForeignFilesGiveEmptyCachesWithTheirLines)
{
    VulkanPipelineCacheHeader otherDevice = DeviceHeader();
    otherDevice.deviceID ^= 1;
    VulkanPipelineCacheHeader otherDriver = DeviceHeader();
    otherDriver.pipelineCacheUUID[3] ^= 0x40;
    VulkanPipelineCacheHeader otherVersion = DeviceHeader();
    otherVersion.headerVersion = 2;
    EngineVersion older = GetCurrentEngineVersion();
    older.minor += 1;
    const EngineVersion current = GetCurrentEngineVersion();
    std::vector<std::uint8_t> truncated = MakeFile(DeviceHeader(), 64, current);
    truncated.resize(truncated.size() - 1);
    const std::vector<std::uint8_t> whole = MakeFile(DeviceHeader(), 4, current);
    char incompatibleLine[160];
    std::snprintf(incompatibleLine, sizeof(incompatibleLine),
                  "Vulkan PSO: Incompatible header found [Size=32] [Version=1] [Vendor=%x] [Device=%x]\n",
                  m_Properties.vendorID, m_Properties.deviceID ^ 1);
    const std::string path = "[path=" + m_Path + "]\n";
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::string line;
    };
    const Case cases[] = {
        {"another engine version", MakeFile(DeviceHeader(), 4, older), "Vulkan PSO: Invalid or outdated moxel cache header " + path},
        {"no data after the header", MakeFile(DeviceHeader(), 0, current), "Vulkan PSO: Invalid or outdated moxel cache header " + path},
        {"another GPU model", MakeFile(otherDevice, 4, current), incompatibleLine},
        {"another driver build", MakeFile(otherDriver, 4, current), "Vulkan PSO: Incompatible header found [Size=32]"},
        {"another header version", MakeFile(otherVersion, 4, current), "Vulkan PSO: Incompatible header found [Size=32] [Version=2]"},
        {"short file header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 20), "Vulkan PSO: Failed to read from cache data file " + path},
        {"short cache header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40), "Vulkan PSO: Failed to read header from cache data file " + path},
        {"truncated data", truncated, "Vulkan PSO: Failed to read cache data " + path},
        {"size beyond the file", MakeFile(DeviceHeader(), 4, current, 0xFFFFFFF0u), "Vulkan PSO: Failed to read cache data " + path},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteBytes(m_Path, c.bytes);
        LogCapture log;
        VulkanPipelineCacheFile file;
        file.Load(m_Device, m_Properties, m_Folder.Path().c_str());
        EXPECT_NE(file.GetCache(), VK_NULL_HANDLE);
        EXPECT_EQ(file.GetRecordedSize(), 0u);
        EXPECT_EQ(log.Output().rfind(c.line, 0), 0u) << log.Output();
    }
}

TEST_F(VulkanPipelineCacheFileTest, SavesOnlyWhatGrewThroughATemporaryFile)
{
    WriteBytes(m_Path, MakeFile(DeviceHeader(), 4, GetCurrentEngineVersion()));
    const std::vector<std::uint8_t> original = ReadBytes(m_Path);
    VulkanPipelineCacheFile file;
    {
        LogCapture log;
        file.Load(m_Device, m_Properties, m_Folder.Path().c_str());
        EXPECT_EQ(log.Output(), "Vulkan PSO: Cache data successfully loaded [size=36,path=" + m_Path + "]\n");
    }
    ASSERT_NE(file.GetCache(), VK_NULL_HANDLE);
    EXPECT_EQ(file.GetRecordedSize(), 36u);
    {
        // Lavapipe's own data is the header alone.
        LogCapture log;
        file.Save();
        EXPECT_EQ(log.Output(), "Vulkan PSO: No pipeline cache data available, skipping save to disk size[32]\n");
        EXPECT_EQ(ReadBytes(m_Path), original);
    }

    ScopedEntryPoint<PFN_vkGetPipelineCacheData> fake(g_VulkanAPI.vkGetPipelineCacheData, &FakeGetPipelineCacheData);
    g_FakeCacheData.clear();
    Append(g_FakeCacheData, DeviceHeader());
    g_FakeCacheData.resize(36, 0);
    {
        LogCapture log;
        file.Save();
        EXPECT_NE(log.Output().find("Pipeline cache has not changed skipping save"), std::string::npos) << log.Output();
        EXPECT_EQ(ReadBytes(m_Path), original);
    }
    for (std::size_t i = 36; i < 100; ++i)
        g_FakeCacheData.push_back(static_cast<std::uint8_t>(i));
    {
        LogCapture log;
        file.Save();
        EXPECT_NE(log.Output().find("Vulkan PSO: data extracted [first call size=100, new size=100, old size=36, "
                                    "incomplete=0]\n"),
                  std::string::npos)
            << log.Output();
        EXPECT_NE(log.Output().find("Vulkan PSO: Saved size[100] path[" + m_Path +
                                    "] success=1 headerChanged=0 sizeChanged=1\n"),
                  std::string::npos)
            << log.Output();
    }
    const std::vector<std::uint8_t> saved = ReadBytes(m_Path);
    ASSERT_EQ(saved.size(), 132u);
    std::uint32_t announced = 0;
    std::memcpy(&announced, saved.data() + 24, 4);
    EXPECT_EQ(announced, 100u);
    EXPECT_TRUE(std::equal(g_FakeCacheData.begin(), g_FakeCacheData.end(), saved.begin() + 32));
    EXPECT_FALSE(std::ifstream(m_Path + ".tmp").good());
    EXPECT_EQ(file.GetRecordedSize(), 100u);
    // Saved once, the same data again writes nothing.
    {
        LogCapture log;
        file.Save();
        EXPECT_NE(log.Output().find("Pipeline cache has not changed skipping save"), std::string::npos);
    }
}

TEST_F(VulkanPipelineCacheFileTest, AppendingVendorExtractsEveryTimeButWritesOnlyGrowth)
{
    VkPhysicalDeviceProperties faked = m_Properties;
    faked.vendorID = 0x5143;
    m_Properties = faked;
    WriteBytes(m_Path, MakeFile(DeviceHeader(), 40, GetCurrentEngineVersion()));
    const std::vector<std::uint8_t> original = ReadBytes(m_Path);
    VulkanPipelineCacheFile file;
    file.Load(m_Device, faked, m_Folder.Path().c_str());
    ASSERT_EQ(file.GetRecordedSize(), 72u);
    ScopedEntryPoint<PFN_vkGetPipelineCacheData> fake(g_VulkanAPI.vkGetPipelineCacheData, &FakeGetPipelineCacheData);
    g_FakeCacheData.clear();
    Append(g_FakeCacheData, DeviceHeader());
    g_FakeCacheData.resize(60, 7);
    LogCapture log;
    file.Save();
    EXPECT_NE(log.Output().find("data extracted [first call size=60, new size=60, old size=72, incomplete=0]"),
              std::string::npos)
        << log.Output();
    EXPECT_NE(log.Output().find("Pipeline cache has not changed skipping save"), std::string::npos);
    EXPECT_EQ(ReadBytes(m_Path), original);
}

TEST_F(VulkanPipelineCacheFileTest, ACacheThatCannotBeMadeIsNeverSaved)
{
    ScopedEntryPoint<PFN_vkCreatePipelineCache> refusing(g_VulkanAPI.vkCreatePipelineCache,
                                                         &RefusingCreatePipelineCache);
    ScopedEntryPoint<PFN_vkGetPipelineCacheData> fake(g_VulkanAPI.vkGetPipelineCacheData, &FakeGetPipelineCacheData);
    g_CacheDataQueries = 0;
    VulkanPipelineCacheFile file;
    file.Load(m_Device, m_Properties, m_Folder.Path().c_str());
    EXPECT_EQ(file.GetCache(), VK_NULL_HANDLE);
    file.Save();
    EXPECT_EQ(g_CacheDataQueries, 0);
    EXPECT_FALSE(std::ifstream(m_Path).good());
}
