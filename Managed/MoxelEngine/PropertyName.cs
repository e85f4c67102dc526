// A name turned into a number once, so that later lookups compare numbers.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public struct PropertyName
    {
        internal int id;

        public PropertyName(string name)
        {
            this = PropertyNameUtils.PropertyNameFromString(name);
        }

        public int Id { get { return id; } }
    }

    internal static class PropertyNameUtils
    {
        public static PropertyName PropertyNameFromString(string name)
        {
            PropertyName result;
            PropertyNameFromString_Injected(name, out result);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void PropertyNameFromString_Injected(string name, out PropertyName result);
    }
}
