#pragma once
// Registration of the modules of cloud services with the engine's module initialisation, which calls each
// function once, in the engine's fixed module order; each call puts one callback into each list of the
// callback registry.

// Registers its script internal calls (the connect settings, the ads settings and RemoteSettings) and empty
// initialise and clean-up callbacks.
void RegisterMoxelConnectModule();

// Registers its script internal calls (the analytics handler and CustomEventData) and empty initialise and
// clean-up callbacks.
void RegisterMoxelAnalyticsModule();

// Registers its script internal calls (CrashReportHandler) and empty initialise and clean-up callbacks.
void RegisterCrashReportingModule();

// Registers an empty internal-call callback and empty initialise and clean-up callbacks.
void RegisterPerformanceReportingModule();
