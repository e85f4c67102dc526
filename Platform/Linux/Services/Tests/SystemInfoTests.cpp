#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "Platform/Linux/Services/KeyValueLines.h"
#include "Platform/Linux/Services/SystemInfo.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
// The first line a shell command prints, without its line feed.
std::string CommandOutput(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "<no pipe>";
    char buffer[4096] = {};
    const bool read = std::fgets(buffer, sizeof(buffer), pipe) != nullptr;
    pclose(pipe);
    std::string line = read ? buffer : "";
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    return line;
}

long long CommandNumber(const std::string& command)
{
    return std::atoll(CommandOutput(command).c_str());
}

std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

TEST(KeyValueLines, SplitAtTheFirstColonAndTrimBlanks)
{
    std::istringstream input("model name\t: Some CPU @ 2.40GHz\n"
                             "no colon here\n"
                             "nothing after:\n"
                             "\n"
                             "url :  http://host:80/x  \n"
                             "blank value:  \t\n"
                             ":no key\n"
                             "model name\t: Second CPU");
    KeyValueList pairs(kMemDynamicArray);
    ParseKeyValueLines(input, pairs);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"model name", "Some CPU @ 2.40GHz"}, {"url", "http://host:80/x"}, {"blank value", ""},
        {"", "no key"},                        {"model name", "Second CPU"},
    };
    ASSERT_EQ(pairs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(Str(pairs[i].first), expected[i].first) << i;
        EXPECT_EQ(Str(pairs[i].second), expected[i].second) << i;
    }
    EXPECT_EQ(Str(FindKeyValue(pairs, "model name", false)), "Some CPU @ 2.40GHz");
    EXPECT_EQ(Str(FindKeyValue(pairs, "model name", true)), "Second CPU");
    EXPECT_EQ(Str(FindKeyValue(pairs, "Model name", false)), "");
}

class SystemInfoTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Folder.IsValid()); }

    std::string WriteScript(const std::string& name, const std::string& body) const
    {
        const std::string path = m_Folder / name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), 0755);
        return path;
    }

    std::string WriteFile(const std::string& name, const std::string& contents) const
    {
        std::ofstream(m_Folder / name) << contents;
        return m_Folder / name;
    }

    ScratchFolder m_Folder;
};

utsname Names(const char* sysname, const char* release, const char* machine)
{
    utsname names{};
    std::snprintf(names.sysname, sizeof(names.sysname), "%s", sysname);
    std::snprintf(names.release, sizeof(names.release), "%s", release);
    std::snprintf(names.machine, sizeof(names.machine), "%s", machine);
    return names;
}

