// Calls of MoxelEngine.Material and MoxelEngine.MaterialPropertyBlock from C#.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class MaterialProbe
    {
        // Values through the engine's material: a float, a colour, a matrix, an array, keywords,
        // the queue and the switches; then a copy made from it.
        public static string Values(Material material, int floatID, int colorID, int matrixID, int arrayID)
        {
            return BindingProbeSupport.Run(() => {
                material.SetFloat(floatID, 0.75f);
                material.SetInt(floatID + 0, 3);
                material.SetColor(colorID, new Color(0.25f, 0.5f, 1f, 0.5f));
                var m = Matrix4x4.identity;
                m.m03 = 6f;
                material.SetMatrix(matrixID, m);
                material.SetFloatArray(arrayID, new float[] { 1f, 2f, 3f });
                material.SetFloatArray(arrayID, new float[] { 9f });
                float[] back = material.GetFloatArray(arrayID);
                material.EnableKeyword("PROBE_KW");
                material.renderQueue = 2600;
                material.enableInstancing = true;
                var copy = new Material(material);
                return material.GetFloat(floatID) + " " + material.GetInt(floatID) + " " +
                       material.GetColor(colorID).g + " " + material.GetMatrix(matrixID).m03 + " " +
                       back.Length + " " + back[0] + " " + back[1] + " " + material.IsKeywordEnabled("PROBE_KW") + " " +
                       material.renderQueue + " " + material.enableInstancing + " " + copy.IsKeywordEnabled("PROBE_KW") +
                       " " + copy.renderQueue + " " + copy.GetColor(colorID).b + " " + material.HasProperty(matrixID);
            });
        }

        // Passes and tags of a shader that has none, and switched-off passes.
        public static string Passes(Material material)
        {
            return BindingProbeSupport.Run(() => {
                material.SetShaderPassEnabled("ShadowCaster", false);
                material.SetOverrideTag("RenderType", "Cutout");
                return material.passCount + " [" + material.GetPassName(0) + "] " + material.FindPass("FORWARD") + " " +
                       material.SetPass(0) + " " + material.GetShaderPassEnabled("ShadowCaster") + " " +
                       material.GetShaderPassEnabled("Meta") + " " + material.GetTag("RenderType", false) + " " +
                       material.GetTag("NoSuchTag", true, "fallback");
            });
        }

        public static string NullSource()
        {
            return BindingProbeSupport.Run(() => new Material((Material)null).renderQueue.ToString());
        }

        public static string ZeroArray(Material material, int arrayID)
        {
            return BindingProbeSupport.Run(() => { material.SetFloatArray(arrayID, new float[0]); return "set"; });
        }

        // A block's values, Clear and isEmpty; a float set as an int reads back as its float.
        public static string Block(int floatID, int colorID)
        {
            return BindingProbeSupport.Run(() => {
                var block = new MaterialPropertyBlock();
                bool emptyAtFirst = block.isEmpty;
                block.SetFloat(floatID, 2.5f);
                block.SetColor(colorID, new Color(0.5f, 0.5f, 0.5f, 1f));
                block.SetVector(colorID + 0, new Vector4(1f, 2f, 3f, 4f));
                block.SetMatrix(colorID, Matrix4x4.identity);
                block.SetTexture(floatID, null);
                string values = emptyAtFirst + " " + block.isEmpty + " " + block.GetFloat(floatID) + " " + block.GetFloat(colorID);
                block.Clear();
                return values + " " + block.isEmpty + " " + block.GetFloat(floatID);
            });
        }
    }
}
