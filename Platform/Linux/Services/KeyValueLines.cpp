#include "Platform/Linux/Services/KeyValueLines.h"

#include <string>

#include "Runtime/Utilities/TextUtilities.h"

void ParseKeyValueLines(std::istream& input, KeyValueList& out)
{
    const core::string blanks(" \t");
    for (std::string line; std::getline(input, line);)
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon + 1 == line.size())
            continue;
        const core::string key(line.c_str(), colon);
        const core::string value(line.c_str() + colon + 1, line.size() - colon - 1);
        out.emplace_back(Trim(key, blanks), Trim(value, blanks));
    }
}

core::string FindKeyValue(const KeyValueList& pairs, const char* key, bool last)
{
    core::string found;
    for (const std::pair<core::string, core::string>& pair : pairs)
    {
        if (pair.first != key)
            continue;
        found = pair.second;
        if (!last)
            break;
    }
    return found;
}
