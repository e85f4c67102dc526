// A shader bound to saved values, keywords and switches. Values are read and set by property-name
// id; passes, tags, the render queue and instancing are answered by the engine's material.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class Material : Object
    {
        public Material(Material source)
        {
            Internal_CreateWithMaterial(this, source);
        }

        public extern int renderQueue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int passCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool enableInstancing
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool doubleSidedGI
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern int globalIlluminationFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public void SetFloat(int nameID, float value) { SetFloatImpl(nameID, value); }
        public void SetInt(int nameID, int value) { SetFloatImpl(nameID, value); }
        public float GetFloat(int nameID) { return GetFloatImpl(nameID); }
        public int GetInt(int nameID) { return (int)GetFloatImpl(nameID); }
        public void SetColor(int nameID, Color value) { INTERNAL_CALL_SetColorImpl(this, nameID, ref value); }
        public void SetVector(int nameID, Vector4 value) { INTERNAL_CALL_SetVectorImpl(this, nameID, ref value); }
        public void SetMatrix(int nameID, Matrix4x4 value) { INTERNAL_CALL_SetMatrixImpl(this, nameID, ref value); }
        public void SetTexture(int nameID, Texture value) { SetTextureImpl(nameID, value); }
        public Texture GetTexture(int nameID) { return GetTextureImpl(nameID); }

        public Color GetColor(int nameID)
        {
            Color value;
            INTERNAL_CALL_GetColorImpl(this, nameID, out value);
            return value;
        }

        public Vector4 GetVector(int nameID)
        {
            Color value;
            INTERNAL_CALL_GetColorImpl(this, nameID, out value);
            return new Vector4(value.r, value.g, value.b, value.a);
        }

        public Matrix4x4 GetMatrix(int nameID)
        {
            Matrix4x4 value;
            INTERNAL_CALL_GetMatrixImpl(this, nameID, out value);
            return value;
        }

        public void SetFloatArray(int nameID, float[] values)
        {
            if (values == null)
                throw new System.ArgumentNullException("values");
            if (values.Length == 0)
                throw new System.ArgumentException("Zero-sized array is not allowed.");
            SetFloatArrayImpl(nameID, values, values.Length);
        }

        public float[] GetFloatArray(int nameID) { return GetFloatArrayImpl(nameID); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasProperty(int nameID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void EnableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DisableKeyword(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsKeywordEnabled(string keyword);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool SetPass(int pass);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetPassName(int pass);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int FindPass(string passName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetShaderPassEnabled(string passName, bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetShaderPassEnabled(string passName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetOverrideTag(string tag, string val);

        public string GetTag(string tag, bool searchFallbacks) { return GetTag(tag, searchFallbacks, ""); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern string GetTag(string tag, bool searchFallbacks, string defaultValue);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Lerp(Material start, Material end, float t);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CopyPropertiesFromMaterial(Material mat);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_CreateWithMaterial(Material self, Material source);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatImpl(int nameID, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern float GetFloatImpl(int nameID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetColorImpl(Material self, int nameID, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetVectorImpl(Material self, int nameID, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetColorImpl(Material self, int nameID, out Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetMatrixImpl(Material self, int nameID, ref Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetMatrixImpl(Material self, int nameID, out Matrix4x4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetTextureImpl(int nameID, Texture value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern Texture GetTextureImpl(int nameID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern void SetFloatArrayImpl(int nameID, float[] values, int count);

        [MethodImpl(MethodImplOptions.InternalCall)]
        extern float[] GetFloatArrayImpl(int nameID);
    }
}
