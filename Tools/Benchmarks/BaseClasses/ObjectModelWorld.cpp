#include "Tools/Benchmarks/BaseClasses/ObjectModelWorld.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/TransformHierarchyChangeDispatch.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/Tests/SerializedFileTestAsset.h"
#include "Runtime/SerializeIO/AsyncReadManager.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/Local/LocalFileSystemPosix.h"
#include "Tests/Support/ScratchFolder.h"

namespace
{
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "BaseClassesBenchmarks: %s; nothing was timed\n", what);
    std::abort();
}
} // namespace

void EnsureObjectModelWorld()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    if (!ObjectModuleInitialize() || !CreateEventManager())
        Fail("the object model could not start");
    CreateTransformChangeDispatch();
    CreateTransformHierarchyChangeDispatch();
    Transform::RegisterFactory();
    RegisterAllClasses();
    serializedtest::SerializedTestAsset::RegisterClass();
    if (!GetTypeRegistry()->AssignTypeIndices())
        Fail("the classes could not be numbered");
    GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
    GetMessageHandler().ResolveCallbacks();
    Transform::InitializeClass();
    s_Ready = true;
}

const char* EnsureFileWorld()
{
    EnsureObjectModelWorld();
    // Removed with its files when the process ends.
    static ScratchFolder s_Folder;
    static bool s_Mounted = false;
    if (!s_Folder.IsValid())
        return nullptr;
    if (s_Mounted)
        return s_Folder.Path().c_str();
    s_Mounted = true;
    if (CreateFileSystem(MOXEL_NEW(LocalFileSystemPosix, kMemFile), nullptr) == nullptr)
        Fail("the file system could not start");
    FileSystem::SetCurrentDirectory(s_Folder.Path().c_str());
    CreateAsyncReadManager();
    CreatePersistentObjectManager();
    if (GetPersistentObjectManager() == nullptr)
        Fail("the persistent manager could not start");
    return s_Folder.Path().c_str();
}
