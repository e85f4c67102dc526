// The managed side of renderers: the base of the components that draw.
namespace MoxelEngine
{
    public class Renderer : Component
    {
    }
}
