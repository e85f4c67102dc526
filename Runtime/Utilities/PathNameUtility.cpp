#include "Runtime/Utilities/PathNameUtility.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A new string under path's label holding text[0, length).
core::string SubstringKeepingLabel(const core::string& path, size_t first, size_t length)
{
    core::string result(path.get_memory_label());
    result.assign(path.c_str() + first, length);
    return result;
}

core::string WithForwardSlashes(const core::string& path)
{
    core::string copy(path.c_str(), path.size(), path.get_memory_label());
    ConvertSeparatorsToForwardSlashes(copy);
    return copy;
}

bool IsInSet(char c, const char* set)
{
    return c != '\0' && std::strchr(set, c) != nullptr;
}

bool EndsAtComponentBoundary(const char* prefix, size_t prefixLength, const char* after)
{
    return *after == '/' || *after == '\0' || (prefixLength != 0 && prefix[prefixLength - 1] == '/');
}

const char* SkipSeparators(const char* p)
{
    while (*p == '/')
        ++p;
    return p;
}
} // namespace

core::string AppendPathName(const core::string& path, const core::string& name)
{
    if (path.empty())
        return core::string(name, kMemString);
    if (name.empty())
        return core::string(path, kMemString);

    const bool pathEnds = path.back() == '/';
    const bool nameBegins = name.front() == '/';
    core::string result(kMemString);
    result.reserve(path.size() + name.size() + 1);
    result.append(path);
    if (pathEnds && nameBegins)
        result.append(name.c_str() + 1, name.size() - 1);
    else if (pathEnds || nameBegins)
        result.append(name);
    else
        result.append(1, '/').append(name);
    return result;
}

core::string AppendPathNameExtension(const core::string& path, const core::string& extension)
{
    if (extension.empty())
        return path;
    core::string result(kMemString);
    result.reserve(path.size() + extension.size() + 1);
    result.append(path).append(1, '.').append(extension);
    return result;
}

core::string EnsurePathNameExtension(const core::string& path, const core::string& extension)
{
    if (path.empty() || extension.empty())
        return path;
    const char* current = GetPathNameExtension(path.c_str(), path.size());
    if (StrICmp(current, extension.c_str()) == 0)
        return path;
    return AppendPathNameExtension(path, extension);
}

const char* GetPathNameExtension(const char* text, size_t length)
{
    for (size_t i = length; i > 0; --i)
    {
        const char c = text[i - 1];
        if (c == '/')
            break;
        if (c == '.')
            return text + i;
    }
    return text + length;
}

core::string GetPathNameExtension(const core::string& path)
{
    const char* extension = GetPathNameExtension(path.c_str(), path.size());
    return core::string(extension, static_cast<size_t>(path.c_str() + path.size() - extension), kMemString);
}

core::string DeletePathNameExtension(const core::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == core::string::npos || (slash != core::string::npos && slash > dot))
        return path;
    return core::string(path.c_str(), dot, kMemString);
}

core::string DeleteLastPathNameComponent(const core::string& path, const char* separators)
{
    const char* text = path.c_str();
    size_t i = path.size();
    // Back over trailing separators, then the last component, then the separators before it.
    while (i > 0 && IsInSet(text[i - 1], separators))
        --i;
    if (i == 0)
        return SubstringKeepingLabel(path, 0, 0);
    while (i > 0 && !IsInSet(text[i - 1], separators))
        --i;
    if (i == 0)
        return SubstringKeepingLabel(path, 0, 0);
    while (i > 0 && IsInSet(text[i - 1], separators))
        --i;
    if (i == 0)
        return core::string("/", kMemString);
    return SubstringKeepingLabel(path, 0, i);
}

core::string DeleteLastPathNameComponent(const core::string& path)
{
    return DeleteLastPathNameComponent(path, "/");
}

const char* GetLastPathNameComponent(const char* text, size_t length)
{
    for (size_t i = length; i > 0; --i)
    {
        if (text[i - 1] == '/')
            return text + i;
    }
    return text;
}

