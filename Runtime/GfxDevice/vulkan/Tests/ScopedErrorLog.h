#pragma once
// Test helper: the error messages logged while it lives, as text.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"

class ScopedErrorLog
{
public:
    ScopedErrorLog()
    {
        s_Messages.clear();
        AddLogPrinter(&Record);
    }
    ~ScopedErrorLog() { RemoveLogPrinter(&Record); }
    ScopedErrorLog(const ScopedErrorLog&) = delete;
    ScopedErrorLog& operator=(const ScopedErrorLog&) = delete;

    const std::vector<std::string>& Messages() const { return s_Messages; }

private:
    static bool Record(int logType, const char* format, va_list args)
    {
        if (logType == kLogTypeError)
        {
            char text[512];
            std::vsnprintf(text, sizeof(text), format, args);
            s_Messages.push_back(text);
        }
        return true;
    }

    static inline std::vector<std::string> s_Messages;
};
