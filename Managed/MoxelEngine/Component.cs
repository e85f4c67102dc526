// The managed side of components: everything attached to a game object.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class Component : Object
    {
        // Throws MoxelException for a component that is attached to no game object.
        public extern Transform transform
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
        }

        public string tag
        {
            get { return gameObject.tag; }
            set { gameObject.tag = value; }
        }

        public bool CompareTag(string tag) { return gameObject.CompareTag(tag); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void GetComponentFastPath(Type type, ref Component result);

        // By the name of an engine class or of a script class.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(string type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Array GetComponentsForListInternal(Type searchType, object resultList);

        public Component GetComponent(Type type)
        {
            Component found = null;
            GetComponentFastPath(type, ref found);
            return found;
        }

        // Interfaces are searched for too, so the results are cast through object.
        public T GetComponent<T>()
        {
            Component found = null;
            GetComponentFastPath(typeof(T), ref found);
            return (T)(object)found;
        }

        public void GetComponents(Type type, List<Component> results) { GetComponentsForListInternal(type, results); }
        public void GetComponents<T>(List<T> results) { GetComponentsForListInternal(typeof(T), results); }
        public Component[] GetComponents(Type type) { return gameObject.GetComponents(type); }
        public T[] GetComponents<T>() { return gameObject.GetComponents<T>(); }
        public T GetComponentInChildren<T>(bool includeInactive) { return gameObject.GetComponentInChildren<T>(includeInactive); }
        public T GetComponentInChildren<T>() { return gameObject.GetComponentInChildren<T>(false); }
        public T GetComponentInParent<T>() { return gameObject.GetComponentInParent<T>(); }
        public T[] GetComponentsInChildren<T>(bool includeInactive) { return gameObject.GetComponentsInChildren<T>(includeInactive); }
        public T[] GetComponentsInChildren<T>() { return gameObject.GetComponentsInChildren<T>(false); }
        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results) { gameObject.GetComponentsInChildren<T>(includeInactive, results); }
        public T[] GetComponentsInParent<T>(bool includeInactive) { return gameObject.GetComponentsInParent<T>(includeInactive); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object parameter, SendMessageOptions options);

        public void SendMessage(string methodName, object value) { SendMessage(methodName, value, SendMessageOptions.RequireReceiver); }
        public void SendMessage(string methodName) { SendMessage(methodName, null, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName, object value) { SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName) { SendMessageUpwards(methodName, null, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName, object parameter) { BroadcastMessage(methodName, parameter, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver); }
    }
}
