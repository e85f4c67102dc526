// Callbacks of engine services that scripts subscribe to: UI layout measuring, the scriptable
// render pipeline, the editor connection, sprite atlas requests.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine.CSSLayout
{
    public delegate float MeasureFunction(IntPtr node, float width, int widthMode, float height, int heightMode);

    internal static class Native
    {
        internal static MeasureFunction measure { get; set; }

        // Writes the measured width and height to the engine's two floats at returnValueAddress.
        static void CSSNodeMeasureInvoke(IntPtr node, float width, int widthMode, float height, int heightMode,
                                         IntPtr returnValueAddress)
        {
            float[] size = {0, 0};
            if (measure != null)
            {
                size[0] = measure(node, width, widthMode, height, heightMode);
                size[1] = height;
            }
            Marshal.Copy(size, 0, returnValueAddress, 2);
        }
    }
}

namespace MoxelEngine.Experimental.Rendering
{
    public interface IRenderPipeline : IDisposable
    {
    }

    // Renders the cameras when a game installs a pipeline; without one the engine renders.
    public static class RenderPipelineManager
    {
        public static IRenderPipeline currentPipeline { get; internal set; }

        internal static void CleanupRenderPipeline()
        {
            if (currentPipeline != null)
                currentPipeline.Dispose();
            currentPipeline = null;
        }

        internal static bool DoRenderLoop_Internal(object pipelineAsset, IntPtr loopPtr)
        {
            return currentPipeline != null && pipelineAsset != null;
        }
    }
}

namespace MoxelEngine.Networking.PlayerConnection
{
    // The player's connection to an editor or profiler; events for the messages that come in.
    public sealed class PlayerConnection
    {
        public static event Action<int> connected;
        public static event Action<int> disconnected;
        public static event Action<string, byte[]> messageReceived;

        static void ConnectedCallbackInternal(int playerId)
        {
            if (connected != null)
                connected(playerId);
        }

        static void DisconnectedCallback(int playerId)
        {
            if (disconnected != null)
                disconnected(playerId);
        }

        static void MessageCallbackInternal(IntPtr data, ulong size, ulong guid, string messageId)
        {
            if (messageReceived == null || size > int.MaxValue)
                return;
            byte[] bytes = new byte[size];
            if (size > 0)
                Marshal.Copy(data, bytes, 0, (int)size);
            messageReceived(messageId, bytes);
        }
    }
}

namespace MoxelEngine.U2D
{
    // Asks the game for the sprite atlas of a tag the engine has no atlas for.
    public sealed class SpriteAtlasManager
    {
        public static event Action<string> atlasRequested;

        static bool RequestAtlas(string tag)
        {
            if (atlasRequested == null)
                return false;
            atlasRequested(tag);
            return true;
        }
    }
}
