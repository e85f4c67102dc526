#include "Runtime/Player/EngineInitialization.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Modules/ModuleInitialization.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Serialize/TransferConverters.h"

bool InitializeEngineNoGraphics()
{
    // The modules live above the object model, so their registration is handed in from here.
    SetModuleInitializationStep(&InitializeModulesOnce);
    // Class bodies that live above the object model attach their factories to the stable records.
    RegisterTextAssetFactory();
    RegisterAllClasses();
    TypeRegistry* registry = GetTypeRegistry();
    if (!registry->AssignTypeIndices())
        return false;
    GetMessageHandler().Initialize(registry, TypeOf<Object>());
    InitializeManagerContextTypes();
    registry->InitializeAllClasses();
    // Data stored under older scalar types is converted while it is read.
    RegisterTypeConverters();
    return true;
}

void InitializeEngineGraphics()
{
    GetTypeRegistry()->PostInitializeAllClasses();
    GetMessageHandler().ResolveCallbacks();
}

void CleanupEngine()
{
    GetTypeRegistry()->CleanupAllClasses();
    GetMessageHandler().Cleanup();
}
