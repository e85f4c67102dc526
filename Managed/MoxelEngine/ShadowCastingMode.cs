// How a renderer takes part in shadows: not at all, casting them, casting them from both sides of
// its faces, or only casting them (the renderer itself is not drawn).
namespace MoxelEngine.Rendering
{
    public enum ShadowCastingMode
    {
        Off = 0,
        On = 1,
        TwoSided = 2,
        ShadowsOnly = 3,
    }
}