core::string GetLastPathNameComponent(const core::string& path)
{
    const char* last = GetLastPathNameComponent(path.c_str(), path.size());
    return core::string(last, static_cast<size_t>(path.c_str() + path.size() - last), kMemString);
}

core::string GetLastPathNameComponentOrPath(const core::string& path)
{
    if (path.find('/') == core::string::npos)
        return path;
    return GetLastPathNameComponent(path);
}

core::string DeleteFirstPathNameComponent(const core::string& path)
{
    const size_t slash = path.find('/');
    if (slash == core::string::npos)
        return core::string(kMemString);
    return core::string(path.c_str() + slash + 1, path.size() - slash - 1, kMemString);
}

core::string DeleteLeadingPathSeparator(const core::string& path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return core::string(path.c_str() + 1, path.size() - 1, kMemString);
    return path;
}

bool IsVisiblePathName(const core::string& path)
{
    if (path.empty())
        return false;
    const char* text = path.c_str();
    for (size_t i = 0; i < path.size(); ++i)
    {
        const bool componentStart = i == 0 || text[i - 1] == '/';
        if (componentStart && text[i] == '.')
            return false;
    }
    return true;
}

dynamic_array<core::string> SplitByChar(const char* text, size_t length, char separator)
{
    dynamic_array<core::string> components(kMemString);
    size_t start = 0;
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                components.emplace_back(text + start, i - start, kMemString);
            start = i + 1;
        }
    }
    return components;
}

dynamic_array<core::string> SplitPathNameComponents(const char* path, size_t length)
{
    return SplitByChar(path, length, '/');
}

bool PathHasComponent(const core::string& path, const core::string& name)
{
    if (name.empty())
        return false;
    const core::string lowerPath = ToLower(path);
    const core::string lowerName = ToLower(name);
    const dynamic_array<core::string> components =
        SplitPathNameComponents(lowerPath.c_str(), lowerPath.size());
    for (const core::string& component : components)
    {
        if (component == lowerName)
            return true;
    }
    return false;
}

const char* SkipPathNamePrefix(const char* path, const char* prefix, size_t prefixLength, bool atStart)
{
    if (atStart)
    {
        if (std::strncmp(path, prefix, prefixLength) != 0)
            return path;
        // Only a match that ends at a component boundary makes the rest lie below the prefix:
        // "/database/x" is not inside "/data".
        const char* q = path + ::strnlen(path, prefixLength);
        if (!EndsAtComponentBoundary(prefix, prefixLength, q))
            return path;
        return SkipSeparators(q);
    }

    const size_t needleLength = std::strlen(prefix);
    if (needleLength == 0)
        return SkipSeparators(path);
    for (const char* found = std::strstr(path, prefix); found != nullptr;
         found = std::strstr(found + 1, prefix))
    {
        const bool startsAtBoundary = found == path || found[-1] == '/' || prefix[0] == '/';
        const char* q = found + needleLength;
        if (startsAtBoundary && EndsAtComponentBoundary(prefix, needleLength, q))
            return SkipSeparators(q);
    }
    return SkipSeparators(path);
}

void ConvertSeparatorsToForwardSlashes(char* path)
{
    for (char* p = path; *p != '\0'; ++p)
    {
        if (*p == '\\')
            *p = '/';
    }
}

void ConvertSeparatorsToForwardSlashes(core::string& path)
{
    if (path.find('\\') == core::string::npos)
        return;
    char* text = path.data();
    for (size_t i = 0; i < path.size(); ++i)
    {
        if (text[i] == '\\')
            text[i] = '/';
    }
}

void ConvertSeparatorsToPlatform(core::string& /*path*/) {}

