#pragma once
// BuildSettings: the global manager of manager slot 10 that describes the built game as a whole:
// the scenes in build order (a scene's build index is its position), the level file of each, the
// native plugins to load early, the VR devices and graphics interfaces to try, the build's
// identity, a few capability switches, the engine version that built the data and the type hashes
// asset bundles are checked against. Loaded with the first global managers at start-up, then only
// read, on the main thread.
//
// Data written by an engine older than 5.0.0a1 cannot be read: every reader reports
// "Incompatible build settings.", stops before the fields that follow the version, and marks the
// settings (IsIncompatibleData) so that start-up fails instead of going on.

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Hash128.h"

class BuildSettings : public GlobalGameManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(BuildSettings, GlobalGameManager, 141)

    static constexpr int kLayoutVersion = 2;

    struct RuntimeClassHash
    {
        const TypeInfo* type; // null for "no type"
        Hash128 hash;
    };
    struct ScriptHash
    {
        Hash128 script;
        Hash128 hash;
    };

    explicit BuildSettings(MemLabelIdentifier label);
    ~BuildSettings() override = default;

    // Attaches the factory to the core record of ClassID 141 (a run-time initialisation entry of
    // this file does so at start-up).
    static bool RegisterFactory();

    // Rebuilds the level file names from the scenes.
    void AwakeFromLoad(int awakeMode) override;

    int GetSceneCount() const { return static_cast<int>(scenes.size()); }
    // The path of a build index is entry index of scenes; these answer "" outside 0..count-1.
    core::string GetScenePath(int index) const;
    // The last path component of the scene's path without its extension.
    core::string GetSceneName(int index) const;
    core::string GetLevelFileName(int index) const;
    // The build index of a scene given by path or name, ASCII case ignored, first match in build
    // order; -1 when none matches. A text with a '/' is compared with the whole paths, then with
    // the names relative to "Assets/" without extension; any other text with the bare names.
    int GetSceneIndex(const core::string& nameOrPath) const;
    // GetSceneIndex, reporting a scene that is not in the build as an error.
    int GetSceneIndexOrLog(const core::string& nameOrPath) const;
    core::string GetLevelFileNameForScene(const core::string& nameOrPath) const;

    // The stored hash of a type, the zero hash when it has none.
    Hash128 GetRuntimeClassHash(const TypeInfo* type) const;
    Hash128 GetScriptHash(const Hash128& script) const;
    // Replaces the tables; they are kept sorted for the lookups.
    void SetRuntimeClassHashes(const dynamic_array<RuntimeClassHash>& hashes);
    void SetScriptHashes(const dynamic_array<ScriptHash>& hashes);
    const dynamic_array<RuntimeClassHash>& GetRuntimeClassHashes() const { return m_RuntimeClassHashes; }
    const dynamic_array<ScriptHash>& GetScriptHashes() const { return m_ScriptHashes; }

    // True once a reader met data older than the oldest supported version.
    bool IsIncompatibleData() const { return m_IncompatibleData; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

    // The scene asset paths in build order ("Assets/..." ending in ".moxel").
    dynamic_array<core::string> scenes;
    // "level%d" for each scene; rebuilt on wake, never stored.
    dynamic_array<core::string> levelFileNames;
    dynamic_array<core::string> preloadedPlugins;
    dynamic_array<core::string> enabledVRDevices;
    dynamic_array<core::string> buildTags;
    GUID buildGUID;
    bool enableDynamicBatching = true;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    core::string m_AuthToken;
    core::string m_Version;
    // The renderer ids to try in order when none is forced.
    dynamic_array<std::int32_t> m_GraphicsAPIs;

private:
    template <class TransferFunction>
    void TransferClassHashes(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferScriptHashes(TransferFunction& transfer);
    void CheckVersion();
    void RebuildLevelFileNames();

    dynamic_array<RuntimeClassHash> m_RuntimeClassHashes;
    dynamic_array<ScriptHash> m_ScriptHashes;
    bool m_IncompatibleData = false;
};

// The build settings of manager slot 10, for callers that run after the early managers loaded.
BuildSettings& GetBuildSettings();
// The same or null, for callers that may run earlier.
BuildSettings* GetBuildSettingsPtr();

// "Assets/Levels/Forest.moxel" -> "Levels/Forest": the extension dropped and, for a path that
// starts with "Assets/" (ASCII case ignored), everything up to its first '/'.
core::string ConvertScenePathToRelativeName(const core::string& path);
// "Forest" -> "Assets/Forest.moxel": "Assets/" put in front and ".moxel" appended where missing
// (both tested ignoring ASCII case).
core::string ConvertSceneNameToPath(const core::string& name);
