#include "Runtime/Player/SystemLanguage.h"

#include <iterator>

namespace
{
struct LanguageRecord
{
    const char* name;
    const char* isoCode;
};

// Indexed by SystemLanguage 0..39.
const LanguageRecord kLanguages[] = {
    {"Afrikaans", "af"},  {"Arabic", "ar"},     {"Basque", "eu"},    {"Belarusian", "be"},
    {"Bulgarian", "bg"},  {"Catalan", "ca"},    {"Chinese", "zh"},   {"Czech", "cs"},
    {"Danish", "da"},     {"Dutch", "nl"},      {"English", "en"},   {"Estonian", "et"},
    {"Faroese", "fo"},    {"Finnish", "fi"},    {"French", "fr"},    {"German", "de"},
    {"Greek", "el"},      {"Hebrew", "he"},     {"Hungarian", "hu"}, {"Icelandic", "is"},
    {"Indonesian", "id"}, {"Italian", "it"},    {"Japanese", "ja"},  {"Korean", "ko"},
    {"Latvian", "lv"},    {"Lithuanian", "lt"}, {"Norwegian", "no"}, {"Polish", "pl"},
    {"Portuguese", "pt"}, {"Romanian", "ro"},   {"Russian", "ru"},   {"SerboCroatian", "hr"},
    {"Slovak", "sk"},     {"Slovenian", "sl"},  {"Spanish", "es"},   {"Swedish", "sv"},
    {"Thai", "th"},       {"Turkish", "tr"},    {"Ukrainian", "uk"}, {"Vietnamese", "vi"},
};
static_assert(std::size(kLanguages) == kLanguageVietnamese + 1);

struct CodePrefix
{
    const char code[3];
    SystemLanguage language;
};

// Tested before the search for "zh", so that these codes win over a "zh" later in the text.
const CodePrefix kCodesBeforeChinese[] = {
    {"af", kLanguageAfrikaans},  {"ar", kLanguageArabic},    {"eu", kLanguageBasque},
    {"be", kLanguageBelarusian}, {"bg", kLanguageBulgarian}, {"ca", kLanguageCatalan},
};

const CodePrefix kCodesAfterChinese[] = {
    {"cs", kLanguageCzech},         {"da", kLanguageDanish},     {"nl", kLanguageDutch},
    {"en", kLanguageEnglish},       {"et", kLanguageEstonian},   {"fo", kLanguageFaroese},
    {"fi", kLanguageFinnish},       {"fr", kLanguageFrench},     {"de", kLanguageGerman},
    {"el", kLanguageGreek},         {"he", kLanguageHebrew},     {"hu", kLanguageHungarian},
    {"is", kLanguageIcelandic},     {"id", kLanguageIndonesian}, {"it", kLanguageItalian},
    {"ja", kLanguageJapanese},      {"ko", kLanguageKorean},     {"lv", kLanguageLatvian},
    {"lt", kLanguageLithuanian},    {"no", kLanguageNorwegian},  {"pl", kLanguagePolish},
    {"pt", kLanguagePortuguese},    {"ro", kLanguageRomanian},   {"ru", kLanguageRussian},
    {"sr", kLanguageSerboCroatian}, {"sk", kLanguageSlovak},     {"sl", kLanguageSlovenian},
    {"es", kLanguageSpanish},       {"sv", kLanguageSwedish},    {"th", kLanguageThai},
    {"tr", kLanguageTurkish},       {"uk", kLanguageUkrainian},  {"vi", kLanguageVietnamese},
};

bool BeginsWith(const core::string& text, const char code[3])
{
    return text.size() >= 2 && text[0] == code[0] && text[1] == code[1];
}

bool Contains(const core::string& text, const char* part)
{
    return text.find(part) != core::string::npos;
}

template <std::size_t N>
bool FindPrefix(const CodePrefix (&codes)[N], const core::string& text, SystemLanguage& language)
{
    for (const CodePrefix& entry : codes)
    {
        if (BeginsWith(text, entry.code))
        {
            language = entry.language;
            return true;
        }
    }
    return false;
}

const LanguageRecord* FindRecord(SystemLanguage language)
{
    if (language < kLanguageAfrikaans || language > kLanguageVietnamese)
        return nullptr;
    return &kLanguages[language];
}
} // namespace

core::string GetLanguageName(SystemLanguage language)
{
    const LanguageRecord* record = FindRecord(language);
    return core::string(record != nullptr ? record->name : "", kMemString);
}

core::string GetLanguageISOCode(SystemLanguage language)
{
    const LanguageRecord* record = FindRecord(language);
    return core::string(record != nullptr ? record->isoCode : "", kMemString);
}

SystemLanguage GetLanguageFromISOCode(const core::string& code)
{
    SystemLanguage language = kLanguageUnknown;
    if (FindPrefix(kCodesBeforeChinese, code, language))
        return language;
    if (Contains(code, "zh"))
    {
        if (Contains(code, "hans"))
            return kLanguageChineseSimplified;
        if (Contains(code, "hant"))
            return kLanguageChineseTraditional;
        return kLanguageChinese;
    }
    if (FindPrefix(kCodesAfterChinese, code, language))
        return language;
    return kLanguageUnknown;
}
