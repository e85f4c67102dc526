// Script side of the scripting host's tests: calls the engine's internal calls the way scripts do
// and reports what came back, or which exception was caught, as text for the native test to check.
using System;
using System.Runtime.CompilerServices;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class ScriptingProbe
    {
        // Native test functions: Raise picks a raiser by kind and passes text to it; PassPointer
        // raises for a null pointer and otherwise returns 7.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Raise(int kind, string text, int number);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int PassPointer(IntPtr pointer);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int RaiseInsideScopes(string text);

        public static string CallRaiseInsideScopes(string text)
        {
            return Outcome(() => RaiseInsideScopes(text));
        }

        // The managed identity of the calling thread: shows on which thread managed code ran.
        public static string CurrentThreadId()
        {
            return System.Threading.Thread.CurrentThread.ManagedThreadId.ToString();
        }

        public static string Describe(Exception e)
        {
            string text = e.GetType().FullName + "|" + e.Message;
            ArgumentException argument = e as ArgumentException;
            if (argument != null)
                text += "|" + argument.ParamName;
            return text;
        }

        static string Outcome(Action action)
        {
            try
            {
                action();
                return "returned";
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string CallRaise(int kind, string text, int number)
        {
            return Outcome(() => Raise(kind, text, number));
        }

        public static string CallPassPointer(long pointer)
        {
            try
            {
                return "returned " + PassPointer(new IntPtr(pointer));
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        static string Checks(AtomicSafetyHandle handle)
        {
            return Outcome(() => AtomicSafetyHandle.CheckReadAndThrow(handle)) + ";" +
                   Outcome(() => AtomicSafetyHandle.CheckWriteAndThrow(handle)) + ";" +
                   Outcome(() => AtomicSafetyHandle.CheckDeallocateAndThrow(handle));
        }

        public static string FreshHandle()
        {
            AtomicSafetyHandle handle = AtomicSafetyHandle.Create();
            string result = Checks(handle);
            AtomicSafetyHandle.Release(handle);
            return result;
        }

        public static string ReleasedHandle()
        {
            AtomicSafetyHandle handle = AtomicSafetyHandle.Create();
            AtomicSafetyHandle.Release(handle);
            return Checks(handle);
        }

        public static string ReleasedTwice()
        {
            AtomicSafetyHandle handle = AtomicSafetyHandle.Create();
            AtomicSafetyHandle.EnforceAllBufferJobsHaveCompletedAndRelease(handle);
            return Outcome(() => AtomicSafetyHandle.Release(handle));
        }

        public static string UndisposableHandle()
        {
            AtomicSafetyHandle handle = AtomicSafetyHandle.Create();
            AtomicSafetyHandle undisposable = handle;
            AtomicSafetyHandle.PrepareUndisposable(ref undisposable);
            string result = Checks(undisposable);
            AtomicSafetyHandle.Release(handle);
            return result;
        }

        // A secondary copy fails after the primary bumps the secondary version; the primary passes.
        public static string SecondaryAfterBump()
        {
            AtomicSafetyHandle primary = AtomicSafetyHandle.Create();
            AtomicSafetyHandle secondary = primary;
            AtomicSafetyHandle.UseSecondaryVersion(ref secondary);
            string before = Checks(secondary);
            AtomicSafetyHandle.BumpSecondaryVersion(ref primary);
            string result = before + "/" + Checks(secondary) + "/" + Checks(primary);
            AtomicSafetyHandle.Release(primary);
            return result;
        }
    }
}
