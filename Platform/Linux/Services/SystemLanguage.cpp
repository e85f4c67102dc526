#include "Platform/Linux/Services/SystemLanguage.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
struct LanguageCode
{
    const char* code;
    int language;
};

const LanguageCode kLanguageCodes[] = {
    {"af", 0},  {"ar", 1},  {"eu", 2},  {"be", 3},  {"bg", 4},  {"ca", 5},  {"zh", 6},  {"cs", 7},
    {"da", 8},  {"nl", 9},  {"en", 10}, {"et", 11}, {"fo", 12}, {"fi", 13}, {"fr", 14}, {"de", 15},
    {"el", 16}, {"he", 17}, {"iw", 17}, {"hu", 18}, {"is", 19}, {"id", 20}, {"in", 20}, {"it", 21},
    {"ja", 22}, {"ko", 23}, {"lv", 24}, {"lt", 25}, {"no", 26}, {"pl", 27}, {"pt", 28}, {"ro", 29},
    {"ru", 30}, {"hr", 31}, {"sr", 31}, {"sk", 32}, {"sl", 33}, {"es", 34}, {"sv", 35}, {"th", 36},
    {"tr", 37}, {"uk", 38}, {"vi", 39},
};
} // namespace

core::string GetLocaleLanguageCode()
{
    for (const char* variable : {"LC_MESSAGES", "LC_ALL", "LANG"})
    {
        const char* value = std::getenv(variable);
        if (value == nullptr)
            continue;
        if (std::strlen(value) >= 2)
            return core::string(value, 2, kMemString);
        break;
    }
    return core::string("en", kMemString);
}

int GetSystemLanguageOfCode(const core::string& code)
{
    for (const LanguageCode& entry : kLanguageCodes)
    {
        if (code == entry.code)
            return entry.language;
    }
    return kSystemLanguageUnknown;
}

int GetSystemLanguage()
{
    static std::atomic<int> s_Language{-1};
    int language = s_Language.load(std::memory_order_relaxed);
    if (language < 0)
    {
        language = GetSystemLanguageOfCode(GetLocaleLanguageCode());
        s_Language.store(language, std::memory_order_relaxed);
    }
    return language;
}
