#include "Runtime/Player/BuildSettings.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Input/ClusterRenderingSetting.h"
#include "Runtime/Player/PlayerApplicationState.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/GUIDTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Hash128Transfer.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/VersionNumber.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kBuildSettingsClassID = 141;
// The oldest engine whose build settings this player reads.
constexpr const char kOldestSupportedVersion[] = "5.0.0a1";
constexpr const char kAssetsFolder[] = "Assets/";
constexpr size_t kAssetsFolderLength = sizeof(kAssetsFolder) - 1;
constexpr const char kSceneExtension[] = ".moxel";
constexpr size_t kSceneExtensionLength = sizeof(kSceneExtension) - 1;

void RegisterBuildSettingsFactoryEntry(void*)
{
    BuildSettings::RegisterFactory();
}

void RemoveBuildSettingsFactoryEntry(void*)
{
    AttachCoreClassFactory(kBuildSettingsClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_BuildSettingsFactoryEntry(&RegisterBuildSettingsFactoryEntry,
                                                                &RemoveBuildSettingsFactoryEntry);

// A stored entry of the class-hash table: the class by its ClassID (-1 for no type) and its hash.
struct StoredClassHash
{
    static const char* GetTypeString() { return "pair"; }
    std::int32_t classID = -1;
    Hash128 hash;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeString(classID, "first", "Type*");
        transfer.Transfer(hash, "second");
    }
};

struct StoredScriptHash
{
    static const char* GetTypeString() { return "pair"; }
    Hash128 script;
    Hash128 hash;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(script, "first");
        transfer.Transfer(hash, "second");
    }
};

bool HashLess(const Hash128& a, const Hash128& b)
{
    if (a.u64[0] != b.u64[0])
        return a.u64[0] < b.u64[0];
    return a.u64[1] < b.u64[1];
}

bool ClassHashLess(const BuildSettings::RuntimeClassHash& a, const BuildSettings::RuntimeClassHash& b)
{
    if (a.type != b.type)
        return std::less<const TypeInfo*>()(a.type, b.type);
    return HashLess(a.hash, b.hash);
}

bool EqualIgnoringCase(const core::string& a, const core::string& b)
{
    return a.size() == b.size() && StrICmp(a.c_str(), b.c_str()) == 0;
}

bool StartsWithAssetsFolder(const core::string& path)
{
    return path.size() >= kAssetsFolderLength &&
           StrNICmp(path.c_str(), kAssetsFolder, kAssetsFolderLength) == 0;
}

// The last path component without its extension.
core::string BareSceneName(const core::string& path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}

int FindScene(const dynamic_array<core::string>& scenes, const core::string& wanted,
              core::string (*form)(const core::string&))
{
    for (size_t i = 0; i < scenes.size(); ++i)
        if (EqualIgnoringCase(form(scenes[i]), wanted))
            return static_cast<int>(i);
    return -1;
}

core::string WholePath(const core::string& path)
{
    return path;
}
} // namespace

core::string ConvertScenePathToRelativeName(const core::string& path)
{
    const core::string withoutExtension = DeletePathNameExtension(path);
    if (!StartsWithAssetsFolder(path))
        return withoutExtension;
    const size_t slash = withoutExtension.find('/');
    return core::string(withoutExtension.c_str() + slash + 1, withoutExtension.size() - slash - 1);
}

core::string ConvertSceneNameToPath(const core::string& name)
{
    core::string path = StartsWithAssetsFolder(name) ? name : ConcatStrings(kAssetsFolder, name.c_str());
    if (!EndsWithCaseInsensitive(path.c_str(), path.size(), kSceneExtension, kSceneExtensionLength))
        path += kSceneExtension;
    return path;
}

BuildSettings::BuildSettings(MemLabelIdentifier label)
    : GlobalGameManager(label), scenes(kMemDynamicArray), levelFileNames(kMemDynamicArray),
      preloadedPlugins(kMemDynamicArray), enabledVRDevices(kMemDynamicArray), buildTags(kMemDynamicArray),
      buildGUID(), m_AuthToken(kMemString), m_Version("1.6.0", kMemString), m_GraphicsAPIs(kMemDynamicArray),
      m_RuntimeClassHashes(kMemDynamicArray), m_ScriptHashes(kMemDynamicArray)
{
}

