// The base of every managed class that stands for an engine object. The engine keeps the address
// of the native object in m_CachedPtr (zero once the native object is gone); scripts never set it.
// The engine reads the field right after the object header, so the layout is sequential: no field
// a derived class adds may be placed before it.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 649
        internal IntPtr m_CachedPtr;
#pragma warning restore 649
    }
}
