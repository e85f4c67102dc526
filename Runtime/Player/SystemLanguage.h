#pragma once
// SystemLanguage: the numbering of human languages that scripts see (Application.systemLanguage)
// and that reports carry as ISO 639-1 codes, with its three conversions: a value to its English
// name, a value to its two-letter code, and a language code or locale string ("pt_BR", "zh-hans")
// back to a value. Pure functions of their argument; any thread.

#include <cstdint>

#include "Runtime/Core/Containers/String.h"

enum SystemLanguage : std::int32_t
{
    kLanguageAfrikaans = 0,
    kLanguageArabic = 1,
    kLanguageBasque = 2,
    kLanguageBelarusian = 3,
    kLanguageBulgarian = 4,
    kLanguageCatalan = 5,
    kLanguageChinese = 6,
    kLanguageCzech = 7,
    kLanguageDanish = 8,
    kLanguageDutch = 9,
    kLanguageEnglish = 10,
    kLanguageEstonian = 11,
    kLanguageFaroese = 12,
    kLanguageFinnish = 13,
    kLanguageFrench = 14,
    kLanguageGerman = 15,
    kLanguageGreek = 16,
    kLanguageHebrew = 17,
    kLanguageHungarian = 18,
    kLanguageIcelandic = 19,
    kLanguageIndonesian = 20,
    kLanguageItalian = 21,
    kLanguageJapanese = 22,
    kLanguageKorean = 23,
    kLanguageLatvian = 24,
    kLanguageLithuanian = 25,
    kLanguageNorwegian = 26,
    kLanguagePolish = 27,
    kLanguagePortuguese = 28,
    kLanguageRomanian = 29,
    kLanguageRussian = 30,
    kLanguageSerboCroatian = 31,
    kLanguageSlovak = 32,
    kLanguageSlovenian = 33,
    kLanguageSpanish = 34,
    kLanguageSwedish = 35,
    kLanguageThai = 36,
    kLanguageTurkish = 37,
    kLanguageUkrainian = 38,
    kLanguageVietnamese = 39,
    // The last three have neither a name nor a code.
    kLanguageChineseSimplified = 40,
    kLanguageChineseTraditional = 41,
    kLanguageUnknown = 42,
};

// The English name of 0..39 ("SerboCroatian" for 31); empty for every other value.
core::string GetLanguageName(SystemLanguage language);
// The two-letter code of 0..39 ("hr" for 31); empty for every other value.
core::string GetLanguageISOCode(SystemLanguage language);
// The language a code or locale string names. The code must stand at the start, lower case
// ("PT" is unknown), with one exception: any text containing "zh" is Chinese (simplified with
// "hans", traditional with "hant") unless one of the codes af, ar, eu, be, bg or ca begins it.
// Serbo-Croatian is read from "sr"; "hr" is unknown.
SystemLanguage GetLanguageFromISOCode(const core::string& code);
