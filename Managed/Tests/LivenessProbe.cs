// Script side of the managed-liveness tests: a static list that keeps whatever it is given alive
// for the collector, until it is cleared.
using System.Collections.Generic;

namespace MoxelEngine.Tests
{
    public static class LivenessProbe
    {
        static List<object> s_Held = new List<object>();

        public static void Hold(object target)
        {
            s_Held.Add(target);
        }

        public static void DropAll()
        {
            s_Held.Clear();
        }
    }
}
