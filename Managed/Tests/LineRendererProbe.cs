// Calls of MoxelEngine.LineRenderer from C#.
using System;
using System.Text;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class LineRendererProbe
    {
        static LineRenderer MakeLine()
        {
            return BindingProbeSupport.Make("line").AddComponent<LineRenderer>();
        }

        static string P(Vector3 v)
        {
            return "(" + v.x + "," + v.y + "," + v.z + ")";
        }

        // A new line's points and settings, then points set and read back through every call.
        public static string PointsRoundTrip()
        {
            return BindingProbeSupport.Run(() => {
                LineRenderer line = MakeLine();
                StringBuilder text = new StringBuilder();
                text.Append(line.positionCount).Append(' ').Append(P(line.GetPosition(1))).Append(' ');
                text.Append(line.useWorldSpace).Append(' ').Append(line.loop).Append(' ');
                line.numPositions = 3;
                line.SetPositions(new Vector3[] { new Vector3(1, 2, 3), new Vector3(4, 5, 6), new Vector3(7, 8, 9),
                                                  new Vector3(0, 0, 0) });
                line.SetPosition(1, new Vector3(-1, -2, -3));
                var read = new Vector3[2];
                text.Append(line.GetPositions(read)).Append(' ').Append(P(read[1])).Append(' ');
                var all = new Vector3[5];
                text.Append(line.GetPositions(all)).Append(' ').Append(P(all[2])).Append(' ');
                line.SetPosition(7, new Vector3(1, 1, 1));
                text.Append(P(line.GetPosition(-1))).Append(' ');
                line.positionCount = -4;
                text.Append(line.positionCount).Append(' ');
                line.useWorldSpace = false;
                line.loop = true;
                text.Append(line.useWorldSpace).Append(' ').Append(line.loop);
                return text.ToString();
            });
        }

        // Widths, colours, curves, gradients and the shape settings.
        public static string SettingsRoundTrip()
        {
            return BindingProbeSupport.Run(() => {
                LineRenderer line = MakeLine();
                StringBuilder text = new StringBuilder();
                line.widthMultiplier = 2;
                line.endWidth = 3;
                text.Append(line.startWidth).Append(' ').Append(line.endWidth).Append(' ');
                text.Append(line.widthCurve.length).Append(' ').Append(line.widthCurve.Evaluate(1)).Append(' ');
                line.startColor = new Color(0.3f, 0.3f, 0.3f, 1);
                line.endColor = new Color(0, 0, 1, 0.5f);
                Color start = line.startColor, end = line.endColor;
                text.Append(Mathf.RoundToInt(start.r * 255)).Append(' ').Append(start.a).Append(' ');
                text.Append(end.b).Append(' ').Append(Mathf.RoundToInt(end.a * 255)).Append(' ');
                text.Append(line.colorGradient.Evaluate(0).r == start.r).Append(' ');
                AnimationCurve curve = new AnimationCurve(new Keyframe(0, 4), new Keyframe(1, 1));
                line.widthCurve = curve;
                curve.AddKey(0.5f, 9);
                text.Append(line.widthCurve.length).Append(' ').Append(line.startWidth).Append(' ');
                line.numCornerVertices = 200;
                line.numCapVertices = -3;
                line.alignment = LineAlignment.FaceTransformZ;
                line.textureMode = LineTextureMode.RepeatEachSegment;
                line.generateLightingData = true;
                text.Append(line.numCornerVertices).Append(' ').Append(line.numCapVertices).Append(' ');
                text.Append(line.alignment).Append(' ').Append(line.textureMode).Append(' ');
                text.Append(line.generateLightingData);
                return text.ToString();
            });
        }

        // Null curves, gradients and arrays are refused; a destroyed renderer raises.
        public static string Refusals()
        {
            return BindingProbeSupport.Run(() => {
                LineRenderer line = MakeLine();
                StringBuilder text = new StringBuilder();
                try { line.widthCurve = null; } catch (Exception e) { text.Append(ScriptingProbe.Describe(e)).Append(" | "); }
                try { line.colorGradient = null; } catch (Exception e) { text.Append(ScriptingProbe.Describe(e)).Append(" | "); }
                try { line.SetPositions(null); } catch (Exception e) { text.Append(ScriptingProbe.Describe(e)).Append(" | "); }
                try { line.GetPositions(null); } catch (Exception e) { text.Append(ScriptingProbe.Describe(e)).Append(" | "); }
                text.Append(line.widthCurve.length).Append(' ');
                Object.DestroyImmediate(line);
                try { line.loop = true; } catch (Exception e) { text.Append(e.GetType().Name); }
                return text.ToString();
            });
        }
    }
}
