// The application members the platform serves: the user's language and opening URLs. Application
// is partial: each area of its script interface adds its members in a file of its own.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed partial class Application
    {
        public static extern SystemLanguage systemLanguage
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Hands the URL to the desktop's opener; one that begins with '-' is refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenURL(string url);
    }
}
