#pragma once
// The mesh pixel cases every device runs: quad and strip sub-meshes draw the pixels of the same
// quad as a triangle list with back faces culled, a channel the mesh lacks reads the device's
// default data (white for colours), float colours draw as byte colours do, and a mesh draws again
// on a device made after its first one was destroyed. A fixture gives MakeMesh, DrawSubMesh (the
// whole target read back, four bytes a pixel), Width, Height, StartDevice, StopDevice and
// kWindingSettled: false on a device whose vertical flip is still being settled, where the quad
// may come out mirrored in y, its triangles turning the other way on screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace meshdraw
{
// A quad turning clockwise on screen (the engine's front faces), with a colour per corner.
inline const Vector3f kCorners[4] = {{-0.8f, -0.7f, 0}, {-0.6f, 0.8f, 0}, {0.8f, 0.6f, 0}, {0.7f, -0.8f, 0}};
inline const std::uint8_t kColors[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
inline const Vector3f kMirroredCorners[4] = {{-0.8f, 0.7f, 0}, {-0.6f, -0.8f, 0}, {0.8f, -0.6f, 0}, {0.7f, 0.8f, 0}};
inline const std::uint16_t kList[] = {0, 1, 2, 0, 2, 3};

// The draw range of one sub-mesh as the renderers draw it: its triangles, quads and strips from
// their converted lists.
inline DrawBuffersRange SubMeshTriangles(const Mesh& mesh, int subMesh)
{
    const SubMesh& range = mesh.GetSubMesh(subMesh);
    const bool converted = range.topology == kMeshTopologyQuads || range.topology == kMeshTopologyTriangleStrip;
    return DrawBuffersRange{kPrimitiveTriangles,
                            converted ? range.convertedFirstByte : range.firstByte,
                            converted ? range.convertedIndexCount : range.indexCount,
                            0,
                            0,
                            mesh.GetVertexCount(),
                            1,
                            0};
}

// Pixels with a non-zero alpha: those something was drawn into.
inline std::size_t Covered(const std::vector<std::uint8_t>& pixels)
{
    std::size_t covered = 0;
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        covered += pixels[i] != 0 ? 1 : 0;
    return covered;
}

// The pixel at column x, row y counted from the bottom, in a read-back whose row order is not
// known: the quad covers the point at y from the bottom and leaves its mirror at y from the top
// empty, so whichever of the two is covered is the one. Null when both or neither are.
inline const std::uint8_t* CoveredOfMirroredPair(const std::vector<std::uint8_t>& pixels, int width, int height,
                                                 int x, int y)
{
    const std::uint8_t* low = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
    const std::uint8_t* high = &pixels[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
    if ((low[3] != 0) == (high[3] != 0))
        return nullptr;
    return low[3] != 0 ? low : high;
}

// The corners whose quad the device's culling keeps: kCorners, whose triangles turn clockwise (the
// engine's front faces); where the winding is not settled and those are culled, the corners
// mirrored in y, whose triangles turn the other way.
template <class Fixture>
const Vector3f* FrontCorners(Fixture& test)
{
    Mesh* probe = test.MakeMesh();
    EXPECT_TRUE(probe->SetVertices(kCorners, 4));
    EXPECT_TRUE(probe->SetIndices16(kList, 6, 0, kMeshTopologyTriangles));
    if (Covered(test.DrawSubMesh(*probe, 0)) != 0)
        return kCorners;
    EXPECT_FALSE(Fixture::kWindingSettled) << "the engine's front faces are culled";
    return kMirroredCorners;
}

template <class Fixture>
void QuadAndStripSubMeshesDrawAsTheirTriangleListsDo(Fixture& test)
{
    Mesh* mesh = test.MakeMesh();
    ASSERT_TRUE(mesh->SetVertices(FrontCorners(test), 4));
    ASSERT_TRUE(mesh->SetColors32(kColors, 4));
    mesh->SetSubMeshCount(3, false);
    const std::uint16_t quad[] = {0, 1, 2, 3};
    // The list's two triangles as a strip; its second window (2, 0, 3) turns anticlockwise: only the
    // strip rule's flip keeps it drawn.
    const std::uint16_t strip[] = {1, 2, 0, 3};
    ASSERT_TRUE(mesh->SetIndices16(kList, 6, 0, kMeshTopologyTriangles));
    ASSERT_TRUE(mesh->SetIndices16(quad, 4, 1, kMeshTopologyQuads));
    ASSERT_TRUE(mesh->SetIndices16(strip, 4, 2, kMeshTopologyTriangleStrip));

    const std::vector<std::uint8_t> listed = test.DrawSubMesh(*mesh, 0);
    const std::size_t pixels = listed.size() / 4;
    EXPECT_GT(Covered(listed), pixels / 2) << "the quad covers most of the target";
    EXPECT_LT(Covered(listed), pixels) << "and not all of it";
    const std::vector<std::uint8_t> quads = test.DrawSubMesh(*mesh, 1);
    EXPECT_TRUE(quads == listed) << "the quad sub-mesh draws other pixels";
    const std::vector<std::uint8_t> strips = test.DrawSubMesh(*mesh, 2);
    EXPECT_TRUE(strips == listed) << "the strip sub-mesh draws other pixels";

    // Listed the other way round, the same quad is culled away entirely.
    const std::uint16_t reversed[] = {0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(mesh->SetIndices16(reversed, 6, 0, kMeshTopologyTriangles));
    EXPECT_EQ(Covered(test.DrawSubMesh(*mesh, 0)), 0u);
}

template <class Fixture>
void AMeshWithoutColoursReadsTheDefaultStream(Fixture& test)
{
    Mesh* mesh = test.MakeMesh();
    ASSERT_TRUE(mesh->SetVertices(FrontCorners(test), 4));
    ASSERT_TRUE(mesh->SetIndices16(kList, 6, 0, kMeshTopologyTriangles));
    const std::vector<std::uint8_t> drawn = test.DrawSubMesh(*mesh, 0);
    ASSERT_GT(Covered(drawn), drawn.size() / 8);
    for (std::size_t i = 0; i < drawn.size(); i += 4)
    {
        if (drawn[i + 3] == 0)
            continue;
        ASSERT_EQ(drawn[i], 255) << "pixel " << i / 4 << " is not white";
        ASSERT_EQ(drawn[i + 1], 255);
        ASSERT_EQ(drawn[i + 2], 255);
    }
    // With colours the same pixels take them.
    ASSERT_TRUE(mesh->SetColors32(kColors, 4));
    const std::vector<std::uint8_t> colored = test.DrawSubMesh(*mesh, 0);
    EXPECT_EQ(Covered(colored), Covered(drawn));
    EXPECT_FALSE(colored == drawn);
}

template <class Fixture>
void FloatColoursDrawTheSamePixelsAsByteColours(Fixture& test)
{
    const Vector3f* corners = FrontCorners(test);
    Mesh* bytes = test.MakeMesh();
    ASSERT_TRUE(bytes->SetVertices(corners, 4));
    ASSERT_TRUE(bytes->SetColors32(kColors, 4));
    ASSERT_TRUE(bytes->SetIndices16(kList, 6, 0, kMeshTopologyTriangles));
    Mesh* floats = test.MakeMesh();
    ASSERT_TRUE(floats->SetVertices(corners, 4));
    float colors[16];
    for (int i = 0; i < 16; ++i)
        colors[i] = kColors[i] / 255.0f;
    ASSERT_TRUE(floats->SetColors(colors, 4));
    ASSERT_TRUE(floats->SetIndices16(kList, 6, 0, kMeshTopologyTriangles));
    ASSERT_EQ(floats->GetVertexData().GetChannel(kShaderChannelColor).format, kChannelFormatFloat);
    // Woken as loaded meshes are: formats the device reads, colours in its byte order, uploaded.
    bytes->AwakeFromLoad(kDefaultAwakeFromLoad);
    floats->AwakeFromLoad(kDefaultAwakeFromLoad);

    const std::vector<std::uint8_t> fromBytes = test.DrawSubMesh(*bytes, 0);
    ASSERT_GT(Covered(fromBytes), fromBytes.size() / 8);
    const std::vector<std::uint8_t> fromFloats = test.DrawSubMesh(*floats, 0);
    EXPECT_TRUE(fromFloats == fromBytes) << "float colours draw other pixels than byte colours";
    // The corner under vertex 0 takes its red.
    const std::uint8_t* corner =
        CoveredOfMirroredPair(fromBytes, test.Width(), test.Height(), test.Width() * 2 / 16, test.Height() * 3 / 16);
    ASSERT_NE(corner, nullptr) << "the corner of vertex 0 is not drawn";
    EXPECT_GT(corner[0], corner[2]);
    EXPECT_GT(corner[0], corner[1]);
}

template <class Fixture>
void AMeshDrawsAgainOnADeviceMadeAfterItsFirstOneWasDestroyed(Fixture& test)
{
    // As the meshes' class start installs them.
    ASSERT_TRUE(GetGfxDeviceDestroyCallbacks().Register(&Mesh::UnloadAllFromGfxDevice));
    ASSERT_TRUE(GetGfxDeviceCreateCallbacks().Register(&Mesh::ReloadAllToGfxDevice));
    Mesh* mesh = test.MakeMesh();
    ASSERT_TRUE(mesh->SetVertices(FrontCorners(test), 4));
    ASSERT_TRUE(mesh->SetColors32(kColors, 4));
    ASSERT_TRUE(mesh->SetIndices16(kList, 6, 0, kMeshTopologyTriangles));
    mesh->AwakeFromLoad(kDefaultAwakeFromLoad);
    const std::vector<std::uint8_t> before = test.DrawSubMesh(*mesh, 0);
    ASSERT_GT(Covered(before), before.size() / 8);

    // The device goes: its destroy callbacks run while it is still current.
    GetGfxDeviceDestroyCallbacks().Invoke();
    EXPECT_EQ(mesh->GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), kMeshVerticesDirty | kMeshIndicesDirty)
        << "the buffers on the old device are gone";
    test.StopDevice();
    test.StartDevice();
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    GetGfxDeviceCreateCallbacks().Invoke();
    EXPECT_EQ(mesh->GetMeshFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), 0) << "reloaded at once";

    const std::vector<std::uint8_t> after = test.DrawSubMesh(*mesh, 0);
    EXPECT_TRUE(after == before) << "the reloaded mesh draws other pixels";
    GetGfxDeviceCreateCallbacks().Unregister(&Mesh::ReloadAllToGfxDevice);
    GetGfxDeviceDestroyCallbacks().Unregister(&Mesh::UnloadAllFromGfxDevice);
}
} // namespace meshdraw
