// The objects a coroutine yields to say when it goes on, and the helpers through which the engine
// steps coroutines. Coroutine and WaitForSeconds are read by the engine directly: their first
// field follows the object header, so their layout is sequential.
using System;
using System.Collections;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class YieldInstruction
    {
    }

    // The running coroutine a StartCoroutine hands back; m_Ptr is the engine's record of it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        Coroutine() {}

        ~Coroutine()
        {
            ReleaseCoroutine(m_Ptr);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReleaseCoroutine(IntPtr ptr);
    }

    // Goes on once the given number of seconds of scaled time have passed.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    // Goes on at the end of the frame, once every camera has rendered.
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    // Goes on after the next fixed-step update.
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    // Called by the engine to step a coroutine and to start one by name.
    internal static class SetupCoroutine
    {
        // Advances the enumerator; the result goes to the engine's byte at returnValueAddress.
        static void InvokeMoveNext(IEnumerator enumerator, IntPtr returnValueAddress)
        {
            if (returnValueAddress == IntPtr.Zero)
                throw new ArgumentException("Return value address cannot be 0.", "returnValueAddress");
            Marshal.WriteByte(returnValueAddress, enumerator.MoveNext() ? (byte)1 : (byte)0);
        }

        // Calls the instance method of that name with the one argument, or without one when the
        // argument is null; the result is the method's (an enumerator for a coroutine).
        static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] arguments = null;
            if (variable != null)
                arguments = new object[] {variable};
            return behaviour.GetType().InvokeMember(
                name, BindingFlags.InvokeMethod | BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic,
                null, behaviour, arguments, null, null, null);
        }
    }
}