namespace
{
bool QueryClusterRendering()
{
    const BuildSettings* build = GetBuildSettingsPtr();
    return build != nullptr && build->hasClusterRendering;
}

void RunClusterInBackground()
{
    SetRunInBackground(true);
}
} // namespace

bool BuildSettings::RegisterFactory()
{
    // Cluster input and synchronisation, below the player, ask for the flag through this query,
    // and a machine with a cluster role keeps running without focus through this hook.
    SetClusterRenderingQuery(&QueryClusterRendering);
    SetClusterRunInBackgroundHook(&RunClusterInBackground);
    return AttachCoreClassFactory(kBuildSettingsClassID, &ProduceClassObject<BuildSettings>,
                                  static_cast<std::int32_t>(sizeof(BuildSettings)));
}

void BuildSettings::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    RebuildLevelFileNames();
}

void BuildSettings::RebuildLevelFileNames()
{
    levelFileNames.resize(scenes.size());
    for (size_t i = 0; i < scenes.size(); ++i)
        levelFileNames[i] = FormatString("level%d", static_cast<int>(i));
}

core::string BuildSettings::GetScenePath(int index) const
{
    if (index < 0 || index >= GetSceneCount())
        return core::string(kMemString);
    return scenes[index];
}

core::string BuildSettings::GetSceneName(int index) const
{
    if (index < 0 || index >= GetSceneCount())
        return core::string(kMemString);
    return BareSceneName(scenes[index]);
}

core::string BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= levelFileNames.size())
        return core::string(kMemString);
    return levelFileNames[index];
}

int BuildSettings::GetSceneIndex(const core::string& nameOrPath) const
{
    if (scenes.empty())
        return -1;
    if (nameOrPath.find('/') == core::string::npos)
        return FindScene(scenes, nameOrPath, &BareSceneName);
    const int byPath = FindScene(scenes, nameOrPath, &WholePath);
    return byPath >= 0 ? byPath : FindScene(scenes, nameOrPath, &ConvertScenePathToRelativeName);
}

int BuildSettings::GetSceneIndexOrLog(const core::string& nameOrPath) const
{
    const int index = GetSceneIndex(nameOrPath);
    if (index < 0)
        ErrorString(FormatString("Level %s couldn't be found because it has not been added to the build "
                                 "settings.\nTo add a level to the build settings use the menu File->Build "
                                 "Settings...",
                                 nameOrPath.c_str())
                        .c_str());
    return index;
}

core::string BuildSettings::GetLevelFileNameForScene(const core::string& nameOrPath) const
{
    return GetLevelFileName(GetSceneIndex(nameOrPath));
}

Hash128 BuildSettings::GetRuntimeClassHash(const TypeInfo* type) const
{
    const RuntimeClassHash* end = m_RuntimeClassHashes.end();
    const RuntimeClassHash* found =
        std::lower_bound(m_RuntimeClassHashes.begin(), end, type,
                         [](const RuntimeClassHash& entry, const TypeInfo* wanted)
                         { return std::less<const TypeInfo*>()(entry.type, wanted); });
    return found != end && found->type == type ? found->hash : Hash128();
}

Hash128 BuildSettings::GetScriptHash(const Hash128& script) const
{
    const ScriptHash* end = m_ScriptHashes.end();
    const ScriptHash* found = std::lower_bound(m_ScriptHashes.begin(), end, script,
                                               [](const ScriptHash& entry, const Hash128& wanted)
                                               { return HashLess(entry.script, wanted); });
    return found != end && found->script == script ? found->hash : Hash128();
}

void BuildSettings::SetRuntimeClassHashes(const dynamic_array<RuntimeClassHash>& hashes)
{
    m_RuntimeClassHashes = hashes;
    std::sort(m_RuntimeClassHashes.begin(), m_RuntimeClassHashes.end(), &ClassHashLess);
}

void BuildSettings::SetScriptHashes(const dynamic_array<ScriptHash>& hashes)
{
    m_ScriptHashes = hashes;
    std::sort(m_ScriptHashes.begin(), m_ScriptHashes.end(),
              [](const ScriptHash& a, const ScriptHash& b) { return HashLess(a.script, b.script); });
}

