#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sched.h>
#include <unistd.h>

#include "Platform/Linux/Services/ProcessorCount.h"

namespace
{
// The affinity test starts this test program again under taskset with this variable naming a
// file: the child then only writes its processor count there and ends, before any test runs.
constexpr const char* kReportVariable = "MOXEL_TEST_PROCESSOR_COUNT_REPORT";

const bool s_ReportedToParent = []
{
    const char* path = std::getenv(kReportVariable);
    if (path == nullptr)
        return false;
    FILE* out = std::fopen(path, "w");
    if (out != nullptr)
    {
        std::fprintf(out, "%d\n", GetProcessorCount());
        std::fclose(out);
    }
    _exit(out != nullptr ? 0 : 1);
}();

int OnlineProcessors()
{
    FILE* tool = popen("getconf _NPROCESSORS_ONLN", "r");
    int reported = 0;
    const int fields = tool != nullptr ? std::fscanf(tool, "%d", &reported) : 0;
    if (tool != nullptr)
        pclose(tool);
    return fields == 1 ? reported : -1;
}

TEST(ProcessorCount, IsTheOnlineProcessorsThisProcessMayRunOn)
{
    ASSERT_FALSE(s_ReportedToParent);
    const int online = OnlineProcessors();
    ASSERT_GE(online, 1);
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    const int permitted = CPU_COUNT(&allowed);

    const int count = GetProcessorCount();
    EXPECT_GE(count, 1);
    EXPECT_LE(count, online);
    EXPECT_EQ(count, permitted < online ? permitted : online);
}

TEST(ProcessorCount, FollowsTheAffinityMaskTasksetGivesAChild)
{
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int first = -1;
    for (int processor = 0; processor < CPU_SETSIZE && first < 0; ++processor)
    {
        if (CPU_ISSET(processor, &allowed))
            first = processor;
    }
    ASSERT_GE(first, 0);

    char folder[] = "/tmp/processor-count-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string report = std::string(folder) + "/count";
    // One processor, then (when this process may use two) a pair: the child counts the mask it was
    // given, not the machine.
    std::string pair = std::to_string(first);
    int expectedPair = 1;
    for (int processor = first + 1; processor < CPU_SETSIZE; ++processor)
    {
        if (CPU_ISSET(processor, &allowed))
        {
            pair += "," + std::to_string(processor);
            expectedPair = 2;
            break;
        }
    }
    const struct
    {
        std::string list;
        int expected;
    } cases[] = {{std::to_string(first), 1}, {pair, expectedPair}};
    for (const auto& c : cases)
    {
        std::remove(report.c_str());
        const std::string command = std::string(kReportVariable) + "='" + report + "' taskset -c " + c.list +
                                    " /proc/" + std::to_string(getpid()) + "/exe";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        FILE* in = std::fopen(report.c_str(), "r");
        ASSERT_NE(in, nullptr) << command;
        int childCount = 0;
        const int fields = std::fscanf(in, "%d", &childCount);
        std::fclose(in);
        ASSERT_EQ(fields, 1);
        EXPECT_EQ(childCount, c.expected) << "taskset -c " << c.list;
    }
    std::remove(report.c_str());
    rmdir(folder);
}
} // namespace
