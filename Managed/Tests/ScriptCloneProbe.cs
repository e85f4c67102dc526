// Script side of the tests of copying script components: a behaviour with serialized fields of
// several kinds is copied with Object.Instantiate, alone and on its game object, and the copy's
// fields are reported as text.
using System;
using System.Text;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    [Serializable]
    public class CloneNested
    {
        public int count;
        public string note;
    }

    public class CloneSubject : MonoBehaviour
    {
        public int number = 1;
        public string text = "default";
        public int[] values;
        public CloneNested nested = new CloneNested();
        // A behaviour on a child of the copied object, another object outside it, and the copied
        // object's own transform.
        public CloneSubject inside;
        public GameObject outside;
        public Transform self;
    }

    public static class ScriptCloneProbe
    {
        static string Described(CloneSubject s, CloneSubject template)
        {
            StringBuilder text = new StringBuilder();
            text.Append(s.number).Append(' ').Append(s.text).Append(' ');
            text.Append(s.values == null ? "null" : string.Join(",", Array.ConvertAll(s.values, v => v.ToString())));
            text.Append(' ').Append(s.nested == null ? "null" : s.nested.count + "/" + s.nested.note);
            text.Append(" arrayShared=").Append(ReferenceEquals(s.values, template.values));
            text.Append(" nestedShared=").Append(ReferenceEquals(s.nested, template.nested));
            return text.ToString();
        }

        static string Whose(Object target, Object original, Object copied)
        {
            if (target == null)
                return "null";
            if (ReferenceEquals(target, copied))
                return "copy";
            if (ReferenceEquals(target, original))
                return "original";
            return "other";
        }

        public static string InstantiateKeepsTheFieldsValues()
        {
            return BindingProbeSupport.Run(() => {
                GameObject template = BindingProbeSupport.Make("template");
                GameObject child = BindingProbeSupport.Make("child");
                child.transform.SetParent(template.transform, false);
                GameObject outside = BindingProbeSupport.Make("outside");

                CloneSubject inner = child.AddComponent<CloneSubject>();
                inner.number = 9;
                CloneSubject subject = template.AddComponent<CloneSubject>();
                subject.number = 42;
                subject.text = "hello";
                subject.values = new int[] { 3, 1, 4 };
                subject.nested = new CloneNested { count = 5, note = "deep" };
                subject.inside = inner;
                subject.outside = outside;
                subject.self = template.transform;

                StringBuilder text = new StringBuilder();
                GameObject copy = Object.Instantiate(template);
                BindingProbeSupport.Track(copy);
                CloneSubject copied = copy.GetComponent<CloneSubject>();
                CloneSubject copiedInner = copy.transform.GetChild(0).GetComponent<CloneSubject>();
                text.Append(Described(copied, subject));
                text.Append(" inside=").Append(Whose(copied.inside, inner, copiedInner));
                text.Append(" insideNumber=").Append(copiedInner.number);
                text.Append(" outside=").Append(Whose(copied.outside, outside, null));
                text.Append(" self=").Append(Whose(copied.self, template.transform, copy.transform));

                // The component form copies the component's whole game object the same way.
                CloneSubject alone = Object.Instantiate(subject);
                BindingProbeSupport.Track(alone.gameObject);
                text.Append(" | ").Append(Described(alone, subject));
                text.Append(" self=").Append(Whose(alone.self, template.transform, alone.transform));

                // The original keeps its values.
                text.Append(" | ").Append(subject.number).Append(' ').Append(subject.text);
                return text.ToString();
            });
        }
    }
}
