#pragma once
// Writes the sample game (Samples/, values in SampleGameData.h) with the engine's own objects and
// transfers: a script asset per script class of the game's assembly, kept in the global managers'
// assets file "globalgamemanagers.assets" behind its PreloadData, and the two levels built from
// game objects with script components whose fields are set as the data says. The scripting
// manager must have loaded the game's assembly; the script assets enter its script list, so the
// global managers written while the writer lives name them. One writer per run, main thread only.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class MonoScript;
class MonoManager;

class SampleGameWriter
{
public:
    SampleGameWriter() = default;
    ~SampleGameWriter();
    SampleGameWriter(const SampleGameWriter&) = delete;
    SampleGameWriter& operator=(const SampleGameWriter&) = delete;

    // The script assets of the game's classes; false (with an error) when a class is missing.
    bool MakeScripts(MonoManager& scripting);
    // "globalgamemanagers.assets": the PreloadData listing the script assets, then the assets.
    bool WriteGlobalManagerAssets(const core::string& dataFolder) const;
    // "level0" with "sharedassets0.assets" and "level1" with "sharedassets1.assets".
    bool WriteLevels(const core::string& dataFolder) const;

private:
    MonoScript* Script(const char* className) const;

    dynamic_array<MonoScript*> m_Scripts = dynamic_array<MonoScript*>(kMemDynamicArray);
};
