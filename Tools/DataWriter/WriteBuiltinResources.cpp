// Writes the player's built-in resources files inside the data folder named on the command line:
// "Resources/moxel default resources" with the primitive meshes, the error and clear shaders and
// the engine logo (its texture and sprite) under the local identifiers of the built-in table, and
// "Resources/moxel_builtin_extra" with the shaders the engine finds by name (BuiltinExtraResources.h),
// so that the player loads them like any shipped data. Run by the build.

#include <cstdio>
#include <cstring>

#include "Runtime/2D/Sprite.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Textures/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataWriter/BuiltinExtraResources.h"
#include "Tools/DataWriter/BuiltinShaders/BuiltinShaders.h"
#include "Tools/DataWriter/EngineLogo.h"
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
    ErrorString(FormatString("The built-in table has no %s named %s", type->name, name).c_str());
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

// Objects made for one file, deleted once it is written.
class MadeObjects
{
public:
    MadeObjects() = default;
    MadeObjects(const MadeObjects&) = delete;
    MadeObjects& operator=(const MadeObjects&) = delete;
    ~MadeObjects()
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    // Adds the object (when made) to the writer under its local identifier; false, with an error
    // naming what, when it was not made or not taken.
    bool Add(Object* object, SerializedFileWriter& writer, std::int64_t localIdentifier, const char* what)
    {
        if (object != nullptr)
            m_Objects.push_back(object);
        if (object == nullptr || !writer.AddObject(*object, localIdentifier))
        {
            ErrorString(FormatString("Could not build the built-in %s", what).c_str());
            return false;
        }
        return true;
    }
    std::size_t Count() const { return m_Objects.size(); }

private:
    dynamic_array<Object*> m_Objects{kMemBaseObject};
};

// The engine logo's texture: its pixels kept for reading, filtered, clamped at its edges.
Texture2D* BuildEngineLogoTexture(InstanceID id)
{
    auto* texture =
        static_cast<Texture2D*>(ProduceObject(TypeOf<Texture2D>(), id, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName(enginelogo::kName);
    texture->SetColorSpaceNoApply(0);
    if (!texture->InitTexture(enginelogo::kSize, enginelogo::kSize, kTexFormatRGBA32, 0, 1, 1))
    {
        DeleteObject(texture);
        return nullptr;
    }
    std::uint8_t* bytes = texture->GetWritableImageData()->GetData();
    for (int y = 0; y < enginelogo::kSize; ++y)
        for (int x = 0; x < enginelogo::kSize; ++x)
        {
            const enginelogo::Texel texel = enginelogo::TexelAt(x + 0.5f, y + 0.5f);
            std::copy(texel.begin(), texel.end(), bytes + 4 * (y * enginelogo::kSize + x));
        }
    texture->SetFilterMode(1);
    texture->SetWrapMode(1);
    return texture;
}

// The engine logo's sprite: the whole texture, pivot in the middle.
Sprite* BuildEngineLogoSprite(InstanceID id, InstanceID textureID)
{
    auto* sprite = static_cast<Sprite*>(ProduceObject(TypeOf<Sprite>(), id, kMemBaseObject, kCreateObjectDefault));
    if (sprite == nullptr)
        return nullptr;
    const float size = static_cast<float>(enginelogo::kSize);
    sprite->SetName(enginelogo::kName);
    sprite->SetRect(Rectf{0.0f, 0.0f, size, size});
    sprite->SetPivot(Vector2f(0.5f, 0.5f));
    SpriteRenderData& data = sprite->GetRenderData();
    data.texture = PPtr<Texture2D>(textureID);
    data.textureRect = Rectf{0.0f, 0.0f, size, size};
    return sprite;
}

// Writes the file the persistent manager knows by path; false with an error when it could not.
bool WriteResourceFile(const SerializedFileWriter& writer, const core::string& path, std::size_t count)
{
    const core::string target = GetPersistentObjectManager()->ResolvePath(path);
    if (!CreateDirectoryRecursive(DeleteLastPathNameComponent(target)) || !writer.WriteToFile(target))
        return false;
    printf("Wrote %zu built-in objects to %s\n", count, target.c_str());
    return true;
}

bool WriteDefaultResources()
{
    PersistentObjectManager* persistent = GetPersistentObjectManager();
    const core::string& resourcePath = GetBuiltinResourceManager()->GetResourcePath();
    const auto idOf = [&](const BuiltinResource& entry)
    { return persistent->PathAndLocalIDToInstanceID(resourcePath, entry.localIdentifier); };
    MadeObjects made;
    // References between the file's objects (the logo sprite's texture) stay inside it.
    SerializedFileWriter writer(resourcePath);
    bool written = true;
    for (const PrimitiveMesh& primitive : kPrimitiveMeshes)
    {
        const BuiltinResource* entry = FindTableEntry(primitive.builtinName, TypeOf<Mesh>());
        written &= entry != nullptr && made.Add(BuildMesh(primitive, idOf(*entry)), writer, entry->localIdentifier,
                            primitive.builtinName);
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
        written &= entry != nullptr && made.Add(BuildBuiltinShader(idOf(*entry), builtin.kind), writer,
                                                entry->localIdentifier, builtin.name);
    }
    const BuiltinResource* logoTexture = FindTableEntry(enginelogo::kName, TypeOf<Texture2D>());
    const BuiltinResource* logoSprite = FindTableEntry(enginelogo::kName, TypeOf<Sprite>());
    written &= logoTexture != nullptr && logoSprite != nullptr &&
               made.Add(BuildEngineLogoTexture(idOf(*logoTexture)), writer, logoTexture->localIdentifier,
                        "logo texture") &&
               made.Add(BuildEngineLogoSprite(idOf(*logoSprite), idOf(*logoTexture)), writer,
                        logoSprite->localIdentifier, "logo sprite");
    // The file lands where the player's path remap sends the built-in resources path.
    return written && WriteResourceFile(writer, resourcePath, made.Count());
}

bool WriteExtraResources()
{
    const core::string path(builtinextra::kPath);
    MadeObjects made;
    SerializedFileWriter writer(path);
    bool written = true;
    for (const builtinextra::ExtraShader& extra : builtinextra::kShaders)
    {
        const InstanceID id =
            GetPersistentObjectManager()->PathAndLocalIDToInstanceID(path, extra.localIdentifier);
        written &= made.Add(BuildBuiltinShader(id, extra.kind), writer, extra.localIdentifier,
                            GetBuiltinShaderName(extra.kind));
    }
    return written && WriteResourceFile(writer, path, made.Count());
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
        written = WriteDefaultResources() & WriteExtraResources();
    else
        ErrorString(FormatString("Could not prepare the data folder %s", argv[1]).c_str());
    CleanupEngine();
    ShutdownEngineServices();
    CleanupRuntime();
    return written ? 0 : 1;
}
