// The managed side of components that can be enabled and disabled.
namespace MoxelEngine
{
    public class Behaviour : Component
    {
    }
}
