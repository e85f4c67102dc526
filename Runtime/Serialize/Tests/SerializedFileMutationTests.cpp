#include <gtest/gtest.h>

#include <random>

#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/Tests/SerializedFileMutation.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

using namespace serializedtest;

TEST_F(SerializedFileTest, SeedFilesOpenAndReadCleanly)
{
    for (const Bytes& seed : MutationSeedFiles())
    {
        LogCapture capture;
        SerializedFile* file = MOXEL_NEW(SerializedFile, kMemSerialization, kMemSerialization);
        EXPECT_EQ(file->OpenWithCacher(MOXEL_NEW(VectorCacher, kMemSerialization, seed, "seed.assets"),
                                       nullptr, 0, 0, -1),
                  kSerializedFileOpenSuccess);
        file->Release();
        EXPECT_TRUE(ParseAndReadFile(seed));
        EXPECT_TRUE(capture.Entries().empty());
    }
}

TEST_F(SerializedFileTest, MutatedFilesAreRefusedOrReadWithinTheirBytes)
{
    const std::vector<Bytes> seeds = MutationSeedFiles();
    std::mt19937 random(20240611);
    // Damaged files report through the log; keep its output out of the test's.
    LogCapture capture;
    int opened = 0;
    for (int round = 0; round < 3000; ++round)
    {
        Bytes bytes = seeds[static_cast<size_t>(round) % seeds.size()];
        MutateFile(bytes, random);
        bool didOpen = false;
        ASSERT_TRUE(ParseAndReadFile(bytes, &didOpen)) << "round " << round;
        opened += didOpen ? 1 : 0;
    }
    // Mutations that miss the metadata leave files that still open: the loop exercised object reads.
    EXPECT_GT(opened, 0);
}
