// Script side of the playable argument checks' tests: passes raw handle parts to the native check
// selected by kind and reports its answer, or the exception it raised, as text.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine.Tests
{
    public static class PlayableCheckProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool Check(int kind, IntPtr graphRecord, uint graphVersion, IntPtr record, uint version,
                                 bool acceptNull);

        public static string Call(int kind, long graphRecord, uint graphVersion, long record, uint version,
                                  bool acceptNull)
        {
            try
            {
                bool answer = Check(kind, new IntPtr(graphRecord), graphVersion, new IntPtr(record), version,
                                    acceptNull);
                return answer ? "true" : "false";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }
    }
}
