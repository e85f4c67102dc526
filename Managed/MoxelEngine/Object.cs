// The base of every managed class that stands for an engine object. The engine keeps the address
// of the native object in m_CachedPtr (zero once the native object is gone); scripts never set it.
using System;

namespace MoxelEngine
{
    public class Object
    {
#pragma warning disable 649
        internal IntPtr m_CachedPtr;
#pragma warning restore 649
    }
}
