// A game's scripts, compiled into Assembly-CSharp.dll in a data folder of the tests.
using MoxelEngine;

public class GameBehaviour : MonoBehaviour
{
    void Update()
    {
    }
}

namespace Game.Scripts
{
    public class NamespacedBehaviour : MonoBehaviour
    {
    }
}
