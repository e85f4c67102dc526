// Calls of MoxelEngine.Mesh, MoxelEngine.CombineInstanceHelper and MoxelEngine.StaticBatchingHelper
// from C#.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class MeshProbe
    {
        static Vector3 V(float x, float y, float z)
        {
            return new Vector3(x, y, z);
        }

        static int ID(Object obj)
        {
            return (int)BindingProbeSupport.CallInternal(typeof(Mesh), null, "InstanceIDOf", obj);
        }

        // A unit quad in the xy plane: four vertices, two triangles.
        static Mesh Quad()
        {
            var mesh = new Mesh();
            BindingProbeSupport.Track(mesh);
            mesh.vertices = new Vector3[] { V(0, 0, 0), V(1, 0, 0), V(1, 1, 0), V(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        // Channels written through arrays and lists and read back both ways.
        public static string ChannelsRoundTrip()
        {
            return BindingProbeSupport.Run(() => {
                Mesh mesh = Quad();
                var uvs = new List<Vector2> { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
                mesh.SetUVs(0, uvs);
                var colors = new Color32[4];
                for (int i = 0; i < 4; ++i)
                    colors[i] = new Color32((byte)(i * 50), 128, 0, 255);
                mesh.colors32 = colors;
                var normals = new List<Vector3>();
                for (int i = 0; i < 4; ++i)
                    normals.Add(V(0, 0, -1));
                mesh.SetNormals(normals);
                mesh.tangents = new Vector4[] { new Vector4(1, 0, 0, 1), new Vector4(1, 0, 0, 1),
                                                new Vector4(1, 0, 0, 1), new Vector4(1, 0, 0, -1) };

                var backVertices = new List<Vector3>(100);
                mesh.GetVertices(backVertices);
                var backUvs = new List<Vector2>();
                mesh.GetUVs(0, backUvs);
                var backColors = new List<Color32>();
                mesh.GetColors(backColors);
                Color[] floatColors = mesh.colors;
                var uv3 = new List<Vector3>();
                mesh.GetUVs(2, uv3);
                return mesh.vertexCount + " " + BindingProbeSupport.F(mesh.vertices[2]) + " " + backVertices.Count + "/" +
                       backVertices.Capacity + " " + BindingProbeSupport.F(backVertices[3]) + " " + backUvs.Count + " " +
                       BindingProbeSupport.F(backUvs[2].x) + " " + backColors[3].r + " " +
                       BindingProbeSupport.F(floatColors[1].g) + " " + BindingProbeSupport.F(mesh.normals[0]) + " " +
                       BindingProbeSupport.F(mesh.tangents[3].w) + " " + mesh.uv.Length + " " + mesh.uv2.Length + " " +
                       uv3.Count + " " + BindingProbeSupport.F(mesh.bounds.center) + " " +
                       BindingProbeSupport.F(mesh.bounds.extents);
            });
        }

        // Triangles, indices and sub-meshes; the list forms keep a large enough item array.
        public static string IndicesRoundTrip()
        {
            return BindingProbeSupport.Run(() => {
                Mesh mesh = Quad();
                mesh.subMeshCount = 2;
                mesh.SetIndices(new int[] { 0, 1, 1, 2 }, MeshTopology.Lines, 1);
                var list = new List<int>(100);
                mesh.GetTriangles(list, 0);
                int capacity = list.Capacity;
                var indices = new List<int>();
                mesh.GetIndices(indices, 1);
                int[] all = mesh.triangles;
                mesh.SetTriangles(new List<int> { 0, 2, 3 }, 0);
                string text = mesh.subMeshCount + " " + list.Count + "/" + capacity + " " + list[5] + " " +
                              indices.Count + " " + indices[3] + " " + mesh.GetTopology(1) + " " + all.Length + " " +
                              mesh.GetIndexStart(1) + " " + mesh.GetIndexCount(0) + " " + mesh.GetTriangles(0).Length +
                              " " + mesh.GetIndices(1).Length;
                mesh.RecalculateNormals();
                text += " " + BindingProbeSupport.F(mesh.normals[2]);
                mesh.subMeshCount = -3;
                text += " " + mesh.subMeshCount + " " + mesh.GetTopology(5) + " " + mesh.GetTriangles(7).Length;
                mesh.subMeshCount = 0;
                return text + " " + mesh.subMeshCount;
            });
        }

        // Skinning data and blend shapes.
        public static string SkinAndBlendShapes()
        {
            return BindingProbeSupport.Run(() => {
                Mesh mesh = Quad();
                var weights = new BoneWeight[4];
                for (int i = 0; i < 4; ++i)
                {
                    weights[i].boneIndex0 = i % 2;
                    weights[i].weight0 = 1;
                }
                mesh.boneWeights = weights;
                mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity, Matrix4x4.Translate(V(0, 2, 0)) };
                var listWeights = new List<BoneWeight>();
                mesh.GetBoneWeights(listWeights);
                var poses = new List<Matrix4x4>();
                mesh.GetBindposes(poses);

                var deltas = new Vector3[4];
                deltas[1] = V(0, 0, 1);
                mesh.AddBlendShapeFrame("lift", 50, deltas, null, null);
                deltas[1] = V(0, 0, 2);
                mesh.AddBlendShapeFrame("lift", 100, deltas, null, null);
                var back = new Vector3[4];
                mesh.GetBlendShapeFrameVertices(0, 1, back, null, null);
                string text = mesh.boneWeights.Length + " " + mesh.boneWeights[3].boneIndex0 + " " + listWeights.Count +
                              " " + mesh.bindposes.Length + " " + BindingProbeSupport.F(poses[1].m13) + " " +
                              mesh.blendShapeCount + " " + mesh.GetBlendShapeName(0) + " " +
                              mesh.GetBlendShapeFrameCount(0) + " " + BindingProbeSupport.F(mesh.GetBlendShapeFrameWeight(0, 1)) +
                              " " + BindingProbeSupport.F(back[1]) + " " + mesh.GetBlendShapeIndex("lift") + " " +
                              mesh.GetBlendShapeIndex("none");
                text += " " + BindingProbeSupport.Outcome(() => mesh.AddBlendShapeFrame("lift", 20, deltas, null, null));
                text += " " + BindingProbeSupport.Outcome(() => mesh.GetBlendShapeName(3));
                mesh.ClearBlendShapes();
                return text + " " + mesh.blendShapeCount;
            });
        }

        // Two quads combined, one moved by its matrix; the combine input reads its mesh back.
        public static string Combine()
        {
            return BindingProbeSupport.Run(() => {
                Mesh a = Quad();
                Mesh b = Quad();
                var inputs = new CombineInstance[2];
                inputs[0].mesh = a;
                inputs[0].transform = Matrix4x4.identity;
                inputs[1].mesh = b;
                inputs[1].transform = Matrix4x4.Translate(V(5, 0, 0));
                var combined = new Mesh();
                BindingProbeSupport.Track(combined);
                combined.CombineMeshes(inputs);
                var separate = new Mesh();
                BindingProbeSupport.Track(separate);
                separate.CombineMeshes(inputs, false);
                var none = new CombineInstance();
                return combined.vertexCount + " " + BindingProbeSupport.F(combined.vertices[5]) + " " +
                       combined.triangles.Length + " " + combined.subMeshCount + " " + separate.subMeshCount + " " +
                       (inputs[1].mesh == b) + " " + (none.mesh == null) + " " +
                       BindingProbeSupport.F(combined.bounds.center);
            });
        }

        // An input whose instance ID belongs to another kind of object gives no mesh.
        public static string CombineInputOfAnotherClass()
        {
            return BindingProbeSupport.Run(() => {
                GameObject go = BindingProbeSupport.Make("not a mesh");
                object boxed = new CombineInstance();
                typeof(CombineInstance)
                    .GetField("m_MeshInstanceID", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance)
                    .SetValue(boxed, ID(go));
                return (((CombineInstance)boxed).mesh == null).ToString();
            });
        }

        // Static batching: all vertices into one new mesh, then the indices of each sub-mesh.
        public static string StaticBatch()
        {
            return BindingProbeSupport.Run(() => {
                Mesh a = Quad();
                Type helper = typeof(Mesh).Assembly.GetType("MoxelEngine.StaticBatchingHelper");
                Type meshInstance = helper.GetNestedType("MeshInstance", System.Reflection.BindingFlags.NonPublic);
                Type subMeshInstance = helper.GetNestedType("SubMeshInstance", System.Reflection.BindingFlags.NonPublic);
                Array meshes = Array.CreateInstance(meshInstance, 2);
                Array subMeshes = Array.CreateInstance(subMeshInstance, 2);
                for (int i = 0; i < 2; ++i)
                {
                    object m = Activator.CreateInstance(meshInstance);
                    meshInstance.GetField("meshInstanceID").SetValue(m, ID(a));
                    meshInstance.GetField("transform").SetValue(m, Matrix4x4.Translate(V(0, 0, i * 3)));
                    meshes.SetValue(m, i);
                    object s = Activator.CreateInstance(subMeshInstance);
                    subMeshInstance.GetField("meshInstanceID").SetValue(s, ID(a));
                    subMeshInstance.GetField("vertexOffset").SetValue(s, i * 4);
                    subMeshInstance.GetField("transform").SetValue(s, Matrix4x4.Translate(V(0, 0, i * 3)));
                    subMeshes.SetValue(s, i);
                }
                var batch = (Mesh)BindingProbeSupport.CallInternal(helper, null, "InternalCombineVertices", meshes, "batch");
                BindingProbeSupport.Track(batch);
                string text = batch.name + " " + batch.vertexCount + " " + BindingProbeSupport.F(batch.vertices[6]);
                string nullBatch = BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(helper, null, "InternalCombineIndices", subMeshes, null));
                // An entry without a mesh gives its sub-mesh no indices.
                Array withHole = Array.CreateInstance(subMeshInstance, 3);
                withHole.SetValue(subMeshes.GetValue(0), 0);
                withHole.SetValue(Activator.CreateInstance(subMeshInstance), 1);
                withHole.SetValue(subMeshes.GetValue(1), 2);
                BindingProbeSupport.CallInternal(helper, null, "InternalCombineIndices", withHole, batch);
                return text + " " + nullBatch + " " + batch.subMeshCount + " " + batch.GetIndexCount(1) + " " +
                       batch.GetIndexCount(2) + " " + batch.isReadable;
            });
        }

        // Upload with markNoLongerReadable: the channels are refused afterwards.
        public static string Upload()
        {
            return BindingProbeSupport.Run(() => {
                Mesh mesh = Quad();
                mesh.MarkDynamic();
                mesh.UploadMeshData(true);
                return mesh.isReadable + " " + mesh.vertexCount + " " + mesh.vertices.Length + " " + mesh.triangles.Length;
            });
        }

        // A wrapper whose engine mesh is gone: the natives raise NullReferenceException.
        public static string DestroyedMesh()
        {
            var mesh = new Mesh();
            Object.DestroyImmediate(mesh);
            return BindingProbeSupport.Outcome(() => mesh.vertexCount.ToString()) + " " +
                   BindingProbeSupport.Outcome(() => mesh.vertices = new Vector3[1]) + " " +
                   BindingProbeSupport.Outcome(() => mesh.GetNativeVertexBufferPtr(0)) + " " +
                   BindingProbeSupport.Outcome(() => mesh.CombineMeshes(new CombineInstance[0]));
        }

        public static string BadSubMesh()
        {
            return BindingProbeSupport.Run(() => {
                Mesh mesh = Quad();
                return BindingProbeSupport.Outcome(() => mesh.GetIndexStart(-1)) + " / " +
                       BindingProbeSupport.Outcome(() => mesh.GetIndexCount(2));
            });
        }

        // Null arrays with counts and arrays too short for the vertices: each raises and leaves the
        // quad as it was; a null array with count 0 removes a texture channel.
        public static string NullAndShortArrays()
        {
            return BindingProbeSupport.Run(() => {
                Mesh mesh = Quad();
                mesh.uv = new Vector2[4];
                string text = BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "SetArrayForChannelImpl", 0, 0, 3, null, 3));
                text += " / " + BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "SetTrianglesImpl", 0, null, 3, true));
                text += " / " + BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "GetArrayFromChannelImpl", 0, 0, 3,
                                                           new Vector3[3]));
                text += " / " + BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "GetArrayFromChannelImpl", 0, 0, 3, null));
                text += " / " + mesh.vertexCount + " " + mesh.triangles.Length + " " + mesh.uv.Length;
                BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "SetArrayForChannelImpl", 3, 0, 2, null, 0);
                return text + " / " + mesh.uv.Length;
            });
        }

        // Channel, dimension and count arguments outside what the natives take.
        public static string BadChannelArguments()
        {
            return BindingProbeSupport.Run(() => {
                Mesh mesh = Quad();
                var values = new Vector3[4];
                string text = BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "SetArrayForChannelImpl", 9, 0, 3, values, 4));
                text += " / " + BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "SetArrayForChannelImpl", 0, 0, 3, values, 5));
                text += " / " + BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "SetArrayForChannelImpl", 3, 0, 5, values, 4));
                text += " / " + BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "GetAllocArrayFromChannelImpl", -2, 0, 3));
                text += " / " + BindingProbeSupport.Outcome(
                    () => BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "SetTrianglesImpl", 0, new int[3], 4, true));
                text += " / " + BindingProbeSupport.Outcome(() => mesh.GetUVs(4, new List<Vector2>()));
                text += " / " + BindingProbeSupport.CallInternal(typeof(Mesh), mesh, "HasChannel", -1);
                text += " / " + BindingProbeSupport.Outcome(() => mesh.GetNativeVertexBufferPtr(mesh.vertexBufferCount));
                return text + " / " + mesh.vertexCount + " " + mesh.triangles.Length;
            });
        }
    }
}
