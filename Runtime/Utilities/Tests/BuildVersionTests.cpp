#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "Runtime/Utilities/BuildVersion.h"

namespace
{
TEST(BuildVersion, TextsShareOneVersionAndRevision)
{
    const std::string full = GetFullBuildVersion();
    const std::string shortVersion = GetShortBuildVersion();
    const std::string withRevision = GetBuildVersionWithRevision();
    const std::string branch = GetBuildBranchName();

    std::smatch match;
    ASSERT_TRUE(
        std::regex_match(full, match, std::regex(R"(((\d+\.\d+)\.\d+[abfpx]\d*) \(([0-9a-f]{12})\))")))
        << full;
    EXPECT_EQ(match[1].str(), shortVersion);
    EXPECT_EQ(withRevision, shortVersion + "_" + match[3].str());

    std::smatch branchMatch;
    ASSERT_TRUE(std::regex_match(branch, branchMatch, std::regex(R"(([^/]+)/([^/]+)/([^/]+))"))) << branch;
    EXPECT_EQ(branchMatch[1].str(), match[2].str());
}
} // namespace
