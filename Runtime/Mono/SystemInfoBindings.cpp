#include "Runtime/Mono/SystemInfoBindings.h"

#include "Platform/Linux/Services/ProcessorCount.h"
#include "Platform/Linux/Services/SystemInfo.h"
#include "Platform/Linux/Services/SystemLanguage.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
ScriptingStringPtr SystemInfo_get_deviceUniqueIdentifier()
{
    return EngineStringToScriptingString(GetDeviceUniqueIdentifier());
}

ScriptingStringPtr SystemInfo_get_deviceName()
{
    return EngineStringToScriptingString(GetDeviceName());
}

ScriptingStringPtr SystemInfo_get_deviceModel()
{
    return EngineStringToScriptingString(GetDeviceModel());
}

ScriptingStringPtr SystemInfo_get_operatingSystem()
{
    return ScriptingStringFromEngineString(GetOperatingSystem());
}

ScriptingStringPtr SystemInfo_get_processorType()
{
    return ScriptingStringFromEngineString(GetProcessorType());
}

int SystemInfo_get_processorFrequency()
{
    return GetProcessorFrequencyMHz();
}

int SystemInfo_get_processorCount()
{
    return GetProcessorCount();
}

int SystemInfo_get_systemMemorySize()
{
    return GetPhysicalMemoryMB();
}

int Application_get_systemLanguage()
{
    return GetSystemLanguage();
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_deviceUniqueIdentifier",
                            SystemInfo_get_deviceUniqueIdentifier),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_deviceName", SystemInfo_get_deviceName),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_deviceModel", SystemInfo_get_deviceModel),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_operatingSystem", SystemInfo_get_operatingSystem),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_processorType", SystemInfo_get_processorType),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_processorFrequency",
                            SystemInfo_get_processorFrequency),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_processorCount", SystemInfo_get_processorCount),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.SystemInfo::get_systemMemorySize", SystemInfo_get_systemMemorySize),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Application::get_systemLanguage", Application_get_systemLanguage),
};
} // namespace

void RegisterSystemInfoBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
