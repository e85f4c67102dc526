#include "Runtime/CloudServices/CloudServicesModuleRegistration.h"

#include "Runtime/Core/Modules/CallbackRegistry.h"

namespace
{
void RegisterMoxelConnectInternalCalls()
{
    // Binding the natives of the connect settings, the ads settings and RemoteSettings needs the
    // scripting host, which is not part of the runtime yet.
}

void RegisterMoxelAnalyticsInternalCalls()
{
    // Binding the natives of the analytics handler and CustomEventData needs the scripting host, which
    // is not part of the runtime yet.
}

void RegisterCrashReportingInternalCalls()
{
    // Binding the natives of CrashReportHandler needs the scripting host, which is not part of the
    // runtime yet.
}

} // namespace

void RegisterMoxelConnectModule()
{
    RegisterModuleCallbacks(&RegisterMoxelConnectInternalCalls, &NoModuleCallback, &NoModuleCallback);
}

void RegisterMoxelAnalyticsModule()
{
    RegisterModuleCallbacks(&RegisterMoxelAnalyticsInternalCalls, &NoModuleCallback, &NoModuleCallback);
}

void RegisterCrashReportingModule()
{
    RegisterModuleCallbacks(&RegisterCrashReportingInternalCalls, &NoModuleCallback, &NoModuleCallback);
}

void RegisterPerformanceReportingModule()
{
    RegisterModuleCallbacks(&NoModuleCallback, &NoModuleCallback, &NoModuleCallback);
}
