#pragma once
// The HTTP and HTTPS proxy that the standard environment variables name, for web requests. Reads
// only the environment and writes only the caller's strings: any thread.

#include "Runtime/Core/Containers/String.h"

// For a URL beginning with "http://" the value of HTTP_PROXY, else http_proxy; for "https://" that
// of HTTPS_PROXY, else https_proxy (a set but empty variable is taken). False, with the outputs
// untouched, for any other URL or without a usable value; otherwise SplitProxyUserInfo's answer.
bool GetProxyForURL(const core::string& url, core::string& proxy, core::string& userInfo);

// Splits "scheme://user:password@host:port" into proxy "scheme://host:port" and userInfo
// "user:password" (at the first '@' after "://"). Without '@' proxy is the whole value and userInfo
// is untouched. False, touching nothing, for a value without "://".
bool SplitProxyUserInfo(const core::string& value, core::string& proxy, core::string& userInfo);
