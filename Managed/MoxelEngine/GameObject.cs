// The managed side of game objects: their script messages and component queries.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    // Whether a message must find a receiver; the engine calls every receiver either way.
    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1,
    }

    public sealed class GameObject : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessage(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SendMessageUpwards(string methodName, object value, SendMessageOptions options);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void BroadcastMessage(string methodName, object value, SendMessageOptions options);

        public void SendMessage(string methodName, object value) { SendMessage(methodName, value, SendMessageOptions.RequireReceiver); }
        public void SendMessage(string methodName) { SendMessage(methodName, null, SendMessageOptions.RequireReceiver); }
        public void SendMessageUpwards(string methodName, object value) { SendMessageUpwards(methodName, value, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName, object value) { BroadcastMessage(methodName, value, SendMessageOptions.RequireReceiver); }
        public void BroadcastMessage(string methodName) { BroadcastMessage(methodName, null, SendMessageOptions.RequireReceiver); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponentInChildren(Type type, bool includeInactive);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponentInParent(Type type);
        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Array GetComponentsInternal(Type type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                           bool includeInactive, bool reverse, object resultList);

        // Interfaces are searched for too, so the results are cast through object.
        public T GetComponent<T>() { return (T)(object)GetComponent(typeof(T)); }
        public T GetComponentInChildren<T>(bool includeInactive) { return (T)(object)GetComponentInChildren(typeof(T), includeInactive); }
        public T GetComponentInParent<T>() { return (T)(object)GetComponentInParent(typeof(T)); }
        public Component[] GetComponents(Type type) { return (Component[])GetComponentsInternal(type, false, false, true, false, null); }
        public T[] GetComponents<T>() { return (T[])GetComponentsInternal(typeof(T), true, false, true, false, null); }
        public void GetComponents<T>(List<T> results) { GetComponentsInternal(typeof(T), true, false, true, false, results); }
        public T[] GetComponentsInChildren<T>(bool includeInactive) { return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, false, null); }
        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results) { GetComponentsInternal(typeof(T), true, true, includeInactive, false, results); }
        public T[] GetComponentsInParent<T>(bool includeInactive) { return (T[])GetComponentsInternal(typeof(T), true, true, includeInactive, true, null); }
    }
}
