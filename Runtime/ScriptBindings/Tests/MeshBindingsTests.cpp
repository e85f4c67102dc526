// MoxelEngine.Mesh, CombineInstanceHelper and StaticBatchingHelper from C# on Mono: meshes made,
// filled through arrays and lists, read back, combined, batched and uploaded; a destroyed mesh,
// bad sub-mesh, channel and count arguments raising their exceptions; the logged refusals.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceRegistry.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/Tests/LogCapture.h"
#include "Runtime/ScriptBindings/Tests/ScriptBindingsTestRuntime.h"

namespace
{
class MeshBindings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GetScriptBindingsTestRuntime().started);
        ASSERT_TRUE(Mesh::RegisterFactory());
        // As the mesh start-up does: blocks handed to the device on upload come back through this.
        SetSharedMeshDataRelease([](SharedMeshData* data) { data->Release(); });
        if (!IsGfxDeviceCreated())
        {
            GfxDevice* device = CreateNullGfxDevice();
            ASSERT_NE(device, nullptr);
            SetGfxDevice(device);
            m_MadeDevice = true;
        }
    }
    void TearDown() override
    {
        dynamic_array<Object*> made(kMemTempAlloc);
        Object::FindObjectsOfType(TypeOf<Mesh>(), made, false);
        EXPECT_EQ(made.size(), 0u) << "a probe left meshes alive";
        for (Object* object : made)
            DeleteObject(object);
        if (m_MadeDevice)
            DestroyGfxDevice();
    }

    bool m_MadeDevice = false;
};

std::string Messages(const LogCapture& log)
{
    std::string text;
    for (const auto& entry : log.Entries())
        text += std::string(entry.message.c_str()) + "\n";
    return text;
}

TEST_F(MeshBindings, ChannelsGoInAndComeBackThroughArraysAndLists)
{
    LogCapture log;
    // Positions, a list that kept its capacity of 100, uvs, 32-bit and float colours, normals,
    // tangents, the missing second texture set as empty arrays and the bounds of the quad.
    EXPECT_EQ(CallTestsMethod("MeshProbe", "ChannelsRoundTrip", {}),
              "4 (1,1,0) 4/100 (0,1,0) 4 1 150 0.502 (0,0,-1) -1 4 0 0 (0.5,0.5,0) (0.5,0.5,0)");
    EXPECT_EQ(log.Entries().size(), 0u) << Messages(log);
}

TEST_F(MeshBindings, TrianglesIndicesAndSubMeshesWithTheirLoggedRefusals)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("MeshProbe", "IndicesRoundTrip", {}),
              "2 6/100 3 4 2 Lines 6 3 3 3 4 (0,0,1) 2 Triangles 0 0");
    // The whole-mesh triangles and the normals' recalculation skip the line sub-mesh with a message.
    EXPECT_EQ(Messages(log), "Failed getting triangles. Submesh topology is lines or points.\n"
                             "Failed getting triangles. Submesh topology is lines or points.\n"
                             "subMeshCount can't be set to negative value\n"
                             "Failed getting topology. Submesh index is out of bounds.\n"
                             "Failed getting triangles. Submesh index is out of bounds.\n");
}

TEST_F(MeshBindings, SkinningDataAndBlendShapes)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("MeshProbe", "SkinAndBlendShapes", {}),
              "4 1 4 2 2 1 lift 2 100 (0,0,2) 0 -1 "
              "System.ArgumentException|Blend shape frame weight must be greather than previous frame weight| "
              "System.ArgumentException|Blend shape index out of range.| 0");
}

TEST_F(MeshBindings, MeshesCombineAndStaticBatchesBuild)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("MeshProbe", "Combine", {}), "8 (6,0,0) 12 1 2 True True (3,0.5,0)");
    EXPECT_EQ(CallTestsMethod("MeshProbe", "CombineInputOfAnotherClass", {}), "True");
    EXPECT_EQ(CallTestsMethod("MeshProbe", "StaticBatch", {}),
              "batch 8 (1,1,3) System.NullReferenceException| 3 0 6 False");
    EXPECT_EQ(log.Entries().size(), 0u) << Messages(log);
}

TEST_F(MeshBindings, UploadWithNoLongerReadableRefusesTheChannels)
{
    LogCapture log;
    EXPECT_EQ(CallTestsMethod("MeshProbe", "Upload", {}), "False 4 0 0");
    EXPECT_EQ(Messages(log),
              "Not allowed to access vertices on mesh '' (isReadable is false; Read/Write must be enabled in import "
              "settings)\n"
              "Not allowed to access triangles/indices on mesh '' (isReadable is false; Read/Write must be enabled "
              "in import settings)\n");
}

TEST_F(MeshBindings, BadArgumentsRaise)
{
    EXPECT_EQ(CallTestsMethod("MeshProbe", "DestroyedMesh", {}),
              "System.NullReferenceException| System.NullReferenceException| "
              "System.NullReferenceException|(null) System.NullReferenceException|");
    EXPECT_EQ(CallTestsMethod("MeshProbe", "BadSubMesh", {}),
              "System.IndexOutOfRangeException|Submesh index (-1) is out of bounds (0-0) / "
              "System.IndexOutOfRangeException|Submesh index (2) is out of bounds (0-0)");
    EXPECT_EQ(CallTestsMethod("MeshProbe", "BadChannelArguments", {}),
              "System.ArgumentException|Mesh channel 9 is not a channel (0 to 7)| / "
              "System.ArgumentException|The count 5 lies outside the array of 4 elements| / "
              "System.ArgumentException|Mesh channel uv does not take 5 components| / "
              "System.ArgumentException|Mesh channel -2 is not a channel (0 to 7)| / "
              "System.ArgumentException|The count 4 lies outside the array of 3 elements| / "
              "System.ArgumentException|The uv index is invalid (must be 0 to 3)\nParameter name: channel|channel / False / "
              "MoxelEngine.MoxelException|Invalid buffer index - got 1, should be [0,1) / 4 6");
    EXPECT_EQ(CallTestsMethod("MeshProbe", "NullAndShortArrays", {}),
              "System.ArgumentException|The count 3 lies outside the array of 0 elements| / "
              "System.ArgumentException|The count 3 lies outside the array of 0 elements| / "
              "System.ArgumentException|The array of 3 elements cannot hold the mesh's 4 vertices| / "
              "System.NullReferenceException|(null) / 4 6 4 / 0");
}
} // namespace
