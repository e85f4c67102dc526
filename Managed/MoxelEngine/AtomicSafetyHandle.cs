// A versioned token that native buffers hand to scripts so that a use after the buffer was
// released is caught. The checks throw InvalidOperationException when the handle no longer
// grants the access.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct AtomicSafetyHandle
    {
        internal IntPtr versionNode;
        internal int version;

        public static AtomicSafetyHandle Create()
        {
            AtomicSafetyHandle handle;
            Create_Injected(out handle);
            return handle;
        }

        public static void Release(AtomicSafetyHandle handle) { Release_Injected(ref handle); }

        public static void EnforceAllBufferJobsHaveCompletedAndRelease(AtomicSafetyHandle handle)
        {
            EnforceAllBufferJobsHaveCompletedAndRelease_Injected(ref handle);
        }

        public static void CheckReadAndThrow(AtomicSafetyHandle handle) { CheckReadAndThrowNoEarlyOut_Injected(ref handle); }
        public static void CheckWriteAndThrow(AtomicSafetyHandle handle) { CheckWriteAndThrowNoEarlyOut_Injected(ref handle); }
        public static void CheckDeallocateAndThrow(AtomicSafetyHandle handle) { CheckDeallocateAndThrow_Injected(ref handle); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PrepareUndisposable(ref AtomicSafetyHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UseSecondaryVersion(ref AtomicSafetyHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BumpSecondaryVersion(ref AtomicSafetyHandle handle);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Create_Injected(out AtomicSafetyHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Release_Injected(ref AtomicSafetyHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void EnforceAllBufferJobsHaveCompletedAndRelease_Injected(ref AtomicSafetyHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CheckReadAndThrowNoEarlyOut_Injected(ref AtomicSafetyHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CheckWriteAndThrowNoEarlyOut_Injected(ref AtomicSafetyHandle handle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CheckDeallocateAndThrow_Injected(ref AtomicSafetyHandle handle);
    }
}
