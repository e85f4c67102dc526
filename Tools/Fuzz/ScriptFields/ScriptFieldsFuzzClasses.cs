// The script classes whose stored fields ScriptFieldsFuzz reads: one field of every row type, arrays
// and lists of them, nested classes and structs with callbacks, fixed buffers and references; and
// an older form of the class with retyped, renamed and missing fields, whose stored tree the safe
// reader takes for the newer one.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelFuzz
{
    [Serializable]
    public struct Pair
    {
        public int number;
        public byte small;
        public Vector3 point;
    }

    [Serializable]
    public unsafe struct Buffers
    {
        public fixed int ints[4];
        public fixed byte bytes[3];
        public fixed double reals[2];
    }

    [Serializable]
    public class Leaf : ISerializationCallbackReceiver
    {
        public short value = 7;
        public string name = "leaf";
        public GameObject target;
        public Pair[] pairs;
        [NonSerialized] public int afterCalls;
        public void OnBeforeSerialize() { }
        public void OnAfterDeserialize() { afterCalls++; }
    }

    public class ScriptFields : MonoBehaviour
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
        public PropertyName property;
        public sbyte i8;
        public ushort u16;
        public uint u32;
        public ulong u64;
        public double f64;
        public int[] ints;
        public string[] texts;
        public Vector3[] points;
        public List<float> floats;
        public bool[] flags;
        public Matrix4x4[] matrices;
        public long[] longs;
        public Color32[] colors;
        public LayerMask[] masks;
        public Rect[] rects;
        public Leaf leaf;
        public Leaf[] leaves;
        public List<Pair> pairs;
        public Pair pair;
        public Buffers buffers;
        public GameObject reference;
        public GameObject[] many;
        public List<Transform> transforms;

        public void Fill()
        {
            i32 = -5;
            flag = true;
            single = 1.5f;
            text = "text";
            v3 = new Vector3(1, 2, 3);
            color = new Color(0.25f, 0.5f, 0.75f, 1);
            octet = 200;
            i64 = 0x123456789AL;
            letter = 'Z';
            c32 = new Color32(1, 2, 3, 4);
            mask = 0x21;
            u64 = 0xFEDCBA9876543210UL;
            f64 = -0.125;
            ints = new int[] { 1, 2, 3 };
            texts = new string[] { "a", "", "bc" };
            points = new Vector3[] { new Vector3(4, 5, 6) };
            floats = new List<float> { 0.5f, 1.5f };
            flags = new bool[] { true, false, true };
            matrices = new Matrix4x4[] { new Matrix4x4 { m10 = 1 } };
            longs = new long[] { -1, 2 };
            colors = new Color32[] { new Color32(5, 6, 7, 8) };
            masks = new LayerMask[] { 0x20 };
            rects = new Rect[] { new Rect(1, 2, 3, 4) };
            leaf = new Leaf { value = 3, pairs = new Pair[] { new Pair { number = 9 } } };
            leaves = new Leaf[] { new Leaf(), new Leaf { name = "second" } };
            pairs = new List<Pair> { new Pair { number = 1, small = 2 } };
            pair = new Pair { number = 4, small = 5, point = new Vector3(7, 8, 9) };
        }
    }

    // What ScriptFields was before: retyped, renamed and reordered fields, some missing.
    public class OlderScriptFields : MonoBehaviour
    {
        public double single = 2.5;
        public long i32 = 12;
        public byte flag = 1;
        public int text = 3;
        public int[] floats = { 1, 2 };
        public ulong i16 = 0x10002;
        public Vector2 v3 = new Vector2(1, 2);
        public int[] ints = { 4, 5 };
        public float[] longs = { 1.5f };
        public Leaf[] leaf;
        public Pair leaves;
        public GameObject[] single2;
        public string[] texts = { "x" };

        public void Fill()
        {
            leaf = new Leaf[] { new Leaf() };
        }
    }
}
