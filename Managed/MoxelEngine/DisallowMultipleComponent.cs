// Declares that a game object may hold only one component of the script class or of any class
// derived from it.
using System;

namespace MoxelEngine
{
    [AttributeUsage(AttributeTargets.Class, Inherited = false, AllowMultiple = false)]
    public sealed class DisallowMultipleComponent : Attribute
    {
    }
}
