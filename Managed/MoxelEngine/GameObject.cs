// The managed side of game objects: creation, their transform, layer, tag and active state, their
// component queries and additions, the searches by tag and path, and their script messages.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using MoxelEngine.SceneManagement;

namespace MoxelEngine
{
    // Whether a message must find a receiver; the engine calls every receiver either way.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1,
    }

    // The built-in shapes CreatePrimitive makes.
    public enum PrimitiveType
    {
        Sphere = 0,
        Capsule = 1,
        Cylinder = 2,
        Cube = 3,
        Plane = 4,
        Quad = 5,
    }

    public sealed class GameObject : Object
    {
        // An active game object with a Transform, named "New Game Object" without a name.
        public GameObject(string name)
        {
            Internal_CreateGameObject(this, name);
        }

        public GameObject()
        {
            Internal_CreateGameObject(this, null);
        }

        public GameObject(string name, params Type[] components)
        {
            Internal_CreateGameObject(this, name);
            foreach (Type type in components)
                AddComponent(type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateGameObject(GameObject self, string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject CreatePrimitive(PrimitiveType type);

        public extern Transform transform
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern int layer
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActive(bool value);

        // The game object's own flag; activeInHierarchy also needs every ancestor active.
        public extern bool activeSelf
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern bool activeInHierarchy
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetActiveRecursively(bool state);

        public extern bool isStatic
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        internal extern bool isStaticBatchable
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern string tag
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);

        // The oldest active game object with the tag, or null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject FindGameObjectWithTag(string tag);

        public static GameObject FindWithTag(string tag)
        {
            return FindGameObjectWithTag(tag);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject[] FindGameObjectsWithTag(string tag);

        // An active game object by name or by path of names ("/" first for a root).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern GameObject Find(string name);

        public Scene scene
        {
            get { Scene value; INTERNAL_get_scene(out value); return value; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_scene(out Scene value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object value, SendMessageOptions options);

        public void SendMessage(string methodName, object value) { SendMessage(methodName, value, SendMessageOptions.RequireReceiver); }
        public void SendMessage(string methodName) { SendMessage(methodName, null, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName, object value) { SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName) { SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName, object value) { BroadcastMessage(methodName, value, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver); }

        // Adds a component of an engine class, or a script behaviour of a script class; null,
        // with the reason logged, when it cannot be added.
        public Component AddComponent(Type componentType)
        {
            return Internal_AddComponentWithType(componentType);
        }

        public T AddComponent<T>() where T : Component
        {
            return AddComponent(typeof(T)) as T;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Component Internal_AddComponentWithType(Type componentType);

        // By class name: an engine class, else a script class.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Component AddComponentInternal(string className);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetComponentFastPath(Type type, ref Component result);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Component GetComponentByName(string type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponentInChildren(Type type, bool includeInactive);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponentInParent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Array GetComponentsInternal(Type type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                           bool includeInactive, bool reverse, object resultList);

        // By the name of an engine class or of a script class.
        public Component GetComponent(string type) { return GetComponentByName(type); }

        // Interfaces are searched for too, so the results are cast through object.
        public T GetComponent<T>()
        {
            Component found = null;
            GetComponentFastPath(typeof(T), ref found);
            return (T)(object)found;
        }
        public Component GetComponentInChildren(Type type) { return GetComponentInChildren(type, false); }
        public T GetComponentInChildren<T>(bool includeInactive) { return (T)(object)GetComponentInChildren(typeof(T), includeInactive); }
        public T GetComponentInChildren<T>() { return GetComponentInChildren<T>(false); }
        public T GetComponentInParent<T>() { return (T)(object)GetComponentInParent(typeof(T)); }
        public Component[] GetComponents(Type type) { return (Component[])GetComponentsInternal(type, false, false, true, false, null); }
        public T[] GetComponents<T>() { return (T[])GetComponentsInternal(typeof(T), true, false, true, false, null); }
        public void GetComponents<T>(List<T> results) { GetComponentsInternal(typeof(T), true, false, true, false, results); }
        public T[] GetComponentsInChildren<T>(bool includeInactive) { return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, false, null); }
        public T[] GetComponentsInChildren<T>() { return GetComponentsInChildren<T>(false); }
        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results) { GetComponentsInternal(typeof(T), true, true, includeInactive, false, results); }
        public T[] GetComponentsInParent<T>(bool includeInactive) { return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, true, null); }
    }
}
