// The managed side of components: everything attached to a game object.
namespace MoxelEngine
{
    public class Component : Object
    {
    }
}
