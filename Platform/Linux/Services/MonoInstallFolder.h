#pragma once
// Where a game's data folder ships the Mono runtime the player opens: the legacy runtime as
// "Mono/x86_64/libmono.so", the latest as "MonoBleedingEdge/x86_64/libmonobdwgc-2.0.so". The
// scripting host passes its runtime choice in; its configuration folder is the Mono folder with
// "etc" appended. Pure text: nothing is checked on disk. Any thread.

#include "Runtime/Core/Containers/String.h"

struct MonoInstallFolder
{
    // The runtime library to open.
    core::string libraryPath;
    // The runtime's folder in the data folder.
    core::string monoFolder;
};

MonoInstallFolder GetMonoInstallFolder(const core::string& dataFolder, bool latestRuntime);
