#include "Runtime/Mono/MonoManager.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Mono/MonoFunctions.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/FileUtilities.h"

// Programs that link the scripting host keep this file's factory entry although nothing calls it.
extern "C" const char MoxelMonoManagerLinked = 0;

namespace
{
constexpr ClassID kMonoManagerClassID = 116;
constexpr const char kManagedFolder[] = "Managed";

void RegisterMonoManagerFactoryEntry(void*)
{
    MonoManager::RegisterFactory();
}

void RemoveMonoManagerFactoryEntry(void*)
{
    AttachCoreClassFactory(kMonoManagerClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_MonoManagerFactoryEntry(&RegisterMonoManagerFactoryEntry,
                                                              &RemoveMonoManagerFactoryEntry);

bool StartsWith(const core::string& text, const char* prefix)
{
    return std::strncmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

core::string WithForwardSlashes(const core::string& path)
{
    core::string copy(path);
    for (std::size_t i = 0; i < copy.size(); ++i)
    {
        if (copy[i] == '\\')
            copy[i] = '/';
    }
    return copy;
}
} // namespace

AssemblyLoadMask::AssemblyLoadMask(std::size_t bitCount) : m_Words(kMemDefault), m_BitCount(bitCount)
{
    m_Words.resize((bitCount + 31) / 32, 0u);
}

bool AssemblyLoadMask::Test(std::size_t index) const
{
    return index < m_BitCount && (m_Words[index / 32] & (1u << (index % 32))) != 0;
}

void AssemblyLoadMask::Set(std::size_t index, bool value)
{
    if (index >= m_BitCount)
        return;
    if (value)
        m_Words[index / 32] |= 1u << (index % 32);
    else
        m_Words[index / 32] &= ~(1u << (index % 32));
}

bool AssemblyLoadMask::Any() const
{
    for (std::uint32_t word : m_Words)
    {
        if (word != 0)
            return true;
    }
    return false;
}

MonoManager::MonoManager(MemLabelIdentifier label)
    : ScriptingManager(label), m_ScriptImages(kMemScriptManager), m_AssemblyNames(kMemScriptManager),
      m_AssemblyTypes(kMemDynamicArray)
{
    // Reachable as soon as it exists, also while it is read and woken; the class must be known
    // for the slot to take it.
    Object::SetCachedTypeIndex(this);
    SetManagerPtrInContext(kMonoManagerIndex, this);
}

MonoManager::~MonoManager() = default;

bool MonoManager::RegisterFactory()
{
    return AttachCoreClassFactory(kMonoManagerClassID, &ProduceClassObject<MonoManager>,
                                  static_cast<std::int32_t>(sizeof(MonoManager)));
}

void MonoManager::SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<std::int32_t>& types)
{
    m_AssemblyNames = names;
    m_AssemblyTypes = types;
}

int MonoManager::GetAssemblyIndexFromAssemblyName(const core::string& name) const
{
    for (std::size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

core::string MonoManager::GetAssemblyName(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_ScriptImages.size() || m_ScriptImages[index] == nullptr ||
        static_cast<std::size_t>(index) >= m_AssemblyNames.size())
        return core::string();
    return m_AssemblyNames[index];
}

core::string MonoManager::GetAssemblyNameOfImage(MonoImage* image) const
{
    return GetAssemblyName(GetAssemblyIndexFromImage(image));
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    if (image == nullptr)
        return -1;
    for (std::size_t i = 0; i < m_ScriptImages.size(); ++i)
    {
        if (m_ScriptImages[i] == image)
            return static_cast<int>(i);
    }
    return -1;
}

int MonoManager::GetAssemblyType(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_AssemblyTypes.size())
        return kLibraryAssemblyKind;
    return m_AssemblyTypes[index];
}

MonoAssembly* MonoManager::GetAssembly(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_ScriptImages.size() || m_ScriptImages[index] == nullptr)
        return nullptr;
    return mono_image_get_assembly(m_ScriptImages[index]);
}

core::string MonoManager::GetAssemblyPath(int index) const
{
    core::string path(kManagedFolder);
    path.append("/");
    if (index >= 0 && static_cast<std::size_t>(index) < m_AssemblyNames.size())
        path.append(m_AssemblyNames[index]);
    return path;
}

bool MonoManager::IsScriptAssemblyPath(const core::string& path) const
{
    const core::string wanted = PathToAbsolutePath(WithForwardSlashes(path));
    for (std::size_t i = 2; i < m_AssemblyNames.size(); ++i)
    {
        if (PathToAbsolutePath(GetAssemblyPath(static_cast<int>(i))) == wanted)
            return true;
    }
    return false;
}

core::string GetAssemblyMdbPath(const core::string& path)
{
    core::string mdb(path);
    mdb.append(".mdb");
    return mdb;
}

core::string GetAssemblyPdbPath(const core::string& path)
{
    const std::size_t dll = path.find(".dll");
    core::string pdb = dll == core::string::npos ? path : core::string(path.c_str(), dll);
    pdb.append(".pdb");
    return pdb;
}

MonoManager* GetMonoManager()
{
    return GetManagerOfTypeFromContext<MonoManager>(kMonoManagerIndex);
}

MonoManager* GetMonoManagerPtr()
{
    return GetMonoManager();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

void MonoManager::FillAssemblyKindsFromNames()
{
    // Older data kept no kinds.
    m_AssemblyTypes.resize(m_AssemblyNames.size());
    for (std::size_t i = 0; i < m_AssemblyNames.size(); ++i)
        m_AssemblyTypes[i] = GetAssemblyKindFromName(i, m_AssemblyNames[i]);
}

AssemblyKind GetAssemblyKindFromName(std::size_t index, const core::string& name)
{
    if (index <= 1 || StartsWith(name, "Moxel"))
        return kEngineAssemblyKind;
    if (StartsWith(name, "Assembly-"))
        return kScriptAssemblyKind;
    return kLibraryAssemblyKind;
}
