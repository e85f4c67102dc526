// Script side of the native collection binding tests: calls UnsafeUtility and PropertyName the way
// native containers do and reports what came back, or which exception was caught.
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class UnsafeUtilityProbe
    {
        static string Outcome(Func<string> action)
        {
            try
            {
                return action();
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        // Allocates, writes the bytes 1..size, copies them into a second block, reads them back and
        // frees both: "null" when the allocator gives nothing.
        public static string RoundTrip(int size, int alignment, int allocator)
        {
            return Outcome(() =>
            {
                IntPtr first = UnsafeUtility.Malloc(size, alignment, (Allocator)allocator);
                if (first == IntPtr.Zero)
                    return "null";
                IntPtr second = UnsafeUtility.Malloc(size, alignment, (Allocator)allocator);
                byte[] bytes = new byte[size];
                for (int i = 0; i < size; ++i)
                    bytes[i] = (byte)(i + 1);
                System.Runtime.InteropServices.Marshal.Copy(bytes, 0, first, size);
                UnsafeUtility.MemCpy(second, first, size);
                byte[] back = new byte[size];
                System.Runtime.InteropServices.Marshal.Copy(second, back, 0, size);
                bool aligned = first.ToInt64() % alignment == 0 && second.ToInt64() % alignment == 0;
                UnsafeUtility.Free(first, (Allocator)allocator);
                UnsafeUtility.Free(second, (Allocator)allocator);
                for (int i = 0; i < size; ++i)
                    if (back[i] != bytes[i])
                        return "copy differs at " + i;
                return aligned ? "copied" : "misaligned";
            });
        }

        public static string Malloc(int size, int alignment, int allocator)
        {
            return Outcome(() =>
            {
                IntPtr block = UnsafeUtility.Malloc(size, alignment, (Allocator)allocator);
                if (block == IntPtr.Zero)
                    return "null";
                UnsafeUtility.Free(block, (Allocator)allocator);
                return "allocated";
            });
        }

        public static string FreeWithAllocator(long address, int allocator)
        {
            return Outcome(() =>
            {
                UnsafeUtility.Free(new IntPtr(address), (Allocator)allocator);
                return "returned";
            });
        }

        public static string CopyNegative(int size)
        {
            return Outcome(() =>
            {
                byte[] source = new byte[4];
                IntPtr block = UnsafeUtility.Malloc(4, 4, Allocator.Persistent);
                try
                {
                    UnsafeUtility.MemCpy(block, block, size);
                }
                finally
                {
                    UnsafeUtility.Free(block, Allocator.Persistent);
                }
                return "returned " + source.Length;
            });
        }

        public static string SizeOfTwoFloats() { return Outcome(() => UnsafeUtility.SizeOfStruct(typeof(TwoFloats)).ToString()); }
        public static string SizeOfLong() { return Outcome(() => UnsafeUtility.SizeOfStruct(typeof(long)).ToString()); }
        public static string SizeOfNull() { return Outcome(() => UnsafeUtility.SizeOfStruct(null).ToString()); }

        public static string LogError(string message, string file, int line)
        {
            return Outcome(() =>
            {
                UnsafeUtility.LogError(message, file, line);
                return "returned";
            });
        }

        public static int PropertyNameId(string name) { return new PropertyName(name).Id; }
    }
}
