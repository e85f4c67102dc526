#pragma once
// Mesh (ClassID 43, a NamedObject): triangle geometry. The heavy data (vertices, the 16-bit index
// buffer cut into sub-meshes, bind poses, bone weights) lives in a reference-counted
// SharedMeshData block; every write first makes the block private (copy-on-write), so readers that
// acquired it keep an unchanged copy. Renderers and colliders link a UserListNode into GetUsers()
// and receive "OnDidModifyMesh", "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete"
// (MeshMessages.h). The cooked physics shapes made from the mesh are cached in it and flagged stale
// when positions or indices change. Refused edits report an error with the mesh's instance ID and
// change nothing. Main thread only, except AwakeFromLoadThreaded on the loading thread.

#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Graphics/Mesh/MeshIntermediateUsers.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/MeshPhysicsShapes.h"
#include "Runtime/Graphics/Mesh/MeshStoredTypes.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/GfxDevice/GfxBuffers.h"

// Flags of Mesh::SetIndices.
enum MeshSetIndicesFlags : std::uint32_t
{
    kMeshIndicesAre16Bit = 0x1,
    kMeshIndicesInvalidateCollision = 0x4,
    kMeshIndicesResizeOnly = 0x8,
    kMeshIndicesDontDeriveRanges = 0x10,
    kMeshIndicesDontCalculateBounds = 0x20,
};

// Bits of the mesh flags.
enum MeshFlagBits : std::uint8_t
{
    kMeshVerticesDirty = 0x1,
    kMeshIndicesDirty = 0x2,
    kMeshDynamic = 0x4,
    // One-byte colours are stored with red and blue exchanged, the order the device reads.
    kMeshColorsInDeviceOrder = 0x10,
};

// A float channel's values in place: vertex 0's first component and the bytes to the next vertex.
struct MeshChannelIterator
{
    std::uint8_t* pointer;
    std::uint32_t stride;

    float* At(std::uint32_t vertex) const
    {
        return reinterpret_cast<float*>(pointer + static_cast<std::uint64_t>(vertex) * stride);
    }
};

// Largest vertex count a mesh takes: its indices are 16-bit.
constexpr std::uint32_t kMeshMaxVertexCount = 65535;
// The mesh's stored-form version.
constexpr int kMeshSerializeVersion = 8;

class MeshGpuBuffers;

class Mesh : public NamedObject
{
    MOXEL_DECLARE_CORE_OBJECT_CLASS(Mesh, NamedObject, 43)

