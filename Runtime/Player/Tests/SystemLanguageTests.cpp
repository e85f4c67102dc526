#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Runtime/Player/SystemLanguage.h"

namespace
{
std::string Str(const core::string& text)
{
    return std::string(text.c_str(), text.size());
}

SystemLanguage FromCode(const char* code)
{
    return GetLanguageFromISOCode(core::string(code, kMemString));
}

TEST(SystemLanguage, CodesAndLocaleStringsGiveTheirLanguage)
{
    struct Case
    {
        const char* text;
        SystemLanguage expected;
    };
    const Case cases[] = {
        {"af", kLanguageAfrikaans},
        {"en", kLanguageEnglish},
        {"en_US.UTF-8", kLanguageEnglish},
        {"de_DE", kLanguageGerman},
        {"vi", kLanguageVietnamese},
        // Chinese is found anywhere in the text, its script by "hans" or "hant", case-sensitively.
        {"zh", kLanguageChinese},
        {"zh-hans", kLanguageChineseSimplified},
        {"zh-hant", kLanguageChineseTraditional},
        {"zh_CN", kLanguageChinese},
        {"zh-Hans", kLanguageChinese},
        {"en-zh", kLanguageChinese},
        {"xx-zh-hans", kLanguageChineseSimplified},
        // The first six codes are tested before the search for "zh".
        {"ca-zh", kLanguageCatalan},
        {"bg_zh-hant", kLanguageBulgarian},
        // Only the first two bytes count.
        {"pt_BR", kLanguagePortuguese},
        {"pt", kLanguagePortuguese},
        {"ptx", kLanguagePortuguese},
        // Serbo-Croatian is read from "sr" only.
        {"sr", kLanguageSerboCroatian},
        {"sr_RS@latin", kLanguageSerboCroatian},
        {"hr", kLanguageUnknown},
        {"PT", kLanguageUnknown},
        {"p", kLanguageUnknown},
        {"", kLanguageUnknown},
        {"C", kLanguageUnknown},
        {"POSIX", kLanguageUnknown},
        {"xx", kLanguageUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromCode(c.text), c.expected) << '"' << c.text << '"';
}

TEST(SystemLanguage, NamesAndCodesExistOnlyForTheFortyNamedLanguages)
{
    struct Case
    {
        int value;
        const char* name;
        const char* code;
    };
    const Case cases[] = {
        {0, "Afrikaans", "af"},
        {6, "Chinese", "zh"},
        {10, "English", "en"},
        {17, "Hebrew", "he"},
        {31, "SerboCroatian", "hr"},
        {39, "Vietnamese", "vi"},
        {40, "", ""},
        {41, "", ""},
        {42, "", ""},
        {-1, "", ""},
        {43, "", ""},
        {1 << 30, "", ""},
    };
    for (const Case& c : cases)
    {
        const SystemLanguage language = static_cast<SystemLanguage>(c.value);
        EXPECT_EQ(Str(GetLanguageName(language)), c.name) << c.value;
        EXPECT_EQ(Str(GetLanguageISOCode(language)), c.code) << c.value;
    }
}

TEST(SystemLanguage, EveryCodeButSerboCroatianReadsBackAsItsLanguage)
{
    for (int value = kLanguageAfrikaans; value <= kLanguageVietnamese; ++value)
    {
        const SystemLanguage language = static_cast<SystemLanguage>(value);
        const SystemLanguage readBack = GetLanguageFromISOCode(GetLanguageISOCode(language));
        EXPECT_EQ(readBack, value == kLanguageSerboCroatian ? kLanguageUnknown : language) << value;
    }
}

// The quoted value after "key": inside one JSON object of the table, or empty.
std::string JsonField(const std::string& object, const std::string& key)
{
    const std::size_t at = object.find("\"" + key + "\":");
    if (at == std::string::npos)
        return {};
    const std::size_t open = object.find('"', at + key.size() + 3);
    const std::size_t close = open == std::string::npos ? open : object.find('"', open + 1);
    if (close == std::string::npos)
        return {};
    return object.substr(open + 1, close - open - 1);
}

// The ISO 639 table of the iso-codes package: two-letter code to English name.
std::map<std::string, std::string> ReadIso639Names()
{
    std::ifstream file("/usr/share/iso-codes/json/iso_639-2.json");
    std::stringstream text;
    text << file.rdbuf();
    const std::string json = text.str();
    std::map<std::string, std::string> names;
    std::size_t open = json.find('{', 1);
    while (open != std::string::npos)
    {
        const std::size_t close = json.find('}', open);
        if (close == std::string::npos)
            break;
        const std::string object = json.substr(open, close - open);
        const std::string code = JsonField(object, "alpha_2");
        if (!code.empty())
            names[code] = JsonField(object, "name");
        open = json.find('{', close);
    }
    return names;
}

TEST(SystemLanguage, CodesNameTheirLanguageInTheIsoTable)
{
    const std::map<std::string, std::string> iso = ReadIso639Names();
    ASSERT_GT(iso.size(), 100u) << "the iso-codes package's ISO 639 table is missing";
    // The code given for Serbo-Croatian is Croatian's.
    const std::map<std::string, std::string> spelledApart = {{"SerboCroatian", "Croatian"}};
    for (int value = kLanguageAfrikaans; value <= kLanguageVietnamese; ++value)
    {
        const SystemLanguage language = static_cast<SystemLanguage>(value);
        const std::string code = Str(GetLanguageISOCode(language));
        std::string name = Str(GetLanguageName(language));
        if (spelledApart.count(name) != 0)
            name = spelledApart.at(name);
        ASSERT_EQ(iso.count(code), 1u) << code;
        // The table's names may carry variants after a semicolon or a qualifier ("Greek, Modern").
        EXPECT_EQ(iso.at(code).rfind(name, 0), 0u) << code << ": " << iso.at(code) << " vs " << name;
    }
}
} // namespace
