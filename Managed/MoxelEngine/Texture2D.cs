// The managed side of two-dimensional textures: pixel reads and writes on the CPU copy, and atlas
// layouts of rectangle sizes.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class Texture2D : Texture
    {
        [Flags]
        public enum EXRFlags
        {
            None = 0,
            OutputAsFloat = 1,
            CompressZIP = 2,
            CompressRLE = 4,
            CompressPIZ = 8,
        }

        // Wrapped by the texture's wrap modes; white (with a logged error) when it cannot be read.
        public Color GetPixel(int x, int y)
        {
            Color value;
            INTERNAL_CALL_GetPixel(this, x, y, out value);
            return value;
        }

        public Color GetPixelBilinear(float u, float v)
        {
            Color value;
            INTERNAL_CALL_GetPixelBilinear(this, u, v, out value);
            return value;
        }

        public void SetPixel(int x, int y, Color color)
        {
            INTERNAL_CALL_SetPixel(this, x, y, ref color);
        }

        // Row by row; empty when the rectangle is refused (the reason is logged).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color[] GetPixels(int x, int y, int blockWidth, int blockHeight, int miplevel);

        public Color[] GetPixels(int x, int y, int blockWidth, int blockHeight)
        {
            return GetPixels(x, y, blockWidth, blockHeight, 0);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors, int miplevel);

        public void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors)
        {
            SetPixels(x, y, blockWidth, blockHeight, colors, 0);
        }

        // Places the sizes, in order, into one atlas of atlasSize x atlasSize pixels with padding pixels
        // around each. True when all fit in that one atlas: results then holds each size's place and
        // packed size (a size larger than the atlas is scaled down to fit, in sizes too). False, with
        // results unchanged, when they do not fit, when sizes is null or empty, or when padding or
        // atlasSize is negative.
        public static bool GenerateAtlas(Vector2[] sizes, int padding, int atlasSize, List<Rect> results)
        {
            if (results == null)
                throw new ArgumentNullException("results");
            return GenerateAtlasInternal(sizes, padding, atlasSize, results);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool GenerateAtlasInternal(Vector2[] sizes, int padding, int atlasSize, List<Rect> results);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetPixel(Texture2D self, int x, int y, out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetPixelBilinear(Texture2D self, float u, float v, out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetPixel(Texture2D self, int x, int y, ref Color color);
    }
}
