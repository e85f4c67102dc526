// Mouse messages to the objects under the mouse ("OnMouseDown" and the others). The engine calls
// DoSendMouseEvents once a frame and SetMouseMoved when the mouse moved; which object lies under
// the mouse is found through the cameras, and with no camera there is none to tell.
namespace MoxelEngine
{
    internal static class SendMouseEvents
    {
        static bool s_MouseUsed;

        static void SetMouseMoved()
        {
            s_MouseUsed = true;
        }

        static void DoSendMouseEvents(int skipRTCameras)
        {
            s_MouseUsed = false;
        }

        internal static bool mouseMovedSinceLastFrame { get { return s_MouseUsed; } }
    }
}
