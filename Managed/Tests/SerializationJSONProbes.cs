// Classes the JSON script-field tests write and read: one field of every row type, containers,
// nested classes, references, fixed buffers and callbacks.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    [Serializable]
    public class JsonExample
    {
        public int a = 1;
        public float b = 0.5f;
        public string c;
        public bool d = true;
    }

    [Serializable]
    public class JsonRows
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

        public void Fill()
        {
            i32 = -5;
            flag = true;
            single = 1.5f;
            text = "a\"b\u00e9";
            v3 = new Vector3(1, 2, 3);
            v2 = new Vector2(4, 5);
            q = new Quaternion { x = 6, y = 7, z = 8, w = 9 };
            color = new Color(0.25f, 0.5f, 0.75f, 1);
            bounds = new Bounds(new Vector3(1, 1, 1), new Vector3(4, 4, 4));
            octet = 200;
            i16 = -2;
            i64 = -1;
            letter = 'A';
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
            f64 = 0.1;
        }

        public string Summary()
        {
            return string.Join("|", new string[] {
                i32.ToString(), flag.ToString(), single.ToString("R"), text ?? "null", v3.x + "," + v3.y + "," + v3.z,
                v2.x + "," + v2.y, q.x + "," + q.y + "," + q.z + "," + q.w,
                color.r + "," + color.g + "," + color.b + "," + color.a,
                bounds.m_Center.x + "," + bounds.m_Extents.y, octet.ToString(), i16.ToString(), i64.ToString(),
                ((int)letter).ToString(), v4.x + "," + v4.w, rect.m_XMin + "," + rect.m_Height,
                matrix.m00 + "," + matrix.m10 + "," + matrix.m01 + "," + matrix.m23 + "," + matrix.m33,
                c32.r + "," + c32.a, mask.value.ToString(), i8.ToString(), u16.ToString(), u32.ToString(),
                u64.ToString(), f64.ToString("R") });
        }
        public int MaskValue() { return mask.value; }
        public void SetMask(int value) { mask = value; }
        public int FlagByte() { return flag ? (flag == true ? 1 : 2) : 0; }
        public float Matrix01() { return matrix.m01; }
    }

    [Serializable]
    public class JsonLeaf : ISerializationCallbackReceiver
    {
        public int value = 7;
        [NonSerialized] public int constructed;
        [NonSerialized] public int afterCalls;
        [NonSerialized] public int beforeCalls;
        public JsonLeaf() { constructed = 1; }
        public void OnBeforeSerialize() { beforeCalls++; }
        public void OnAfterDeserialize() { afterCalls++; }
    }

    [Serializable]
    public struct JsonPair
    {
        public int number;
        public Vector3 point;
    }

    [Serializable]
    public unsafe struct JsonFourInts
    {
        public fixed int values[4];
    }

    [Serializable]
    public class JsonContainers : ISerializationCallbackReceiver
    {
        public int[] ints;
        public byte[] bytes;
        public bool[] flags;
        public string[] texts;
        public List<int> list;
        public JsonLeaf leaf;
        public JsonLeaf[] leaves;
        public JsonPair[] pairs;
        public JsonPair pair;
        public GameObject target;
        public GameObject[] targets;
        public Transform wrongClass;
        public Vector3[] points;
        public LayerMask[] masks;
        public JsonFourInts four;
        [NonSerialized] public int afterCalls;
        [NonSerialized] public int beforeCalls;
        public void OnBeforeSerialize() { beforeCalls++; }
        public void OnAfterDeserialize() { afterCalls++; }

        public unsafe string FourInts()
        {
            fixed (JsonFourInts* f = &four)
                return f->values[0] + "," + f->values[1] + "," + f->values[2] + "," + f->values[3];
        }
        public unsafe void SetFourInts(int a, int b, int c, int d)
        {
            fixed (JsonFourInts* f = &four)
            {
                f->values[0] = a; f->values[1] = b; f->values[2] = c; f->values[3] = d;
            }
        }

        public string Summary()
        {
            var parts = new List<string>();
            parts.Add("ints=" + (ints == null ? "null" : string.Join(",", ints)));
            parts.Add("bytes=" + (bytes == null ? "null" : string.Join(",", bytes)));
            parts.Add("flags=" + (flags == null ? "null" : string.Join(",", flags)));
            parts.Add("texts=" + (texts == null ? "null" : string.Join("|", texts)));
            parts.Add("list=" + (list == null ? "null" : string.Join(",", list)));
            parts.Add("leaf=" + (leaf == null ? "null" : leaf.value + "/" + leaf.afterCalls));
            var leafValues = new List<string>();
            if (leaves != null)
                foreach (var l in leaves)
                    leafValues.Add(l == null ? "null" : l.value + "/" + l.afterCalls);
            parts.Add("leaves=" + (leaves == null ? "null" : string.Join(",", leafValues)));
            var pairValues = new List<string>();
            if (pairs != null)
                foreach (var p in pairs)
                    pairValues.Add(p.number + ":" + p.point.x);
            parts.Add("pairs=" + (pairs == null ? "null" : string.Join(",", pairValues)));
            parts.Add("pair=" + pair.number + ":" + pair.point.y);
            parts.Add("points=" + (points == null ? "null" : points.Length.ToString()));
            parts.Add("four=" + FourInts());
            parts.Add("after=" + afterCalls + " before=" + beforeCalls);
            return string.Join(" ", parts);
        }
        public int ListCapacity() { return list == null ? -1 : list.Capacity; }
        public int[] IntsArray() { return ints; }
        public bool TargetIs(GameObject o) { return object.ReferenceEquals(target, o); }
        public bool TargetIsNull() { return object.ReferenceEquals(target, null); }
        public bool WrongClassIsNull() { return object.ReferenceEquals(wrongClass, null); }
        public int TargetCount() { return targets == null ? -1 : targets.Length; }
        public bool TargetsHold(GameObject o) { return targets != null && targets.Length == 2 && object.ReferenceEquals(targets[0], o) && object.ReferenceEquals(targets[1], null); }
        public string Masks() { if (masks == null) return "null"; var m = new List<string>(); foreach (var x in masks) m.Add(x.value.ToString()); return string.Join(",", m); }
    }
}

