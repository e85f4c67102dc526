// The kinds of serialized data a mover carries besides its scalars: an enum and a nested
// serializable class.
using System;

namespace MoxelSample
{
    public enum MoverKind
    {
        Orbit = 0,
        Bob = 1,
        Still = 2,
    }

    // Stored inside each mover's own data, one level deeper than its other fields.
    [Serializable]
    public class MoverPath
    {
        public float radius = 1.0f;
        public int laps;
    }
}
