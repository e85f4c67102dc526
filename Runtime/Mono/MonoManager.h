#pragma once
// MonoManager (ClassID 116): the scripting host's global manager, stored in the global-managers
// file and kept in manager slot 5. It names the game's managed assemblies (their file names in the
// data folder's "Managed" folder and their kinds) and, once they are loaded, holds the image of
// each; through ScriptingManager it holds the script list and the tables that tie managed classes
// to engine classes. Waking it after it was read loads the assemblies: index 0 is the engine
// assembly, index 1 a reserved engine slot the player never loads, 2 and up the game's
// assemblies. The player loads them once; a second reload is refused. Main thread only.

#include <cstdint>
#include <type_traits>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/ScriptingManager.h"

// One bit per assembly index.
class AssemblyLoadMask
{
public:
    explicit AssemblyLoadMask(std::size_t bitCount = 0);
    std::size_t size() const { return m_BitCount; }
    bool Test(std::size_t index) const;
    void Set(std::size_t index, bool value = true);
    bool Any() const;

private:
    dynamic_array<std::uint32_t> m_Words;
    std::size_t m_BitCount;
};

// Kinds of m_AssemblyTypes: the engine's assemblies, the game's script assemblies ("Assembly-..."),
// and other libraries.
enum AssemblyKind : std::int32_t
{
    kEngineAssemblyKind = 0,
    kScriptAssemblyKind = 1,
    kLibraryAssemblyKind = 2,
};

// The kind of the assembly at index with that file name, as the names tell it: the engine's slots
// and names beginning "Moxel", the game's script assemblies ("Assembly-..."), else a library.
AssemblyKind GetAssemblyKindFromName(std::size_t index, const core::string& name);

