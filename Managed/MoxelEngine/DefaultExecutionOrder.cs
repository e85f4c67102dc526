// Gives a script class the order in which its callbacks run among other scripts' (lower first).
using System;

namespace MoxelEngine
{
    [AttributeUsage(AttributeTargets.Class)]
    public class DefaultExecutionOrder : Attribute
    {
        int m_Order;

        public DefaultExecutionOrder(int order)
        {
            m_Order = order;
        }

        public int order { get { return m_Order; } }
    }
}
