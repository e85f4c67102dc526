// A shader bound to saved values, keywords and switches. Values are read and set by property-name
// id, or by name through Shader.PropertyToID; passes, tags, the render queue and instancing are
// answered by the engine's material.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public class Material : Object
    {
        public Material(Shader shader)
        {
            Internal_CreateWithShader(this, shader);
        }

        public Material(Material source)
        {
            Internal_CreateWithMaterial(this, source);
        }

        // The error shader when the material has none.
        public extern Shader shader
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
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

        public void SetFloat(string name, float value) { SetFloat(Shader.PropertyToID(name), value); }
        public void SetInt(string name, int value) { SetInt(Shader.PropertyToID(name), value); }
        public float GetFloat(string name) { return GetFloat(Shader.PropertyToID(name)); }
        public int GetInt(string name) { return GetInt(Shader.PropertyToID(name)); }
        public void SetColor(string name, Color value) { SetColor(Shader.PropertyToID(name), value); }
        public Color GetColor(string name) { return GetColor(Shader.PropertyToID(name)); }
        public void SetVector(string name, Vector4 value) { SetVector(Shader.PropertyToID(name), value); }
        public Vector4 GetVector(string name) { return GetVector(Shader.PropertyToID(name)); }
        public void SetMatrix(string name, Matrix4x4 value) { SetMatrix(Shader.PropertyToID(name), value); }
        public Matrix4x4 GetMatrix(string name) { return GetMatrix(Shader.PropertyToID(name)); }
        public void SetTexture(string name, Texture value) { SetTexture(Shader.PropertyToID(name), value); }
        public Texture GetTexture(string name) { return GetTexture(Shader.PropertyToID(name)); }
        public void SetFloatArray(string name, float[] values) { SetFloatArray(Shader.PropertyToID(name), values); }
        public float[] GetFloatArray(string name) { return GetFloatArray(Shader.PropertyToID(name)); }
        public bool HasProperty(string name) { return HasProperty(Shader.PropertyToID(name)); }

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
        static extern void Internal_CreateWithShader(Material self, Shader shader);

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
