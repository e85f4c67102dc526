// Script side of the exception text tests: exceptions thrown from known lines of this file.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine.Tests
{
    public static class ExceptionProbe
    {
        public static object Catch()
        {
            try
            {
                Outer();
            }
            catch (Exception exception)
            {
                return exception;
            }
            return null;
        }

        public static object CatchWrapped()
        {
            try
            {
                try
                {
                    Outer();
                }
                catch (Exception inner)
                {
                    throw new ArgumentException("wrapped", inner);
                }
            }
            catch (Exception exception)
            {
                return exception;
            }
            return null;
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void Outer()
        {
            Throw(3);
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void Throw(int code)
        {
            if (code == 3)
                throw new InvalidOperationException("probe failed"); // the throw line
        }
    }
}