void BuildSettings::CheckVersion()
{
    EngineVersion oldest;
    ParseEngineVersion(oldest, kOldestSupportedVersion);
    EngineVersion stored;
    ParseEngineVersion(stored, m_Version.c_str());
    m_IncompatibleData = stored < oldest;
    if (m_IncompatibleData)
        ErrorString("Incompatible build settings.");
}

template <class TransferFunction>
void BuildSettings::TransferClassHashes(TransferFunction& transfer)
{
    // Kept as ClassIDs in the data; a reader that does not find the table keeps the current one.
    dynamic_array<StoredClassHash> stored(kMemTempAlloc);
    stored.resize(m_RuntimeClassHashes.size());
    for (size_t i = 0; i < m_RuntimeClassHashes.size(); ++i)
    {
        const TypeInfo* type = m_RuntimeClassHashes[i].type;
        stored[i].classID = type != nullptr ? type->classID : -1;
        stored[i].hash = m_RuntimeClassHashes[i].hash;
    }
    transfer.TransferWithTypeString(stored, "runtimeClassHashes", "map");
    if (!transfer.IsReading())
        return;
    dynamic_array<RuntimeClassHash> read(kMemTempAlloc);
    read.resize(stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
    {
        const ClassID id = stored[i].classID;
        const TypeInfo* type = nullptr;
        if (id != -1)
        {
            // A class this build lacks keeps its hash under a placeholder of its own ClassID.
            type = FindTypeByClassID(id);
            if (type == nullptr)
                type = GetUnregisteredTypeForClassID(id);
        }
        read[i] = RuntimeClassHash{type, stored[i].hash};
    }
    SetRuntimeClassHashes(read);
}

template <class TransferFunction>
void BuildSettings::TransferScriptHashes(TransferFunction& transfer)
{
    dynamic_array<StoredScriptHash> stored(kMemTempAlloc);
    stored.resize(m_ScriptHashes.size());
    for (size_t i = 0; i < m_ScriptHashes.size(); ++i)
        stored[i] = StoredScriptHash{m_ScriptHashes[i].script, m_ScriptHashes[i].hash};
    transfer.TransferWithTypeString(stored, "scriptHashes", "map");
    if (!transfer.IsReading())
        return;
    dynamic_array<ScriptHash> read(kMemTempAlloc);
    read.resize(stored.size());
    for (size_t i = 0; i < stored.size(); ++i)
        read[i] = ScriptHash{stored[i].script, stored[i].hash};
    SetScriptHashes(read);
}

template <class TransferFunction>
void BuildSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The settings hold no object references.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    transfer.SetVersion(kLayoutVersion);
    transfer.Transfer(scenes, "scenes");
    transfer.Align();
    transfer.Transfer(preloadedPlugins, "preloadedPlugins");
    transfer.Align();
    transfer.Transfer(enabledVRDevices, "enabledVRDevices");
    transfer.Align();
    transfer.Transfer(buildTags, "buildTags");
    transfer.Align();
    transfer.Transfer(buildGUID, "buildGUID");
    transfer.Transfer(hasShadows, "hasShadows");
    transfer.Transfer(hasSoftShadows, "hasSoftShadows");
    transfer.Transfer(hasLocalLightShadows, "hasLocalLightShadows");
    transfer.Transfer(enableDynamicBatching, "enableDynamicBatching");
    transfer.Transfer(isDebugBuild, "isDebugBuild");
    transfer.Transfer(usesOnMouseEvents, "usesOnMouseEvents");
    transfer.Transfer(hasClusterRendering, "hasClusterRendering");
    transfer.Align();
    transfer.Transfer(m_Version, "m_Version");
    transfer.Transfer(m_AuthToken, "m_AuthToken");
    if (transfer.IsReading())
    {
        CheckVersion();
        // The rest of data this old has another layout: nothing more is read.
        if (m_IncompatibleData)
            return;
    }
    TransferClassHashes(transfer);
    TransferScriptHashes(transfer);
    transfer.Transfer(m_GraphicsAPIs, "m_GraphicsAPIs");
    transfer.Align();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(BuildSettings)

BuildSettings& GetBuildSettings()
{
    return *static_cast<BuildSettings*>(GetManagerFromContext(kBuildSettingsIndex));
}

BuildSettings* GetBuildSettingsPtr()
{
    return GetManagerOfTypeFromContext<BuildSettings>(kBuildSettingsIndex);
}
