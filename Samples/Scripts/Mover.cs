// One of the level's few hundred moving objects. Its fields come from the level data; each frame it
// advances its own clock by the frame's delta times its speed and puts its object on a circle of
// its path's radius around its offset. The callbacks of every mover are counted together, and a
// watched mover also logs each first callback, so that the log shows their order across objects.
using System;
using System.Globalization;
using MoxelEngine;

namespace MoxelSample
{
    public class Mover : MonoBehaviour
    {
        public float speed;
        public Vector3 offset;
        public MoverKind kind;
        public string label;
        public int[] steps;
        public Mover partner;
        public MoverPath path = new MoverPath();
        public bool watched;

        float m_Clock;
        bool m_Updated;
        bool m_LateUpdated;
        bool m_FixedUpdated;

        public static int awakes;
        public static int enables;
        public static int starts;
        public static int updates;
        public static int lateUpdates;
        public static int fixedUpdates;
        public static int disables;
        public static int destroys;

        void Awake()
        {
            ++awakes;
            Watch("Awake");
        }

        void OnEnable()
        {
            ++enables;
            Watch("OnEnable");
        }

        void Start()
        {
            ++starts;
            Watch("Start " + Describe());
        }

        void Update()
        {
            ++updates;
            m_Clock += Time.deltaTime * speed;
            float radius = path != null ? path.radius : 0.0f;
            transform.localPosition = new Vector3(offset.x + (float)Math.Sin(m_Clock) * radius, offset.y,
                                                  offset.z + (float)Math.Cos(m_Clock) * radius);
            if (!m_Updated)
                Watch("Update frame " + Time.frameCount);
            m_Updated = true;
        }

        void LateUpdate()
        {
            ++lateUpdates;
            if (!m_LateUpdated)
                Watch("LateUpdate frame " + Time.frameCount);
            m_LateUpdated = true;
        }

        void FixedUpdate()
        {
            ++fixedUpdates;
            if (!m_FixedUpdated)
                Watch("FixedUpdate frame " + Time.frameCount);
            m_FixedUpdated = true;
        }

        void OnDisable()
        {
            ++disables;
            Watch("OnDisable");
        }

        void OnDestroy()
        {
            ++destroys;
            Watch("OnDestroy");
        }

        // The stored fields as one line: label, speed, offset, kind, steps, partner's label, path.
        public string Describe()
        {
            CultureInfo c = CultureInfo.InvariantCulture;
            string stepText = steps == null ? "null" : string.Join(",", Array.ConvertAll(steps, s => s.ToString(c)));
            string partnerText = partner == null ? "none" : partner.label;
            string pathText = path == null ? "null" : path.radius.ToString("R", c) + "/" + path.laps.ToString(c);
            return string.Format(c, "label={0} speed={1} offset=({2},{3},{4}) kind={5} steps={6} partner={7} path={8}",
                                 label, speed.ToString("R", c), offset.x.ToString("R", c), offset.y.ToString("R", c),
                                 offset.z.ToString("R", c), kind, stepText, partnerText, pathText);
        }

        void Watch(string what)
        {
            if (watched)
                SampleLog.Line(what + " " + label);
        }
    }
}
