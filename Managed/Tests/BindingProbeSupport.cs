// Helpers of the binding probes: text forms of vectors and outcomes, and calls of the engine
// assembly's non-public internal calls through reflection, so that a probe reaches the exact
// native a public member wraps.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class BindingProbeSupport
    {
        static readonly List<Object> s_Made = new List<Object>();

        // A new game object that Run destroys when the probe ends.
        public static GameObject Make(string name)
        {
            GameObject go = new GameObject(name);
            s_Made.Add(go);
            return go;
        }

        public static void Track(Object obj)
        {
            s_Made.Add(obj);
        }

        // The probe's text, or what it threw; every object made or tracked meanwhile is destroyed.
        public static string Run(Func<string> body)
        {
            try
            {
                return body();
            }
            catch (Exception e)
            {
                return "threw " + ScriptingProbe.Describe(e);
            }
            finally
            {
                foreach (Object obj in s_Made)
                    Object.DestroyImmediate(obj);
                s_Made.Clear();
            }
        }

        // Rounded to 3 decimals; -0 reads as 0.
        public static string F(float value)
        {
            float rounded = (float)Math.Round(value, 3) + 0.0f;
            return rounded.ToString("0.###", CultureInfo.InvariantCulture);
        }

        public static string F(Vector3 v)
        {
            return "(" + F(v.x) + "," + F(v.y) + "," + F(v.z) + ")";
        }

        public static string F(Quaternion q)
        {
            return "(" + F(q.x) + "," + F(q.y) + "," + F(q.z) + "," + F(q.w) + ")";
        }

        public static Quaternion Q(float x, float y, float z, float w)
        {
            Quaternion q;
            q.x = x;
            q.y = y;
            q.z = z;
            q.w = w;
            return q;
        }

        // "returned", or the exception's class and message.
        public static string Outcome(Action action)
        {
            try
            {
                action();
                return "returned";
            }
            catch (TargetInvocationException e)
            {
                return ScriptingProbe.Describe(e.InnerException);
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        // Calls the non-public instance method of the engine class (static when target is null).
        public static object CallInternal(Type type, object target, string method, params object[] arguments)
        {
            BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Public |
                                 (target == null ? BindingFlags.Static : BindingFlags.Instance);
            MethodInfo info = type.GetMethod(method, flags);
            if (info == null)
                throw new MissingMethodException(type.FullName, method);
            return info.Invoke(target, arguments);
        }

        // A transform wrapper whose engine object is gone.
        public static Transform DestroyedTransform()
        {
            GameObject go = new GameObject("destroyed");
            Transform t = go.transform;
            Object.DestroyImmediate(go);
            return t;
        }

        // The object's name, or "null" for a null reference.
        public static string NameOf(Object obj)
        {
            return ReferenceEquals(obj, null) ? "null" : obj.name;
        }
    }
}
