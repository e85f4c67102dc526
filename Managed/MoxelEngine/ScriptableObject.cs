// The base class of script objects that live on their own, attached to no game object.
namespace MoxelEngine
{
    public class ScriptableObject : Object
    {
    }
}
