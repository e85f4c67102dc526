#include "Runtime/Mono/ScriptingPropertyNames.h"

#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"

int ScriptingStringToPropertyName(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    // Property names are short identifiers: those are narrowed on the stack without the runtime.
    constexpr int kStackLimit = 256;
    const int length = GetScriptingStringLength(name);
    if (length < kStackLimit)
    {
        char narrow[kStackLimit];
        const std::uint16_t* chars = GetScriptingStringChars(name);
        int i = 0;
        for (; i < length && chars[i] < 0x80; ++i)
            narrow[i] = static_cast<char>(chars[i]);
        if (i == length)
        {
            narrow[length] = '\0';
            return PropertyNameToID(narrow);
        }
    }
    char* utf8 = mono_string_to_utf8(name);
    const int id = PropertyNameToID(utf8 != nullptr ? utf8 : "");
    mono_moxel_g_free(utf8);
    return id;
}
