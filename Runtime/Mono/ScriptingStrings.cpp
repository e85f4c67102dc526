#include "Runtime/Mono/ScriptingStrings.h"

#include "Kits/MonoEmbedding/MonoElementTypes.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/ScriptingObjectLayout.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Short identifiers (names, tags, keys) are the common case; up to this many code units an ASCII
// string is copied on the stack without a runtime call.
constexpr int kNarrowingLimit = 256;

// Formatted text is cut to fit, as exception messages are.
constexpr int kFormattedStringBufferSize = 5120;

const char* ObjectBytes(ScriptingStringPtr string)
{
    return reinterpret_cast<const char*>(string);
}

ScriptingStringPtr OrEmptyString(ScriptingStringPtr made)
{
    return made != nullptr ? made : mono_string_new_wrapper("");
}
} // namespace

int GetScriptingStringLength(ScriptingStringPtr string)
{
    if (string == nullptr)
        return 0;
    std::int32_t length;
    std::memcpy(&length, ObjectBytes(string) + kScriptingStringLengthOffset, sizeof(length));
    return length;
}

const std::uint16_t* GetScriptingStringChars(ScriptingStringPtr string)
{
    return reinterpret_cast<const std::uint16_t*>(ObjectBytes(string) + kScriptingStringCharsOffset);
}

void ScriptingStringToEngineStringImpl(core::string& out, ScriptingStringPtr string)
{
    if (string == nullptr)
    {
        out.clear();
        return;
    }

    const int length = GetScriptingStringLength(string);
    if (length <= kNarrowingLimit)
    {
        char narrow[kNarrowingLimit];
        const std::uint16_t* chars = GetScriptingStringChars(string);
        int i = 0;
        for (; i < length && chars[i] < 0x80; ++i)
            narrow[i] = static_cast<char>(chars[i]);
        if (i == length)
        {
            out.assign(narrow, static_cast<std::size_t>(length));
            return;
        }
    }

    char* utf8 = mono_string_to_utf8(string);
    out.assign(utf8 != nullptr ? utf8 : "");
    mono_moxel_g_free(utf8);
}

void ScriptingObjectToEngineStringIfString(core::string& out, MonoObject* object)
{
    out.clear();
    if (object == nullptr ||
        mono_type_get_type(mono_class_get_type(mono_object_get_class(object))) != kMonoElementString)
        return;
    char* utf8 = mono_string_to_utf8(reinterpret_cast<ScriptingStringPtr>(object));
    out.assign(utf8 != nullptr ? utf8 : "");
    mono_moxel_g_free(utf8);
}

ScriptingStringPtr NewScriptingStringUtf8(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return mono_moxel_string_empty_wrapper();
    return OrEmptyString(mono_string_new_wrapper(text));
}

ScriptingStringPtr NewScriptingStringLen(const char* text, std::uint32_t byteCount)
{
    if (text == nullptr || text[0] == '\0')
        return mono_moxel_string_empty_wrapper();
    return OrEmptyString(mono_string_new_len(mono_domain_get(), text, byteCount));
}

ScriptingStringPtr NewScriptingStringUtf16(const std::uint16_t* text)
{
    if (text == nullptr || text[0] == 0)
        return mono_moxel_string_empty_wrapper();
    return OrEmptyString(mono_string_from_utf16(const_cast<mono_unichar2*>(text)));
}

ScriptingStringPtr ScriptingStringFromEngineString(const core::string& text)
{
    if (text.empty())
        return mono_moxel_string_empty_wrapper();
    return OrEmptyString(mono_string_new_wrapper(text.c_str()));
}

ScriptingStringPtr NewScriptingStringFormatted(const char* format, ...)
{
    char text[kFormattedStringBufferSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return mono_string_new_wrapper(text);
}

void NewEmptyScriptingString(ScriptingStringPtr& out)
{
    out = mono_string_new_wrapper("");
}