core::string ReplacePathNameBase(const core::string& path, const core::string& base,
                                 const core::string& newBase)
{
    const core::string slashedPath = WithForwardSlashes(path);
    const core::string slashedBase = WithForwardSlashes(base);
    const size_t baseLength = slashedBase.size();
    // Replacing a base the path does not have would move the path somewhere unrelated.
    const bool hasBase =
        baseLength <= slashedPath.size() &&
        std::strncmp(slashedPath.c_str(), slashedBase.c_str(), baseLength) == 0 &&
        EndsAtComponentBoundary(slashedBase.c_str(), baseLength, slashedPath.c_str() + baseLength);
    if (!hasBase)
    {
        ErrorString(FormatString("Path '%s' does not begin with the base '%s'; it is left unchanged.",
                                 path.c_str(), base.c_str())
                        .c_str());
        return path;
    }
    const core::string rest(slashedPath.c_str() + baseLength, slashedPath.size() - baseLength, kMemString);
    return AppendPathName(newBase, rest);
}

core::string StripPathNameVolume(const core::string& path)
{
    core::string result = WithForwardSlashes(path);
    auto removeFront = [&](size_t count)
    { result = SubstringKeepingLabel(result, count, result.size() - count); };

    if (result.find("//?/", 0, 4) == 0)
    {
        const bool unc = result.size() >= 8 && std::strncmp(result.c_str() + 4, "UNC/", 4) == 0;
        const size_t start = unc ? 9 : 5;
        const size_t shortPrefix = unc ? 8 : 4;
        size_t end = core::string::npos;
        if (result.size() > start)
        {
            const size_t slash = result.find('/', start);
            if (slash != core::string::npos)
            {
                end = slash;
                if (result.find(':', 4) == core::string::npos)
                {
                    const size_t second = result.find('/', slash + 1);
                    if (second != core::string::npos)
                        end = second;
                }
            }
        }
        removeFront(end != core::string::npos ? end : shortPrefix);
    }

    bool skipServer = false;
    if (result.find("//./", 0, 4) == 0)
    {
        const size_t slash = result.size() > 5 ? result.find('/', 5) : core::string::npos;
        removeFront(slash != core::string::npos ? slash : 4);
        skipServer = result.size() < 2;
    }

    if (!skipServer && result.find("//", 0, 2) == 0)
    {
        const size_t serverEnd = result.size() > 3 ? result.find('/', 3) : core::string::npos;
        if (serverEnd == core::string::npos)
            removeFront(2);
        else
        {
            const size_t shareEnd = result.find('/', serverEnd + 1);
            removeFront(shareEnd != core::string::npos ? shareEnd : serverEnd);
        }
    }

    // Only a drive letter at the very start is a volume; ':' is legal inside Linux names.
    const char first = result.empty() ? '\0' : result[0];
    const bool isLetter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z');
    if (result.size() >= 2 && isLetter && result[1] == ':')
        removeFront(2);
    return result;
}

core::string NormalizePathName(const core::string& path, bool relative)
{
    const core::string slashed = WithForwardSlashes(path);
    core::string result(path.get_memory_label());
    if (slashed.empty())
        return result;

    const bool leadingSlash = slashed.front() == '/';
    const bool trailingSlash = slashed.back() == '/';
    const dynamic_array<core::string> components = SplitPathNameComponents(slashed.c_str(), slashed.size());

    // Indices into components of those kept; a kept ".." only ever sits at the front.
    dynamic_array<size_t> kept(kMemString);
    for (size_t i = 0; i < components.size(); ++i)
    {
        const core::string& component = components[i];
        if (component == ".")
            continue;
        if (component == "..")
        {
            if (!kept.empty() && !(components[kept.back()] == ".."))
                kept.pop_back();
            else if (!relative)
                kept.push_back(i);
            continue;
        }
        kept.push_back(i);
    }
    if (kept.empty())
        return result;

    if (leadingSlash && !relative)
        result.append(1, '/');
    for (size_t k = 0; k < kept.size(); ++k)
    {
        if (k != 0)
            result.append(1, '/');
        result.append(components[kept[k]]);
    }
    if (trailingSlash)
        result.append(1, '/');
    return result;
}

core::string NormalizePathNameWithoutVolume(const core::string& path, bool relative)
{
    return NormalizePathName(StripPathNameVolume(path), relative);
}
