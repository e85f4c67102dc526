// Script side of the Random binding tests: seeds or sets the shared generator, makes one kind of
// call, and reports the results as the decimal text of their bits followed by the generator's four
// words afterwards, so the native test checks them exactly.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class RandomProbe
    {
        static string Bits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString();
        }

        static unsafe Random.State MakeState(uint s0, uint s1, uint s2, uint s3)
        {
            Random.State state = new Random.State();
            uint* words = (uint*)&state;
            words[0] = s0;
            words[1] = s1;
            words[2] = s2;
            words[3] = s3;
            return state;
        }

        static unsafe string Words()
        {
            Random.State state = Random.state;
            uint* words = (uint*)&state;
            return words[0] + " " + words[1] + " " + words[2] + " " + words[3];
        }

        // One call of the named kind; a, b and the integer bounds are its arguments.
        static string Call(string kind, float a, float b, int min, int max)
        {
            switch (kind)
            {
                case "value": return Bits(Random.value);
                case "range": return Bits(Random.Range(a, b));
                case "int": return Random.Range(min, max).ToString();
                case "seed": return Random.seed.ToString();
                case "onUnitSphere": { Vector3 v = Random.onUnitSphere; return Bits(v.x) + " " + Bits(v.y) + " " + Bits(v.z); }
                case "insideUnitSphere": { Vector3 v = Random.insideUnitSphere; return Bits(v.x) + " " + Bits(v.y) + " " + Bits(v.z); }
                case "insideUnitCircle": { Vector2 v = Random.insideUnitCircle; return Bits(v.x) + " " + Bits(v.y); }
                case "rotation": { Quaternion q = Random.rotation; return Bits(q.x) + " " + Bits(q.y) + " " + Bits(q.z) + " " + Bits(q.w); }
                case "rotationUniform": { Quaternion q = Random.rotationUniform; return Bits(q.x) + " " + Bits(q.y) + " " + Bits(q.z) + " " + Bits(q.w); }
                default: return "unknown call " + kind;
            }
        }

        // "<result of each call, ';'-separated>|<the four words afterwards>".
        public static string AfterSeed(int seed, bool throughProperty, string kind, int count, float a, float b, int min, int max)
        {
            try
            {
                if (throughProperty)
                    Random.seed = seed;
                else
                    Random.InitState(seed);
                List<string> results = new List<string>();
                for (int i = 0; i < count; ++i)
                    results.Add(Call(kind, a, b, min, max));
                return String.Join(";", results.ToArray()) + "|" + Words();
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        public static string AfterState(int s0, int s1, int s2, int s3, string kind, float a, float b, int min, int max)
        {
            try
            {
                Random.state = MakeState((uint)s0, (uint)s1, (uint)s2, (uint)s3);
                return Call(kind, a, b, min, max) + "|" + Words();
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        // Saves the state after seeding, draws, restores and draws again: "<first>|<second>".
        public static string RestoredStateRepeats(int seed)
        {
            try
            {
                Random.InitState(seed);
                Random.State saved = Random.state;
                string first = Bits(Random.value) + " " + Random.Range(-50, 50) + " " + Bits(Random.rotation.w);
                Random.state = saved;
                string second = Bits(Random.value) + " " + Random.Range(-50, 50) + " " + Bits(Random.rotation.w);
                return first + "|" + second;
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }
    }
}
