// Script classes the stream transfer tests write and read: one field of every row type, arrays,
// lists, nested classes and structs, references and callbacks.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    [Serializable]
    public struct StreamPair
    {
        public int number;
        public byte small;
    }

    [Serializable]
    public class StreamLeaf : ISerializationCallbackReceiver
    {
        public short value = 7;
        [NonSerialized] public int beforeCalls;
        [NonSerialized] public int afterCalls;
        public void OnBeforeSerialize() { beforeCalls++; }
        public void OnAfterDeserialize() { afterCalls++; }
    }

    [Serializable]
    public struct CountingPair : ISerializationCallbackReceiver
    {
        public int number;
        public void OnBeforeSerialize() { number += 100; }
        public void OnAfterDeserialize() { number += 1000; }
    }

    public class StreamScalarsProbe : MonoBehaviour
    {
        public int i32;
        public bool flag;
        public float single;
        public string text;
        public Vector3 v3;
        public Vector2 v2;
        public Quaternion q;
        public Color color;
        public Bounds bounds;
        public byte octet;
        public short i16;
        public long i64;
        public char letter;
        public Vector4 v4;
        public Rect rect;
        public Matrix4x4 matrix;
        public Color32 c32;
        public LayerMask mask;
        public sbyte i8;
        public ushort u16;
        public uint u32;
        public ulong u64;
        public double f64;

        public void Fill()
        {
            i32 = -5;
            flag = true;
            single = 1.5f;
            text = "abc";
            v3 = new Vector3(1, 2, 3);
            v2 = new Vector2(4, 5);
            q = new Quaternion { x = 6, y = 7, z = 8, w = 9 };
            color = new Color(0.25f, 0.5f, 0.75f, 1);
            bounds = new Bounds(new Vector3(1, 1, 1), new Vector3(4, 4, 4)); // extents (2, 2, 2)
            octet = 200;
            i16 = -2;
            i64 = 0x123456789AL;
            letter = 'Z';
            v4 = new Vector4(10, 11, 12, 13);
            rect = new Rect(14, 15, 16, 17);
            matrix = new Matrix4x4 { m00 = 0, m10 = 1, m20 = 2, m30 = 3, m01 = 4, m11 = 5, m21 = 6, m31 = 7,
                                     m02 = 8, m12 = 9, m22 = 10, m32 = 11, m03 = 12, m13 = 13, m23 = 14, m33 = 15 };
            c32 = new Color32(1, 2, 3, 4);
            mask = 0x21;
            i8 = -3;
            u16 = 60000;
            u32 = 4000000000;
            u64 = 0xFEDCBA9876543210UL;
            f64 = -0.125;
        }

        public bool SameAs(StreamScalarsProbe o)
        {
            return i32 == o.i32 && flag == o.flag && single == o.single && text == o.text && v3.x == o.v3.x &&
                   v3.y == o.v3.y && v3.z == o.v3.z && v2.x == o.v2.x && v2.y == o.v2.y && q.x == o.q.x &&
                   q.y == o.q.y && q.z == o.q.z && q.w == o.q.w && color.r == o.color.r && color.g == o.color.g &&
                   color.b == o.color.b && color.a == o.color.a && bounds.m_Center.x == o.bounds.m_Center.x &&
                   bounds.m_Extents.z == o.bounds.m_Extents.z && octet == o.octet && i16 == o.i16 && i64 == o.i64 &&
                   letter == o.letter && v4.x == o.v4.x && v4.w == o.v4.w && rect.m_XMin == o.rect.m_XMin &&
                   rect.m_Height == o.rect.m_Height && matrix.m10 == o.matrix.m10 && matrix.m01 == o.matrix.m01 &&
                   matrix.m23 == o.matrix.m23 && matrix.m32 == o.matrix.m32 && matrix.m33 == o.matrix.m33 &&
                   c32.r == o.c32.r && c32.a == o.c32.a && mask.value == o.mask.value && i8 == o.i8 && u16 == o.u16 &&
                   u32 == o.u32 && u64 == o.u64 && f64 == o.f64;
        }
    }

    public class StreamContainersProbe : MonoBehaviour, ISerializationCallbackReceiver
    {
        public byte[] bytes;
        public bool[] flags;
        public string[] texts;
        public List<int> list;
        public int[] nullArray;
        public List<string> nullList;
        public StreamLeaf leaf;
        public StreamLeaf[] leaves;
        public StreamPair[] pairs;
        public StreamPair pair;
        public CountingPair counting;
        public Matrix4x4[] matrices;
        [NonSerialized] public int beforeCalls;
        [NonSerialized] public int afterCalls;

        public void OnBeforeSerialize() { beforeCalls++; }
        public void OnAfterDeserialize() { afterCalls++; }

        public void Fill()
        {
            bytes = new byte[] { 1, 2, 3, 4, 5 };
            flags = new bool[] { true, false, true, true, false };
            texts = new string[] { "", null, "a\u00e9", "x\0y" };
            list = new List<int>(8);
            list.Add(10);
            list.Add(20);
            list.Add(30);
            leaves = new StreamLeaf[] { new StreamLeaf { value = 1 }, null };
            pairs = new StreamPair[] { new StreamPair { number = 5, small = 6 }, new StreamPair { number = 7, small = 8 } };
            pair = new StreamPair { number = 9, small = 10 };
            counting = new CountingPair { number = 1 };
            matrices = new Matrix4x4[] { new Matrix4x4 { m10 = 1 } };
        }

        // The stored fields as text, for comparing a copy with what was written.
        public string Summary()
        {
            var parts = new List<string>();
            parts.Add("bytes=" + (bytes == null ? "null" : string.Join(",", bytes)));
            parts.Add("flags=" + (flags == null ? "null" : string.Join(",", flags)));
            parts.Add("texts=" + (texts == null ? "null" : string.Join("|", texts)));
            parts.Add("list=" + (list == null ? "null" : string.Join(",", list)));
            parts.Add("nullArray=" + (nullArray == null ? "null" : nullArray.Length.ToString()));
            parts.Add("nullList=" + (nullList == null ? "null" : nullList.Count.ToString()));
            parts.Add("leaf=" + (leaf == null ? "null" : leaf.value + "/" + leaf.afterCalls));
            var leafValues = new List<string>();
            if (leaves != null)
                foreach (var l in leaves)
                    leafValues.Add(l == null ? "null" : l.value + "/" + l.afterCalls);
            parts.Add("leaves=" + string.Join(",", leafValues));
            var pairValues = new List<string>();
            if (pairs != null)
                foreach (var p in pairs)
                    pairValues.Add(p.number + ":" + p.small);
            parts.Add("pairs=" + string.Join(",", pairValues));
            parts.Add("pair=" + pair.number + ":" + pair.small);
            parts.Add("counting=" + counting.number);
            parts.Add("matrices=" + (matrices == null ? "null" : matrices.Length + ":" + (int)matrices[0].m10 + "," + (int)matrices[0].m01));
            parts.Add("after=" + afterCalls + " before=" + beforeCalls);
            return string.Join(" ", parts);
        }

        public int LeafBeforeCalls() { return leaf.beforeCalls; }
        public bool LeafIsSet() { return leaf != null; }
        public bool SecondLeafIsSet() { return leaves[1] != null; }
        public int SecondLeafValue() { return leaves[1].value; }
    }

    public class TypeTreeExampleProbe : MonoBehaviour
    {
        public int number;
        public bool flag;
        public string text;
        public Vector3 point;
        public List<byte> bytes;
        public Transform target;
    }

    public class TypeTreeRowsProbe : MonoBehaviour
    {
        public byte octet;
        public char letter;
        public ushort word;
        public bool[] flags;
        public int[] ints;
        public Color color;
        public Color32 c32;
        public LayerMask mask;
        public Rect rect;
        public StreamLeaf[] leaves;
        public GameObject[] objects;
        public StreamPair pair;
    }

    [Serializable]
    public class RemapHolder
    {
        public GameObject inner;
        public GameObject[] innerArray;
        public int number;
    }

    [Serializable]
    public class ValuesOnly
    {
        public int number;
        public string text;
    }

    public class RemapProbe : MonoBehaviour, ISerializationCallbackReceiver
    {
        public GameObject direct;
        public RemapHolder holder;
        public List<GameObject> list;
        public RemapHolder[] holders;
        public ValuesOnly values;
        [NonSerialized] public int beforeCalls;
        [NonSerialized] public int afterCalls;

        public void OnBeforeSerialize() { beforeCalls++; }
        public void OnAfterDeserialize() { afterCalls++; }

        public void Fill()
        {
            holder = new RemapHolder();
            holders = new RemapHolder[] { new RemapHolder(), null };
        }

        public void Set(GameObject a, GameObject b)
        {
            direct = a;
            holder.inner = b;
            holder.innerArray = new GameObject[] { a, null };
            holders[0].inner = a;
        }

        public bool ValuesAreNull() { return values == null; }
        public bool ListIsNull() { return list == null; }
        public int ListCount() { return list.Count; }
        public GameObject HolderInner() { return holder.inner; }
        public GameObject HolderArrayFirst() { return holder.innerArray[0]; }
        public GameObject FirstHoldersInner() { return holders[0].inner; }
        public bool SecondHolderIsSet() { return holders[1] != null; }
    }

    public class SwappedProbe : MonoBehaviour
    {
        public int number;
        public Color32 color;
        public string text;
        public short small;
        public List<int> values;
        public double real;
    }

    public class CorruptIntsProbe : MonoBehaviour { public int[] values; public int after; }
    public class CorruptTextsProbe : MonoBehaviour { public string[] values; public int after; }
    public class CorruptPairsProbe : MonoBehaviour { public StreamPair[] values; public int after; }
    public class CorruptReferencesProbe : MonoBehaviour { public GameObject[] values; public int after; }
    public class CorruptStringProbe : MonoBehaviour { public string values; public int after; }

    public class StreamReferencesProbe : MonoBehaviour
    {
        public GameObject single;
        public GameObject missing;
        public GameObject[] many;
        public List<GameObject> manyList;
        public Transform wrongType;
    }
}
