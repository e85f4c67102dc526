// MoxelEngine.SystemInfo's graphics capabilities as scripts read them.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class SystemInfoGraphicsProbe
    {
        public static string SupportsInstancing()
        {
            return SystemInfo.supportsInstancing ? "instancing" : "no instancing";
        }
    }
}
