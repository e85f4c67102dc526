#include <gtest/gtest.h>

#include <regex.h>
#include <string>
#include <vector>

#include "Runtime/Utilities/BuildVersion.h"

namespace
{
// The sub-matches of text against an extended POSIX pattern, or an empty list when it does not
// match as a whole.
std::vector<std::string> MatchWhole(const std::string& text, const char* pattern)
{
    regex_t expression;
    if (regcomp(&expression, pattern, REG_EXTENDED) != 0)
        return {};
    std::vector<regmatch_t> groups(expression.re_nsub + 1);
    std::vector<std::string> result;
    if (regexec(&expression, text.c_str(), groups.size(), groups.data(), 0) == 0 && groups[0].rm_so == 0 &&
        static_cast<size_t>(groups[0].rm_eo) == text.size())
    {
        for (const regmatch_t& group : groups)
            result.push_back(group.rm_so < 0 ? std::string()
                                             : text.substr(group.rm_so, group.rm_eo - group.rm_so));
    }
    regfree(&expression);
    return result;
}

TEST(BuildVersion, TextsShareOneVersionAndRevision)
{
    const std::string full = GetFullBuildVersion();
    const std::string shortVersion = GetShortBuildVersion();
    const std::string withRevision = GetBuildVersionWithRevision();
    const std::string branch = GetBuildBranchName();

    const std::vector<std::string> match =
        MatchWhole(full, "(([0-9]+\\.[0-9]+)\\.[0-9]+[abfpx][0-9]*) \\(([0-9a-f]{12})\\)");
    ASSERT_EQ(match.size(), 4u) << full;
    EXPECT_EQ(match[1], shortVersion);
    EXPECT_EQ(withRevision, shortVersion + "_" + match[3]);

    const std::vector<std::string> branchMatch = MatchWhole(branch, "([^/]+)/([^/]+)/([^/]+)");
    ASSERT_EQ(branchMatch.size(), 4u) << branch;
    EXPECT_EQ(branchMatch[1], match[2]);
}
} // namespace
