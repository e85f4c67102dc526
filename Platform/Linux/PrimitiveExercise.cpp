#include "Platform/Linux/PrimitiveExercise.h"

#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/PrimitiveObjects.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Utilities/Word.h"

bool RunPrimitiveExercise()
{
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    if (cube == nullptr)
    {
        ErrorString("Primitive exercise: no cube was made");
        return false;
    }
    core::string components;
    for (int i = 0; i < cube->GetComponentCount(); ++i)
    {
        if (i != 0)
            components += ", ";
        components += cube->GetComponentPtrAtIndex(i)->GetTypeInfo()->name;
    }
    const MeshFilter* filter = cube->QueryComponent<MeshFilter>();
    const auto* mesh = filter != nullptr
                           ? static_cast<Mesh*>(InstanceIDToObject(filter->GetSharedMeshID(), false))
                           : nullptr;
    const BoxCollider* box = cube->QueryComponent<BoxCollider>();
    const Renderer* renderer = cube->QueryComponent<Renderer>();
    const bool complete =
        mesh != nullptr && box != nullptr && renderer != nullptr && renderer->GetMaterialID(0) != 0;
    if (complete)
    {
        const Vector3f& size = box->GetSize();
        LogPrintf(
            "Primitive exercise: '%s' with %s; mesh '%s' of %u vertices from the built-in resources, box "
            "collider (%g, %g, %g), a default material\n",
            cube->GetName(), components.c_str(), mesh->GetName(), mesh->GetVertexCount(), size.x, size.y,
            size.z);
    }
    else
        ErrorString(
            FormatString("Primitive exercise: the cube is incomplete (%s)", components.c_str()).c_str());
    DestroyGameObjectHierarchy(*cube);
    return complete;
}
