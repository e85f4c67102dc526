// The base class of script components. The engine creates an instance of the script class for
// every script component and binds it to the native component before the constructor runs.
namespace MoxelEngine
{
    public class MonoBehaviour : Behaviour
    {
    }
}
