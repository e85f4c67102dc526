// Per-renderer overrides of material values: a property sheet of the engine's own, owned by the
// block (m_Ptr) and freed by its finalizer. Values are set by property-name id, or by name through
// Shader.PropertyToID.
using System;
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class MaterialPropertyBlock
    {
        internal IntPtr m_Ptr;

        public MaterialPropertyBlock()
        {
            InitBlock();
        }

        ~MaterialPropertyBlock()
        {
            DestroyBlock();
        }

        public extern bool isEmpty
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();

        public void SetFloat(int nameID, float value) { SetFloatImpl(nameID, value); }
        public void SetInt(int nameID, int value) { SetFloatImpl(nameID, value); }
        public void SetVector(int nameID, Vector4 value) { INTERNAL_CALL_SetVectorImpl(this, nameID, ref value); }
        public void SetColor(int nameID, Color value) { INTERNAL_CALL_SetColorImpl(this, nameID, ref value); }
        public void SetMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetMatrixImpl(this, nameID, ref value); }
        public void SetTexture(int nameID, Texture value) { SetTextureImpl(nameID, value); }
        public float GetFloat(int nameID) { return GetFloatImpl(nameID); }
        public int GetInt(int nameID) { return (int)GetFloatImpl(nameID); }

        public void SetFloat(string name, float value) { SetFloat(Shader.PropertyToID(name), value); }
        public void SetInt(string name, int value) { SetInt(Shader.PropertyToID(name), value); }
        public void SetVector(string name, Vector4 value) { SetVector(Shader.PropertyToID(name), value); }
        public void SetColor(string name, Color value) { SetColor(Shader.PropertyToID(name), value); }
        public void SetMatrix(string name, Matrix4x4 value) { SetMatrix(Shader.PropertyToID(name), value); }
        public void SetTexture(string name, Texture value) { SetTexture(Shader.PropertyToID(name), value); }
        public float GetFloat(string name) { return GetFloat(Shader.PropertyToID(name)); }
        public int GetInt(string name) { return GetInt(Shader.PropertyToID(name)); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void InitBlock();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void DestroyBlock();

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatImpl(int nameID, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetVectorImpl(MaterialPropertyBlock self, int nameID, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetColorImpl(MaterialPropertyBlock self, int nameID, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetMatrixImpl(MaterialPropertyBlock self, int nameID, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTextureImpl(int nameID, Texture value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern float GetFloatImpl(int nameID);
    }
}
