// Script classes for the render-object callback tests: each "OnRenderObject" writes its name to
// the shared callback log.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public class RenderObjectProbe : MonoBehaviour
    {
        void Start() { CallbackLog.Add("Start"); }
        void OnRenderObject() { CallbackLog.Add("first"); }
    }

    public class SecondRenderObjectProbe : MonoBehaviour
    {
        void OnRenderObject() { CallbackLog.Add("second"); }
    }

    // Disables the second probe of its game object and enables the late one during the walk.
    public class SwitchingRenderObjectProbe : MonoBehaviour
    {
        void OnRenderObject()
        {
            CallbackLog.Add("switching");
            GetComponent<SecondRenderObjectProbe>().enabled = false;
            GetComponent<LateRenderObjectProbe>().enabled = true;
        }
    }

    public class LateRenderObjectProbe : MonoBehaviour
    {
        void OnRenderObject() { CallbackLog.Add("late"); }
    }

    // Has no "OnRenderObject": never joins the list.
    public class UpdateOnlyProbe : MonoBehaviour
    {
        void Update() {}
    }
}
