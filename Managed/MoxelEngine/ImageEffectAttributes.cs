// Marks of an image effect's OnRenderImage: it turns an HDR picture into an LDR one (the
// temporaries after it are LDR), or it runs right after the opaque geometry instead of at the end
// of the camera.
using System;

namespace MoxelEngine
{
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }
}
