// The record of the JSON benchmarks: scalars, a string, a float array, a string array and a list of
// serializable structs, written and read by JsonUtility.
using System;
using System.Collections.Generic;

namespace MoxelBenchmarks
{
    [Serializable]
    public class JsonRecord
    {
        public int id;
        public float speed;
        public bool active;
        public string title;
        public float[] samples;
        public string[] tags;
        public List<Point> points;

        public void Fill(int sampleCount, int tagCount, int pointCount)
        {
            id = 42;
            speed = 1.25f;
            active = true;
            title = "record";
            samples = new float[sampleCount];
            for (int i = 0; i < sampleCount; i++)
                samples[i] = i * 0.5f;
            tags = new string[tagCount];
            for (int i = 0; i < tagCount; i++)
                tags[i] = "tag-" + i;
            points = new List<Point>(pointCount);
            for (int i = 0; i < pointCount; i++)
                points.Add(new Point { x = i, y = i + 1, z = i + 2, id = i });
        }
    }
}
