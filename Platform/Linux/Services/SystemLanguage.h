#pragma once
// The user's language as a number of the SystemLanguage numbering that scripts read
// (Application.systemLanguage): 0 Afrikaans ... 39 Vietnamese, 42 for a language outside the table
// (40 and 41 are never given). Only the first two characters of the locale count, compared with
// their case. Any thread.

#include "Runtime/Core/Containers/String.h"

constexpr int kSystemLanguageUnknown = 42;

// The first two characters of the first of LC_MESSAGES, LC_ALL and LANG that is set (also when it
// is empty); "en" when that value is shorter or none is set.
core::string GetLocaleLanguageCode();
// The number of a two-letter code; kSystemLanguageUnknown for any other text.
int GetSystemLanguageOfCode(const core::string& code);
// GetSystemLanguageOfCode of GetLocaleLanguageCode, computed on the first call and kept: later
// changes of the environment are not seen.
int GetSystemLanguage();
