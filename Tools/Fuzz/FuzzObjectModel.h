#pragma once
// The object model for the fuzz targets that read objects: the type registry with the engine's
// classes, the test asset of the serialization tests, factories for the asset classes that read
// without the rest of the engine running, and the safe reader's converters and renamed fields.

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleManifest.h"
#include "Runtime/Assets/PreloadData.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/Serialize/RenamedFields.h"
#include "Runtime/Serialize/Tests/SerializedFileTestAsset.h"
#include "Runtime/Serialize/TextAsset.h"
#include "Runtime/Serialize/TransferConverters.h"

namespace fuzz
{
inline bool StartObjectModel()
{
    if (!ObjectModuleInitialize() || !CreateEventManager())
        return false;
    if (!RegisterTextAssetFactory() || !RegisterAssetBundleManifestFactory() || !RegisterAssetBundleFactory() ||
        !RegisterPreloadDataFactory())
        return false;
    RegisterAllClasses();
    serializedtest::SerializedTestAsset::RegisterClass();
    if (!GetTypeRegistry()->AssignTypeIndices())
        return false;
    InitializeTypeConverterTable();
    RegisterTypeConverters();
    InitializeRenamedFieldMap();
    return true;
}

// The class an object of the file is read as: its own when it is one of the asset classes above
// (or the test asset), the test asset otherwise, so that every object's bytes are read.
inline const TypeInfo* ReadableClass(const TypeInfo* stored)
{
    const TypeInfo* readable[] = {TypeOf<TextAsset>(), TypeOf<AssetBundleManifest>(), TypeOf<AssetBundle>(),
                                  TypeOf<PreloadData>(), TypeOf<serializedtest::SerializedTestAsset>()};
    for (const TypeInfo* type : readable)
    {
        if (stored == type)
            return type;
    }
    return TypeOf<serializedtest::SerializedTestAsset>();
}
} // namespace fuzz
