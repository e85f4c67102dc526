#include "Runtime/Graphics/Mesh/MeshMessages.h"

#include "Runtime/BaseClasses/CoreClasses.h"

MessageIdentifier kOnDidModifyMesh;
MessageIdentifier kOnDidModifyMeshBounds;
MessageIdentifier kOnDidModifyMeshDelete;

namespace
{
constexpr ClassID kMeshClassID = 43;

struct RegisterMeshMessages
{
    RegisterMeshMessages()
    {
        const TypeInfo* meshType = GetCoreClassType(kMeshClassID);
        RegisterMessageIdentifier(&kOnDidModifyMesh, "OnDidModifyMesh", MessageIdentifier::kNoOptions,
                                  meshType, nullptr);
        RegisterMessageIdentifier(&kOnDidModifyMeshBounds, "OnDidModifyMeshBounds",
                                  MessageIdentifier::kNoOptions, meshType, nullptr);
        RegisterMessageIdentifier(&kOnDidModifyMeshDelete, "OnDidModifyMeshDelete",
                                  MessageIdentifier::kNoOptions, meshType, nullptr);
    }
} s_RegisterMeshMessages;
} // namespace
