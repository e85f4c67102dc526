#pragma once
// Test helper for mesh renderers and mesh filters: the renderer fixture with the Mesh, MeshRenderer
// and MeshFilter classes attached, the renamed-field table, and FilterListener, a component that
// counts the "OnMeshFilterChanged" messages its game object receives. MakeMesh builds a small mesh
// of two sub-meshes with known bounds:
//   mesh     min (-1, 0, 0)  max (2, 4, 6)
//   sub 0    min ( 0, 0, 0)  max (2, 4, 6)   (vertices 0 and 1)
//   sub 1    min (-1, 0, 0)  max (0, 0, 5)   (vertices 2 and 3)

#include <algorithm>

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Tests/RendererTestFixture.h"
#include "Runtime/Serialize/RenamedFields.h"

namespace rendertest
{
class FilterListener : public Component
{
public:
    explicit FilterListener(MemLabelIdentifier label) : Component(label) {}
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;

    int m_Heard = 0;
};

inline void ListenerHearsFilterChanged(Object* receiver, std::int32_t, MessageData&)
{
    ++static_cast<FilterListener*>(receiver)->m_Heard;
}

inline AABB MinMax(const Vector3f& min, const Vector3f& max)
{
    return AABB((min + max) * 0.5f, (max - min) * 0.5f);
}

class MeshRendererTest : public RendererTest
{
protected:
    void AttachClasses() override
    {
        ASSERT_TRUE(Mesh::RegisterFactory());
        ASSERT_TRUE(MeshRenderer::RegisterFactory());
        ASSERT_TRUE(MeshFilter::RegisterFactory());
    }
    void DetachClasses() override
    {
        for (ClassID id : {23, 33})
            AttachCoreClassHooks(id, nullptr, nullptr, nullptr);
        for (ClassID id : {23, 33, 43})
            AttachCoreClassFactory(id, nullptr, 0);
        CleanupRenamedFieldMap();
    }
    void RegisterTestClasses() override
    {
        TypeRegistrationRecord record;
        record.base = TypeOf<Component>();
        record.factory = &ProduceClassObject<FilterListener>;
        record.name = "FilterListener";
        record.classID = 9602;
        record.size = sizeof(FilterListener);
        record.storage = &FilterListener::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
    }
    void RegisterMessages(MessageHandler& handler) override
    {
        ASSERT_TRUE(handler.RegisterMessageCallback(TypeOf<FilterListener>(), kOnMeshFilterChanged,
                                                    &ListenerHearsFilterChanged, nullptr));
    }

    void TearDown() override
    {
        for (InstanceID id : m_Meshes)
            DeleteObject(InstanceIDToObject(id, false));
        m_Meshes.clear();
        RendererTest::TearDown();
    }

    Mesh* MakeMesh()
    {
        auto* mesh =
            static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (mesh == nullptr)
            return nullptr;
        m_Meshes.push_back(mesh->GetInstanceID());
        mesh->Reset();
        mesh->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        const Vector3f positions[] = {Vector3f(0, 0, 0), Vector3f(2, 4, 6), Vector3f(-1, 0, 0),
                                      Vector3f(0, 0, 5)};
        const std::uint16_t first[] = {0, 1, 1};
        const std::uint16_t second[] = {2, 3, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetSubMeshCount(2, false);
        mesh->SetIndices16(first, 3, 0, 0);
        mesh->SetIndices16(second, 3, 1, 0);
        mesh->RecalculateBounds();
        return mesh;
    }

    // Destroys a mesh the test made before the end of the test.
    void DestroyMesh(Mesh* mesh)
    {
        m_Meshes.erase(std::find(m_Meshes.begin(), m_Meshes.end(), mesh->GetInstanceID()));
        DeleteObject(mesh);
    }

    std::vector<InstanceID> m_Meshes;
};
} // namespace rendertest
