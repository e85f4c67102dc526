// The pending result of an operation that runs over several frames; a coroutine may yield one to
// go on when it is done. m_Ptr is the engine's record of the operation, read right after the
// object header, so the layout is sequential. The object holds one reference on the record and
// gives it back when it is finalized.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldInstruction
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        ~AsyncOperation()
        {
            InternalDestroy();
        }

        // Gives the engine's record back now; the engine's own callers use it for operations
        // nobody waits for.
        internal void Release()
        {
            InternalDestroy();
            GC.SuppressFinalize(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InternalDestroy();

        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // From 0 to 1; a scene load held back by allowSceneActivation stops at 0.9.
        public extern float progress
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Negative priorities are reported and taken as 0.
        public extern int priority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // While false, a finished scene load waits before its scene becomes active.
        public extern bool allowSceneActivation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }

    // The asynchronous load of a resource.
    [StructLayout(LayoutKind.Sequential)]
    public class ResourceRequest : AsyncOperation
    {
    }

    // The asynchronous load of an asset from an asset bundle.
    [StructLayout(LayoutKind.Sequential)]
    public class AssetBundleRequest : AsyncOperation
    {
    }

    // The asynchronous creation of an asset bundle.
    [StructLayout(LayoutKind.Sequential)]
    public class AssetBundleCreateRequest : AsyncOperation
    {
    }
}
