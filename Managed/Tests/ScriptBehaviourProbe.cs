// Script classes for the script component tests: requirements, single inclusion, and classes a
// script asset cannot use (abstract, generic, interface, not a behaviour).
using System;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public class PlainBehaviour : MonoBehaviour
    {
        // Counts constructor runs.
        public static int s_Constructed;

        public PlainBehaviour()
        {
            ++s_Constructed;
        }
    }

    [RequireComponent(typeof(PlainBehaviour))]
    public class NeedsPlain : MonoBehaviour
    {
    }

    [DisallowMultipleComponent]
    public class SingleBase : MonoBehaviour
    {
    }

    public class SingleDerived : SingleBase
    {
    }

    public class ThrowingBehaviour : MonoBehaviour
    {
        public ThrowingBehaviour()
        {
            throw new InvalidOperationException("constructor refused");
        }
    }

    public abstract class AbstractBehaviour : MonoBehaviour
    {
    }

    public class GenericBehaviour<T> : MonoBehaviour
    {
    }

    public interface IBehaviourLike
    {
    }

    public class NotABehaviour
    {
    }

    public class Outer
    {
        public class Inner : MonoBehaviour
        {
        }
    }
}

namespace Probe.Sub
{
    public class PlainBehaviour : MoxelEngine.MonoBehaviour
    {
    }
}
