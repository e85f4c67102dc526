#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Linux/Services/SystemLanguage.h"
#include "Tests/Support/ScopedEnvironmentVariable.h"

namespace
{
struct LocaleCase
{
    const char* messages; // null: unset
    const char* all;
    const char* lang;
    const char* code;
    int language;
};

TEST(SystemLanguage, FirstSetLocaleVariableGivesTheLanguage)
{
    const LocaleCase cases[] = {
        {nullptr, nullptr, "en_GB.UTF-8", "en", 10},
        {nullptr, nullptr, "nb_NO", "nb", 42},
        {nullptr, nullptr, "pt_BR", "pt", 28},
        {nullptr, nullptr, "zh_TW", "zh", 6},
        {nullptr, nullptr, "EN_us", "EN", 42}, // compared with its case
        {nullptr, nullptr, "C", "en", 10},     // too short
        {nullptr, nullptr, nullptr, "en", 10},
        {nullptr, "", "de_DE.UTF-8", "en", 10}, // LC_ALL is set, though empty
        {"fr_FR", "de_DE", "it_IT", "fr", 14},  // LC_MESSAGES first
        {nullptr, "iw_IL", "de_DE", "iw", 17},
        {nullptr, nullptr, "sr_RS", "sr", 31},
        {nullptr, nullptr, "hr_HR", "hr", 31},
        {nullptr, nullptr, "in_ID", "in", 20},
        {nullptr, nullptr, "vi_VN", "vi", 39},
        {nullptr, nullptr, "af", "af", 0},
    };
    for (const LocaleCase& c : cases)
    {
        ScopedEnvironmentVariable messages("LC_MESSAGES", c.messages);
        ScopedEnvironmentVariable all("LC_ALL", c.all);
        ScopedEnvironmentVariable lang("LANG", c.lang);
        const core::string code = GetLocaleLanguageCode();
        EXPECT_STREQ(code.c_str(), c.code) << (c.lang ? c.lang : "(unset)");
        EXPECT_EQ(GetSystemLanguageOfCode(code), c.language) << c.code;
    }
}

TEST(SystemLanguageDeathTest, LanguageIsComputedOnceAndKept)
{
    EXPECT_EXIT(
        {
            unsetenv("LC_MESSAGES");
            unsetenv("LC_ALL");
            setenv("LANG", "ja_JP.UTF-8", 1);
            const int first = GetSystemLanguage();
            setenv("LANG", "ko_KR.UTF-8", 1);
            std::exit(first == 22 && GetSystemLanguage() == 22 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
} // namespace
