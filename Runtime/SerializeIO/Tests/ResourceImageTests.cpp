#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/SerializeIO/BlockCachedReader.h"
#include "Runtime/SerializeIO/ResourceImage.h"
#include "Runtime/SerializeIO/Tests/RecordingCachers.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
int CountReports(const LogCapture& capture, const std::string& message)
{
    int count = 0;
    for (const LogCapture::Entry& entry : capture.Entries())
        count += entry.message == message ? 1 : 0;
    return count;
}

class ResourceImageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(HasFileSystem());
        ASSERT_NE(CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr), nullptr);
        ASSERT_TRUE(m_Folder.IsValid());
    }
    void TearDown() override { DestroyFileSystem(); }

    ScratchFolder m_Folder;
};

TEST_F(ResourceImageTest, LoadsTheWholeFileIntoAnAlignedBuffer)
{
    const std::vector<std::uint8_t> bytes = PatternBytes(10000);
    ASSERT_TRUE(m_Folder.MakeFile("level0.resS", std::string(bytes.begin(), bytes.end())));
    ResourceImage image;
    EXPECT_TRUE(LoadResourceImage(image, core::string((m_Folder / "level0.resS").c_str())));
    ASSERT_NE(image.m_Data, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image.m_Data) % 16, 0u);
    ASSERT_EQ(image.m_DataSize, bytes.size());
    EXPECT_EQ(std::vector<std::uint8_t>(image.m_Data, image.m_Data + image.m_DataSize), bytes);
    FreeResourceImage(image);
    EXPECT_EQ(image.m_Data, nullptr);
    EXPECT_EQ(image.m_DataSize, 0u);
}

TEST_F(ResourceImageTest, UnreadableOrOversizedFilesAreReportedAndLeaveNoData)
{
    struct Case
    {
        const char* name;
        std::uint64_t sparseSize; // 0: no file at all
        const char* message;
    };
    const std::string large = m_Folder / "large.res";
    const Case cases[] = {
        {"missing file", 0, "Resource image couldn't be loaded completely"},
        // A sparse file: nothing of it is read or allocated.
        {"4 GiB file", 0x100000000ull, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.sparseSize != 0)
        {
            ASSERT_TRUE(m_Folder.MakeFile("large.res"));
            ASSERT_EQ(truncate(large.c_str(), static_cast<off_t>(c.sparseSize)), 0);
        }
        LogCapture capture;
        ResourceImage image;
        EXPECT_FALSE(LoadResourceImage(image, core::string(large.c_str())));
        EXPECT_EQ(image.m_Data, nullptr);
        EXPECT_EQ(image.m_DataSize, 0u);
        const std::string expected =
            c.message != nullptr ? c.message
                                 : "Resource image '" + large + "' is 4 GiB or larger and can't be loaded";
        EXPECT_EQ(CountReports(capture, expected), 1);
        FreeResourceImage(image);
    }
}

TEST(ResourceImageFetch, ResolvesReferencesInsideLoadedImagesOnly)
{
    std::vector<std::uint8_t> first = PatternBytes(64);
    std::vector<std::uint8_t> second = PatternBytes(32, 7);
    ResourceImage image0{first.data(), 64};
    ResourceImage image1{second.data(), 32};
    RecordingReadCacher cacher(PatternBytes(16), 256, "level0");
    BlockCachedReader reader;
    reader.SetResourceImages(&image0, &image1, nullptr);
    reader.Bind(cacher, 0, 16);

    const std::string notLoaded = "Resource image for 'level0' couldn't be loaded!";
    const std::string outside = "Resource image for 'level0' does not hold the referenced data!";
    struct Case
    {
        std::int32_t kind;
        std::uint64_t offset, size;
        const std::uint8_t* expected;
        const std::string* report;
    };
    const Case cases[] = {
        {0, 0, 0, first.data(), nullptr},       {1, 10, 22, second.data() + 10, nullptr},
        {0, 64, 0, first.data() + 64, nullptr}, {0, 60, 5, nullptr, &outside},
        {1, 33, 0, nullptr, &outside},          {0, UINT64_MAX, 2, nullptr, &outside},
        {2, 0, 0, nullptr, &notLoaded},         {3, 0, 0, nullptr, &notLoaded},
        {-1, 0, 0, nullptr, &notLoaded},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " offset " << c.offset << " size " << c.size);
        LogCapture capture;
        EXPECT_EQ(reader.FetchResourceImageData(c.kind, c.offset, c.size), c.expected);
        EXPECT_EQ(capture.Entries().size(), c.report != nullptr ? 1u : 0u);
        if (c.report != nullptr)
        {
            EXPECT_EQ(CountReports(capture, *c.report), 1);
        }
    }
    reader.End();

    // Init forgets the images.
    reader.Init();
    reader.Bind(cacher, 0, 16);
    LogCapture capture;
    EXPECT_EQ(reader.FetchResourceImageData(0, 0), nullptr);
    EXPECT_EQ(CountReports(capture, notLoaded), 1);
    reader.End();
}
} // namespace
