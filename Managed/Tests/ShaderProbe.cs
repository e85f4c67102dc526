// Calls of MoxelEngine.Shader from C#, and the by-name setters of materials and blocks.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class ShaderProbe
    {
        // A shader found by name and its queries; a name that is no shader.
        public static string Queries(string name)
        {
            return BindingProbeSupport.Run(() => {
                Shader shader = Shader.Find(name);
                return shader.name + " " + shader.isSupported + " " + shader.renderQueue + " " +
                       shader.disableBatching + " " + shader.maximumLOD + " " + (Shader.Find("No/Such Shader") == null);
            });
        }

        // The level of detail of one shader and the globals, set and read back.
        public static string Levels(string name)
        {
            return BindingProbeSupport.Run(() => {
                Shader shader = Shader.Find(name);
                shader.maximumLOD = 150;
                int global = Shader.globalMaximumLOD;
                Shader.globalMaximumLOD = 300;
                Shader.globalRenderPipeline = "ProbePipeline";
                return shader.maximumLOD + " " + global + " " + Shader.globalMaximumLOD + " " + Shader.globalRenderPipeline;
            });
        }

        public static string PropertyToID(string name)
        {
            return Shader.PropertyToID(name).ToString();
        }

        // A material made from the shader, its values set by name and read back by id.
        public static string MaterialByName(string shaderName, int colorID)
        {
            return BindingProbeSupport.Run(() => {
                var material = new Material(Shader.Find(shaderName));
                material.SetColor("_ProbeByName", new Color(0.25f, 0.5f, 0.75f, 1f));
                material.SetFloat("_ProbeFloatByName", 2.5f);
                var block = new MaterialPropertyBlock();
                block.SetFloat("_ProbeBlockFloat", 4f);
                return material.shader.name + " " + material.GetColor(colorID).b + " " +
                       material.GetFloat("_ProbeFloatByName") + " " + material.HasProperty("_ProbeByName") + " " +
                       block.GetFloat(Shader.PropertyToID("_ProbeBlockFloat"));
            });
        }

        public static string NullShader()
        {
            return BindingProbeSupport.Run(() => new Material((Shader)null).renderQueue.ToString());
        }
    
        // A collection made from script: adds (a padded name is the bare one), a refused pass type,
        // contains, warm-up, remove; then clear on the warmed collection.
        public static string Collection(string shaderName)
        {
            return BindingProbeSupport.Run(() => {
                Shader shader = Shader.Find(shaderName);
                var collection = new ShaderVariantCollection();
                bool added = collection.Add(new ShaderVariantCollection.ShaderVariant(shader, 0, " PROBE_VARIANT\t"));
                bool again = collection.Add(new ShaderVariantCollection.ShaderVariant(shader, 0, "PROBE_VARIANT"));
                bool refused = collection.Add(new ShaderVariantCollection.ShaderVariant(shader, 14, "PROBE_REFUSED"));
                bool contains = collection.Contains(new ShaderVariantCollection.ShaderVariant(shader, 0, "PROBE_VARIANT", ""));
                string counts = collection.shaderCount + " " + collection.variantCount;
                collection.WarmUp();
                bool warmed = collection.isWarmedUp;
                bool removed = collection.Remove(new ShaderVariantCollection.ShaderVariant(shader, 0, "PROBE_VARIANT"));
                string after = collection.shaderCount + " " + collection.variantCount;
                return added + " " + again + " " + refused + " " + contains + " " + counts + " " + warmed + " " +
                       removed + " " + after + " " + collection.isWarmedUp;
            });
        }

        public static string WarmupAllShaders()
        {
            return BindingProbeSupport.Run(() => {
                Shader.WarmupAllShaders();
                return "done";
            });
        }
    }
}
