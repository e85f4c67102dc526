// Raw memory for native containers, taken from the engine's allocators, and errors logged from
// script code. The engine refuses negative sizes and alignments that are not powers of two.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    // Which engine allocator serves a block: temporary memory of one frame, of one job, or memory
    // that lives until it is freed.
    public enum Allocator
    {
        Invalid = 0,
        None = 1,
        Temp = 2,
        TempJob = 3,
        Persistent = 4,
    }

    public static class UnsafeUtility
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr Malloc(int size, int alignment, Allocator allocator);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Free(IntPtr memory, Allocator allocator);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void MemCpy(IntPtr destination, IntPtr source, int size);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int SizeOfStruct(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LogError(string message, string filename, int line);
    }
}