namespace MoxelEngine.Tests
{
    [Serializable]
    public abstract class JsonAbstract { public int value; }

    [Serializable]
    public struct JsonStruct { public int number; public string text; }

    [Serializable]
    public class JsonReentrant : ISerializationCallbackReceiver
    {
        public int value = 1;
        [NonSerialized] public int depth;
        public void OnBeforeSerialize() { if (depth++ < 100) JsonUtility.ToJson(this); }
        public void OnAfterDeserialize() {}
    }

    public class JsonScript : MonoBehaviour
    {
        public int health = 5;
        public string title = "t";
    }

    // Calls of the JsonUtility API as script code makes them, each returning its result or the
    // type and message of the exception it raised.
    public static class JsonUtilityProbe
    {
        static string Describe(Exception e) { return e.GetType().FullName + ": " + e.Message; }

        public static string ToJson(object o, bool pretty)
        {
            try { return JsonUtility.ToJson(o, pretty); }
            catch (Exception e) { return Describe(e); }
        }

        public static string FromJsonExample(string json)
        {
            try
            {
                var e = JsonUtility.FromJson<JsonExample>(json);
                return e == null ? "null" : e.a + "," + e.b + "," + e.c + "," + e.d;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string FromJsonType(string json, string typeName)
        {
            try
            {
                Type type = typeName == null ? null : Type.GetType(typeName);
                object o = JsonUtility.FromJson(json, type);
                return o == null ? "null" : o.GetType().Name;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string FromJsonStruct(string json)
        {
            try
            {
                var s = JsonUtility.FromJson<JsonStruct>(json);
                return s.number + "," + s.text;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string Overwrite(string json, object o)
        {
            try
            {
                JsonUtility.FromJsonOverwrite(json, o);
                var e = o as JsonExample;
                return e == null ? "done" : e.a + "," + e.b + "," + e.c + "," + e.d;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string OverwriteNull(string json)
        {
            try { JsonUtility.FromJsonOverwrite(json, null); return "done"; }
            catch (Exception e) { return Describe(e); }
        }

        public static string Reentrant()
        {
            try { var r = new JsonReentrant(); string json = JsonUtility.ToJson(r); return json + " depth=" + (r.depth > 30 ? "stopped" : r.depth.ToString()); }
            catch (Exception e) { return Describe(e); }
        }

        public static string CallbackCounts()
        {
            var c = new JsonContainers();
            JsonUtility.ToJson(c);
            JsonUtility.FromJsonOverwrite("{\"leaf\": {}}", c);
            return "before=" + c.beforeCalls + " after=" + c.afterCalls + " leaf after=" + c.leaf.afterCalls + " leaf before=" + c.leaf.beforeCalls;
        }
    }
}
