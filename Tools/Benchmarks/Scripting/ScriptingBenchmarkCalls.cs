// Script side of the scripting benchmarks: the same loops over two sets of internal calls, one
// registered through the engine's forwarder and one straight with the runtime, so that the two are
// timed on the same managed code.
using System;
using System.Runtime.CompilerServices;

namespace MoxelBenchmarks
{
    // Stands for an engine object's managed wrapper: the native address is its first field.
    public class Wrapper
    {
        public IntPtr m_CachedPtr;
    }

    public static class Calls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int AddForwarded(int a, int b);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int AddBare(int a, int b);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int ReadForwarded(Wrapper wrapper);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int ReadBare(Wrapper wrapper);

        public static int AddLoopForwarded(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum = AddForwarded(sum, i);
            return sum;
        }

        public static int AddLoopBare(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum = AddBare(sum, i);
            return sum;
        }

        public static int ReadLoopForwarded(Wrapper wrapper, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += ReadForwarded(wrapper);
            return sum;
        }

        public static int ReadLoopBare(Wrapper wrapper, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; ++i)
                sum += ReadBare(wrapper);
            return sum;
        }

        // The wrapper of an engine object that is gone: every call raises NullReferenceException.
        public static int RaiseLoopForwarded(Wrapper wrapper, int count)
        {
            int caught = 0;
            for (int i = 0; i < count; ++i)
            {
                try
                {
                    ReadForwarded(wrapper);
                }
                catch (NullReferenceException)
                {
                    ++caught;
                }
            }
            return caught;
        }

        public static int RaiseLoopBare(Wrapper wrapper, int count)
        {
            int caught = 0;
            for (int i = 0; i < count; ++i)
            {
                try
                {
                    ReadBare(wrapper);
                }
                catch (NullReferenceException)
                {
                    ++caught;
                }
            }
            return caught;
        }

        public static void Empty() {}
    }
}