    explicit Mesh(MemLabelIdentifier label);
    ~Mesh() override;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Attaches the factory (alignment 16, the requested label) to the record of ClassID 43.
    static bool RegisterFactory();

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int awakeMode) override;
    void AwakeFromLoadThreaded() override;
    bool IgnoresReferenceTracking() const override { return true; }

    // Shared data. The const view is the current block; writers go through GetWritableMeshData.
    const SharedMeshData& GetMeshData() const { return *m_SharedData; }
    SharedMeshData& GetWritableMeshData();
    // Replaces the block by a deep private copy and drops this mesh's reference on the old one.
    void UnshareMeshData();
    // This mesh's vertices, indices, sub-meshes and skin become a copy of source's, positions moved
    // by m, normals by its inverse transpose and tangents by its upper 3 x 3 (both renormalised;
    // shorter than 0.00001 gives zero). Bind poses and blend shapes stay; bounds and the colour
    // order are copied unchanged. source may be this mesh. False without memory.
    bool CopyTransformed(const Mesh& source, const Matrix4x4f& m);
    // One more reference on the current block, for a reader on another thread; Release drops it.
    SharedMeshData* AcquireSharedMeshData();
    // The same for the holder of the mesh's device buffers; null only without memory or after the
    // mesh's clean-up. The holder is empty until the first upload.
    MeshGpuBuffers* AcquireGpuBuffers();

    // Device copy. Uploads what the dirty bits name: one vertex buffer per non-empty stream, and
    // the index buffer with the triangle lists of quad and strip sub-meshes after the mesh's own
    // indices. A dynamic mesh updates buffers of unchanged size in place, a static one re-creates
    // them. False, dirty bits kept, without a device.
    bool UploadMeshData();
    // The buffers and declaration of a draw of wantedChannels: the mesh's streams, then those of
    // additionalStreams, then the device's default-value streams for wanted channels neither has
    // (at most four in all: what does not fit is left out). Uploads first when the mesh keeps its
    // CPU copy and is dirty. With vertexBuffersOnly only the mesh's and the additional streams are
    // appended to what out holds. False, out cleared, for a mesh without device vertices.
    bool GetMeshBuffers(MeshBuffers& out, std::uint32_t wantedChannels, Mesh* additionalStreams,
                        bool vertexBuffersOnly);
    // Deletes the device buffers and marks everything dirty.
    void UnloadFromGfxDevice();
    // After the device lost its buffers: marks everything dirty and uploads again from the CPU
    // copy, or, when that was freed, reads the mesh again from its file; then the colours take the
    // device's byte order. False when neither could be done.
    bool ReloadToGfxDevice();
    // Around a change of the main device (its destroy and create callbacks): before it goes, every
    // mesh deletes its buffers on it, which would dangle otherwise; once a new device is made,
    // every mesh reloads itself to it (ReloadToGfxDevice).
    static void UnloadAllFromGfxDevice();
    static void ReloadAllToGfxDevice();
    // Channels in a format x dimension the device does not read become Float (normals Float x3),
    // then the colours take the device's byte order. Nothing without a device, or for a device
    // that described no vertex formats.
    void EnsureSupportedChannelFormats();
    // Colour byte order, for a Color x4 colour channel. SwapColorsToDeviceOrder brings the flag to
    // the device's wanted order, exchanging bytes 0 and 2 of every colour when convertData;
    // RestoreColorOrder exchanges them back (when convertData) and clears the flag;
    // UpdateColorOrder swaps for a Color channel and otherwise clears the flag;
    // RestoreColorOrderIfSwapped restores only when the flag is set.
    void SwapColorsToDeviceOrder(bool convertData);
    void RestoreColorOrder(bool convertData);
    void UpdateColorOrder(bool convertData);
    void RestoreColorOrderIfSwapped(bool convertData);
    // The awake and script entry: uploads when dirty, then a mesh that is not readable and not
    // skinned frees its vertex bytes (unless kept) and indices (unless kept). Nothing is freed
    // when the upload could not run.
    void UploadAndReleaseCpuData(bool noLongerReadable);

    // The one announcement of every geometry change: sets the dirty bits, flags the cooked
    // physics shapes stale when positions or indices changed, and sends "OnDidModifyMesh".
    void SetChannelsDirty(std::uint32_t changedChannels, bool indicesChanged);
    void SendMessageToUsers(const MessageIdentifier& message);
    UserList& GetUsers() { return m_Users; }
    // The renderers of this frame's draws of the mesh; told when the mesh is destroyed.
    MeshIntermediateUserList& GetIntermediateUsers() { return m_IntermediateUsers; }

    std::uint8_t GetMeshFlags() const { return m_MeshFlags; }
    // Sets the dynamic bit and marks every channel and the indices changed; a second call does
    // nothing.
    void MarkDynamic();
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    std::uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(std::uint8_t level) { m_MeshCompression = level; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int flags) { m_MeshUsageFlags = flags; }
    // The instance ID of the component this mesh is the private copy of (GetInstantiatedMesh);
    // 0 when none.
    InstanceID GetOwnerID() const { return m_OwnerID; }
    void SetOwnerID(InstanceID owner) { m_OwnerID = owner; }
    // 24-bit ID from the mesh ID generator, given at the first AwakeFromLoad; 0 until then.
    std::uint32_t GetMeshID() const { return m_MeshID; }

    // Cooked physics shapes, shared by the colliders that use this mesh.
    MeshPhysicsShapes& GetPhysicsShapes() { return m_PhysicsShapes; }
    void* GetSharedTriangleCollisionMesh() { return m_PhysicsShapes.GetTriangleShape(*this); }
    void* GetSharedConvexCollisionMesh() { return m_PhysicsShapes.GetConvexShape(*this); }
    void InvalidateCollisionMeshes() { m_PhysicsShapes.FlagDirty(); }
    void ReleaseCollisionMeshes() { m_PhysicsShapes.ReleaseShapes(); }

    // Vertices.
    const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
    std::uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
    std::uint32_t GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }
    bool HasChannel(int channel) const { return m_SharedData->m_VertexData.HasChannel(channel); }
    // The skinned layout when the mesh has bone weights, else the current masks with every channel
    // not placed in streams 1 to 3 in stream 0.
    StreamChannelMasks GetStreamChannelMasks() const;
    // vertexCount vertices with exactly the channels in channels (new ones in their default
    // formats, new vertices zero); sets the vertex dirty bit without announcing it.
    bool ResizeVertices(std::uint32_t vertexCount, std::uint32_t channels);
    // The same with the channels of reformatChannels (re)laid out in formats (converted where they
    // exist), in the given stream masks or the mesh's own.
    bool ResizeVerticesWithFormatsAndLayout(std::uint32_t vertexCount, std::uint32_t channels,
                                            std::uint32_t reformatChannels, const ChannelFormats& formats,
                                            const StreamChannelMasks& streamMasks);
    bool ResizeVerticesWithFormats(std::uint32_t vertexCount, std::uint32_t channels, std::uint32_t reformatChannels,
                                   const ChannelFormats& formats);
    bool ResizeVerticesWithLayout(std::uint32_t vertexCount, std::uint32_t channels,
                                  const StreamChannelMasks& streamMasks);
    void InitChannelDefaults(std::uint32_t firstVertex, std::uint32_t count, std::uint32_t channels);
    // One re-layout at the current vertex count with the mesh's stream masks: the channel added in
    // its default format, removed, or added or converted to format x dimension. None of the three
    // unshares the data or sets a dirty bit: their callers do both.
    bool AddChannel(int channel);
    bool RemoveChannel(int channel);
    bool SetChannelFormat(int channel, int format, int dimension);
    // A Float channel of at least 3 components in the current block (callers that write have
    // unshared it); pointer null for another format, fewer components or no vertex bytes.
    MeshChannelIterator GetChannelIterator(int channel);
    // The highest texture-coordinate channel (3 to 6) at or below channelLimit (above 6 counts as
    // 6) the mesh has; -1 when channelLimit is below 3 or there is none.
    int GetHighestUvChannel(int channelLimit) const;

    // Replaces the positions (count at most kMeshMaxVertexCount, and not fewer than the indices
    // reference); the bounds are recomputed when the vertex count changed.
    bool SetVertices(const Vector3f* positions, std::uint32_t count);
    // Whole-channel setters: count must equal the vertex count; null or 0 removes the channel.
    bool SetNormals(const Vector3f* normals, std::uint32_t count);
    bool SetTangents(const float* tangents, std::uint32_t count);
    bool SetColors32(const std::uint8_t* rgbaBytes, std::uint32_t count);
    // Float colours (r, g, b, a a vertex), kept as Float x4.
    bool SetColors(const float* rgba, std::uint32_t count);
    // uvSet 0 to 3, dimension 1 to 4 floats per vertex.
    bool SetUv(int uvSet, const float* values, int dimension, std::uint32_t count);
    // Copy a channel out, GetVertexCount() elements; false (nothing written) without the channel.
    // Colours are kept in r, g, b, a byte order.
    bool GetVertices(Vector3f* out) const;
    bool GetNormals(Vector3f* out) const;
    bool GetTangents(float* out) const;
    bool GetColors32(std::uint8_t* outRgbaBytes) const;
    // Four floats a vertex (bytes / 255 for byte colours).
    bool GetColors(float* outRgba) const;
    bool GetUv(int uvSet, float* out, int dimension) const;

    // Indices and sub-meshes.
    bool SetIndices(const void* indices, std::uint32_t indexCount, std::uint32_t subMesh, int topology,
                    std::uint32_t flags);
    bool SetIndices16(const std::uint16_t* indices, int indexCount, int subMesh, int topology,
                      bool calculateBounds = true);
    bool SetIndices32(const std::uint32_t* indices, int indexCount, int subMesh, int topology,
                      bool calculateBounds = true);
    // Storage step of SetIndices: resizes the sub-mesh's range (moving later ranges) and, unless
    // kMeshIndicesResizeOnly, writes the indices (16-bit, or 32-bit truncated to their low bits).
    // False, with an error, when the sub-mesh's range does not lie inside the buffer.
    bool SetIndexData(int subMesh, int count, const void* indices, int topology, std::uint32_t flags);
    void UpdateSubMeshVertexRange(int subMesh);
    // Appends empty sub-meshes or cuts the table and the index buffer; announces nothing.
    void SetSubMeshCount(std::uint32_t count, bool recalculateBounds);
    std::uint32_t GetSubMeshCount() const
    {
        return static_cast<std::uint32_t>(m_SharedData->m_SubMeshes.size());
    }
    const SubMesh& GetSubMesh(int subMesh) const { return m_SharedData->m_SubMeshes[subMesh]; }
    std::uint32_t GetTotalIndexCount() const { return m_SharedData->GetIndexCount(); }
    // Null when the index buffer is empty or the sub-mesh's range does not lie inside it.
    const std::uint16_t* GetSubMeshIndexPointer(int subMesh) const;
    // Every index below vertexCount; null indices check the mesh's own buffer.
    bool CheckIndicesInRange(std::uint32_t vertexCount, const std::uint16_t* indices,
                             std::uint32_t count) const;
    void GetIndices(dynamic_array<std::uint32_t>& out, int subMesh) const;
    // The sub-mesh as a triangle list (strips unrolled, quads split); lines and points refused.
    bool AppendTriangles(dynamic_array<std::uint32_t>& out, int subMesh) const;
    bool GetTriangles(dynamic_array<std::uint32_t>& out, int subMesh) const;
    void GetAllTriangles(dynamic_array<std::uint32_t>& out) const;
    bool GetTriangle(std::uint32_t triangleIndex, std::uint32_t out[3]) const;
    std::int32_t GetPrimitiveCount() const;
    std::uint32_t GetTriangleCount() const;
    std::uint32_t GetTopologyMask() const;
    bool HasTopology(int topology) const { return (GetTopologyMask() & (1u << topology)) != 0; }
    // One empty sub-mesh, no indices, no skin, no blend shapes; vertices kept at 0 with their
    // layout or dropped.
    void Clear(bool keepVertexLayout);
    // The normals (Float x3, as the positions) from the triangles of every sub-mesh; line and point
    // sub-meshes report their error and add nothing.
    void RecalculateNormals();
    // The tangents (Float x4) from positions, normals, uv0 and the triangles; (1, 0, 0, 1) each
    // without normals, uv0 or triangles.
    void RecalculateTangents();
    void ByteSwapIndices();

    // Bounds.
    const AABB& GetLocalAABB() const { return m_LocalAABB; }
    void SetBounds(const AABB& bounds);
    void SetSubMeshBounds(int subMesh, const AABB& bounds);
    // All positions into the mesh box, each sub-mesh's used positions into its box; then
    // "OnDidModifyMeshBounds".
    void RecalculateBounds();
    void RecalculateBoundsInternal();
    void RecalculateSubMeshBounds(int subMesh);
    void RecalculateSubMeshBoundsInternal(int subMesh);

    // Skinning data as stored.
    const dynamic_array<Matrix4x4f>& GetBindposes() const { return m_SharedData->m_BindPose; }
    // The bind poses become exactly these; no dirty bit, no message.
    void SetBindposes(const Matrix4x4f* poses, int count);
    // One weight record per vertex, or none (count 0); another count is refused with an error.
    // Announces the change and moves the channels to the skinned stream layout.
    bool SetBoneWeights(const BoneWeights4* weights, int count);
    // The skin for 4 bones a vertex (BoneWeights4[]), 2 (BoneWeights2[], the first two weights
    // renormalised; (1, 0) where both are 0) or 1 (the first bone index, int32[]), one per vertex;
    // null without a skin or for another count. The derived forms are built on first request.
    const void* GetBoneWeights(int bonesPerVertex);
    // Every bone index of the skin is at least 0 and below boneCount; the largest index is cached
    // (a negative index keeps the answer false) until the skinning caches are cleared.
    bool VerifyBoneIndices(int boneCount);
    // Drops the derived weight arrays, the largest-index cache, the bone bounds and the bone-weight
    // device buffers.
    void ClearSkinningCaches();
    // The device copy of GetBoneWeights(bonesPerVertex) for skinning on the device: made on
    // request, kept until the next upload, unload or skinning-cache clear; null without a skin or
    // device vertices.
    GfxBuffer* GetBoneWeightsBuffer(int bonesPerVertex);
    // One box per bind pose of the positions each bone weighs, in that bone's bind-pose space;
    // recomputed only when the bind-pose count changed or positions, indices or the skin did.
    // Empty, with an error, when a bone index is not below the bind-pose count.
    const dynamic_array<MinMaxAABB>& GetCachedBoneBounds();
    const dynamic_array<std::uint32_t>& GetBoneNameHashes() const { return m_BoneNameHashes; }
    dynamic_array<std::uint32_t>& GetWritableBoneNameHashes() { return m_BoneNameHashes; }
    std::uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(std::uint32_t hash) { m_RootBoneNameHash = hash; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    // Blend shapes are not part of the shared block: edits change them in place (BlendShapes.h).
    BlendShapeData& GetWritableBlendShapeData() { return m_Shapes; }

    MOXEL_DECLARE_OBJECT_SERIALIZE();

private:
    template <class TransferFunction>
    void TransferLegacyVertices(TransferFunction& transfer);
    template <class TransferFunction>
    void TransferBakedCollisionData(TransferFunction& transfer);
    void SendBoundsChanged();
    // Puts a private copy of the device buffer holder in place when a prepared draw holds it too.
    void UnshareMeshGpuBuffers();
    void DeleteGpuBuffers();
    void FreeBoneWeightsBuffers();
    // Checks what a read produced and repairs what later code would read out of bounds.
    void ValidateLoadedData();
    bool SetChannel(int channel, const void* data, std::uint32_t count, ChannelFormat format);
    bool CopyChannelOut(int channel, void* out, ChannelFormat format) const;
    bool ColorsInDeviceOrder() const;

    SharedMeshData* m_SharedData;
    MeshGpuBuffers* m_GpuBuffers;
    std::uint8_t m_MeshCompression;
    bool m_IsReadable;
    bool m_KeepVertices;
    bool m_KeepIndices;
    std::uint8_t m_MeshFlags;
    AABB m_LocalAABB;
    BlendShapeData m_Shapes;
    dynamic_array<std::uint32_t> m_BoneNameHashes;
    // Valid while its length equals the bind-pose count.
    dynamic_array<MinMaxAABB> m_CachedBoneBounds;
    std::uint32_t m_RootBoneNameHash;
    MeshPhysicsShapes m_PhysicsShapes;
    std::int32_t m_MeshUsageFlags;
    std::uint32_t m_MeshID;
    InstanceID m_OwnerID;
    // -1 unknown, -2 a negative index was seen, else the largest bone index of the skin.
    std::int32_t m_MaxBoneIndex;
    // For 4, 2 and 1 bones a vertex.
    GfxBuffer* m_BoneWeightsBuffers[3];
    UserList m_Users;
    MeshIntermediateUserList m_IntermediateUsers;
};

// Adds, for each vertex and each of its weights above 0, the vertex's position (with blend-shape
// vertices: the two corners of its box over every target) through that bone's bind pose to the
// bone's box. Bone indices must be below the bind-pose count.
void ComputeBoneBounds(const Matrix4x4f* bindPoses, const MeshChannelIterator& positions, const BoneWeights4* skin,
                       std::uint32_t vertexCount, const dynamic_array<BlendShapeVertex>& shapeVertices,
                       MinMaxAABB* outBoxes);

// The mesh owned by owner: mesh itself when it is already owner's copy; else (reporting an error
// outside play, since such copies leak) a registered copy of a mesh holding vertex bytes, named
// "<name> Instance", or, for no mesh or one without vertex bytes, a reset mesh (new when none)
// named after the owner. Null only when no mesh could be made.
Mesh* GetInstantiatedMesh(Mesh* mesh, Object& owner);

// Renderers call this on a mesh right before they test its dirty bits to upload it; the player has
// nothing to do at that point.
void MeshPreUploadHook(Mesh& mesh);

// The process-wide generator of mesh IDs: created at engine start, destroyed at clean-up. Without
// it meshes take no ID.
bool CreateMeshIDGenerator();
void DestroyMeshIDGenerator();
