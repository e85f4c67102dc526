// Graphics.SetRenderTarget with render buffers from C#: a texture's buffers bound, and the
// combinations that cannot be bound together refused.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class RenderBufferProbe
    {
        public static string Refusals(RenderTexture texture)
        {
            RenderBuffer color = texture.colorBuffer;
            RenderBuffer depth = texture.depthBuffer;
            return BindingProbeSupport.Outcome(() => Graphics.SetRenderTarget(new RenderBuffer[0], depth)) + ";" +
                   BindingProbeSupport.Outcome(() => Graphics.SetRenderTarget(color, new RenderBuffer())) + ";" +
                   BindingProbeSupport.Outcome(() => Graphics.SetRenderTarget(new RenderBuffer[] {color}, depth, 0,
                                                                              CubemapFace.Unknown, 0,
                                                                              new RenderBufferLoadAction[0],
                                                                              new RenderBufferStoreAction[1],
                                                                              RenderBufferLoadAction.Load,
                                                                              RenderBufferStoreAction.Store));
        }

        public static string Binds(RenderTexture texture)
        {
            return BindingProbeSupport.Outcome(() => Graphics.SetRenderTarget(texture.colorBuffer, texture.depthBuffer));
        }
    }
}
