#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

#include "Platform/Linux/Services/ProcessorCount.h"

namespace
{
TEST(ProcessorCount, IsTheNumberOfOnlineProcessors)
{
    const int count = GetProcessorCount();
    EXPECT_GE(count, 1);
    EXPECT_EQ(count, static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));

    // The same number as the system's own configuration tool reports.
    FILE* tool = popen("getconf _NPROCESSORS_ONLN", "r");
    ASSERT_NE(tool, nullptr);
    int reported = 0;
    const int fields = std::fscanf(tool, "%d", &reported);
    pclose(tool);
    ASSERT_EQ(fields, 1);
    EXPECT_EQ(count, reported);
}
} // namespace
