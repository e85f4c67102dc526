#pragma once
// Test fixture for meshes: the object model with the Mesh body attached, a user component class
// that links into a mesh's user list and records the mesh messages it receives, and a physics
// module that cooks a real record (the mesh's triangles and positions at cooking time) and
// records every release.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshMessages.h"
#include "Runtime/Physics/PhysicsModuleInterface.h"

// A renderer-like user: a component that links one node into a mesh's users.
class MeshUserProbe : public Component
{
public:
    static const TypeInfo* GetClassTypeInfo() { return &s_Type; }
    const TypeInfo* GetTypeInfo() const override { return &s_Type; }
    static inline TypeInfo s_Type;
    explicit MeshUserProbe(MemLabelIdentifier label) : Component(label), m_Node(this) {}
    void Use(Mesh& mesh) { mesh.GetUsers().AddUser(m_Node); }
    UserListNode m_Node;
};

struct MeshMessageRecord
{
    Object* receiver;
    std::string message;
    const TypeInfo* dataType;
    std::uint64_t data;
};

// What the recording physics module stored for one cooked shape.
struct CookedMeshRecord
{
    bool convex;
    dynamic_array<std::uint32_t> triangles = dynamic_array<std::uint32_t>(kMemTempAlloc);
    std::vector<Vector3f> positions;
};

class CookingPhysics : public PhysicsModuleInterface
{
public:
    void* CookMesh(Mesh& mesh, bool convex, int, const Matrix4x4f&, int, float) override
    {
        if (mesh.GetPrimitiveCount() == 0)
            return nullptr;
        CookedMeshRecord* record = new CookedMeshRecord;
        record->convex = convex;
        mesh.GetAllTriangles(record->triangles);
        record->positions.resize(mesh.GetVertexCount());
        mesh.GetVertices(record->positions.data());
        m_Live.push_back(record);
        ++m_Cooked;
        return record;
    }
    void ReleaseTriangleMesh(void* shape) override { Release(shape, false); }
    void ReleaseConvexMesh(void* shape) override { Release(shape, true); }

    ~CookingPhysics() override
    {
        for (CookedMeshRecord* record : m_Live)
            delete record;
    }

    int m_Cooked = 0;
    int m_ReleasedTriangles = 0;
    int m_ReleasedConvexes = 0;
    int m_WrongKindReleases = 0;
    std::vector<CookedMeshRecord*> m_Live;

private:
    void Release(void* shape, bool convex)
    {
        CookedMeshRecord* record = static_cast<CookedMeshRecord*>(shape);
        if (record->convex != convex)
            ++m_WrongKindReleases;
        (convex ? m_ReleasedConvexes : m_ReleasedTriangles)++;
        for (size_t i = 0; i < m_Live.size(); ++i)
        {
            if (m_Live[i] == record)
            {
                m_Live.erase(m_Live.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        delete record;
    }
};

class MeshTest : public testing::Test
{
protected:
    static inline std::vector<MeshMessageRecord> s_Messages;
    static inline std::map<Object*, std::function<void()>> s_OnMessage;

    static void Record(Object* receiver, std::int32_t id, MessageData& data)
    {
        const MessageIdentifier* message = GetMessageIdentifier(id);
        s_Messages.push_back(
            {receiver, message != nullptr ? message->messageName : "?", data.type, data.data});
        const auto action = s_OnMessage.find(receiver);
        if (action != s_OnMessage.end())
            action->second();
    }

    void SetUp() override
    {
        s_Messages.clear();
        s_OnMessage.clear();
        ASSERT_TRUE(ObjectModuleInitialize());
        ASSERT_TRUE(CreateEventManager());
        ASSERT_TRUE(Mesh::RegisterFactory());
        RegisterAllClasses();
        TypeRegistrationRecord record;
        record.base = TypeOf<Component>();
        record.factory = &ProduceClassObject<MeshUserProbe>;
        record.name = "MeshUserProbe";
        record.classID = 9431;
        record.size = sizeof(MeshUserProbe);
        record.storage = &MeshUserProbe::s_Type;
        GetTypeRegistry()->RegisterClass(&record);
        ASSERT_TRUE(GetTypeRegistry()->AssignTypeIndices());
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(GetTypeRegistry(), TypeOf<Object>());
        for (const MessageIdentifier* message :
             {&kOnDidModifyMesh, &kOnDidModifyMeshBounds, &kOnDidModifyMeshDelete})
            ASSERT_TRUE(
                handler.RegisterMessageCallback(TypeOf<MeshUserProbe>(), *message, &Record, TypeOf<Mesh>()));
        handler.ResolveCallbacks();
        m_PreviousPhysics = GetPhysicsModuleInterface();
        SetPhysicsModuleInterface(&m_Physics);
        // As the mesh start-up does: blocks handed to a device come back through this.
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
    }

    void TearDown() override
    {
        for (Object* object : m_Objects)
            DeleteObject(object);
        m_Objects.clear();
        s_OnMessage.clear();
        SetPhysicsModuleInterface(m_PreviousPhysics);
        SetSharedMeshDataRelease(nullptr);
        EXPECT_EQ(GetInstanceIdMap()->GetLiveCount(), 0u) << "a test left objects alive";
        GetMessageHandler().Cleanup();
        DestroyEventManager();
        ObjectModuleCleanup();
        AttachCoreClassFactory(43, nullptr, 0);
    }

    template <class T>
    T* Make()
    {
        T* object = static_cast<T*>(ProduceObject(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (object != nullptr)
            m_Objects.push_back(object);
        return object;
    }

    void Destroy(Object* object)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            if (m_Objects[i] == object)
            {
                m_Objects.erase(m_Objects.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        DeleteObject(object);
    }

    // A mesh with the given positions and, when given, one triangle sub-mesh of the indices.
    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<std::uint16_t>& indices = {})
    {
        Mesh* mesh = Make<Mesh>();
        EXPECT_TRUE(mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size())));
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetIndices16(indices.data(), static_cast<int>(indices.size()), 0,
                                           kMeshTopologyTriangles));
        }
        return mesh;
    }

    static std::vector<std::string> MessagesTo(Object* receiver)
    {
        std::vector<std::string> names;
        for (const MeshMessageRecord& record : s_Messages)
        {
            if (record.receiver == receiver)
                names.push_back(record.message);
        }
        return names;
    }

    static std::vector<std::uint32_t> ToVector(const dynamic_array<std::uint32_t>& values)
    {
        return std::vector<std::uint32_t>(values.begin(), values.end());
    }

    CookingPhysics m_Physics;
    PhysicsModuleInterface* m_PreviousPhysics = nullptr;
    std::vector<Object*> m_Objects;
};
