// The base class of script objects that live on their own, attached to no game object.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class ScriptableObject : Object
    {
        // An object made with new gets its engine object here (with a warning); one the engine
        // makes is bound before its constructor runs.
        public ScriptableObject()
        {
            Internal_CreateScriptableObject(this);
        }

        public static ScriptableObject CreateInstance(string className)
        {
            return CreateInstanceByName(className);
        }

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstanceFromType(typeof(T));
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateScriptableObject(ScriptableObject self);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern ScriptableObject CreateInstanceFromType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern ScriptableObject CreateInstanceByName(string className);
    }
}
