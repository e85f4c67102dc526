// The managed side of components: everything attached to a game object.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class Component : Object
    {
        public extern GameObject gameObject
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public Component GetComponent(Type type) { return gameObject.GetComponent(type); }
        public T GetComponent<T>() { return gameObject.GetComponent<T>(); }
        public T GetComponentInChildren<T>(bool includeInactive) { return gameObject.GetComponentInChildren<T>(includeInactive); }
        public T GetComponentInChildren<T>() { return gameObject.GetComponentInChildren<T>(false); }
        public T GetComponentInParent<T>() { return gameObject.GetComponentInParent<T>(); }
        public T[] GetComponents<T>() { return gameObject.GetComponents<T>(); }
        public void GetComponents<T>(List<T> results) { gameObject.GetComponents<T>(results); }
        public T[] GetComponentsInChildren<T>(bool includeInactive) { return gameObject.GetComponentsInChildren<T>(includeInactive); }
        public void GetComponentsInChildren<T>(bool includeInactive, List<T> results) { gameObject.GetComponentsInChildren<T>(includeInactive, results); }
        public T[] GetComponentsInParent<T>(bool includeInactive) { return gameObject.GetComponentsInParent<T>(includeInactive); }

        public void SendMessage(string methodName, object value) { gameObject.SendMessage(methodName, value); }
        public void SendMessage(string methodName) { gameObject.SendMessage(methodName, null); }
        public void SendMessageUpwards(string methodName, object value) { gameObject.SendMessageUpwards(methodName, value); }
        public void BroadcastMessage(string methodName, object value) { gameObject.BroadcastMessage(methodName, value); }
        public void BroadcastMessage(string methodName) { gameObject.BroadcastMessage(methodName, null); }
    }
}
