// Script side of the method-lookup, invocation, string, array and class-query tests: classes
// whose methods the native tests find by name and call, and helpers that describe what native
// code made, as text for the native test to check.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public interface IThing
    {
        string Name();
    }

    public class Thing : IThing
    {
        public string Name() { return "thing"; }
    }

    public class SpecialThing : Thing {}

    public class ImplementsOnly : IThing
    {
        public string Name() { return "implements"; }
    }

    public class CallBase
    {
        public string Update() { return "base Update"; }
        public string OnlyInBase() { return "base only"; }
        public static string StaticInBase() { return "static base"; }
        public virtual string Speak() { return "base speaks"; }
    }

    public class CallDerived : CallBase
    {
        public new string Update() { return "derived Update"; }
        public string Foo() { return "Foo()"; }
        public string Foo(int a, int b) { return "Foo(" + a + "," + b + ")"; }
        public string Bar<T>() { return "generic Bar"; }
        public override string Speak() { return "derived speaks"; }
    }

    public class CountsConstruction
    {
        public static int s_Constructed;
        public int value;
        public CountsConstruction() { ++s_Constructed; value = 17; }
    }

    public class NeedsArgument
    {
        public int value;
        public NeedsArgument(int value) { this.value = value; }
    }

    public class ThrowsInConstructor
    {
        public ThrowsInConstructor() { throw new InvalidOperationException("constructor said no"); }
    }

    public enum Weekday { Monday = 1, Tuesday = 2 }
    public enum LongEnum : long { Big = 1L << 40 }

    public class EnumHolder
    {
        public LongEnum wide;
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct TwoFloats
    {
        public float x;
        public float y;
    }

    public class FieldHolder
    {
        public static int s_Shared;
        private int m_Private = 1;
        protected int m_Family = 2;
        public object referenced;
        public int Touch() { return m_Private + m_Family + s_Shared; }
    }

    public class ExecutionOrderNone : MonoBehaviour {}
    [DefaultExecutionOrder(-50)]
    public class ExecutionOrderEarly : MonoBehaviour {}
    public class ExecutionOrderInherited : ExecutionOrderEarly {}

    public class Nest
    {
        public class Inner
        {
            public class Innermost
            {
                public static string Where() { return "innermost"; }
            }
        }
    }

    public class GenericBase<T> {}
    public class ClosedGeneric : GenericBase<int> {}

    public static class ScriptingCallProbe
    {
        public static int s_Calls;

        public static string Typed(bool flag, int number, float single, double wide, string text, object thing,
                                   Weekday day, long big, IntPtr pointer)
        {
            ++s_Calls;
            // Hundredths, because formatting floating-point numbers needs the runtime's native library.
            return flag + "|" + number + "|" + (int)(single * 100) + "|" + (long)(wide * 100) + "|" + (text ?? "null") + "|" +
                   (thing == null ? "null" : thing.GetType().Name) + "|" + day + "|" + big + "|" + pointer.ToInt64();
        }

        public static string TwoParameters(int a, int b) { ++s_Calls; return (a + b).ToString(); }

        public static string TakesThing(Thing thing) { ++s_Calls; return thing == null ? "null" : thing.Name(); }
        public static string TakesInterface(IThing thing) { ++s_Calls; return thing == null ? "null" : thing.Name(); }

        public static string SumOfStruct(TwoFloats value) { ++s_Calls; return ((int)((value.x + value.y) * 100)).ToString(); }

        public static void WritesOut(int seed, out string text) { ++s_Calls; text = "out " + seed; }

        public static bool IsPositive(int value) { ++s_Calls; return value > 0; }
        public static int Twice(int value) { ++s_Calls; return value * 2; }

        public static string Throws(string message) { ++s_Calls; throw new ArgumentException(message); }

        public static string Twelve(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l)
        {
            ++s_Calls;
            return (a + b + c + d + e + f + g + h + i + j + k + l).ToString();
        }

        public static string Dimensions(Array array)
        {
            string text = array.GetType().GetElementType().Name + " rank " + array.Rank + ":";
            for (int i = 0; i < array.Rank; ++i)
                text += " " + array.GetLength(i);
            return text;
        }

        // The texts of a string array, '|'-separated, reading what native code stored.
        public static string JoinStrings(string[] items)
        {
            return string.Join("|", items);
        }

        public static Type ListOfInt() { return typeof(List<int>); }
        public static Type IntArrayType() { return typeof(int[]); }
    }
}

namespace MoxelEngine.Tests.Lookalike
{
    // Named like the core library's generic list, but not it.
    public class List<T>
    {
        public T[] _items;
    }
}
