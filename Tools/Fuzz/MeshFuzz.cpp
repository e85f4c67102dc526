// The stored form of Mesh on any bytes, compressed or not: the first byte picks the reader (native or
// byte-swapped) and the payload (the rest as it is, or a valid mesh written at compression level 1,
// 2 or 3 with the rest XORed over it from an offset the next two bytes give). Whatever is read, the
// mesh's sub-meshes lie inside its index buffer, its indices below its vertex count and its skin
// is empty or one per vertex; it uploads to the null device and reads back through the writer.

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Tests/ObjectStreamTestSupport.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tools/Fuzz/FuzzSupport.h"

namespace
{
TestBytes s_Payloads[3];

Mesh* NewMesh()
{
    Mesh* mesh = static_cast<Mesh*>(ProduceObject(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    FUZZ_CHECK(mesh != nullptr);
    return mesh;
}

// A small mesh with every part the compressed form stores.
void FillMesh(Mesh& mesh)
{
    std::vector<Vector3f> positions, normals;
    std::vector<float> tangents, uv;
    std::vector<std::uint8_t> colors;
    std::vector<BoneWeights4> skin;
    for (int i = 0; i < 9; ++i)
    {
        positions.emplace_back(float(i % 3), float(i / 3), 0.25f * float(i));
        normals.emplace_back(0.0f, 0.6f, i % 2 == 0 ? 0.8f : -0.8f);
        for (float t : {1.0f, 0.0f, 0.0f, -1.0f})
            tangents.push_back(t);
        uv.push_back(float(i) / 8.0f);
        uv.push_back(1.0f - float(i) / 8.0f);
        for (int c : {i * 20, 255 - i * 20, 128, 255})
            colors.push_back(static_cast<std::uint8_t>(c));
        skin.push_back(BoneWeights4{{0.5f, 0.25f, 0.25f, 0.0f}, {i % 3, 1, 2, 0}});
    }
    FUZZ_CHECK(mesh.SetVertices(positions.data(), 9));
    FUZZ_CHECK(mesh.SetNormals(normals.data(), 9));
    FUZZ_CHECK(mesh.SetTangents(tangents.data(), 9));
    FUZZ_CHECK(mesh.SetUv(0, uv.data(), 2, 9));
    FUZZ_CHECK(mesh.SetColors32(colors.data(), 9));
    mesh.SetSubMeshCount(2, false);
    const std::uint16_t triangles[] = {0, 1, 3, 1, 4, 3};
    const std::uint16_t strip[] = {4, 5, 7, 8};
    FUZZ_CHECK(mesh.SetIndices16(triangles, 6, 0, kMeshTopologyTriangles));
    FUZZ_CHECK(mesh.SetIndices16(strip, 4, 1, kMeshTopologyTriangleStrip));
    FUZZ_CHECK(mesh.SetBoneWeights(skin.data(), 9));
    Matrix4x4f poses[3];
    for (Matrix4x4f& pose : poses)
        pose.SetIdentity();
    mesh.SetBindposes(poses, 3);
}

void CheckMesh(Mesh& mesh)
{
    const SharedMeshData& data = mesh.GetMeshData();
    FUZZ_CHECK(data.m_IndexBuffer.size() % 2 == 0);
    for (std::uint32_t s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        const SubMesh& subMesh = mesh.GetSubMesh(static_cast<int>(s));
        FUZZ_CHECK(std::uint64_t(subMesh.firstByte) + 2ull * subMesh.indexCount <= data.m_IndexBuffer.size());
        FUZZ_CHECK(subMesh.topology >= kMeshTopologyTriangles && subMesh.topology <= kMeshTopologyPoints);
    }
    FUZZ_CHECK(mesh.CheckIndicesInRange(mesh.GetVertexCount(), nullptr, 0));
    FUZZ_CHECK(data.m_Skin.empty() || data.m_Skin.size() == mesh.GetVertexCount());
    const VertexData& vertices = mesh.GetVertexData();
    if (vertices.GetDataPtr() != nullptr)
    {
        for (int s = 0; s < kMaxVertexStreams; ++s)
        {
            const StreamInfo& stream = vertices.GetStream(s);
            FUZZ_CHECK(stream.offset + std::uint64_t(stream.stride) * vertices.GetVertexCount() <=
                       vertices.GetDataSize());
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartRuntime();
    FUZZ_CHECK(ObjectModuleInitialize() && CreateEventManager() && Mesh::RegisterFactory());
    RegisterAllClasses();
    FUZZ_CHECK(GetTypeRegistry()->AssignTypeIndices());
    SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
    GfxDevice* device = CreateNullGfxDevice();
    FUZZ_CHECK(device != nullptr);
    SetGfxDevice(device);
    Mesh* source = NewMesh();
    FillMesh(*source);
    for (int level = 1; level <= 3; ++level)
    {
        source->SetMeshCompression(static_cast<std::uint8_t>(level));
        s_Payloads[level - 1] = WriteObjectStream(*source);
    }
    DeleteObject(source);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    fuzz::InputCursor input(data, size);
    const std::uint8_t choice = input.TakeByte();
    const int payload = (choice >> 1) & 3;
    TestBytes bytes;
    if (payload == 0)
    {
        bytes.assign(input.Rest(), input.Rest() + input.RestSize());
    }
    else
    {
        const std::size_t offset = (std::size_t(input.TakeByte()) << 8) | input.TakeByte();
        bytes = s_Payloads[payload - 1];
        for (std::size_t i = 0; i < input.RestSize() && offset + i < bytes.size(); ++i)
            bytes[offset + i] ^= input.Rest()[i];
    }

    Mesh* mesh = NewMesh();
    if ((choice & 1) != 0)
        ReadObjectStream<SwappedStreamReadTransfer>(*mesh, bytes);
    else
        ReadObjectStream<StreamReadTransfer>(*mesh, bytes);
    CheckMesh(*mesh);
    mesh->AwakeFromLoad(0);
    MeshBuffers buffers = {};
    mesh->GetMeshBuffers(buffers, kShaderChannelsAll, nullptr, false);

    const TestBytes written = WriteObjectStream(*mesh);
    Mesh* again = NewMesh();
    const TestReadResult reread = ReadObjectStream<StreamReadTransfer>(*again, written);
    FUZZ_CHECK(!reread.outOfBounds && reread.consumed == written.size());
    CheckMesh(*again);
    DeleteObject(again);
    DeleteObject(mesh);
    return 0;
}
