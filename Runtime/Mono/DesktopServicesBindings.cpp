#include "Runtime/Mono/DesktopServicesBindings.h"

#include "Platform/Linux/Services/Clipboard.h"
#include "Platform/Linux/Services/LaunchApplication.h"
#include "Runtime/Logging/OpenConsoleFile.h"
#include "Runtime/Mono/ScriptingInternalCalls.h"
#include "Runtime/Mono/ScriptingStrings.h"

namespace
{
void Application_OpenURL(ScriptingStringPtr url)
{
    core::string text;
    ScriptingStringToEngineString(text, url);
    PlatformOpenURL(text);
}

void Debug_OpenConsoleFile()
{
    OpenConsoleFile();
}

ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    return ScriptingStringFromEngineString(GetSystemClipboardText());
}

void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr value)
{
    core::string text;
    ScriptingStringToEngineString(text, value);
    SetSystemClipboardText(text);
}

const ScriptingInternalCall kInternalCalls[] = {
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Application::OpenURL", Application_OpenURL),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.Debug::OpenConsoleFile", Debug_OpenConsoleFile),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GUIUtility::get_systemCopyBuffer", GUIUtility_get_systemCopyBuffer),
    SCRIPTING_INTERNAL_CALL("MoxelEngine.GUIUtility::set_systemCopyBuffer", GUIUtility_set_systemCopyBuffer),
};
} // namespace

void RegisterDesktopServicesBindings()
{
    RegisterScriptingInternalCalls(kInternalCalls);
}
