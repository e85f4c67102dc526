// Graphics.DrawMesh from C#: meshes queued for the frame's cameras, with and without a property
// block, and a missing mesh refused.
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class GraphicsDrawMeshProbe
    {
        // A unit quad in the xy plane.
        static Mesh Quad()
        {
            var mesh = new Mesh();
            BindingProbeSupport.Track(mesh);
            mesh.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0),
                                            new Vector3(0, 1, 0) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            return mesh;
        }

        // Two draws: on layer 40 with sub-mesh 3 at z = 10, then with a block whose value the
        // script changes after the call. The quad is destroyed when the probe ends.
        public static string DrawTwo()
        {
            return BindingProbeSupport.Run(() => {
                Mesh quad = Quad();
                Graphics.DrawMesh(quad, Matrix4x4.TRS(new Vector3(0, 0, 10), Quaternion.identity, Vector3.one), null,
                                  40, null, 3);
                var block = new MaterialPropertyBlock();
                block.SetFloat("_Glow", 2.0f);
                Graphics.DrawMesh(quad, Matrix4x4.TRS(new Vector3(5, 0, 0), Quaternion.identity, Vector3.one), null,
                                  2, null, 0, block, MoxelEngine.Rendering.ShadowCastingMode.ShadowsOnly, false, null,
                                  true);
                block.SetFloat("_Glow", 3.0f);
                return "drawn";
            });
        }

        // Instanced draws with the given material: three instances, then a count of 0, then a count
        // past the array (refused); the outcome of each, separated by "/".
        public static string DrawInstanced(Material material)
        {
            var matrices = new Matrix4x4[] {
                Matrix4x4.TRS(new Vector3(-10, 0, 0), Quaternion.identity, Vector3.one), Matrix4x4.identity,
                Matrix4x4.TRS(new Vector3(10, 0, 0), Quaternion.identity, Vector3.one) };
            return DrawInstancedOnce(material, matrices, -1) + "/" + DrawInstancedOnce(material, matrices, 0) + "/" +
                   DrawInstancedOnce(material, matrices, 4);
        }

        static string DrawInstancedOnce(Material material, Matrix4x4[] matrices, int count)
        {
            return BindingProbeSupport.Run(() => {
                Graphics.DrawMeshInstanced(Quad(), 0, material, matrices, count);
                return "drawn";
            });
        }

        public static string DrawWithoutMesh()
        {
            return BindingProbeSupport.Run(() => {
                Graphics.DrawMesh(null, Matrix4x4.identity, null, 0);
                return "drawn";
            });
        }
    }
}
