// The mixed script object of the script serialization benchmarks, and Mono's BinaryFormatter round
// trip of it. BinaryFormatter cannot store engine objects, so a surrogate stores each reference as
// a number and reads it back as a wrapper of no engine object.
using System;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using MoxelEngine;

namespace MoxelBenchmarks
{
    [Serializable]
    public struct Point
    {
        public float x;
        public float y;
        public float z;
        public int id;
    }

    [Serializable]
    public class MixedObject
    {
        public int i0, i1, i2, i3, i4, i5, i6, i7, i8, i9;
        public float f0, f1, f2, f3, f4;
        public double real;
        public long wide;
        public bool flag;
        public byte octet;
        public short small;
        public float[] samples;
        public string[] names;
        public Point[] points;
        public GameObject[] references;

        public void Fill(int sampleCount, int nameCount, int pointCount, int referenceCount)
        {
            i0 = 1; i1 = 2; i2 = 3; i3 = 4; i4 = 5; i5 = 6; i6 = 7; i7 = 8; i8 = 9; i9 = 10;
            f0 = 0.5f; f1 = 1.5f; f2 = 2.5f; f3 = 3.5f; f4 = 4.5f;
            real = 0.25;
            wide = 0x123456789AL;
            flag = true;
            octet = 7;
            small = -3;
            samples = new float[sampleCount];
            for (int i = 0; i < sampleCount; i++)
                samples[i] = i * 0.5f;
            names = new string[nameCount];
            for (int i = 0; i < nameCount; i++)
                names[i] = "name-" + i;
            points = new Point[pointCount];
            for (int i = 0; i < pointCount; i++)
                points[i] = new Point { x = i, y = i + 1, z = i + 2, id = i };
            references = new GameObject[referenceCount];
        }

        public int Checksum()
        {
            return i0 + i9 + samples.Length + names.Length + points.Length + references.Length + (int)samples[samples.Length - 1] +
                   points[points.Length - 1].id + names[names.Length - 1].Length;
        }
    }

    sealed class ReferenceSurrogate : ISerializationSurrogate
    {
        public void GetObjectData(object value, SerializationInfo info, StreamingContext context)
        {
            info.AddValue("id", value.GetHashCode());
        }

        public object SetObjectData(object value, SerializationInfo info, StreamingContext context,
                                    ISurrogateSelector selector)
        {
            info.GetInt32("id");
            return value;
        }
    }

    public static class Formatter
    {
        static readonly BinaryFormatter s_Formatter = MakeFormatter();

        static BinaryFormatter MakeFormatter()
        {
            var selector = new SurrogateSelector();
            selector.AddSurrogate(typeof(GameObject), new StreamingContext(StreamingContextStates.All),
                                  new ReferenceSurrogate());
            return new BinaryFormatter { SurrogateSelector = selector };
        }
        static readonly MemoryStream s_Stream = new MemoryStream();

        // Serializes and deserializes; the copy's checksum.
        public static int RoundTrip(MixedObject value)
        {
            s_Stream.SetLength(0);
            s_Formatter.Serialize(s_Stream, value);
            s_Stream.Position = 0;
            var copy = (MixedObject)s_Formatter.Deserialize(s_Stream);
            return copy.Checksum();
        }
    }
}
