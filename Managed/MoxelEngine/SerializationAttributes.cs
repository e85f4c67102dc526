// What script classes declare about how their fields are stored.
using System;

namespace MoxelEngine
{
    // Stores a private field.
    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class SerializeField : Attribute
    {
    }

    // Stores every private field of the class.
    [AttributeUsage(AttributeTargets.Class, Inherited = true)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    // Keeps the field out of the inspector; it is still stored.
    [AttributeUsage(AttributeTargets.Field, Inherited = true)]
    public sealed class HideInInspector : Attribute
    {
    }

    // Asks that assets of the class be stored in the binary form.
    [AttributeUsage(AttributeTargets.Class, Inherited = false)]
    public sealed class PreferBinarySerialization : Attribute
    {
    }

    // Called around the storing and reading of an object's fields.
    public interface ISerializationCallbackReceiver
    {
        void OnBeforeSerialize();
        void OnAfterDeserialize();
    }

    // Stands for a script object whose class could not be found when it was loaded.
    public class FailedToLoadScriptObject : Object
    {
    }
}

namespace MoxelEngine.Serialization
{
    // Reads the field from data stored under an older name.
    [AttributeUsage(AttributeTargets.Field, AllowMultiple = true, Inherited = false)]
    public class FormerlySerializedAsAttribute : Attribute
    {
        readonly string m_OldName;

        public FormerlySerializedAsAttribute(string oldName)
        {
            m_OldName = oldName;
        }

        public string oldName { get { return m_OldName; } }
    }
}
