// Custom render textures: render textures drawn by materials, initialised from a colour, a texture
// or a material and updated by drawing their update zones once, every frame or on request.
using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public enum CustomRenderTextureUpdateMode
    {
        Once = 0,
        EveryFrame = 1,
        OnRequest = 2,
    }

    public enum CustomRenderTextureInitSource
    {
        FromColorAndTexture = 0,
        FromMaterial = 1,
    }

    public enum CustomRenderTextureUpdateZoneSpace
    {
        NormalizedSpace = 0,
        PixelSpace = 1,
    }

    // One update zone, laid out as the engine's: nine 4-byte slots.
    public struct CustomRenderTextureUpdateZone
    {
        public Vector3 updateZoneCenter;
        public Vector3 updateZoneSize;
        public float rotation;
        public int passIndex;
        public bool needSwap;
    }

    public sealed class CustomRenderTexture : RenderTexture
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Update(int count);

        public void Update()
        {
            Update(1);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Initialize();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearUpdateZones();

        public extern Material material
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Material initializationMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Texture initializationTexture
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern CustomRenderTextureInitSource initializationSource
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public Color initializationColor
        {
            get
            {
                Color color;
                INTERNAL_get_initializationColor(out color);
                return color;
            }
            set { INTERNAL_set_initializationColor(ref value); }
        }

        public extern CustomRenderTextureUpdateMode updateMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern CustomRenderTextureUpdateMode initializationMode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern CustomRenderTextureUpdateZoneSpace updateZoneSpace
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int shaderPass
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern uint cubemapFaceMask
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool doubleBuffered
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool wrapUpdateZones
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public void GetUpdateZones(List<CustomRenderTextureUpdateZone> updateZones)
        {
            GetUpdateZonesInternal(updateZones);
        }

        public void SetUpdateZones(CustomRenderTextureUpdateZone[] updateZones)
        {
            if (updateZones == null)
                throw new ArgumentNullException("updateZones");
            SetUpdateZonesInternal(updateZones);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_initializationColor(out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_initializationColor(ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void GetUpdateZonesInternal(object updateZones);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetUpdateZonesInternal(CustomRenderTextureUpdateZone[] updateZones);
    }
}
