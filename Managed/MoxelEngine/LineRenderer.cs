// The managed side of line renderers: the points of the line, whether they are world or local
// coordinates, whether the line closes, and its width, colour and shape settings. The curve and
// gradient properties hand out and take copies.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public enum LineAlignment
    {
        FaceCamera = 0,
        FaceTransformZ = 1,
    }

    public enum LineTextureMode
    {
        StretchWhole = 0,
        TileByLength = 1,
        SpreadPerSegment = 2,
        RepeatEachSegment = 3,
    }

    public sealed class LineRenderer : Renderer
    {
        public extern float startWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float endWidth
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern float widthMultiplier
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern AnimationCurve widthCurve
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern Gradient colorGradient
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public Color startColor
        {
            get { Color color; INTERNAL_get_startColor(out color); return color; }
            set { INTERNAL_set_startColor(ref value); }
        }

        public Color endColor
        {
            get { Color color; INTERNAL_get_endColor(out color); return color; }
            set { INTERNAL_set_endColor(ref value); }
        }

        public extern int positionCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int numPositions
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool useWorldSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool loop
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int numCornerVertices
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int numCapVertices
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern LineTextureMode textureMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern LineAlignment alignment
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool generateLightingData
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public void SetPosition(int index, Vector3 position)
        {
            INTERNAL_CALL_SetPosition(index, ref position);
        }

        public Vector3 GetPosition(int index)
        {
            Vector3 position;
            INTERNAL_CALL_GetPosition(index, out position);
            return position;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetPositions(Vector3[] positions);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetPositions(Vector3[] positions);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_startColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_startColor(ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_get_endColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_set_endColor(ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_SetPosition(int index, ref Vector3 position);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void INTERNAL_CALL_GetPosition(int index, out Vector3 position);
    }
}
