#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Archive/Tests/ArchiveMutation.h"
#include "Runtime/Archive/Tests/ArchiveSectionsParse.h"
#include "Runtime/Archive/Tests/ArchiveTestBytes.h"
#include "Runtime/Logging/Tests/LogCapture.h"

namespace
{
class ArchiveHeaderMutation : public ArchiveFixture
{
};

TEST_F(ArchiveHeaderMutation, MutatedHeadersNeverCrashOrOverAllocate)
{
    LogCapture capture; // refusals are reported; only the outcome matters here
    std::mt19937 random(20260615);
    const std::vector<std::string> seeds = archivetest::SeedArchives();
    // The seeds themselves parse.
    for (const std::string& seed : seeds)
    {
        FileAccessor file;
        ASSERT_TRUE(OpenRead(file, "/fuzz.bin", seed));
        ArchiveStorageHeader header;
        ArchiveBlocksInfo info;
        ArchiveDirectory directory;
        EXPECT_EQ(archivetest::ParseArchiveSections(file, header, info, directory), 0)
            << &seed - seeds.data();
    }
    int outcomes[3] = {0, 0, 0};
    for (int round = 0; round < 4000; ++round)
    {
        std::string bytes = seeds[static_cast<size_t>(round) % seeds.size()];
        const int mutations = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < mutations; ++i)
            archivetest::Mutate(bytes, random);
        FileAccessor file;
        ASSERT_TRUE(OpenRead(file, "/fuzz.bin", bytes));
        ArchiveStorageHeader header;
        ArchiveBlocksInfo info;
        ArchiveDirectory directory;
        const int status = archivetest::ParseArchiveSections(file, header, info, directory);
        ASSERT_TRUE(status >= -1 && status <= 1) << round;
        ++outcomes[status + 1];
        // Whatever was read, the lists never outgrow the bytes that describe them.
        ASSERT_LE(info.blocks.size(), bytes.size() / 10 + 1) << round;
        ASSERT_LE(directory.size(), bytes.size() / 9 + 1) << round;
        ASSERT_LE(header.playerVersion.size(), kArchiveMaxVersionLength);
        for (const ArchiveNode& node : directory)
            ASSERT_LE(node.path.size(), kArchiveMaxPathLength);
    }
    // The mutations reach every outcome, so the loop exercises more than the first check.
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
    EXPECT_GT(outcomes[2], 0);
}
} // namespace
