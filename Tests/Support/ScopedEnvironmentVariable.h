#pragma once
// Test helper: sets (or, with a null value, unsets) one environment variable for the helper's
// lifetime and restores the earlier state afterwards. Tests that use it must not run threads
// that read the environment meanwhile.

#include <cstdlib>
#include <string>

class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable(const char* name, const char* value) : m_Name(name)
    {
        const char* previous = std::getenv(name);
        m_HadValue = previous != nullptr;
        if (m_HadValue)
            m_Previous = previous;
        Set(value);
    }
    ~ScopedEnvironmentVariable() { Set(m_HadValue ? m_Previous.c_str() : nullptr); }

    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

    void Set(const char* value)
    {
        if (value != nullptr)
            setenv(m_Name.c_str(), value, 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Previous;
    bool m_HadValue = false;
};
