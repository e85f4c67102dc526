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

namespace MoxelEngine.Tests
{
    // Image effects: each OnRenderImage records its name and whether it got textures.
    public class FinalImageEffectProbe : MonoBehaviour
    {
        void Start() { CallbackLog.Add("Start"); }
        void OnRenderImage(RenderTexture source, RenderTexture destination)
        {
            CallbackLog.Add("final " + (source == null ? "screen" : source.name) + " " +
                            (destination == null ? "screen" : destination.name));
        }
    }

    public class OpaqueLDRImageEffectProbe : MonoBehaviour
    {
        [ImageEffectOpaque]
        [ImageEffectTransformsToLDR]
        void OnRenderImage(RenderTexture source, RenderTexture destination) { CallbackLog.Add("opaque"); }
    }
}
