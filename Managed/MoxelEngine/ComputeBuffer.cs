// GPU data buffers for compute shaders and procedural draws: count elements of stride bytes. The
// buffer lives in the engine (m_Ptr), owned by this object until Release or the finalizer.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [Flags]
    public enum ComputeBufferType
    {
        Default = 0,
        Raw = 1,
        Append = 2,
        Counter = 4,
        IndirectArguments = 256,
    }

    public sealed class ComputeBuffer : IDisposable
    {
#pragma warning disable 649
        internal IntPtr m_Ptr;
#pragma warning restore 649

        public ComputeBuffer(int count, int stride) : this(count, stride, ComputeBufferType.Default)
        {
        }

        public ComputeBuffer(int count, int stride, ComputeBufferType type)
        {
            InitBuffer(count, stride, type);
        }

        ~ComputeBuffer()
        {
            Dispose(false);
        }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        void Dispose(bool disposing)
        {
            DestroyBuffer();
        }

        public void Release()
        {
            Dispose();
        }

        public extern int count
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int stride
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public void SetData(Array data)
        {
            InternalSetData(data, 0, 0, data == null ? 0 : data.Length, ElementSizeOf(data));
        }

        public void SetData(Array data, int managedBufferStartIndex, int computeBufferStartIndex, int count)
        {
            InternalSetData(data, managedBufferStartIndex, computeBufferStartIndex, count, ElementSizeOf(data));
        }

        public void GetData(Array data)
        {
            InternalGetData(data, 0, 0, data == null ? 0 : data.Length, ElementSizeOf(data));
        }

        public void GetData(Array data, int managedBufferStartIndex, int computeBufferStartIndex, int count)
        {
            InternalGetData(data, managedBufferStartIndex, computeBufferStartIndex, count, ElementSizeOf(data));
        }

        // The bytes of one element of data as the engine copies it.
        static int ElementSizeOf(Array data)
        {
            if (data == null)
                throw new ArgumentNullException("data");
            return Marshal.SizeOf(data.GetType().GetElementType());
        }

        public IntPtr GetNativeBufferPtr()
        {
            IntPtr pointer;
            INTERNAL_CALL_GetNativeBufferPtr(this, out pointer);
            return pointer;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetCounterValue(uint counterValue);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CopyCount(ComputeBuffer src, ComputeBuffer dst, int dstOffsetBytes);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitBuffer(int count, int stride, ComputeBufferType type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyBuffer();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InternalSetData(Array data, int managedBufferStartIndex, int computeBufferStartIndex, int count,
                                    int elementSize);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InternalGetData(Array data, int managedBufferStartIndex, int computeBufferStartIndex, int count,
                                    int elementSize);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetNativeBufferPtr(ComputeBuffer self, out IntPtr pointer);
    }
}
