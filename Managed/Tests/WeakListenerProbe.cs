// Script side of the listener-invocation test: a target whose methods record their calls, invoked
// through the engine's native with method-handle arrays held by GC handles.
using System;
using System.Reflection;
using System.Runtime.InteropServices;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public class ListeningTarget
    {
        public string calls = "";

        public void First(int value) { calls += "first " + value + ";"; }
        public void Throws(int value) { calls += "throws;"; throw new InvalidOperationException("listener failed " + value); }
        public void Second(int value) { calls += "second " + value + ";"; }
    }

    public class UnrelatedTarget
    {
        public void Other(int value) { }
    }

    public static class WeakListenerProbe
    {
        static void Invoke(object target, object held, object[] arguments)
        {
            MethodInfo native = typeof(MoxelEngine.Object).Assembly.GetType("MoxelEngine.WeakListenerBindings")
                .GetMethod("InvokeCallbacks", BindingFlags.Static | BindingFlags.NonPublic);
            GCHandle handle = GCHandle.Alloc(held);
            try
            {
                native.Invoke(null, new object[] { target, handle, arguments });
            }
            finally
            {
                handle.Free();
            }
        }

        static long HandleOf(Type type, string name)
        {
            return type.GetMethod(name).MethodHandle.Value.ToInt64();
        }

        // Listeners in order, a throwing one in the middle, one of another class and a forged
        // handle skipped; then holders that are no handle array, and a null target.
        public static string Run()
        {
            Type listening = typeof(ListeningTarget);
            ListeningTarget target = new ListeningTarget();
            long[] handles = {
                HandleOf(listening, "First"), HandleOf(listening, "Throws"), HandleOf(typeof(UnrelatedTarget), "Other"),
                0x10, HandleOf(listening, "Second") };
            Invoke(target, handles, new object[] { 7 });
            string result = target.calls;
            target.calls = "";
            Invoke(target, new IntPtr[] { new IntPtr(HandleOf(listening, "Second")) }, new object[] { 8 });
            Invoke(target, new int[] { 1, 2 }, new object[] { 9 });
            Invoke(target, "not an array", new object[] { 9 });
            Invoke(null, handles, new object[] { 9 });
            return result + "|" + target.calls;
        }
    }
}
