#include "Runtime/Input/KeyCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Containers/DynamicArray.h"

namespace
{
constexpr int kNameLength = 24; // "joystick 11 button 19" and its NUL fit

struct NamedCode
{
    int code;
    const char* name;
};

constexpr NamedCode kFixedNames[] = {
    {8, "backspace"},      {9, "tab"},          {12, "clear"},        {13, "return"},
    {19, "pause"},         {27, "escape"},      {32, "space"},        {127, "delete"},
    {266, "[.]"},          {267, "[/]"},        {268, "[*]"},         {269, "[-]"},
    {270, "[+]"},          {271, "enter"},      {272, "equals"},      {273, "up"},
    {274, "down"},         {275, "right"},      {276, "left"},        {277, "insert"},
    {278, "home"},         {279, "end"},        {280, "page up"},     {281, "page down"},
    {300, "numlock"},      {301, "caps lock"},  {302, "scroll lock"}, {303, "right shift"},
    {304, "left shift"},   {305, "right ctrl"}, {306, "left ctrl"},   {307, "right alt"},
    {308, "left alt"},     {309, "right cmd"},  {310, "left cmd"},    {311, "left super"},
    {312, "right super"},  {313, "alt gr"},     {314, "compose"},     {315, "help"},
    {316, "print screen"}, {317, "sys req"},    {318, "break"},       {319, "menu"},
    {320, "power"},        {321, "euro"},       {322, "undo"},
};

struct KeyNameTable
{
    char names[kKeyCount][kNameLength] = {};

    KeyNameTable()
    {
        for (const NamedCode& fixed : kFixedNames)
            std::snprintf(names[fixed.code], kNameLength, "%s", fixed.name);
        for (int c = 33; c <= 64; ++c)
        {
            if (c != 37)
                names[c][0] = static_cast<char>(c);
        }
        for (int c = 91; c <= 122; ++c)
            names[c][0] = static_cast<char>(c); // brackets, backslash, caret, underscore, backquote, letters
        for (int n = 0; n < 96; ++n)
            std::snprintf(names[160 + n], kNameLength, "world %d", n);
        for (int n = 0; n < 10; ++n)
            std::snprintf(names[256 + n], kNameLength, "[%d]", n);
        for (int n = 1; n <= 15; ++n)
            std::snprintf(names[281 + n], kNameLength, "f%d", n);
        for (int n = 0; n < 7; ++n)
            std::snprintf(names[kKeyMouse0 + n], kNameLength, "mouse %d", n);
        // Unsigned counters: the compiler then knows the numbers' widths and that the names fit.
        constexpr unsigned kButtons = kMaxJoystickButtons;
        for (unsigned b = 0; b < kButtons; ++b)
            std::snprintf(names[kKeyJoystickButton0 + b], kNameLength, "joystick button %u", b);
        for (unsigned j = 1; j < unsigned(kMaxJoysticks); ++j)
        {
            for (unsigned b = 0; b < kButtons; ++b)
                std::snprintf(names[kKeyJoystick1Button0 + kButtons * (j - 1) + b], kNameLength,
                              "joystick %u button %u", j, b);
        }
    }
};

const KeyNameTable& GetKeyNameTable()
{
    static const KeyNameTable s_Table;
    return s_Table;
}

struct KeyNameEntry
{
    const char* name;
    int code;
};

// Every non-empty name with its code, ordered by strcmp (unsigned bytes, a prefix first).
dynamic_array<KeyNameEntry>* s_KeyNameMap = nullptr;

bool NameBefore(const KeyNameEntry& entry, const char* name)
{
    return std::strcmp(entry.name, name) < 0;
}
} // namespace

const char* GetKeyName(int keyCode)
{
    if (keyCode < 0 || keyCode >= kKeyCount)
        return "";
    return GetKeyNameTable().names[keyCode];
}

void BuildKeyNameMap()
{
    if (s_KeyNameMap != nullptr)
        return;
    s_KeyNameMap = MOXEL_NEW(dynamic_array<KeyNameEntry>, kMemInput, kMemInput);
    const KeyNameTable& table = GetKeyNameTable();
    for (int code = 0; code < kKeyCount; ++code)
    {
        if (table.names[code][0] != '\0')
            s_KeyNameMap->push_back({table.names[code], code});
    }
    std::stable_sort(s_KeyNameMap->begin(), s_KeyNameMap->end(),
                     [](const KeyNameEntry& a, const KeyNameEntry& b)
                     { return std::strcmp(a.name, b.name) < 0; });
}

void DestroyKeyNameMap()
{
    MOXEL_DELETE(s_KeyNameMap, kMemInput);
    s_KeyNameMap = nullptr;
}

int StringToKey(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return kKeyNone;
    BuildKeyNameMap();
    const KeyNameEntry* begin = s_KeyNameMap->data();
    const KeyNameEntry* end = begin + s_KeyNameMap->size();
    const KeyNameEntry* found = std::lower_bound(begin, end, name, &NameBefore);
    return found != end && std::strcmp(found->name, name) == 0 ? found->code : kKeyNone;
}

int StringToKey(const core::string& name)
{
    // A name holding a NUL is no key's.
    if (std::strlen(name.c_str()) != name.size())
        return kKeyNone;
    return StringToKey(name.c_str());
}

core::string GetJoystickButtonName(int joystick, int button)
{
    char text[100];
    if (joystick == 0)
        std::snprintf(text, sizeof(text), "joystick button %d", button);
    else
        std::snprintf(text, sizeof(text), "joystick %d button %d", joystick, button);
    return core::string(text);
}

int GetJoystickButtonKeyCode(int joystick, int button)
{
    return StringToKey(GetJoystickButtonName(joystick, button));
}
