#pragma once
// Built into the renderers library (Tools/Layers.txt): the filter hands its mesh to the mesh
// renderer.
// MeshFilter (ClassID 33): the component that names the mesh its game object shows. It keeps the
// sibling MeshRenderer showing the same mesh by pushing its mesh to it whenever the mesh is set,
// after loading, when a component is added to the game object and, as none, when the filter is
// destroyed; each time it tells the game object with "OnMeshFilterChanged". The renderer does not
// watch the filter. Main thread only.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"

class Mesh;

// Sent to the game object after its filter changed the mesh it hands out; carries nothing.
extern MessageIdentifier kOnMeshFilterChanged;

class MeshFilter : public Component
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(MeshFilter, Component, 33)

    explicit MeshFilter(MemLabelIdentifier label);
    ~MeshFilter() override = default;

    // Component's wake-up, then the mesh pushed to the renderer as on a component addition.
    void AwakeFromLoad(int awakeMode) override;
    // Takes the mesh away from the renderer.
    void WillDestroyComponent() override;

    InstanceID GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    // Stores the mesh and, on a game object, hands it to its MeshRenderer (even when that shows it
    // already) and sends "OnMeshFilterChanged". 0 leaves the filter empty.
    void SetSharedMesh(InstanceID mesh);
    void SetSharedMeshObject(Mesh* mesh);
    // The filter's private copy of its mesh (GetInstantiatedMesh); when that is another mesh than
    // the stored one it is stored, handed to the renderer and announced as SetSharedMesh does.
    Mesh* GetInstantiatedMesh();
    // Hands the mesh to the renderer when it shows another one, then sends "OnMeshFilterChanged".
    void AssignMeshToRenderer();

    // Registers the old field name "m_LodMesh" and the component-added handler.
    static void InitializeClass();
    // Attaches the factory and the class hook to the core record of ClassID 33.
    static bool RegisterFactory();

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    void SendMeshFilterChanged();
    static void ReceiveComponentAdded(Object* receiver, std::int32_t messageID, MessageData& data);

    PPtr<Object> m_Mesh;
};

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(m_Mesh, "m_Mesh", "PPtr<Mesh>");
}
