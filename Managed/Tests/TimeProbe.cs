// Script side of the Time binding tests: every clock value as scripts read it (floats as the
// decimal text of their bits), and the setters.
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class TimeProbe
    {
        static string Bits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString();
        }

        // The readings in the order of the native test's table.
        public static string Read()
        {
            try
            {
                return String.Join(" ", new string[] {
                    Bits(Time.time), Bits(Time.timeSinceLevelLoad), Bits(Time.deltaTime), Bits(Time.fixedTime),
                    Bits(Time.unscaledTime), Bits(Time.fixedUnscaledTime), Bits(Time.unscaledDeltaTime),
                    Bits(Time.fixedUnscaledDeltaTime), Bits(Time.fixedDeltaTime), Bits(Time.maximumDeltaTime),
                    Bits(Time.smoothDeltaTime), Bits(Time.maximumParticleDeltaTime), Bits(Time.timeScale),
                    Time.frameCount.ToString(), Time.renderedFrameCount.ToString(), Bits(Time.realtimeSinceStartup),
                    Time.captureFramerate.ToString(), Time.inFixedTimeStep ? "1" : "0" });
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string Set(string property, float value)
        {
            try
            {
                switch (property)
                {
                    case "fixedDeltaTime": Time.fixedDeltaTime = value; break;
                    case "maximumDeltaTime": Time.maximumDeltaTime = value; break;
                    case "maximumParticleDeltaTime": Time.maximumParticleDeltaTime = value; break;
                    case "timeScale": Time.timeScale = value; break;
                    case "captureFramerate": Time.captureFramerate = (int)value; break;
                    default: return "unknown property " + property;
                }
                return "returned";
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }
    }
}
