// The base of every managed class that stands for an engine object. The engine keeps the address
// of the native object in m_CachedPtr (zero once the native object is gone); scripts never set it.
// The engine reads the field right after the object header, so the layout is sequential: no field
// a derived class adds may be placed before it.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 649
        internal IntPtr m_CachedPtr;
#pragma warning restore 649

        // Destroys the object after t seconds (at the end of this frame's updates for 0).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        // Destroys the object now.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        // The loaded objects of the type in the scenes (made at run time, on active game objects
        // for components), by instance ID.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        public static Object FindObjectOfType(Type type)
        {
            Object[] found = FindObjectsOfType(type);
            return found != null && found.Length > 0 ? found[0] : null;
        }

        public static T[] FindObjectsOfType<T>() where T : Object
        {
            return (T[])FindObjectsOfType(typeof(T));
        }

        public static T FindObjectOfType<T>() where T : Object
        {
            return (T)FindObjectOfType(typeof(T));
        }

        // Every loaded object of the type but those hidden from searches.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeIncludingAssets(Type type);
    }
}