TEST_F(SystemInfoTest, OperatingSystemTextFromUnameAndTheDistributionTool)
{
    // The tool is asked for exactly the two fields; other arguments make it fail.
    const std::string ubuntu = WriteScript(
        "ubuntu", "[ \"$#\" = 2 ] && [ \"$1\" = --id ] && [ \"$2\" = --release ] || exit 3\n"
                  "printf 'Distributor ID:\\tUbuntu\\nRelease:\\t18.04\\n'\n");
    const std::string failing = WriteScript("failing", "printf 'Distributor ID:\\tUbuntu\\n'; exit 1\n");
    const std::string releaseOnly = WriteScript("release", "printf 'Release:\\t12\\n'\n");
    const std::string twice = WriteScript("twice", "printf 'Distributor ID: A\\nDistributor ID: B\\nRelease: 1\\n'\n");
    const std::string notExecutable = WriteFile("plain", "Distributor ID: X\n");

    struct Case
    {
        const char* release;
        const char* machine;
        std::string tool;
        const char* expected;
    };
    const Case cases[] = {
        {"4.15.0-20", "x86_64", ubuntu, "Linux 4.15 Ubuntu 18.04 64bit"},
        {"4.15.0-20", "x86_64", failing, "Linux 4.15 unknown 64bit"},
        {"4.15.0-20", "x86_64", m_Folder / "missing", "Linux 4.15 unknown 64bit"},
        {"4.15.0-20", "x86_64", notExecutable, "Linux 4.15 unknown 64bit"},
        {"6.1.0", "x86_64", releaseOnly, "Linux 6.1  12 64bit"},
        {"6.1.0", "x86_64", twice, "Linux 6.1 B 1 64bit"},
        {"5", "i686", ubuntu, "Linux 5.000 Ubuntu 18.04 32bit"},
        {"", "aarch64", ubuntu, "Linux 000.000 Ubuntu 18.04 32bit"},
        {"..3..", "x86_64", ubuntu, "Linux 3.000 Ubuntu 18.04 64bit"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(GetOperatingSystemFrom(Names("Linux", c.release, c.machine), c.tool.c_str())), c.expected)
            << c.release << " " << c.tool;
}

TEST_F(SystemInfoTest, OperatingSystemAgreesWithUnameAndLsbRelease)
{
    const std::string release = CommandOutput("uname -r");
    const std::string major = release.substr(0, release.find('.'));
    const std::string rest = release.substr(release.find('.') + 1);
    const std::string minor = rest.substr(0, rest.find('.'));
    std::string distribution = "unknown";
    struct stat info;
    if (stat("/usr/bin/lsb_release", &info) == 0)
        distribution = CommandOutput("/usr/bin/lsb_release -si") + " " + CommandOutput("/usr/bin/lsb_release -sr");
    const std::string architecture = CommandOutput("uname -m") == "x86_64" ? "64bit" : "32bit";
    EXPECT_EQ(Str(GetOperatingSystem()),
              CommandOutput("uname -s") + " " + major + "." + minor + " " + distribution + " " + architecture);
    EXPECT_STREQ(GetOperatingSystemName(), "Linux");
    EXPECT_STREQ(GetDeviceModel(), "PC");
    EXPECT_STREQ(GetKernelRelease(), release.c_str());
    EXPECT_EQ(GetKernelRelease(), GetKernelRelease()) << "kept once";
    EXPECT_EQ(GetKernelVersionNumber(), std::atoi(major.c_str()) * 100 + std::atoi(minor.c_str()));
}

TEST_F(SystemInfoTest, ProcessorTextAndClockFromCpuInfo)
{
    struct Case
    {
        const char* contents;
        const char* type;
        int megahertz;
    };
    const Case cases[] = {
        {"processor\t: 0\nmodel name\t: First CPU\ncpu MHz\t\t: 799.998\n\nprocessor\t: 1\n"
         "model name\t: Second CPU\ncpu MHz\t\t: 2400.000\n",
         "First CPU", 799},
        {"processor\t: 0\nBogoMIPS\t: 48.00\n", "", 0},
        {"", "", 0},
    };
    for (const Case& c : cases)
    {
        const std::string path = WriteFile("cpuinfo", c.contents);
        EXPECT_EQ(Str(GetProcessorTypeFrom(path.c_str())), c.type);
        EXPECT_EQ(GetProcessorFrequencyMHzFrom(path.c_str()), c.megahertz);
    }
    EXPECT_EQ(Str(GetProcessorTypeFrom((m_Folder / "missing").c_str())), "");
    EXPECT_EQ(GetProcessorFrequencyMHzFrom((m_Folder / "missing").c_str()), 0);

    // This machine's own file, read by the system's tools.
    const std::string model =
        CommandOutput("grep -m1 '^model name' /proc/cpuinfo | sed 's/^[^:]*:[ \\t]*//; s/[ \\t]*$//'");
    EXPECT_EQ(Str(GetProcessorType()), model);
}

TEST(SystemInfo, MemoryAgreesWithGetconfAndMeminfo)
{
    const long long pages = CommandNumber("getconf _PHYS_PAGES");
    const long long pageSize = CommandNumber("getconf PAGESIZE");
    ASSERT_GT(pages, 0);
    const int physical = GetPhysicalMemoryMB();
    EXPECT_EQ(physical, pages * pageSize / 1048576);
    const long long totalKB = CommandNumber("awk '/^MemTotal:/ {print $2}' /proc/meminfo");
    EXPECT_EQ(physical, totalKB / 1024);

    // In use: total less free, which moves while the test runs.
    const long long freeKB = CommandNumber("awk '/^MemFree:/ {print $2}' /proc/meminfo");
    const long long used = (totalKB - freeKB) / 1024;
    EXPECT_NEAR(GetUsedMemoryMB(), used, 256);
    EXPECT_GE(GetUsedMemoryFromPagesMB(), 0);
    EXPECT_LE(GetUsedMemoryFromPagesMB(), physical);
}

TEST(SystemInfo, HostNameIsTheSystemsAndKept)
{
    const char* name = GetDeviceName();
    EXPECT_EQ(std::string(name), CommandOutput("cat /proc/sys/kernel/hostname"));
    EXPECT_EQ(GetDeviceName(), name);
}

TEST(SystemInfo, ExecutableSizeIsTheRunningFilesSize)
{
    struct stat info;
    ASSERT_EQ(stat("/proc/self/exe", &info), 0);
    EXPECT_EQ(GetExecutableFileSize(), static_cast<std::uint32_t>(info.st_size));
    std::ifstream address("/sys/class/net/eth0/address");
    std::string line;
    std::getline(address, line);
    EXPECT_EQ(Str(GetEth0MacAddress()), line);
}

// The identifier the hardware addresses give, worked out with the C library's interface list,
// the kernel's interface files and the md5sum tool.
std::string ExpectedHardwareIdentifier(const std::string& scratch)
{
    std::string records;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return "<no list>";
    for (ifaddrs* item = list; item != nullptr; item = item->ifa_next)
    {
        if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET ||
            (item->ifa_flags & ~static_cast<unsigned>(IFF_LOOPBACK) & 0xFFFF) == 0)
            continue;
        std::string device = item->ifa_name;
        device = device.substr(0, device.find(':'));
        std::ifstream typeFile("/sys/class/net/" + device + "/type");
        std::ifstream addressFile("/sys/class/net/" + device + "/address");
        unsigned type = 0;
        std::string address;
        typeFile >> type;
        addressFile >> address;
        char record[16] = {static_cast<char>(type & 0xFF), static_cast<char>(type >> 8)};
        for (size_t i = 0; i * 3 + 1 < address.size() && i < 14; ++i)
            record[2 + i] = static_cast<char>(std::strtoul(address.substr(i * 3, 2).c_str(), nullptr, 16));
        records.append(record, sizeof(record));
    }
    freeifaddrs(list);
    const std::string path = scratch + "/records";
    std::ofstream(path, std::ios::binary) << records;
    return CommandOutput("md5sum < '" + path + "' | cut -d' ' -f1");
}

