// Script side of the exception text tests: exceptions thrown from known lines of this file.
using System;
using System.Diagnostics;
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

        // Where the runtime's own symbol reading places the exception's first frame: "path:line".
        public static string FirstFrameLocation(object exception)
        {
            StackFrame frame = new StackTrace((Exception)exception, true).GetFrame(0);
            return frame.GetFileName() + ":" + frame.GetFileLineNumber();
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
                throw new InvalidOperationException("probe failed");
        }
    }
}
