// Calls of MoxelEngine.CustomRenderTexture from C#.
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class CustomRenderTextureProbe
    {
        // Settings written and read back, zones through an array and a list, update requests.
        public static string Settings(CustomRenderTexture texture, Material material)
        {
            return BindingProbeSupport.Run(() => {
                texture.material = material;
                texture.updateMode = CustomRenderTextureUpdateMode.OnRequest;
                texture.initializationColor = new Color(0.25f, 0.5f, 0.75f, 1f);
                texture.cubemapFaceMask = 5;
                texture.doubleBuffered = true;
                texture.wrapUpdateZones = true;
                var zones = new CustomRenderTextureUpdateZone[2];
                zones[0].updateZoneCenter = new Vector3(0.25f, 0.5f, 0.5f);
                zones[0].updateZoneSize = new Vector3(0.5f, 1f, 1f);
                zones[0].passIndex = 0;
                zones[0].needSwap = true;
                zones[1].rotation = 45f;
                zones[1].passIndex = -1;
                texture.SetUpdateZones(zones);
                var list = new List<CustomRenderTextureUpdateZone>();
                texture.GetUpdateZones(list);
                texture.Update(3);
                texture.Initialize();
                string text = (texture.material == material) + " " + texture.updateMode + " " +
                              texture.initializationColor.b + " " + texture.cubemapFaceMask + " " +
                              texture.doubleBuffered + " " + texture.wrapUpdateZones + " " + list.Count + " " +
                              list[0].updateZoneCenter.x + " " + list[0].needSwap + " " + list[1].rotation + " " +
                              list[1].passIndex;
                texture.ClearUpdateZones();
                texture.GetUpdateZones(list);
                return text + " " + list.Count;
            });
        }

        public static string NullList(CustomRenderTexture texture)
        {
            return BindingProbeSupport.Run(() => {
                texture.GetUpdateZones(null);
                return "no exception";
            });
        }

        public static string Destroyed(CustomRenderTexture texture)
        {
            return BindingProbeSupport.Run(() => texture.shaderPass.ToString());
        }
    }
}
