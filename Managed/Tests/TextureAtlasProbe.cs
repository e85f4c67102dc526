// Texture2D.GenerateAtlas from script: a layout in one atlas, sizes that need a second atlas, a
// size scaled down to fit, and the refused arguments that leave the results list alone.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class TextureAtlasProbe
    {
        static readonly Rect Untouched = new Rect(7f, 7f, 7f, 7f);

        static string Show(List<Rect> rects)
        {
            string text = rects.Count.ToString();
            foreach (Rect r in rects)
                text += " " + BindingProbeSupport.F(r.x) + "," + BindingProbeSupport.F(r.y) + "," +
                        BindingProbeSupport.F(r.width) + "," + BindingProbeSupport.F(r.height);
            return text;
        }

        static string Layout(Vector2[] sizes, int padding, int atlasSize)
        {
            var results = new List<Rect> { Untouched };
            bool packed = Texture2D.GenerateAtlas(sizes, padding, atlasSize, results);
            return packed + " " + Show(results);
        }

        // Four sizes in one 64 x 64 atlas with a padding of 1.
        public static string OneAtlas()
        {
            return BindingProbeSupport.Run(() => Layout(
                new[] { new Vector2(30, 30), new Vector2(30, 30), new Vector2(20, 12), new Vector2(12, 20) }, 1, 64));
        }

        // Five 32 x 32 sizes need a second 64 x 64 atlas.
        public static string TwoAtlases()
        {
            var sizes = new Vector2[5];
            for (int i = 0; i < sizes.Length; ++i)
                sizes[i] = new Vector2(32, 32);
            return BindingProbeSupport.Run(() => Layout(sizes, 0, 64));
        }

        // 128 x 64 into a 64 x 64 atlas: scaled to 64 x 32, in the result and in the sizes array.
        public static string Scaled()
        {
            return BindingProbeSupport.Run(() => {
                var sizes = new[] { new Vector2(128, 64) };
                string layout = Layout(sizes, 0, 64);
                return layout + " | " + BindingProbeSupport.F(sizes[0].x) + "," + BindingProbeSupport.F(sizes[0].y);
            });
        }

        // Each refused request: its result and the list it left.
        public static string Refusals()
        {
            var one = new[] { new Vector2(8, 8) };
            return BindingProbeSupport.Run(() => Layout(null, 0, 64)) + " / " +
                   BindingProbeSupport.Run(() => Layout(new Vector2[0], 0, 64)) + " / " +
                   BindingProbeSupport.Run(() => Layout(one, -1, 64)) + " / " +
                   BindingProbeSupport.Run(() => Layout(one, 0, -64)) + " / " +
                   BindingProbeSupport.Run(() => Layout(new[] { new Vector2(float.NaN, 8) }, 0, 64)) + " / " +
                   BindingProbeSupport.Run(() => Layout(new[] { new Vector2(-8, 8) }, 0, 64)) + " / " +
                   BindingProbeSupport.Run(() => Texture2D.GenerateAtlas(one, 0, 64, null).ToString());
        }
    }
}
