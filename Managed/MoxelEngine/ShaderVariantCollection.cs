// A list of shader variants (a pass type of a shader with a set of keywords) to prepare before
// their first use; WarmUp draws each once. Keyword names are trimmed of spaces and tabs and empty
// ones are skipped; they are registered as keywords even when the call is refused.
using System.Runtime.CompilerServices;

namespace MoxelEngine
{
    public sealed class ShaderVariantCollection : Object
    {
        public struct ShaderVariant
        {
            public Shader shader;
            public int passType;
            public string[] keywords;

            public ShaderVariant(Shader shader, int passType, params string[] keywords)
            {
                this.shader = shader;
                this.passType = passType;
                this.keywords = keywords;
                Internal_CheckVariant(shader, passType, keywords);
            }

            [MethodImpl(MethodImplOptions.InternalCall)]
            private static extern void Internal_CheckVariant(Shader shader, int passType, string[] keywords);
        }

        public ShaderVariantCollection()
        {
            Internal_Create(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Create(ShaderVariantCollection self);

        public bool Add(ShaderVariant variant)
        {
            return AddInternal(variant.shader, variant.passType, variant.keywords);
        }

        public bool Remove(ShaderVariant variant)
        {
            return RemoveInternal(variant.shader, variant.passType, variant.keywords);
        }

        public bool Contains(ShaderVariant variant)
        {
            return ContainsInternal(variant.shader, variant.passType, variant.keywords);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool AddInternal(Shader shader, int passType, string[] keywords);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool RemoveInternal(Shader shader, int passType, string[] keywords);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool ContainsInternal(Shader shader, int passType, string[] keywords);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void Clear();

        public extern int shaderCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int variantCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern bool isWarmedUp
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void WarmUp();
    }
}
