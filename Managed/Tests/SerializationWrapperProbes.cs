// Classes the tests of script fields holding engine values (curves, gradients, rectangle offsets)
// write and read through every visitor.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    [Serializable]
    public class WrapperFields
    {
        public AnimationCurve curve;
        public Gradient gradient;
        public RectOffset offset;
        public AnimationCurve[] curves;
        public List<Gradient> gradients;
        public RectOffset[] offsets;
        public LayerMask mask;

        public void Fill()
        {
            curve = new AnimationCurve(new Keyframe(0, 1, 0.5f, -0.5f), new Keyframe(1, 2), new Keyframe(2, 0.25f));
            curve.preWrapMode = WrapMode.Loop;
            curve.postWrapMode = WrapMode.PingPong;
            gradient = new Gradient();
            gradient.SetKeys(
                new[] { new GradientColorKey(new Color(1, 0, 0, 1), 0), new GradientColorKey(new Color(0, 0.5f, 1, 1), 0.5f),
                        new GradientColorKey(new Color(0, 1, 0, 1), 1) },
                new[] { new GradientAlphaKey(1, 0), new GradientAlphaKey(0.25f, 1) });
            gradient.mode = GradientMode.Fixed;
            offset = new RectOffset(1, -2, 3, 40000);
            curves = new AnimationCurve[] { new AnimationCurve(new Keyframe(3, 4)), null };
            gradients = new List<Gradient> { new Gradient(), null };
            offsets = new RectOffset[] { new RectOffset(5, 6, 7, 8), null, new RectOffset(-1, 0, 0, 9) };
            mask = 1 << 5;
        }

        // Wrappers the tests dropped give their native values back before the test ends.
        public static void FinalizeDropped()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        public int MaskValue()
        {
            return mask.value;
        }
    }

    // One field each, for their stored sizes.
    [Serializable]
    public class CurveField
    {
        public AnimationCurve curve;
    }

    [Serializable]
    public class GradientField
    {
        public Gradient gradient;
    }

    [Serializable]
    public class OffsetArrayField
    {
        public RectOffset[] offsets;

        public void Fill()
        {
            offsets = new RectOffset[] { new RectOffset(1, 2, 3, 4), new RectOffset(), null };
        }
    }
}
