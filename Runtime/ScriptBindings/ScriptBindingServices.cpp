#include "Runtime/ScriptBindings/ScriptBindingServices.h"

namespace
{
const ScriptBindingPlayerServices kNoServices = {};
const ScriptBindingPlayerServices* s_Services = nullptr;
} // namespace

const ScriptBindingPlayerServices* SetScriptBindingPlayerServices(const ScriptBindingPlayerServices* services)
{
    const ScriptBindingPlayerServices* previous = s_Services;
    s_Services = services;
    return previous;
}

const ScriptBindingPlayerServices& GetScriptBindingPlayerServices()
{
    return s_Services != nullptr ? *s_Services : kNoServices;
}

bool IsScriptDebugBuild()
{
    const ScriptBindingPlayerServices& services = GetScriptBindingPlayerServices();
    return services.isDebugBuild != nullptr ? services.isDebugBuild() : true;
}
