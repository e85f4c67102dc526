// Script classes the safe-read tests store under one layout and read into another: each "Stored"
// class is an older form of the probe read from its data, with fields retyped, renamed, removed
// or reordered.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    // Floats in hundredths: the runtime these tests run on cannot format floats.
    static class Hundredths
    {
        public static string Of(float value) { return ((int)Math.Round(value * 100)).ToString(); }
        public static string Of(float[] values)
        {
            var parts = new List<string>();
            foreach (var value in values)
                parts.Add(Of(value));
            return string.Join(",", parts);
        }
    }

    [Serializable]
    public struct SafeXY
    {
        public float x;
        public float y;
    }

    [Serializable]
    public struct SafeOnlyE01
    {
        public float e01;
    }

    public class SafeReadStoredNumbers : MonoBehaviour
    {
        public double real = 0.5;
        public int toFloat = 7;
        public float toInt = 2.5f;
        public long bigToInt = 5;
        public byte byteToShort = 200;
        public sbyte minusOne = -1;
        public ulong wide = 0x1234;
        public bool flag = true;
        public int text = 5;
        public int notVector = 3;
        public int[] ints = { 1, 2, 3 };
        public int plain = 4;
        public Color color = new Color(0.5f, 0.5f, 0.5f, 0.5f);
        public Color32 c32 = new Color32(1, 2, 3, 4);
        public int oldName = 42;
        public SafeXY partial = new SafeXY { x = 1.5f, y = 2.5f };
        public SafeOnlyE01 matrix = new SafeOnlyE01 { e01 = 5 };
        public uint narrow = 0x1FFFF;
    }

    public class SafeReadNumbersProbe : MonoBehaviour
    {
        public float toFloat;
        public int toInt = 11;
        public int bigToInt = 12;
        public short byteToShort;
        public int minusOne;
        public byte wide;
        public float real;
        public int flag;
        public string text = "keep";
        public Vector3 notVector = new Vector3(1, 2, 3);
        public float[] ints;
        public int[] plain = { 9, 9 };
        public Color32 color = new Color32(9, 9, 9, 9);
        public Color c32 = new Color(0.25f, 0.25f, 0.25f, 0.25f);
        public int newName;
        public Vector3 partial = new Vector3(7, 8, 9);
        public Matrix4x4 matrix = new Matrix4x4 { m00 = 1, m01 = 2, m10 = 3, m33 = 4 };
        public ushort narrow;
        public int absent = 9;
        public int[] absentArray = { 1 };
        public string absentText = "here";

        public string Summary()
        {
            var parts = new List<string>();
            parts.Add("toFloat=" + Hundredths.Of(toFloat));
            parts.Add("toInt=" + toInt);
            parts.Add("bigToInt=" + bigToInt);
            parts.Add("byteToShort=" + byteToShort);
            parts.Add("minusOne=" + minusOne);
            parts.Add("wide=" + wide);
            parts.Add("real=" + Hundredths.Of(real));
            parts.Add("flag=" + flag);
            parts.Add("text=[" + text + "]");
            parts.Add("notVector=" + Hundredths.Of(notVector.x) + "," + Hundredths.Of(notVector.y) + "," + Hundredths.Of(notVector.z));
            parts.Add("ints=" + (ints == null ? "null" : Hundredths.Of(ints)));
            parts.Add("plain=" + (plain == null ? "null" : plain.Length.ToString()));
            parts.Add("color=" + color.r + "," + color.a);
            parts.Add("c32=" + Hundredths.Of(c32.r) + "," + Hundredths.Of(c32.a));
            parts.Add("newName=" + newName);
            parts.Add("partial=" + Hundredths.Of(partial.x) + "," + Hundredths.Of(partial.y) + "," + Hundredths.Of(partial.z));
            parts.Add("matrix=" + Hundredths.Of(new[] { matrix.m00, matrix.m01, matrix.m10, matrix.m33 }));
            parts.Add("narrow=" + narrow);
            parts.Add("absent=" + absent + "," + absentArray.Length + "," + absentText);
            return string.Join(" ", parts);
        }
    }

    [Serializable]
    public unsafe struct SafeSixInts
    {
        public fixed int values[6];
    }

    [Serializable]
    public unsafe struct SafeFourInts
    {
        public fixed int values[4];
    }

    [Serializable]
    public unsafe struct SafeTwoInts
    {
        public fixed int values[2];
    }

    public class SafeReadArraysProbe : MonoBehaviour
    {
        public int[] three;
        public List<int> four;
        public string[] texts;
        public Vector2[] points;
        public byte[] octets;
        public long[] longs;

        public void Fill()
        {
            three = new int[] { 1, 2, 3 };
            four = new List<int> { 1, 2, 3, 4 };
            texts = new string[] { "a", "bc", null };
            points = new Vector2[] { new Vector2(1, 2), new Vector2(3, 4) };
            octets = new byte[] { 9, 8, 7 };
            longs = new long[] { -1, 0x100000000L };
        }

        public void ListOfFourWithRoomForEight() { four = new List<int>(8) { 0, 0, 0, 0 }; }
        public void ListOfTwoWithRoomForEight() { four = new List<int>(8) { 0, 0 }; }

        public string Summary()
        {
            var parts = new List<string>();
            parts.Add("three=" + (three == null ? "null" : string.Join(",", three)));
            parts.Add("four=" + (four == null ? "null" : string.Join(",", four)));
            parts.Add("texts=" + (texts == null ? "null" : string.Join("|", texts)));
            var p = new List<string>();
            if (points != null)
                foreach (var v in points)
                    p.Add(Hundredths.Of(v.x) + ":" + Hundredths.Of(v.y));
            parts.Add("points=" + string.Join(",", p));
            parts.Add("octets=" + (octets == null ? "null" : string.Join(",", octets)));
            parts.Add("longs=" + (longs == null ? "null" : string.Join(",", longs)));
            return string.Join(" ", parts);
        }
    }

    public class SafeReadStoredBuffers : MonoBehaviour
    {
        public SafeSixInts six;
        public SafeTwoInts two;

        public unsafe void Fill()
        {
            fixed (SafeSixInts* s = &six)
                for (int i = 0; i < 6; i++)
                    s->values[i] = 10 + i;
            fixed (SafeTwoInts* t = &two)
            {
                t->values[0] = 20;
                t->values[1] = 21;
            }
        }
    }

    public class SafeReadBuffersProbe : MonoBehaviour
    {
        public SafeFourInts six;
        public SafeFourInts two;
        public SafeFourInts absent;

        static unsafe void SetAll(SafeFourInts* buffer, int value)
        {
            for (int i = 0; i < 4; i++)
                buffer->values[i] = value;
        }

        static unsafe string Join(SafeFourInts buffer)
        {
            var values = new List<string>();
            for (int i = 0; i < 4; i++)
                values.Add(buffer.values[i].ToString());
            return string.Join(",", values);
        }

        public unsafe void Fill()
        {
            fixed (SafeFourInts* s = &six)
                SetAll(s, -1);
            fixed (SafeFourInts* t = &two)
                SetAll(t, -1);
            fixed (SafeFourInts* a = &absent)
                SetAll(a, -1);
        }

        public string Summary()
        {
            return Join(six) + " " + Join(two) + " " + Join(absent);
        }
    }

    [Serializable]
    public class SafeStoredLeaf
    {
        public int a = 5;
    }

    [Serializable]
    public class SafeLeaf : ISerializationCallbackReceiver
    {
        public int a = 1;
        public int b = 2;
        [NonSerialized] public int afterCalls;
        [NonSerialized] public int beforeCalls;
        [NonSerialized] public int aWhenAfter;
        public void OnBeforeSerialize() { beforeCalls++; }
        public void OnAfterDeserialize() { afterCalls++; aWhenAfter = a; }
    }

    [Serializable]
    public struct SafeStoredPair
    {
        public int number;
        public int extra;
    }

    [Serializable]
    public struct SafePair : ISerializationCallbackReceiver
    {
        public int number;
        public int missing;
        public void OnBeforeSerialize() { missing = -100; }
        public void OnAfterDeserialize() { missing += 1000; }
    }

    public class SafeReadStoredNested : MonoBehaviour
    {
        public SafeStoredLeaf leaf = new SafeStoredLeaf();
        public SafeStoredPair pair = new SafeStoredPair { number = 3, extra = 4 };
        public SafeStoredPair[] pairs = {
            new SafeStoredPair { number = 1 }, new SafeStoredPair { number = 2 }, new SafeStoredPair { number = 3 }
        };
        public SafeStoredLeaf[] leaves = { new SafeStoredLeaf { a = 10 }, new SafeStoredLeaf { a = 20 } };
    }

    public class SafeReadNestedProbe : MonoBehaviour, ISerializationCallbackReceiver
    {
        public SafeLeaf leaf;
        public SafeLeaf absentLeaf;
        public SafePair pair = new SafePair { number = 0, missing = 7 };
        public SafePair[] pairs = { new SafePair { missing = 5 }, new SafePair { missing = 6 } };
        public SafeLeaf[] leaves = new SafeLeaf[2];
        public List<int> absentList;
        [NonSerialized] public int afterCalls;
        [NonSerialized] public int beforeCalls;
        [NonSerialized] public int leafAfterCallsWhenAfter = -1;

        public void OnBeforeSerialize() { beforeCalls++; }
        public void OnAfterDeserialize()
        {
            afterCalls++;
            leafAfterCallsWhenAfter = leaf == null ? -1 : leaf.afterCalls;
        }

        public string Summary()
        {
            var parts = new List<string>();
            parts.Add("leaf=" + (leaf == null ? "null" : leaf.a + "," + leaf.b + "/" + leaf.afterCalls + "," + leaf.aWhenAfter + "," + leaf.beforeCalls));
            parts.Add("absentLeaf=" + (absentLeaf == null ? "null" : absentLeaf.a + "," + absentLeaf.b + "/" + absentLeaf.afterCalls));
            parts.Add("pair=" + pair.number + "," + pair.missing);
            var p = new List<string>();
            foreach (var e in pairs)
                p.Add(e.number + ":" + e.missing);
            parts.Add("pairs=" + string.Join(",", p));
            var l = new List<string>();
            foreach (var e in leaves)
                l.Add(e == null ? "null" : e.a + "," + e.b + "/" + e.afterCalls);
            parts.Add("leaves=" + string.Join(",", l));
            parts.Add("absentList=" + (absentList == null ? "null" : absentList.Count.ToString()));
            parts.Add("after=" + afterCalls + "," + leafAfterCallsWhenAfter + " before=" + beforeCalls);
            return string.Join(" ", parts);
        }
    }

    public class SafeReadStoredReferences : MonoBehaviour
    {
        public GameObject[] many;
        public GameObject single;
        public List<GameObject> manyList;
        public GameObject wrongType;

        public void Set(GameObject a, GameObject b)
        {
            single = a;
            many = new GameObject[] { b, a };
            manyList = new List<GameObject> { b };
            wrongType = a;
        }
    }

    public class SafeReadReferencesProbe : MonoBehaviour
    {
        public GameObject single;
        public GameObject absent;
        public GameObject[] many;
        public List<GameObject> manyList;
        public Transform wrongType;
    }

    // Fields the tests store under hand-made trees.
    public class SafeReadHandMadeProbe : MonoBehaviour
    {
        public LayerMask mask;
        public Color32 color;
        public GameObject single;
    }
}