TEST(SystemInfoDeathTest, HardwareIdentifierIsTheMD5OfTheInterfaceAddresses)
{
    ScratchFolder scratch;
    const std::string expected = ExpectedHardwareIdentifier(scratch.Path());
    ASSERT_EQ(expected.size(), 32u) << expected;
    // The identifier is kept for the process, so it is computed in a child with an empty cache.
    EXPECT_EXIT(
        {
            const char* identifier = GetHardwareAddressIdentifier();
            if (expected != identifier || GetDeviceUniqueIdentifier() != identifier)
            {
                fprintf(stderr, "identifier %s, expected %s\n", identifier, expected.c_str());
                _exit(1);
            }
            _exit(0);
        },
        testing::ExitedWithCode(0), "");
}

TEST(SystemInfoDeathTest, DeviceIdentifierIsTheMachineId)
{
    std::ifstream file("/etc/machine-id");
    if (!file)
        file.open("/var/lib/dbus/machine-id");
    std::string machineId;
    if (!file || !(file >> machineId))
        GTEST_SKIP() << "this machine has no machine id";
    EXPECT_EXIT(
        {
            const char* identifier = GetDeviceUniqueIdentifier();
            const bool ok = machineId == identifier && GetDeviceUniqueIdentifier() == identifier &&
                            GetHardwareAddressIdentifier() == identifier;
            _exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
