// Script side of the animation-curve and gradient binding tests: builds curves and gradients the
// way scripts do and reports their keys and values as text.
using System;
using System.Collections.Generic;
using System.Globalization;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class CurveProbe
    {
        static string Outcome(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception e)
            {
                return ScriptingProbe.Describe(e);
            }
        }

        static string F(float v)
        {
            return v.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Keys(AnimationCurve curve)
        {
            List<string> keys = new List<string>();
            foreach (Keyframe k in curve.keys)
                keys.Add(F(k.time) + ":" + F(k.value));
            return curve.length + "[" + String.Join(" ", keys.ToArray()) + "]";
        }

        public static string EmptyCurve()
        {
            return Outcome(() =>
            {
                AnimationCurve curve = new AnimationCurve();
                return Keys(curve) + " " + F(curve.Evaluate(0.5f)) + " " + (int)curve.preWrapMode + " " + (int)curve.postWrapMode;
            });
        }

        // Keys at 2, 0, 1, a NaN value at 3 and a second key at time 1.
        public static string SortedAndFiltered()
        {
            return Outcome(() =>
            {
                AnimationCurve curve = new AnimationCurve(new Keyframe(2f, 20f), new Keyframe(0f, 0f), new Keyframe(1f, 10f),
                    new Keyframe(3f, float.NaN), new Keyframe(1f, 11f));
                string first = Keys(curve);
                curve.keys = new Keyframe[] { new Keyframe(5f, 1f), new Keyframe(4f, 2f) };
                return first + " " + Keys(curve) + " " + F(curve[1].time);
            });
        }

        public static string Edits()
        {
            return Outcome(() =>
            {
                AnimationCurve curve = AnimationCurve.Linear(0f, 0f, 2f, 4f);
                string middle = F(curve.Evaluate(1f));
                int taken = curve.AddKey(2f, 9f);
                int added = curve.AddKey(1f, 7f);
                int direct = curve.AddKey(new Keyframe(3f, 1f, 5f, 6f));
                int moved = curve.MoveKey(0, new Keyframe(2.5f, 8f));
                curve.RemoveKey(curve.length - 1);
                return middle + " " + taken + " " + added + " " + direct + " " + moved + " " + Keys(curve);
            });
        }

        public static string IndexErrors(int index)
        {
            return Outcome(() =>
            {
                AnimationCurve curve = AnimationCurve.Constant(0f, 1f, 3f);
                List<string> outcomes = new List<string>();
                try { Keyframe k = curve[index]; outcomes.Add("key " + F(k.value)); } catch (Exception e) { outcomes.Add(ScriptingProbe.Describe(e)); }
                try { curve.RemoveKey(index); outcomes.Add("removed"); } catch (Exception e) { outcomes.Add(ScriptingProbe.Describe(e)); }
                try { curve.SmoothTangents(index, 0f); outcomes.Add("smoothed"); } catch (Exception e) { outcomes.Add(ScriptingProbe.Describe(e)); }
                return String.Join(";", outcomes.ToArray());
            });
        }

        public static string WrapModes(int mode)
        {
            return Outcome(() =>
            {
                AnimationCurve curve = new AnimationCurve();
                curve.preWrapMode = (WrapMode)mode;
                curve.postWrapMode = (WrapMode)mode;
                return (int)curve.preWrapMode + " " + (int)curve.postWrapMode;
            });
        }

        // A looping curve of one rise repeats past its end.
        public static string LoopEvaluation()
        {
            return Outcome(() =>
            {
                AnimationCurve curve = AnimationCurve.Linear(0f, 0f, 1f, 1f);
                curve.postWrapMode = WrapMode.Loop;
                return F(curve.Evaluate(0.25f)) + " " + F(curve.Evaluate(1.25f));
            });
        }

        static string ColorText(Color c)
        {
            return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a);
        }

        public static string NewGradient()
        {
            return Outcome(() =>
            {
                Gradient g = new Gradient();
                List<string> keys = new List<string>();
                foreach (GradientColorKey k in g.colorKeys)
                    keys.Add(ColorText(k.color) + "@" + F(k.time));
                foreach (GradientAlphaKey k in g.alphaKeys)
                    keys.Add(F(k.alpha) + "@" + F(k.time));
                return ColorText(g.Evaluate(0.3f)) + " " + String.Join(" ", keys.ToArray()) + " " + (int)g.mode;
            });
        }

        // Black at 0 to red at 1 (given in reverse order), alpha 1 to 0; blended, then fixed.
        public static string BlendAndFixed(float time)
        {
            return Outcome(() =>
            {
                Gradient g = new Gradient();
                g.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(1f, 0f, 0f, 0.5f), 1f), new GradientColorKey(new Color(0f, 0f, 0f, 1f), 0f) },
                    new GradientAlphaKey[] { new GradientAlphaKey(1f, 0f), new GradientAlphaKey(0f, 1f) });
                string blended = ColorText(g.Evaluate(time));
                g.mode = GradientMode.Fixed;
                return blended + " " + ColorText(g.Evaluate(time)) + " " + F(g.colorKeys[0].time) + " " + F(g.colorKeys[1].color.a);
            });
        }

        // Nine keys, and null arrays, are refused and leave the gradient as it was.
        public static string RefusedKeys()
        {
            return Outcome(() =>
            {
                Gradient g = new Gradient();
                g.colorKeys = new GradientColorKey[9];
                g.alphaKeys = null;
                g.SetKeys(new GradientColorKey[] { new GradientColorKey(new Color(0f, 0f, 1f, 1f), 0.5f) }, null);
                return g.colorKeys.Length + " " + g.alphaKeys.Length + " " + ColorText(g.Evaluate(0.5f));
            });
        }
    }
}
