#include "Runtime/Assets/AssetBundleCompatibility.h"

#include <atomic>

#include "Runtime/BaseClasses/CoreClasses.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;

std::atomic<const ExpectedTypeHashes*> s_ExpectedTypeHashes{nullptr};

core::string ScriptsMessage(const core::string& bundleName)
{
    return FormatString(
        "The AssetBundle '%s' could not be loaded because it references scripts that are not "
        "compatible with the currently loaded ones. Rebuild the AssetBundle to fix this error.",
        bundleName.c_str());
}

core::string RuntimeClassesMessage(const core::string& bundleName)
{
    return FormatString("The AssetBundle '%s' could not be loaded because it contains run-time classes of "
                        "incompatible version. Rebuild the AssetBundle to fix this error.",
                        bundleName.c_str());
}
} // namespace

void SetExpectedTypeHashes(const ExpectedTypeHashes* hashes)
{
    s_ExpectedTypeHashes.store(hashes);
}

const ExpectedTypeHashes* GetExpectedTypeHashes()
{
    return s_ExpectedTypeHashes.load();
}

bool CheckSerializedFileTypeCompatibility(const SerializedFile& file, const ExpectedTypeHashes* hashes,
                                          const core::string& bundleName, core::string& error)
{
    if (file.HasTypeTrees())
        return true;
    const TypeInfo* monoBehaviour = GetCoreClassType(kMonoBehaviourClassID);
    for (const SerializedType& type : file.GetTypes())
    {
        const bool isScript = type.m_Type != nullptr && type.m_Type == monoBehaviour;
        Hash128 expected;
        if (hashes != nullptr)
            expected =
                isScript ? hashes->GetScriptHash(type.m_ScriptID) : hashes->GetRuntimeClassHash(type.m_Type);
        if (expected != type.m_OldTypeHash)
        {
            error = isScript ? ScriptsMessage(bundleName) : RuntimeClassesMessage(bundleName);
            return false;
        }
    }
    return true;
}

bool CheckSerializedFileTypeCompatibility(const core::string& filePath, const core::string& bundleName,
                                          core::string& error)
{
    PersistentObjectManager* manager = GetPersistentObjectManager();
    if (manager == nullptr)
    {
        error = RuntimeClassesMessage(bundleName);
        return false;
    }
    manager->Lock();
    // Only a file already open is looked at: asking for one that is not would open it.
    SerializedFile* file = manager->IsStreamLoaded(filePath) ? manager->GetSerializedFile(filePath) : nullptr;
    bool compatible = false;
    if (file != nullptr)
        compatible = CheckSerializedFileTypeCompatibility(*file, GetExpectedTypeHashes(), bundleName, error);
    else
        error = RuntimeClassesMessage(bundleName);
    manager->Unlock();
    return compatible;
}
