// The base of every managed class that stands for an engine object. The engine keeps the address
// of the native object in m_CachedPtr (zero once the native object is gone); scripts never set it.
// The engine reads the field right after the object header, so the layout is sequential: no field
// a derived class adds may be placed before it.
using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace MoxelEngine
{
    // How an object is kept from view, saving and unloading; the engine keeps the seven bits.
    [Flags]
    public enum HideFlags
    {
        None = 0,
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSaveInEditor = 4,
        NotEditable = 8,
        DontSaveInBuild = 16,
        DontUnloadUnusedAsset = 32,
        DontSave = 52,
        HideAndDontSave = 61,
    }

    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 649
        internal IntPtr m_CachedPtr;
#pragma warning restore 649

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern HideFlags hideFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // "name (MoxelEngine.Class)", or "null" once the engine object is gone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();

        // A copy of the object (a game object with its hierarchy, a component with its game
        // object's), named with "(Clone)" appended and woken before it is returned.
        public static Object Instantiate(Object original)
        {
            return Internal_CloneSingle(original);
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(original, ref position, ref rotation);
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation, Transform parent)
        {
            if (ReferenceEquals(parent, null))
                return Instantiate(original, position, rotation);
            return INTERNAL_CALL_Internal_InstantiateSingleWithParent(original, parent, ref position, ref rotation);
        }

        public static Object Instantiate(Object original, Transform parent)
        {
            return Instantiate(original, parent, false);
        }

        public static Object Instantiate(Object original, Transform parent, bool instantiateInWorldSpace)
        {
            if (ReferenceEquals(parent, null))
                return Instantiate(original);
            return Internal_CloneSingleWithParent(original, parent, instantiateInWorldSpace);
        }

        public static T Instantiate<T>(T original) where T : Object
        {
            return (T)Instantiate((Object)original);
        }

        public static T Instantiate<T>(T original, Vector3 position, Quaternion rotation) where T : Object
        {
            return (T)Instantiate((Object)original, position, rotation);
        }

        public static T Instantiate<T>(T original, Vector3 position, Quaternion rotation, Transform parent) where T : Object
        {
            return (T)Instantiate((Object)original, position, rotation, parent);
        }

        public static T Instantiate<T>(T original, Transform parent) where T : Object
        {
            return (T)Instantiate((Object)original, parent, false);
        }

        public static T Instantiate<T>(T original, Transform parent, bool worldPositionStays) where T : Object
        {
            return (T)Instantiate((Object)original, parent, worldPositionStays);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_CloneSingle(Object data);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object Internal_CloneSingleWithParent(Object data, Transform parent, bool worldPositionStays);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos, ref Quaternion rot);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Object INTERNAL_CALL_Internal_InstantiateSingleWithParent(Object data, Transform parent,
                                                                              ref Vector3 pos, ref Quaternion rot);

        // The byte offset of the instance ID inside every engine object.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetOffsetOfInstanceIDInCPlusPlusObject();

        static int s_InstanceIDOffset = -1;

        // The engine object's instance ID, read from the native object; 0 once it is gone.
        public int GetInstanceID()
        {
            if (m_CachedPtr == IntPtr.Zero)
                return 0;
            if (s_InstanceIDOffset == -1)
                s_InstanceIDOffset = GetOffsetOfInstanceIDInCPlusPlusObject();
            return Marshal.ReadInt32(m_CachedPtr, s_InstanceIDOffset);
        }

        // Throws MoxelException off the main thread.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void EnsureRunningOnMainThread();

        // Whether an object with the ID is loaded, or can be loaded from a loaded file.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern bool DoesObjectWithInstanceIDExist(int instanceID);

        // Destroys the object after t seconds (at the next run of delayed calls for 0); a
        // behaviour, or the behaviours of a game object, stop at once when t is 0.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyObject(Object obj, float t);

        public static void DestroyObject(Object obj)
        {
            DestroyObject(obj, 0.0f);
        }

        // Destroys the object now.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        // Keeps a root game object (or a component's root game object) through scene loads.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        // The loaded objects of the type in the scenes (made at run time, on active game objects
        // for components), by instance ID.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindSceneObjectsOfType(Type type);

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
