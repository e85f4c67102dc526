#include "Runtime/Input/ExtraJoysticks.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Input/PlatformInputHooks.h"
#include "Runtime/Time/TimeSource.h"

namespace
{
// The system names are fetched again once they are older than this.
constexpr double kSystemNamesLifetime = 1.0;

ExtraJoystickRegistry* s_Registry = nullptr;

void CreateRegistry(void*)
{
    CreateExtraJoystickRegistry();
}

void DestroyRegistry(void*)
{
    DestroyExtraJoystickRegistry();
}

RegisterRuntimeInitializeAndCleanup s_RegistryEntry(&CreateRegistry, &DestroyRegistry);
} // namespace

ExtraJoystickRegistry::ExtraJoystickRegistry(double (*now)())
    : m_Now(now != nullptr ? now : &TimeSinceStartup), m_SystemNames(kMemInput), m_Entries(kMemInput)
{
}

int ExtraJoystickRegistry::Find(const char* name)
{
    return Lookup(name, false);
}

int ExtraJoystickRegistry::Add(const char* name)
{
    return Lookup(name, true);
}

int ExtraJoystickRegistry::Lookup(const char* name, bool add)
{
    if (name == nullptr)
        return -1;
    int position = -1;
    for (size_t i = 0; i < m_Entries.size() && position < 0; ++i)
    {
        if (std::strcmp(m_Entries[i].name.c_str(), name) == 0)
            position = static_cast<int>(i);
    }
    if (position < 0)
    {
        if (!add)
            return -1;
        m_Entries.push_back(Entry{core::string(name), true});
        position = static_cast<int>(m_Entries.size()) - 1;
    }
    RefreshSystemNamesWhenStale();
    return static_cast<int>(m_SystemNames.size()) + position;
}

void ExtraJoystickRegistry::RefreshSystemNamesWhenStale()
{
    const double now = m_Now();
    if (now - m_LastRefresh <= kSystemNamesLifetime)
        return;
    GetSystemJoystickNames(m_SystemNames);
    m_LastRefresh = now;
}

void ExtraJoystickRegistry::SetConnected(const char* name, bool connected)
{
    if (name == nullptr)
        return;
    for (Entry& entry : m_Entries)
    {
        if (std::strcmp(entry.name.c_str(), name) == 0)
            entry.connected = connected;
    }
}

void ExtraJoystickRegistry::GetNames(dynamic_array<core::string>& out) const
{
    out.clear();
    for (const Entry& entry : m_Entries)
        out.push_back(entry.connected ? entry.name : core::string());
}

ExtraJoystickRegistry* GetExtraJoystickRegistry()
{
    return s_Registry;
}

void CreateExtraJoystickRegistry()
{
    if (s_Registry == nullptr)
        s_Registry = MOXEL_NEW(ExtraJoystickRegistry, kMemInput);
}

void DestroyExtraJoystickRegistry()
{
    MOXEL_DELETE(s_Registry, kMemInput);
    s_Registry = nullptr;
}

int FindExtraJoystick(const char* name)
{
    return s_Registry != nullptr ? s_Registry->Find(name) : -1;
}

int AddExtraJoystick(const char* name)
{
    return s_Registry != nullptr ? s_Registry->Add(name) : -1;
}

void SetExtraJoystickConnected(const char* name, bool connected)
{
    if (s_Registry != nullptr)
        s_Registry->SetConnected(name, connected);
}

void GetExtraJoystickNames(dynamic_array<core::string>& out)
{
    out.clear();
    if (s_Registry != nullptr)
        s_Registry->GetNames(out);
}
