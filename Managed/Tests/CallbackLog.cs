// The one log that probe scripts write each call's name to and the tests read and empty, so the
// order of calls across scripts shows.
using System.Text;

namespace MoxelEngine.Tests
{
    public static class CallbackLog
    {
        static StringBuilder s_Log = new StringBuilder();

        public static void Add(string entry)
        {
            if (s_Log.Length > 0)
                s_Log.Append(' ');
            s_Log.Append(entry);
        }

        // The entries since the last take, space-separated.
        static string Take()
        {
            string text = s_Log.ToString();
            s_Log.Length = 0;
            return text;
        }
    }
}
