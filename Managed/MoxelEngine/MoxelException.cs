// The exception the engine raises for misuse that no system exception describes.
using System;

namespace MoxelEngine
{
    public class MoxelException : Exception
    {
        public MoxelException() {}
        public MoxelException(string message) : base(message) {}
        public MoxelException(string message, Exception inner) : base(message, inner) {}
    }
}