class MonoManager : public ScriptingManager
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(MonoManager, ScriptingManager, 116)

    static constexpr int kLayoutVersion = 3;

    explicit MonoManager(MemLabelIdentifier label);
    ~MonoManager() override;

    // Attaches the factory to the core record of ClassID 116 (a run-time initialisation entry of
    // this file does so at start-up).
    static bool RegisterFactory();

    // Loads the assemblies: the begin half, then, when the engine assembly loaded, the end half
    // with every assembly present on disk.
    void AwakeFromLoad(int awakeMode) override;

    // One reload.
    struct ReloadRecord
    {
        dynamic_array<InstanceID> behaviours = dynamic_array<InstanceID>(kMemMono);
        std::uint64_t startNanoseconds = 0;
    };
    static constexpr int kReloadEngineLoaded = 0;
    static constexpr int kReloadStopped = 2;
    // Drops script instances and wrappers, unloads the domain's tables and loads the engine
    // assembly: kReloadEngineLoaded, or kReloadStopped when it did not load or when assemblies were
    // loaded before (a second reload would lose every script instance, so it is refused).
    int BeginReloadAssembly(ReloadRecord& record);
    // Loads the masked assemblies and builds the domain's tables; true when one failed to load.
    bool EndReloadAssembly(ReloadRecord& record, const AssemblyLoadMask& mask);
    // Bit 0, and each index from 2 whose file exists under "Managed".
    AssemblyLoadMask GetAssemblyLoadMask() const;
    // Loads each masked assembly not loaded yet (the engine's only once); true when one failed.
    bool LoadAssemblies(const AssemblyLoadMask& mask);
    // After the engine assembly is loaded: the domain-load callbacks and tables, the managed
    // project folder, and the object bridges.
    virtual void OnDomainLoaded();

    // The class named className in nameSpace of the assembly assemblyName: "mscorlib.dll" is the
    // core library, a listed name the image loaded for it; any other name is asked of the runtime
    // as an already loaded assembly (without a ".dll" extension). Null when the runtime is not up
    // or nothing is found.
    ScriptingClassPtr FindClassInAssembly(const core::string& className, const core::string& nameSpace,
                                          const core::string& assemblyName) const;
    // The core library first, then each loaded image in index order.
    ScriptingClassPtr FindClassInLoadedAssemblies(const char* className, const char* nameSpace) const;
    // In the engine image, namespace "MoxelEngine" or the one given; a missing class is reported
    // unless quiet.
    ScriptingClassPtr GetEngineClass(const char* className, bool quiet) const;
    ScriptingClassPtr GetClassFromEngineImage(const char* className, const char* nameSpace, bool quiet) const;
    // The first class of that name, case ignored, in the loaded images (not the core library).
    ScriptingClassPtr FindClassCaseInsensitive(const char* className, const char* nameSpace) const;
    MonoImage* GetEngineImage() const { return m_ScriptImages.empty() ? nullptr : m_ScriptImages[0]; }

    // The assembly list, by index into the names.
    int GetAssemblyIndexFromAssemblyName(const core::string& name) const;
    // Empty when the index has no loaded image.
    core::string GetAssemblyName(int index) const;
    core::string GetAssemblyNameOfImage(MonoImage* image) const;
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    // kLibraryAssemblyKind outside the list.
    int GetAssemblyType(int index) const;
    MonoAssembly* GetAssembly(int index) const;
    // "Managed/" + the name.
    core::string GetAssemblyPath(int index) const;
    // Whether the path is that of one of the game's assemblies (index 2 and up).
    bool IsScriptAssemblyPath(const core::string& path) const;
    int GetAssemblyCount() const { return static_cast<int>(m_AssemblyNames.size()); }

    // Replaces the assembly list (the build's data writer names the game's assemblies this way).
    void SetAssemblies(const dynamic_array<core::string>& names, const dynamic_array<std::int32_t>& types);
    const dynamic_array<core::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    const dynamic_array<std::int32_t>& GetAssemblyTypes() const { return m_AssemblyTypes; }
    const dynamic_array<MonoImage*>& GetScriptImages() const { return m_ScriptImages; }

    // Data of version 2 or older gets its kinds from the names.
    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    void FillAssemblyKindsFromNames();
    // Null, having reported the failure, when the file at the path cannot be read or loaded.
    MonoAssembly* LoadAssemblyFile(const core::string& relativePath, const core::string& absolutePath) const;
    void DropScriptInstancesAndWrappers(ReloadRecord& record) const;

    dynamic_array<MonoImage*> m_ScriptImages;
    dynamic_array<core::string> m_AssemblyNames;
    dynamic_array<std::int32_t> m_AssemblyTypes;
};

template <class TransferFunction>
void MonoManager::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kLayoutVersion);
    GlobalGameManager::Transfer(transfer);
    transfer.TransferWithTypeString(m_Scripts, "m_Scripts", "set");
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Align();
    transfer.Transfer(m_AssemblyTypes, "m_AssemblyTypes");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
    {
        if (transfer.IsVersionAtMost(2))
            FillAssemblyKindsFromNames();
    }
}

// Script serialization's reset of its per-class caches and built-in layouts, which every reload
// runs once the domain's tables are rebuilt; installed when script serialization starts.
typedef void ScriptSerializationCacheReset();
void SetScriptSerializationCacheReset(ScriptSerializationCacheReset* reset);

// The manager of slot 5; null before it exists. Both read the same slot.
MonoManager* GetMonoManager();
MonoManager* GetMonoManagerPtr();

// The method of that name (any parameter count) of the class in the image; null when either is
// missing.
MonoMethod* FindMethodInImage(MonoImage* image, const char* nameSpace, const char* className,
                              const char* methodName);

// The engine assembly's managed post-processing of a stack trace; out stays as it was without the
// MonoManager or the method.
void PostprocessStackTrace(const char* stackTrace, core::string& out);

// The debug-symbol files beside an assembly: path + ".mdb"; the text before ".dll" + ".pdb".
core::string GetAssemblyMdbPath(const core::string& path);
core::string GetAssemblyPdbPath(const core::string& path);
