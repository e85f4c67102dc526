// The mouse cursor as scripts reach it: its visibility and its lock through the screen manager, and
// a custom cursor image from a texture.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public enum CursorMode
    {
        // The system shows the image.
        Auto = 0,
        // The system cursor is hidden and the engine draws the image.
        ForceSoftware = 1,
    }

    public sealed class Cursor
    {
        public static extern bool visible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        // 0 unlocked, 1 locked, 2 confined.
        public static extern int lockState
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // A null texture returns to the default cursor. The hotspot is the click point in pixels
        // from the image's top-left corner.
        public static void SetCursor(Texture2D texture, Vector2 hotspot, CursorMode cursorMode)
        {
            INTERNAL_CALL_SetCursor(texture, ref hotspot, cursorMode);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetCursor(Texture2D texture, ref Vector2 hotspot, CursorMode cursorMode);
    }
}
