// The script of every object of the frame benchmark: each frame it adds the frame's delta to its
// clock and puts its object at (sin t, 0, cos t).
using System;
using MoxelEngine;

namespace MoxelBench
{
    public class Spinner : MonoBehaviour
    {
        float m_Clock;

        void Update()
        {
            m_Clock += Time.deltaTime;
            transform.localPosition = new Vector3((float)Math.Sin(m_Clock), 0.0f, (float)Math.Cos(m_Clock));
        }
    }
}
