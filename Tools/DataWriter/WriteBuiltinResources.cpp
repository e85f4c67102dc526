// Writes the player's built-in resources file, "Resources/moxel default resources" inside the
// data folder named on the command line: the primitive meshes and the error and clear shaders under the
// local identifiers of the built-in table, so that the player loads them like any shipped data.
// Run by the build.

#include <cstdio>
#include <cstring>

#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataWriter/BuiltinShaders/BuiltinShaders.h"
#include "Tools/DataWriter/Writer/PrimitiveGeometry.h"
#include "Tools/DataWriter/Writer/SerializedFileWriter.h"

namespace
{
struct PrimitiveMesh
{
    const char* builtinName;
    const char* meshName;
    PrimitiveShape shape;
};

const PrimitiveMesh kPrimitiveMeshes[] = {
    {"New-Sphere.fbx", "Sphere", PrimitiveShape::kSphere},
    {"New-Capsule.fbx", "Capsule", PrimitiveShape::kCapsule},
    {"New-Cylinder.fbx", "Cylinder", PrimitiveShape::kCylinder},
    {"Cube.fbx", "Cube", PrimitiveShape::kCube},
    {"New-Plane.fbx", "Plane", PrimitiveShape::kPlane},
    {"Quad.fbx", "Quad", PrimitiveShape::kQuad},
};

const BuiltinResource* FindTableEntry(const char* name, const TypeInfo* type)
{
    for (const BuiltinResource& entry : GetBuiltinResourceManager()->GetResources())
        if (std::strcmp(entry.name, name) == 0 && entry.type == type)
            return &entry;
    return nullptr;
}

// A built-in shader under its built-in instance ID, with its stored form and programs; null
// when it cannot be made.
Shader* BuildBuiltinShader(InstanceID id, BuiltinShaderKind kind)
{
    auto* shader =
        static_cast<Shader*>(ProduceObject(TypeOf<Shader>(), id, kMemShader, kCreateObjectDefault));
    if (shader != nullptr && !FillBuiltinShader(*shader, kind))
    {
        DeleteObject(shader);
        return nullptr;
    }
    return shader;
}

Mesh* BuildMesh(const PrimitiveMesh& primitive, InstanceID id)
{
    const PrimitiveGeometry geometry = BuildPrimitiveGeometry(primitive.shape);
    auto* mesh = static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), id, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    const std::uint32_t count = static_cast<std::uint32_t>(geometry.positions.size());
    mesh->SetName(primitive.meshName);
    const bool built = mesh->SetVertices(geometry.positions.data(), count) &&
                       mesh->SetNormals(geometry.normals.data(), count) &&
                       mesh->SetUv(0, &geometry.uvs[0].x, 2, count) &&
                       mesh->SetIndices16(geometry.indices.data(), static_cast<int>(geometry.indices.size()),
                                          0, kMeshTopologyTriangles);
    if (!built)
    {
        DeleteObject(mesh);
        return nullptr;
    }
    mesh->RecalculateBounds();
    return mesh;
}

bool WriteBuiltinResources()
{
    PersistentObjectManager* persistent = GetPersistentObjectManager();
    const core::string& resourcePath = GetBuiltinResourceManager()->GetResourcePath();
    dynamic_array<Object*> made(kMemBaseObject);
    SerializedFileWriter writer;
    bool written = true;
    for (const PrimitiveMesh& primitive : kPrimitiveMeshes)
    {
        const BuiltinResource* entry = FindTableEntry(primitive.builtinName, TypeOf<Mesh>());
        if (entry == nullptr)
        {
            ErrorString(
                FormatString("The built-in table has no mesh named %s", primitive.builtinName).c_str());
            written = false;
            continue;
        }
        const InstanceID id = persistent->PathAndLocalIDToInstanceID(resourcePath, entry->localIdentifier);
        Mesh* mesh = BuildMesh(primitive, id);
        if (mesh == nullptr || !writer.AddObject(*mesh, entry->localIdentifier))
        {
            ErrorString(FormatString("Could not build the built-in mesh %s", primitive.builtinName).c_str());
            written = false;
            continue;
        }
        made.push_back(mesh);
    }
    const struct
    {
        const char* name;
        BuiltinShaderKind kind;
    } shaders[] = {{"Internal-ErrorShader.shader", BuiltinShaderKind::kError},
                   {"Internal-Clear.shader", BuiltinShaderKind::kClear}};
    for (const auto& builtin : shaders)
    {
        const BuiltinResource* entry = FindTableEntry(builtin.name, TypeOf<Shader>());
        Shader* shader = entry != nullptr ? BuildBuiltinShader(persistent->PathAndLocalIDToInstanceID(
                                                                   resourcePath, entry->localIdentifier),
                                                               builtin.kind)
                                          : nullptr;
        if (shader != nullptr)
            made.push_back(shader);
        if (shader == nullptr || !writer.AddObject(*shader, entry->localIdentifier))
        {
            ErrorString(FormatString("Could not build the built-in shader %s", builtin.name).c_str());
            written = false;
        }
    }
    // The file lands where the player's path remap sends the built-in resources path.
    const core::string target = persistent->ResolvePath(resourcePath);
    written = written && CreateDirectoryRecursive(DeleteLastPathNameComponent(target)) &&
              writer.WriteToFile(target);
    for (Object* object : made)
        DeleteObject(object);
    if (written)
        printf("Wrote %zu built-in objects to %s\n", made.size(), target.c_str());
    return written;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    InitializeRuntime();
    const core::string dataFolder(argv[1]);
    bool written = false;
    // The writer draws nothing: the null device serves it. It makes the error shader itself, so
    // the start does not look for it in the file being written.
    SetForcedGfxRenderer(kGfxRendererNull);
    if (CreateDirectoryRecursive(dataFolder) && InitializeEngineForDataFolder(dataFolder, dataFolder) &&
        InitializeEngineGraphics(true, ErrorShaderAtStart::kSkip))
        written = WriteBuiltinResources();
    else
        ErrorString(FormatString("Could not prepare the data folder %s", argv[1]).c_str());
    CleanupEngine();
    ShutdownEngineServices();
    CleanupRuntime();
    return written ? 0 : 1;
}
