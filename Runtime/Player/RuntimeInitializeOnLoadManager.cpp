#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"

#include <type_traits>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingClassQueries.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingMethods.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr ClassID kRuntimeInitializeOnLoadManagerClassID = 300;

void RegisterManagerFactoryEntry(void*)
{
    RuntimeInitializeOnLoadManager::RegisterFactory();
}

void RemoveManagerFactoryEntry(void*)
{
    AttachCoreClassFactory(kRuntimeInitializeOnLoadManagerClassID, nullptr, 0);
    AttachCoreClassHooks(kRuntimeInitializeOnLoadManagerClassID, nullptr, nullptr, nullptr);
}

RegisterRuntimeInitializeAndCleanup s_ManagerFactoryEntry(&RegisterManagerFactoryEntry, &RemoveManagerFactoryEntry);

template <class T>
bool IsValidIndex(std::int32_t index, const dynamic_array<T>& list)
{
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

// The stored name at index, or null when the index lies outside the list.
const char* NameAt(const dynamic_array<core::string>& names, std::int32_t index)
{
    return IsValidIndex(index, names) ? names[static_cast<size_t>(index)].c_str() : nullptr;
}
} // namespace

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(m_IsMoxelClass, "m_IsMoxelClass");
    transfer.Align();
}

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
    transfer.Align();
}

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabelIdentifier label)
    : GlobalGameManager(label), m_AssemblyNames(kMemManager), m_NamespaceNames(kMemManager),
      m_ClassInfos(kMemManager), m_ClassMethodInfos(kMemManager), m_BeforeMoxelMethodExecutionOrders(kMemManager),
      m_AfterMoxelMethodExecutionOrders(kMemManager), m_BeforeMethodExecutionOrders(kMemManager),
      m_AfterMethodExecutionOrders(kMemManager)
{
}

bool RuntimeInitializeOnLoadManager::RegisterFactory()
{
    return AttachCoreClassFactory(kRuntimeInitializeOnLoadManagerClassID,
                                  &ProduceClassObject<RuntimeInitializeOnLoadManager>,
                                  static_cast<std::int32_t>(sizeof(RuntimeInitializeOnLoadManager))) &&
           AttachCoreClassHooks(kRuntimeInitializeOnLoadManagerClassID, &RuntimeInitializeOnLoadManager::InitializeClass,
                                nullptr, &RuntimeInitializeOnLoadManager::CleanupClass);
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    // A full list logs the refusal itself; the "before" lists then never run.
    GetGlobalCallbackLists().sceneObjectsLoaded.Register(&RuntimeInitializeOnLoadManager::OnSceneIntegratedBeforeAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    GetGlobalCallbackLists().sceneObjectsLoaded.Unregister(
        &RuntimeInitializeOnLoadManager::OnSceneIntegratedBeforeAwake);
}

void RuntimeInitializeOnLoadManager::OnSceneIntegratedBeforeAwake(int, LoadedObjectAwakeQueue&, int mode)
{
    if (mode != static_cast<int>(SceneLoadMode::FirstScene))
        return;
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(true);
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(bool beforeSceneLoad)
{
    // Each run walks a copy: a method may reach this manager while its list runs.
    dynamic_array<std::int32_t> methods(kMemManager);
    methods = beforeSceneLoad ? m_BeforeMoxelMethodExecutionOrders : m_AfterMoxelMethodExecutionOrders;
    ExecuteMethods(methods);
    methods = beforeSceneLoad ? m_BeforeMethodExecutionOrders : m_AfterMethodExecutionOrders;
    ExecuteMethods(methods);
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const dynamic_array<std::int32_t>& methodIndices)
{
    for (const std::int32_t methodIndex : methodIndices)
        ExecuteMethod(methodIndex);
}

void RuntimeInitializeOnLoadManager::ExecuteMethod(std::int32_t methodIndex)
{
    // The stored indices come from the data file: one outside the tables names nothing.
    if (!IsValidIndex(methodIndex, m_ClassMethodInfos))
    {
        WarningString(FormatString("RuntimeInitializeOnLoadManager: method index %d is out of range", methodIndex)
                          .c_str());
        return;
    }
    const ClassMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
    if (!IsValidIndex(method.m_ClassIndex, m_ClassInfos))
    {
        WarningString(FormatString("RuntimeInitializeOnLoadManager: class index %d of method %s is out of range",
                                   method.m_ClassIndex, method.m_MethodName.c_str())
                          .c_str());
        return;
    }
    const ClassInfo& owner = m_ClassInfos[static_cast<size_t>(method.m_ClassIndex)];
    const char* assembly = NameAt(m_AssemblyNames, owner.m_AssemblyNameIndex);
    const char* nameSpace = NameAt(m_NamespaceNames, owner.m_NamespaceIndex);
    if (assembly == nullptr || nameSpace == nullptr)
    {
        WarningString(FormatString("RuntimeInitializeOnLoadManager: the assembly or namespace of class %s is "
                                   "out of range",
                                   owner.m_ClassName.c_str())
                          .c_str());
        return;
    }
    // A class or method the loaded assemblies lack (or a runtime that is not running) is skipped.
    ScriptingClassPtr klass = FindScriptingClassInAssembly(assembly, nameSpace, owner.m_ClassName.c_str());
    if (klass == nullptr)
        return;
    const ScriptingMethodHandle handle = FindScriptingMethodInClass(klass, method.m_MethodName.c_str(), -1);
    if (handle.IsNull())
        return;
    ScriptingInvocation invocation;
    invocation.InitWithMethod(handle);
    invocation.SetLogExceptions(true);
    ScriptingObjectPtr exception = nullptr;
    invocation.Invoke(&exception);
}

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The manager holds no object references.
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        return;
    transfer.SetVersion(kLayoutVersion);
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
    transfer.Align();
    transfer.Transfer(m_ClassInfos, "m_ClassInfos");
    transfer.Align();
    transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
    transfer.Align();
    transfer.Transfer(m_BeforeMoxelMethodExecutionOrders, "m_BeforeMoxelMethodExecutionOrders");
    transfer.Transfer(m_AfterMoxelMethodExecutionOrders, "m_AfterMoxelMethodExecutionOrders");
    transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
    transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    transfer.Align();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(RuntimeInitializeOnLoadManager)

RuntimeInitializeOnLoadManager& GetRuntimeInitializeOnLoadManager()
{
    return *static_cast<RuntimeInitializeOnLoadManager*>(GetManagerFromContext(kRuntimeInitializeOnLoadManagerIndex));
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr()
{
    return GetManagerOfTypeFromContext<RuntimeInitializeOnLoadManager>(kRuntimeInitializeOnLoadManagerIndex);
}

void RunAfterFirstSceneLoadMethods()
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr())
        manager->ExecuteInitializeOnLoad(false);
}
