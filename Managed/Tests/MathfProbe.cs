// Script side of the Mathf binding tests: the noise as the script sees it, as the decimal text of
// its bits (exact, and free of the runtime's number formatting).
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class MathfProbe
    {
        public static string PerlinNoise(float x, float y)
        {
            try
            {
                return BitConverter.ToInt32(BitConverter.GetBytes(Mathf.PerlinNoise(x, y)), 0).ToString();
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }
    }
}
