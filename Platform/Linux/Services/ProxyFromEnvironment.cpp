#include "Platform/Linux/Services/ProxyFromEnvironment.h"

#include <cstdlib>
#include <cstring>

namespace
{
// The first of the two variables that is set, or null.
const char* GetEitherVariable(const char* upper, const char* lower)
{
    const char* value = std::getenv(upper);
    return value != nullptr ? value : std::getenv(lower);
}
} // namespace

bool GetProxyForURL(const core::string& url, core::string& proxy, core::string& userInfo)
{
    if (url.size() <= 6)
        return false;
    const char* value = nullptr;
    if (std::strncmp(url.c_str(), "http://", 7) == 0)
        value = GetEitherVariable("HTTP_PROXY", "http_proxy");
    else if (url.size() > 7 && std::strncmp(url.c_str(), "https://", 8) == 0)
        value = GetEitherVariable("HTTPS_PROXY", "https_proxy");
    if (value == nullptr)
        return false;
    return SplitProxyUserInfo(core::string(value), proxy, userInfo);
}

bool SplitProxyUserInfo(const core::string& value, core::string& proxy, core::string& userInfo)
{
    if (value.size() < 3)
        return false;
    const size_t scheme = value.find("://");
    if (scheme == core::string::npos)
        return false;
    const size_t start = scheme + 3;
    const size_t at = value.find('@', start);
    proxy = value;
    if (at == core::string::npos)
        return true;
    userInfo.assign(value.c_str() + start, at - start);
    proxy.erase(start, at - start + 1);
    return true;
}
