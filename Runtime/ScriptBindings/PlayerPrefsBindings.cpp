#include "Runtime/ScriptBindings/PlayerPrefsBindings.h"

#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Player/PlayerPrefs.h"

namespace
{
core::string ToEngine(ScriptingStringPtr text)
{
    core::string out;
    ScriptingStringToEngineString(out, text);
    return out;
}

bool TrySetInt(ScriptingStringPtr key, int value)
{
    return PlayerPrefs::SetInt(ToEngine(key), value);
}

bool TrySetFloat(ScriptingStringPtr key, float value)
{
    return PlayerPrefs::SetFloat(ToEngine(key), value);
}

bool TrySetString(ScriptingStringPtr key, ScriptingStringPtr value)
{
    return PlayerPrefs::SetString(ToEngine(key), ToEngine(value));
}

int GetInt(ScriptingStringPtr key, int defaultValue)
{
    return PlayerPrefs::GetInt(ToEngine(key), defaultValue);
}

float GetFloat(ScriptingStringPtr key, float defaultValue)
{
    return PlayerPrefs::GetFloat(ToEngine(key), defaultValue);
}

ScriptingStringPtr GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    return ScriptingStringFromEngineString(PlayerPrefs::GetString(ToEngine(key), ToEngine(defaultValue)));
}

bool HasKey(ScriptingStringPtr key)
{
    return PlayerPrefs::HasKey(ToEngine(key));
}

void DeleteKey(ScriptingStringPtr key)
{
    PlayerPrefs::DeleteKey(ToEngine(key));
}

void DeleteAll()
{
    PlayerPrefs::DeleteAll();
}

void Save()
{
    PlayerPrefs::Sync();
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::TrySetInt", TrySetInt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::TrySetFloat", TrySetFloat),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::TrySetSetString", TrySetString),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::GetInt", GetInt),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::GetFloat", GetFloat),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::GetString", GetString),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::HasKey", HasKey),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::DeleteKey", DeleteKey),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::DeleteAll", DeleteAll),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.PlayerPrefs::Save", Save),
};
} // namespace

void RegisterPlayerPrefsBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
