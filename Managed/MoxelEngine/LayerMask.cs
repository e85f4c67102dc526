// A set of layers as a bit mask.
namespace MoxelEngine
{
    public struct LayerMask
    {
        int m_Mask;

        public int value { get { return m_Mask; } set { m_Mask = value; } }

        public static implicit operator int(LayerMask mask)
        {
            return mask.m_Mask;
        }

        public static implicit operator LayerMask(int bits)
        {
            LayerMask mask;
            mask.m_Mask = bits;
            return mask;
        }
    }
}
