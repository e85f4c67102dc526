#include "Platform/Linux/RemoteScreen/RemoteScreenModuleRegistration.h"

#include "Platform/Linux/RemoteScreen/NScreenBridge.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Core/Callbacks/GlobalCallbackLists.h"
#include "Runtime/Core/Modules/CallbackRegistry.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int kHideAndDontSave = 61;

NScreenBridge* s_Bridge = nullptr;

void UpdateRemoteScreenBridge()
{
    if (s_Bridge != nullptr && s_Bridge->GetID() >= 0)
        s_Bridge->Update();
}

void CloseRemoteScreenBridgeAtQuit()
{
    if (s_Bridge != nullptr)
        s_Bridge->Close();
}

void RegisterRemoteScreenClassesOnce(CallbackRegistry&)
{
    NScreenBridge::RegisterClass();
}
} // namespace

void InitializeRemoteScreenBridge()
{
    if (!HasCommandLineArgument("nscreenid") || s_Bridge != nullptr)
        return;
    Object* object = ProduceObject(TypeOf<NScreenBridge>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return;
    s_Bridge = static_cast<NScreenBridge*>(object);
    s_Bridge->Reset();
    s_Bridge->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    s_Bridge->SetHideFlags(kHideAndDontSave);
    s_Bridge->Open(StringToInt(GetCommandLineOptionValue("nscreenid").c_str()));
    GetPlayerLoopCallbacks().UpdateRemoteScreenBridge = &UpdateRemoteScreenBridge;
    GetGlobalCallbackLists().beforeShutdown.Register(&CloseRemoteScreenBridgeAtQuit);
}

void ShutdownRemoteScreenBridge()
{
    if (s_Bridge == nullptr)
        return;
    GetPlayerLoopCallbacks().UpdateRemoteScreenBridge = nullptr;
    GetGlobalCallbackLists().beforeShutdown.Unregister(&CloseRemoteScreenBridgeAtQuit);
    s_Bridge->Close();
    DeleteObject(s_Bridge);
    s_Bridge = nullptr;
}

NScreenBridge* GetRemoteScreenBridge()
{
    return s_Bridge;
}

void RegisterRemoteScreenModule()
{
    RegisterModuleCallbacks(&NoModuleCallback, &InitializeRemoteScreenBridge, &ShutdownRemoteScreenBridge);
    RegisterRunOnceCallback(&RegisterRemoteScreenClassesOnce);
}
