// Reads the component attributes of script classes for the engine, which calls these methods when
// it adds script components.
using System;
using System.Collections.Generic;

namespace MoxelEngine
{
    internal static class AttributeHelperEngine
    {
        // The class furthest up the ancestry of type (below MonoBehaviour) that declares
        // DisallowMultipleComponent, so that every class derived from it counts as the same kind;
        // null when none declares it.
        static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Type result = null;
            for (Type t = type; t != null && t != typeof(MonoBehaviour); t = t.BaseType)
            {
                if (Attribute.IsDefined(t, typeof(DisallowMultipleComponent), false))
                    result = t;
            }
            return result;
        }

        // The classes that type and its ancestors require, the class's own first; null when
        // nothing is required.
        static Type[] GetRequiredComponents(Type type)
        {
            List<Type> required = null;
            for (Type t = type; t != null && t != typeof(MonoBehaviour); t = t.BaseType)
            {
                object[] attributes = t.GetCustomAttributes(typeof(RequireComponent), false);
                foreach (object attribute in attributes)
                {
                    RequireComponent require = (RequireComponent)attribute;
                    if (required == null)
                        required = new List<Type>();
                    Add(required, require.m_Type0);
                    Add(required, require.m_Type1);
                    Add(required, require.m_Type2);
                }
            }
            return required != null ? required.ToArray() : null;
        }

        // The execution order the class declares with DefaultExecutionOrder (inherited from its
        // ancestors); 0 when none declares one.
        static int GetDefaultExecutionOrderFor(Type type)
        {
            object[] attributes = type.GetCustomAttributes(typeof(DefaultExecutionOrder), true);
            return attributes.Length > 0 ? ((DefaultExecutionOrder)attributes[0]).order : 0;
        }

        // Whether the class belongs to editor code: its assembly is marked as an editor assembly.
        static bool CheckIsEditorScript(Type type)
        {
            return type != null && Attribute.IsDefined(type.Assembly, typeof(AssemblyIsEditorAssembly));
        }

        static void Add(List<Type> list, Type type)
        {
            if (type != null && !list.Contains(type))
                list.Add(type);
        }
    }
}
