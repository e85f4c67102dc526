// Script side of the math value-type binding tests: each call's result as the decimal text of its
// floats' bits, so that the native test compares exactly or within a stated tolerance.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class MathTypesProbe
    {
        static string Bits(params float[] values)
        {
            List<string> words = new List<string>();
            foreach (float v in values)
                words.Add(BitConverter.ToInt32(BitConverter.GetBytes(v), 0).ToString());
            return String.Join(" ", words.ToArray());
        }

        static string Q(Quaternion q) { return Bits(q.x, q.y, q.z, q.w); }
        static string V(Vector3 v) { return Bits(v.x, v.y, v.z); }

        static string Outcome(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string Euler(float x, float y, float z)
        {
            return Outcome(() => Q(Quaternion.Euler(x, y, z)));
        }

        public static string EulerAngles(float x, float y, float z, float w)
        {
            return Outcome(() => V(new Quaternion(x, y, z, w).eulerAngles));
        }

        public static string AngleAxis(float degrees, float x, float y, float z)
        {
            return Outcome(() => Q(Quaternion.AngleAxis(degrees, new Vector3(x, y, z))));
        }

        public static string ToAngleAxis(float x, float y, float z, float w)
        {
            return Outcome(() =>
            {
                float angle;
                Vector3 axis;
                new Quaternion(x, y, z, w).ToAngleAxis(out angle, out axis);
                return Bits(angle) + " " + V(axis);
            });
        }

        public static string Inverse(float x, float y, float z, float w)
        {
            return Outcome(() => Q(Quaternion.Inverse(new Quaternion(x, y, z, w))));
        }

        public static string LookRotation(float fx, float fy, float fz, float ux, float uy, float uz)
        {
            return Outcome(() => Q(Quaternion.LookRotation(new Vector3(fx, fy, fz), new Vector3(ux, uy, uz))));
        }

        public static string Rotate(float x, float y, float z, float w, float px, float py, float pz)
        {
            return Outcome(() => V(new Quaternion(x, y, z, w) * new Vector3(px, py, pz)));
        }

        public static string Blend(string kind, float t)
        {
            return Outcome(() =>
            {
                Quaternion a = Quaternion.identity;
                Quaternion b = Quaternion.AngleAxis(90f, Vector3.up);
                switch (kind)
                {
                    case "slerp": return Q(Quaternion.Slerp(a, b, t));
                    case "lerp": return Q(Quaternion.Lerp(a, b, t));
                    case "lerpUnclamped": return Q(Quaternion.LerpUnclamped(a, b, t));
                    case "vectorSlerp": return V(Vector3.Slerp(Vector3.right, Vector3.forward, t));
                    default: return "unknown " + kind;
                }
            });
        }

        public static string Powers(int value)
        {
            return Outcome(() => Mathf.ClosestPowerOfTwo(value) + " " + Mathf.NextPowerOfTwo(value) + " " + Mathf.IsPowerOfTwo(value));
        }

        public static string Half(float value)
        {
            return Outcome(() => Mathf.FloatToHalf(value).ToString());
        }

        public static string FromHalf(int half)
        {
            return Outcome(() => Bits(Mathf.HalfToFloat((ushort)half)));
        }

        public static string ColorSpaces(float value)
        {
            return Outcome(() => Bits(Mathf.GammaToLinearSpace(value), Mathf.LinearToGammaSpace(value)));
        }

        public static string Temperature(float kelvin)
        {
            return Outcome(() => { Color c = Mathf.CorrelatedColorTemperatureToRGB(kelvin); return Bits(c.r, c.g, c.b, c.a); });
        }

        // The inverse, the invert flag and the determinant of diag(a, b, c, 1) moved by (1, 2, 3).
        public static string Invert(float a, float b, float c)
        {
            return Outcome(() =>
            {
                Matrix4x4 m = Matrix4x4.Translate(new Vector3(1f, 2f, 3f)) * Matrix4x4.Scale(new Vector3(a, b, c));
                Matrix4x4 inverse;
                bool inverted = Matrix4x4.Inverse(m, out inverse);
                Matrix4x4 other = m.inverse;
                List<float> values = new List<float>();
                for (int i = 0; i < 16; ++i)
                    values.Add(inverse[i]);
                for (int i = 0; i < 16; ++i)
                    values.Add(other[i]);
                values.Add(m.determinant);
                return inverted + " " + m.isIdentity + " " + Matrix4x4.identity.isIdentity + " " + Bits(values.ToArray());
            });
        }

        public static string TRS(float px, float py, float pz, float degrees, float s)
        {
            return Outcome(() =>
            {
                Matrix4x4 m = Matrix4x4.TRS(new Vector3(px, py, pz), Quaternion.AngleAxis(degrees, Vector3.forward), new Vector3(s, s, s));
                Matrix4x4 t = m.transpose;
                return V(m.MultiplyPoint3x4(new Vector3(1f, 0f, 0f))) + " " + Bits(t.m30, t.m31, t.m32, t.m03);
            });
        }

        // Contains, squared distance, ray hit and distance, closest point of the unit box at (0, 0, 5).
        public static string Box(float px, float py, float pz, float dx, float dy, float dz)
        {
            return Outcome(() =>
            {
                Bounds box = new Bounds(new Vector3(0f, 0f, 5f), new Vector3(2f, 2f, 2f));
                Vector3 p = new Vector3(px, py, pz);
                float distance;
                bool hit = box.IntersectRay(new Ray(p, new Vector3(dx, dy, dz)), out distance);
                return box.Contains(p) + " " + Bits(box.SqrDistance(p)) + " " + hit + " " + Bits(distance) + " " + V(box.ClosestPoint(p));
            });
        }
    }
}
