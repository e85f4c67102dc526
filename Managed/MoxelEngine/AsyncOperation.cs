// The pending result of an operation that runs over several frames; a coroutine may yield one to
// go on when it is done. m_Ptr is the engine's record of the operation, read right after the
// object header, so the layout is sequential.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class AsyncOperation : YieldInstruction
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649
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
