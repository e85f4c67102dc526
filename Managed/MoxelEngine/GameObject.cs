// The managed side of game objects.
namespace MoxelEngine
{
    public sealed class GameObject : Object
    {
    }
}
