// Script side of the runtime start's tests: number formatting, which reaches the class library's
// native helper library, a null dereference in script code, and a crash in native code that
// script code called.
using System;
using System.Globalization;
using System.Runtime.CompilerServices;

namespace MoxelEngine.Tests
{
    public static class RuntimeStartProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CrashInNative();

        public static string FormatNumbers()
        {
            return 1.5f.ToString() + ";" + 3.25.ToString("F2", CultureInfo.InvariantCulture) + ";" +
                   1234567.891.ToString("N2", CultureInfo.InvariantCulture) + ";" +
                   1e-7.ToString("R", CultureInfo.InvariantCulture);
        }

        public static string DereferenceNull()
        {
            string text = null;
            try
            {
                return text.Length.ToString();
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        public static string CrashThroughNative()
        {
            CrashInNative();
            return "survived";
        }
    }
}
