// The managed side of transforms and of the rectangle transforms of UI layouts. A rectangle
// transform whose properties another component drives asks it to apply them again through the
// event the engine raises.
namespace MoxelEngine
{
    public class Transform : Component
    {
    }

    public sealed class RectTransform : Transform
    {
        public delegate void ReapplyDrivenProperties(RectTransform driven);

        public static event ReapplyDrivenProperties reapplyDrivenProperties;

        static void SendReapplyDrivenProperties(RectTransform driven)
        {
            if (reapplyDrivenProperties != null)
                reapplyDrivenProperties(driven);
        }
    }
}
