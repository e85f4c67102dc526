#pragma once
// Joysticks that are not system joysticks (a VR device's controllers, say), registered by name.
// They are numbered after the system joysticks: the joystick index of an extra joystick is the
// number of system joysticks plus its place in the registry, and its joystick number in key names
// and in the input manager's joystick table is that index + 1. The system joystick names are
// fetched from the window layer (PlatformInputHooks.h) and kept for a second between lookups.
// One registry lives from the run-time initialisation to its clean-up. Main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class ExtraJoystickRegistry
{
public:
    // The clock (seconds) that times the refresh of the system names; the startup clock by default.
    explicit ExtraJoystickRegistry(double (*now)() = nullptr);

    // The joystick index of the first entry of that name, -1 for none (and for a null name).
    int Find(const char* name);
    // The same, but an absent name is appended, connected.
    int Add(const char* name);
    // Sets the flag of every entry of that name.
    void SetConnected(const char* name, bool connected);
    // One element per entry in order: its name when connected, else "".
    void GetNames(dynamic_array<core::string>& out) const;

private:
    struct Entry
    {
        core::string name;
        bool connected;
    };

    int Lookup(const char* name, bool add);
    void RefreshSystemNamesWhenStale();

    double (*m_Now)();
    // Before the first lookup, so that it fetches the names.
    double m_LastRefresh = -2.0;
    dynamic_array<core::string> m_SystemNames;
    dynamic_array<Entry> m_Entries;
};

// The process's registry; null outside the run-time initialisation and clean-up, when the calls
// below find nothing and add nothing.
ExtraJoystickRegistry* GetExtraJoystickRegistry();
// Its life, run by the runtime's initialise and clean-up table; exposed for tests.
void CreateExtraJoystickRegistry();
void DestroyExtraJoystickRegistry();
int FindExtraJoystick(const char* name);
int AddExtraJoystick(const char* name);
void SetExtraJoystickConnected(const char* name, bool connected);
void GetExtraJoystickNames(dynamic_array<core::string>& out);
