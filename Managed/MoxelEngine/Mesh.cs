// Meshes built and edited from script: vertex channels through arrays and lists, triangles and
// indices per sub-mesh, bounds, skinning data, blend shapes, combining and the upload to the
// device. The channel calls refuse unreadable meshes with a logged message and give empty arrays.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    public enum MeshTopology
    {
        Triangles = 0,
        Quads = 2,
        Lines = 3,
        LineStrip = 4,
        Points = 5,
    }

    // Up to four bone influences of one vertex, strongest first.
    public struct BoneWeight
    {
        float m_Weight0;
        float m_Weight1;
        float m_Weight2;
        float m_Weight3;
        int m_BoneIndex0;
        int m_BoneIndex1;
        int m_BoneIndex2;
        int m_BoneIndex3;

        public float weight0 { get { return m_Weight0; } set { m_Weight0 = value; } }
        public float weight1 { get { return m_Weight1; } set { m_Weight1 = value; } }
        public float weight2 { get { return m_Weight2; } set { m_Weight2 = value; } }
        public float weight3 { get { return m_Weight3; } set { m_Weight3 = value; } }
        public int boneIndex0 { get { return m_BoneIndex0; } set { m_BoneIndex0 = value; } }
        public int boneIndex1 { get { return m_BoneIndex1; } set { m_BoneIndex1 = value; } }
        public int boneIndex2 { get { return m_BoneIndex2; } set { m_BoneIndex2 = value; } }
        public int boneIndex3 { get { return m_BoneIndex3; } set { m_BoneIndex3 = value; } }
    }

    // One input of Mesh.CombineMeshes: a mesh (by instance ID), one of its sub-meshes and where it goes.
    public struct CombineInstance
    {
        int m_MeshInstanceID;
        int m_SubMeshIndex;
        Matrix4x4 m_Transform;
        Vector4 m_LightmapScaleOffset;
        Vector4 m_RealtimeLightmapScaleOffset;

        public Mesh mesh
        {
            get { return CombineInstanceHelper.GetMesh(m_MeshInstanceID); }
            set { m_MeshInstanceID = Mesh.InstanceIDOf(value); }
        }
        public int subMeshIndex { get { return m_SubMeshIndex; } set { m_SubMeshIndex = value; } }
        public Matrix4x4 transform { get { return m_Transform; } set { m_Transform = value; } }
        public Vector4 lightmapScaleOffset { get { return m_LightmapScaleOffset; } set { m_LightmapScaleOffset = value; } }
        public Vector4 realtimeLightmapScaleOffset
        {
            get { return m_RealtimeLightmapScaleOffset; }
            set { m_RealtimeLightmapScaleOffset = value; }
        }
    }

    internal static class CombineInstanceHelper
    {
        // The mesh with the instance ID; null for 0, for a missing object and for one of another class.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Mesh GetMesh(int instanceID);
    }

    // The two steps of static batching: one mesh of all vertices, then the sub-meshes' indices into it.
    internal static class StaticBatchingHelper
    {
        internal struct MeshInstance
        {
            public int meshInstanceID;
            public int rendererInstanceID;
            public int additionalVertexStreamsMeshInstanceID;
            public Matrix4x4 transform;
            public Vector4 lightmapScaleOffset;
            public Vector4 realtimeLightmapScaleOffset;
        }

        internal struct SubMeshInstance
        {
            public int meshInstanceID;
            public int vertexOffset;
            public int gameObjectInstanceID;
            public int subMeshIndex;
            public Matrix4x4 transform;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Mesh InternalCombineVertices(MeshInstance[] meshes, string meshName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalCombineIndices(SubMeshInstance[] submeshes, Mesh combinedMesh);
    }

    public sealed class Mesh : Object
    {
        // Script channels and the managed element types of the channel calls.
        internal const int kVertex = 0;
        internal const int kNormal = 1;
        internal const int kColor = 2;
        internal const int kTexCoord0 = 3;
        internal const int kTangent = 7;
        const int kFloatType = 0;
        const int kColor32Type = 2;

        static int s_InstanceIDOffset = -1;

        public Mesh()
        {
            Internal_Create(this);
        }

        // The engine object's instance ID; 0 for null or a destroyed mesh.
        internal static int InstanceIDOf(Object obj)
        {
            if (ReferenceEquals(obj, null) || obj.m_CachedPtr == IntPtr.Zero)
                return 0;
            if (s_InstanceIDOffset < 0)
                s_InstanceIDOffset = GetOffsetOfInstanceIDInCPlusPlusObject();
            return Marshal.ReadInt32(obj.m_CachedPtr, s_InstanceIDOffset);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Create(Mesh mono);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear(bool keepVertexLayout);

        public void Clear()
        {
            Clear(true);
        }

        public extern bool isReadable
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        internal extern bool canAccess
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int vertexCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int subMeshCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int blendShapeCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int vertexBufferCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Bounds bounds
        {
            get
            {
                Bounds value;
                INTERNAL_get_bounds(out value);
                return value;
            }
            set { INTERNAL_set_bounds(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_bounds(out Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_bounds(ref Bounds value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void PrintErrorCantAccessMesh(int channel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void PrintErrorCantAccessMeshForIndices();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void PrintErrorBadSubmeshIndexTriangles();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void PrintErrorBadSubmeshIndexIndices();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetArrayForChannelImpl(int channel, int format, int dim, Array values, int arraySize);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Array GetAllocArrayFromChannelImpl(int channel, int format, int dim);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetArrayFromChannelImpl(int channel, int format, int dim, Array values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool HasChannel(int channel);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ResizeList(object list, int size);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Array ExtractArrayFromList(object list);

        // Channels through new arrays: unreadable meshes log and give an empty array.
        T[] GetAllocArrayFromChannel<T>(int channel, int format, int dim)
        {
            if (canAccess)
            {
                if (HasChannel(channel))
                    return (T[])GetAllocArrayFromChannelImpl(channel, format, dim);
            }
            else
            {
                PrintErrorCantAccessMesh(channel);
            }
            return new T[0];
        }

        T[] GetAllocArrayFromChannel<T>(int channel)
        {
            return GetAllocArrayFromChannel<T>(channel, kFloatType, DefaultDimension(channel));
        }

        static int DefaultDimension(int channel)
        {
            if (channel == kTangent || channel == kColor)
                return 4;
            return channel >= kTexCoord0 ? 2 : 3;
        }

        void SetArrayForChannel<T>(int channel, int format, int dim, T[] values)
        {
            int count = values == null ? 0 : values.Length;
            if (canAccess)
                SetArrayForChannelImpl(channel, format, dim, values, count);
            else
                PrintErrorCantAccessMesh(channel);
        }

        void SetArrayForChannel<T>(int channel, T[] values)
        {
            SetArrayForChannel(channel, kFloatType, DefaultDimension(channel), values);
        }

        void SetListForChannel<T>(int channel, int format, int dim, List<T> values)
        {
            if (canAccess)
                SetArrayForChannelImpl(channel, format, dim, ExtractArrayFromList(values), values == null ? 0 : values.Count);
            else
                PrintErrorCantAccessMesh(channel);
        }

        // The channel into the caller's list, which keeps its item array when that is large enough.
        void GetListForChannel<T>(List<T> buffer, int capacity, int channel, int format, int dim)
        {
            if (buffer == null)
                throw new ArgumentNullException("buffer");
            if (!canAccess)
            {
                PrintErrorCantAccessMesh(channel);
                return;
            }
            buffer.Clear();
            if (!HasChannel(channel))
                return;
            if (buffer.Capacity < capacity)
                buffer.Capacity = capacity;
            ResizeList(buffer, capacity);
            GetArrayFromChannelImpl(channel, format, dim, ExtractArrayFromList(buffer));
        }

        public Vector3[] vertices
        {
            get { return GetAllocArrayFromChannel<Vector3>(kVertex); }
            set { SetArrayForChannel(kVertex, value); }
        }

        public Vector3[] normals
        {
            get { return GetAllocArrayFromChannel<Vector3>(kNormal); }
            set { SetArrayForChannel(kNormal, value); }
        }

        public Vector4[] tangents
        {
            get { return GetAllocArrayFromChannel<Vector4>(kTangent); }
            set { SetArrayForChannel(kTangent, value); }
        }

        public Vector2[] uv
        {
            get { return GetAllocArrayFromChannel<Vector2>(kTexCoord0); }
            set { SetArrayForChannel(kTexCoord0, value); }
        }

        public Vector2[] uv2
        {
            get { return GetAllocArrayFromChannel<Vector2>(kTexCoord0 + 1); }
            set { SetArrayForChannel(kTexCoord0 + 1, value); }
        }

        public Vector2[] uv3
        {
            get { return GetAllocArrayFromChannel<Vector2>(kTexCoord0 + 2); }
            set { SetArrayForChannel(kTexCoord0 + 2, value); }
        }

        public Vector2[] uv4
        {
            get { return GetAllocArrayFromChannel<Vector2>(kTexCoord0 + 3); }
            set { SetArrayForChannel(kTexCoord0 + 3, value); }
        }

        public Color[] colors
        {
            get { return GetAllocArrayFromChannel<Color>(kColor, kFloatType, 4); }
            set { SetArrayForChannel(kColor, kFloatType, 4, value); }
        }

        public Color32[] colors32
        {
            get { return GetAllocArrayFromChannel<Color32>(kColor, kColor32Type, 1); }
            set { SetArrayForChannel(kColor, kColor32Type, 1, value); }
        }

        public void GetVertices(List<Vector3> vertices)
        {
            GetListForChannel(vertices, vertexCount, kVertex, kFloatType, 3);
        }

        public void SetVertices(List<Vector3> inVertices)
        {
            SetListForChannel(kVertex, kFloatType, 3, inVertices);
        }

        public void GetNormals(List<Vector3> normals)
        {
            GetListForChannel(normals, vertexCount, kNormal, kFloatType, 3);
        }

        public void SetNormals(List<Vector3> inNormals)
        {
            SetListForChannel(kNormal, kFloatType, 3, inNormals);
        }

        public void GetTangents(List<Vector4> tangents)
        {
            GetListForChannel(tangents, vertexCount, kTangent, kFloatType, 4);
        }

        public void SetTangents(List<Vector4> inTangents)
        {
            SetListForChannel(kTangent, kFloatType, 4, inTangents);
        }

        public void GetColors(List<Color> colors)
        {
            GetListForChannel(colors, vertexCount, kColor, kFloatType, 4);
        }

        public void SetColors(List<Color> inColors)
        {
            SetListForChannel(kColor, kFloatType, 4, inColors);
        }

        public void GetColors(List<Color32> colors)
        {
            GetListForChannel(colors, vertexCount, kColor, kColor32Type, 1);
        }

        public void SetColors(List<Color32> inColors)
        {
            SetListForChannel(kColor, kColor32Type, 1, inColors);
        }

        public void GetUVs(int channel, List<Vector2> uvs)
        {
            GetListForChannel(uvs, vertexCount, UvChannel(channel), kFloatType, 2);
        }

        public void GetUVs(int channel, List<Vector3> uvs)
        {
            GetListForChannel(uvs, vertexCount, UvChannel(channel), kFloatType, 3);
        }

        public void GetUVs(int channel, List<Vector4> uvs)
        {
            GetListForChannel(uvs, vertexCount, UvChannel(channel), kFloatType, 4);
        }

        public void SetUVs(int channel, List<Vector2> uvs)
        {
            SetListForChannel(UvChannel(channel), kFloatType, 2, uvs);
        }

        public void SetUVs(int channel, List<Vector3> uvs)
        {
            SetListForChannel(UvChannel(channel), kFloatType, 3, uvs);
        }

        public void SetUVs(int channel, List<Vector4> uvs)
        {
            SetListForChannel(UvChannel(channel), kFloatType, 4, uvs);
        }

        static int UvChannel(int uvIndex)
        {
            if (uvIndex < 0 || uvIndex > 3)
                throw new ArgumentException("The uv index is invalid (must be 0 to 3)", "channel");
            return kTexCoord0 + uvIndex;
        }

        // Triangles and indices.
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int[] GetTrianglesImpl(int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetTrianglesNonAllocImpl(object values, int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int[] GetIndicesImpl(int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetIndicesNonAllocImpl(object values, int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTrianglesImpl(int submesh, Array triangles, int arraySize, bool calculateBounds);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetIndicesImpl(int submesh, int topology, Array indices, int arraySize, bool calculateBounds);

        bool CheckCanAccessSubmesh(int submesh, bool errorAboutTriangles)
        {
            if (!canAccess)
            {
                PrintErrorCantAccessMeshForIndices();
                return false;
            }
            if (submesh < 0 || submesh >= subMeshCount)
            {
                if (errorAboutTriangles)
                    PrintErrorBadSubmeshIndexTriangles();
                else
                    PrintErrorBadSubmeshIndexIndices();
                return false;
            }
            return true;
        }

        public int[] triangles
        {
            get
            {
                if (canAccess)
                    return GetTrianglesImpl(-1);
                PrintErrorCantAccessMeshForIndices();
                return new int[0];
            }
            set
            {
                if (canAccess)
                    SetTrianglesImpl(-1, value, value == null ? 0 : value.Length, true);
                else
                    PrintErrorCantAccessMeshForIndices();
            }
        }

        public int[] GetTriangles(int submesh)
        {
            return CheckCanAccessSubmesh(submesh, true) ? GetTrianglesImpl(submesh) : new int[0];
        }

        public void GetTriangles(List<int> triangles, int submesh)
        {
            if (triangles == null)
                throw new ArgumentNullException("triangles");
            if (CheckCanAccessSubmesh(submesh, true))
                GetTrianglesNonAllocImpl(triangles, submesh);
            else
                triangles.Clear();
        }

        public int[] GetIndices(int submesh)
        {
            return CheckCanAccessSubmesh(submesh, false) ? GetIndicesImpl(submesh) : new int[0];
        }

        public void GetIndices(List<int> indices, int submesh)
        {
            if (indices == null)
                throw new ArgumentNullException("indices");
            if (CheckCanAccessSubmesh(submesh, false))
                GetIndicesNonAllocImpl(indices, submesh);
            else
                indices.Clear();
        }

        public void SetTriangles(int[] triangles, int submesh, bool calculateBounds)
        {
            if (CheckCanAccessSubmesh(submesh, true))
                SetTrianglesImpl(submesh, triangles, triangles == null ? 0 : triangles.Length, calculateBounds);
        }

        public void SetTriangles(int[] triangles, int submesh)
        {
            SetTriangles(triangles, submesh, true);
        }

        public void SetTriangles(List<int> triangles, int submesh, bool calculateBounds)
        {
            if (CheckCanAccessSubmesh(submesh, true))
                SetTrianglesImpl(submesh, ExtractArrayFromList(triangles), triangles == null ? 0 : triangles.Count,
                                 calculateBounds);
        }

        public void SetTriangles(List<int> triangles, int submesh)
        {
            SetTriangles(triangles, submesh, true);
        }

        public void SetIndices(int[] indices, MeshTopology topology, int submesh, bool calculateBounds)
        {
            if (CheckCanAccessSubmesh(submesh, false))
                SetIndicesImpl(submesh, (int)topology, indices, indices == null ? 0 : indices.Length, calculateBounds);
        }

        public void SetIndices(int[] indices, MeshTopology topology, int submesh)
        {
            SetIndices(indices, topology, submesh, true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern MeshTopology GetTopology(int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern uint GetIndexStart(int submesh);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern uint GetIndexCount(int submesh);

        // Recalculation and upload.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateBounds();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateNormals();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RecalculateTangents();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Optimize();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void MarkDynamic();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UploadMeshData(bool markNoLongerReadable);

        public IntPtr GetNativeVertexBufferPtr(int bufferIndex)
        {
            IntPtr value;
            INTERNAL_CALL_GetNativeVertexBufferPtr(this, bufferIndex, out value);
            return value;
        }

        public IntPtr GetNativeIndexBufferPtr()
        {
            IntPtr value;
            INTERNAL_CALL_GetNativeIndexBufferPtr(this, out value);
            return value;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetNativeVertexBufferPtr(Mesh self, int bufferIndex, out IntPtr value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetNativeIndexBufferPtr(Mesh self, out IntPtr value);

        // Skinning data.
        public extern BoneWeight[] boneWeights
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Matrix4x4[] bindposes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern int GetBindposeCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetBoneWeightsNonAllocImpl(object values);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetBindposesNonAllocImpl(object values);

        public void GetBoneWeights(List<BoneWeight> boneWeights)
        {
            if (boneWeights == null)
                throw new ArgumentNullException("boneWeights");
            GetBoneWeightsNonAllocImpl(boneWeights);
        }

        public void GetBindposes(List<Matrix4x4> bindposes)
        {
            if (bindposes == null)
                throw new ArgumentNullException("bindposes");
            GetBindposesNonAllocImpl(bindposes);
        }

        // Blend shapes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearBlendShapes();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetBlendShapeName(int shapeIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetBlendShapeIndex(string blendShapeName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetBlendShapeFrameCount(int shapeIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetBlendShapeFrameWeight(int shapeIndex, int frameIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void GetBlendShapeFrameVertices(int shapeIndex, int frameIndex, Vector3[] deltaVertices,
                                                      Vector3[] deltaNormals, Vector3[] deltaTangents);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddBlendShapeFrame(string shapeName, float frameWeight, Vector3[] deltaVertices,
                                              Vector3[] deltaNormals, Vector3[] deltaTangents);

        // Combining.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool useMatrices,
                                         bool hasLightmapData);

        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes, bool useMatrices)
        {
            CombineMeshes(combine, mergeSubMeshes, useMatrices, false);
        }

        public void CombineMeshes(CombineInstance[] combine, bool mergeSubMeshes)
        {
            CombineMeshes(combine, mergeSubMeshes, true, false);
        }

        public void CombineMeshes(CombineInstance[] combine)
        {
            CombineMeshes(combine, true, true, false);
        }
    }
}
