// Script side of the Transform binding tests: builds small hierarchies from script, moves and
// re-parents them through the public API (and the exact natives behind it) and reports what it
// read back as text. Every game object it makes is destroyed before it returns.
using System;
using System.Collections.Generic;
using System.Text;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public static class TransformProbe
    {
        static GameObject Make(string name) { return BindingProbeSupport.Make(name); }
        static string Run(Func<string> body) { return BindingProbeSupport.Run(body); }

        static Transform MakeChild(string name, Transform parent)
        {
            Transform t = Make(name).transform;
            t.SetParent(parent, false);
            return t;
        }

        static string F(Vector3 v) { return BindingProbeSupport.F(v); }
        static string F(Quaternion q) { return BindingProbeSupport.F(q); }

        static float Dot(Quaternion a, Quaternion b)
        {
            return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
        }

        static Quaternion AboutY(float degrees)
        {
            float half = degrees * 0.5f * (float)Math.PI / 180.0f;
            return BindingProbeSupport.Q(0, (float)Math.Sin(half), 0, (float)Math.Cos(half));
        }

        // A child of a parent at (1, 2, 3), turned 90 degrees about y and scaled by 2, placed at
        // the world position (5, 0, 0): its world position, local position, and world point of
        // the local point (1, 0, 0), and the lossy scale.
        public static string WorldPositionUnderATurnedScaledParent()
        {
            return Run(() => {
                Transform parent = Make("parent").transform;
                parent.position = new Vector3(1, 2, 3);
                parent.rotation = AboutY(90);
                parent.localScale = new Vector3(2, 2, 2);
                Transform child = MakeChild("child", parent);
                child.position = new Vector3(5, 0, 0);
                return F(child.position) + " " + F(child.localPosition) + " " +
                       F(parent.TransformPoint(new Vector3(1, 0, 0))) + " " +
                       F(parent.InverseTransformPoint(new Vector3(1, 2, 1))) + " " +
                       F(parent.TransformDirection(new Vector3(1, 0, 0))) + " " +
                       F(parent.TransformVector(new Vector3(1, 0, 0))) + " " +
                       F(parent.InverseTransformVector(new Vector3(0, 0, -2))) + " " +
                       F(parent.InverseTransformDirection(new Vector3(0, 0, -1))) + " " + F(child.lossyScale);
            });
        }

        // hasChanged: set at creation, kept clear by writes of the value already there, set by a
        // write of a new value and by a move of the parent.
        public static string HasChangedFollowsRealChanges()
        {
            return Run(() => {
                Transform parent = Make("parent").transform;
                Transform child = MakeChild("child", parent);
                StringBuilder text = new StringBuilder();
                text.Append(child.hasChanged);
                parent.hasChanged = false;
                child.hasChanged = false;
                child.position = child.position;
                child.localPosition = child.localPosition;
                child.rotation = child.rotation;
                child.localRotation = child.localRotation;
                child.localScale = child.localScale;
                text.Append(" ").Append(child.hasChanged);
                child.localPosition = new Vector3(0, 1, 0);
                text.Append(" ").Append(child.hasChanged).Append(" ").Append(parent.hasChanged);
                child.hasChanged = false;
                parent.position = new Vector3(0, 0, 4);
                text.Append(" ").Append(child.hasChanged);
                return text.ToString();
            });
        }

        // The managed byte 2 counts as true.
        public static string HasChangedTakesAnyNonZeroByte()
        {
            return Run(() => {
                Transform t = Make("t").transform;
                t.hasChanged = false;
                BindingProbeSupport.CallInternal(typeof(Transform), t, "set_hasChanged", (object)ByteTwo());
                return t.hasChanged.ToString();
            });
        }

        // A bool whose byte is 2.
        static unsafe bool ByteTwo()
        {
            byte two = 2;
            return *(bool*)&two;
        }

        public static string LocalRotationIsNormalised()
        {
            return Run(() => {
                Transform t = Make("t").transform;
                StringBuilder text = new StringBuilder();
                foreach (Quaternion q in new Quaternion[] {BindingProbeSupport.Q(0, 0, 0, 0), BindingProbeSupport.Q(0, 0, 0, 2),
                                                BindingProbeSupport.Q(1, 1, 1, 1)})
                {
                    t.localRotation = q;
                    text.Append(F(t.localRotation)).Append(' ');
                }
                return text.ToString().TrimEnd();
            });
        }

        // Euler angles in each rotation order rebuild the rotation they were read from; an order
        // outside 0..5 reads as zeros.
        public static string EulerAnglesRoundTripInEveryOrder()
        {
            return Run(() => {
                Transform t = Make("t").transform;
                Transform check = Make("check").transform;
                StringBuilder text = new StringBuilder();
                for (int order = 0; order < 6; ++order)
                {
                    Vector3 degrees = new Vector3(30, 45, 60);
                    BindingProbeSupport.CallInternal(typeof(Transform), t, "INTERNAL_CALL_SetLocalEulerAngles",
                                                     degrees, order);
                    object[] arguments = {order, null};
                    BindingProbeSupport.CallInternal(typeof(Transform), t, "INTERNAL_CALL_GetLocalEulerAngles",
                                                     arguments);
                    Vector3 read = (Vector3)arguments[1];
                    BindingProbeSupport.CallInternal(typeof(Transform), check, "INTERNAL_CALL_SetLocalEulerAngles",
                                                     read, order);
                    text.Append(Math.Abs(Dot(t.localRotation, check.localRotation)) > 0.99999f ? "same " : "differs ");
                }
                foreach (int order in new[] {6, -1})
                {
                    object[] arguments = {order, new Vector3(9, 9, 9)};
                    BindingProbeSupport.CallInternal(typeof(Transform), t, "INTERNAL_CALL_GetLocalEulerAngles",
                                                     arguments);
                    text.Append(F((Vector3)arguments[1])).Append(' ');
                }
                t.localEulerAngles = new Vector3(0, 90, 0);
                text.Append(F(t.localRotation));
                return text.ToString();
            });
        }

        // A zero or short axis leaves RotateAroundLocal's rotation alone; RotateAround normalises
        // any axis that is not zero.
        public static string RotationsAboutAnAxis()
        {
            return Run(() => {
                Transform t = Make("t").transform;
                StringBuilder text = new StringBuilder();
                const float quarter = (float)(Math.PI / 2);
                foreach (Vector3 axis in new[] {new Vector3(0, 0, 0), new Vector3(0.001f, 0, 0)})
                {
                    t.localRotation = BindingProbeSupport.Q(0, 0, 0, 1);
                    t.hasChanged = false;
                    BindingProbeSupport.CallInternal(typeof(Transform), t, "INTERNAL_CALL_RotateAroundLocal", axis,
                                                     quarter);
                    text.Append(F(t.localRotation)).Append(' ').Append(t.hasChanged).Append(' ');
                }
                foreach (Vector3 axis in new[] {new Vector3(0, 0, 0), new Vector3(0.001f, 0, 0)})
                {
                    t.localRotation = BindingProbeSupport.Q(0, 0, 0, 1);
                    BindingProbeSupport.CallInternal(typeof(Transform), t, "INTERNAL_CALL_RotateAround", axis, quarter);
                    text.Append(F(t.localRotation)).Append(' ');
                }
                t.localRotation = BindingProbeSupport.Q(0, 0, 0, 1);
                t.position = new Vector3(3, 0, 0);
                t.Rotate(new Vector3(0, 2, 0), 90);
                text.Append(F(t.rotation)).Append(' ').Append(F(t.position));
                return text.ToString();
            });
        }

        public static string LookAtTurnsTheForwardAxis()
        {
            return Run(() => {
                Transform t = Make("t").transform;
                t.position = new Vector3(1, 1, 1);
                StringBuilder text = new StringBuilder();
                t.LookAt(new Vector3(1, 1, 5));
                text.Append(F(t.rotation)).Append(' ');
                t.LookAt(new Vector3(4, 1, 1));
                text.Append(F(t.TransformDirection(new Vector3(0, 0, 1)))).Append(' ');
                t.hasChanged = false;
                Quaternion before = t.rotation;
                t.LookAt(t.position);
                text.Append(F(t.rotation) == F(before)).Append(' ').Append(t.hasChanged).Append(' ');
                // Straight up along worldUp: the shortest arc turns forward onto +y.
                t.rotation = BindingProbeSupport.Q(0, 0, 0, 1);
                t.LookAt(new Vector3(1, 7, 1), new Vector3(0, 1, 0));
                text.Append(F(t.TransformDirection(new Vector3(0, 0, 1))));
                return text.ToString();
            });
        }

        public static string MatricesMapLocalToWorldAndBack()
        {
            return Run(() => {
                Transform t = Make("t").transform;
                t.position = new Vector3(1, 2, 3);
                t.rotation = AboutY(90);
                t.localScale = new Vector3(2, 1, 1);
                Matrix4x4 toWorld = t.localToWorldMatrix;
                Matrix4x4 toLocal = t.worldToLocalMatrix;
                StringBuilder text = new StringBuilder();
                // Column 3 holds the translation, the last row 0, 0, 0, 1.
                text.Append(F(new Vector3(toWorld.m03, toWorld.m13, toWorld.m23))).Append(' ');
                text.Append(F(new Vector3(toWorld.m30, toWorld.m31, toWorld.m32))).Append(BindingProbeSupport.F(toWorld.m33)).Append(' ');
                text.Append(F(new Vector3(toWorld.m00, toWorld.m10, toWorld.m20))).Append(' ');
                text.Append(F(new Vector3(toLocal.m03, toLocal.m13, toLocal.m23)));
                return text.ToString();
            });
        }

        public static string SetPositionAndRotationSetsBoth()
        {
            return Run(() => {
                Transform parent = Make("parent").transform;
                parent.position = new Vector3(0, 5, 0);
                Transform child = MakeChild("child", parent);
                child.SetPositionAndRotation(new Vector3(1, 1, 1), AboutY(180));
                return F(child.position) + " " + F(child.localPosition) + " " + F(child.rotation);
            });
        }

        static string ChildNames(Transform parent)
        {
            StringBuilder text = new StringBuilder();
            foreach (Transform child in parent)
                text.Append(text.Length > 0 ? "," : "").Append(child.name);
            return text.ToString();
        }

        // GetChild inside and outside the child list.
        public static string GetChildIsBoundsChecked()
        {
            return Run(() => {
                Transform parent = Make("parent").transform;
                Transform a = MakeChild("a", parent);
                MakeChild("b", parent);
                MakeChild("c", parent);
                StringBuilder text = new StringBuilder();
                for (int i = 0; i < parent.childCount; ++i)
                    text.Append(parent.GetChild(i).name).Append(' ');
                text.Append(parent.GetChildCount()).Append(' ');
                text.Append(BindingProbeSupport.Outcome(() => parent.GetChild(-1))).Append(' ');
                text.Append(BindingProbeSupport.Outcome(() => parent.GetChild(3))).Append(' ');
                text.Append(BindingProbeSupport.Outcome(() => a.GetChild(0)));
                return text.ToString();
            });
        }

        public static string SiblingOrderMovesAndClamps()
        {
            return Run(() => {
                Transform parent = Make("parent").transform;
                Transform a = MakeChild("a", parent);
                Transform b = MakeChild("b", parent);
                Transform c = MakeChild("c", parent);
                StringBuilder text = new StringBuilder();
                a.SetSiblingIndex(-1);
                text.Append(ChildNames(parent)).Append(' ');
                b.SetSiblingIndex(99);
                text.Append(ChildNames(parent)).Append(' ');
                b.SetAsFirstSibling();
                text.Append(ChildNames(parent)).Append(' ');
                c.SetAsLastSibling();
                text.Append(ChildNames(parent)).Append(' ');
                text.Append(b.GetSiblingIndex()).Append(a.GetSiblingIndex()).Append(c.GetSiblingIndex()).Append(' ');
                parent.SetSiblingIndex(3);
                text.Append(parent.GetSiblingIndex());
                return text.ToString();
            });
        }

        // Paths of child names, "..", the empty and the null path, and inactive children.
        public static string FindFollowsPaths()
        {
            return Run(() => {
                Transform root = Make("root").transform;
                Transform a = MakeChild("a", root);
                MakeChild("a1", a);
                Transform b = MakeChild("b", root);
                Transform hidden = MakeChild("hidden", b);
                hidden.gameObject.SetActive(false);
                StringBuilder text = new StringBuilder();
                foreach (string path in new[] {"a/a1", "", null, "zzz", "b/hidden", "a/zzz", ".."})
                    text.Append(BindingProbeSupport.NameOf(root.Find(path))).Append(' ');
                text.Append(BindingProbeSupport.NameOf(a.Find("../b"))).Append(' ');
                text.Append(BindingProbeSupport.NameOf(a.Find("..")));
                return text.ToString();
            });
        }

        public static string IsChildOfAncestry()
        {
            return Run(() => {
                Transform root = Make("root").transform;
                Transform a = MakeChild("a", root);
                Transform a1 = MakeChild("a1", a);
                Transform b = MakeChild("b", root);
                GameObject goneObject = new GameObject("gone");
                Transform gone = goneObject.transform;
                Object.DestroyImmediate(goneObject);
                return a1.IsChildOf(a1) + " " + a1.IsChildOf(root) + " " + a1.IsChildOf(b) + " " +
                       root.IsChildOf(a1) + " " + BindingProbeSupport.Outcome(() => a1.IsChildOf(null)) + " " +
                       BindingProbeSupport.Outcome(() => a1.IsChildOf(gone)) + " " +
                       BindingProbeSupport.Outcome(() => gone.IsChildOf(root)) + " " + a1.root.name;
            });
        }

        // The former children become roots in their sibling order, keeping their world poses.
        public static string DetachChildrenKeepsWorldPoses()
        {
            return Run(() => {
                Transform parent = Make("parent").transform;
                parent.position = new Vector3(1, 0, 0);
                parent.localScale = new Vector3(2, 2, 2);
                parent.rotation = AboutY(90);
                Transform a = MakeChild("a", parent);
                Transform b = MakeChild("b", parent);
                a.localPosition = new Vector3(1, 0, 0);
                b.localPosition = new Vector3(0, 1, 0);
                parent.DetachChildren();
                return parent.childCount + " " + BindingProbeSupport.NameOf(a.parent) + " " +
                       BindingProbeSupport.NameOf(b.parent) + " " + F(a.position) + " " + F(b.position) + " " +
                       F(a.localScale) + " " + F(a.rotation) + " " + (a.GetSiblingIndex() + b.GetSiblingIndex());
            });
        }

        // With worldPositionStays the world pose stays, without it the local one.
        public static string SetParentKeepsTheAskedPose()
        {
            return Run(() => {
                Transform parent = Make("parent").transform;
                parent.position = new Vector3(0, 10, 0);
                Transform kept = Make("kept").transform;
                Transform local = Make("local").transform;
                kept.position = new Vector3(1, 1, 1);
                local.position = new Vector3(1, 1, 1);
                kept.SetParent(parent, true);
                local.SetParent(parent, false);
                Transform viaProperty = Make("viaProperty").transform;
                viaProperty.position = new Vector3(2, 2, 2);
                viaProperty.parent = parent;
                return F(kept.position) + " " + F(kept.localPosition) + " " + F(local.position) + " " +
                       F(local.localPosition) + " " + F(viaProperty.localPosition) + " " +
                       BindingProbeSupport.NameOf(viaProperty.parent) + " " + parent.childCount;
            });
        }

        // A transform taken out of its parent becomes the root of a hierarchy just its size.
        public static string UnparentingMakesAHierarchyOfTheSubtree()
        {
            return Run(() => {
                Transform root = Make("root").transform;
                root.position = new Vector3(0, 3, 0);
                Transform a = MakeChild("a", root);
                MakeChild("a1", a);
                MakeChild("a2", a);
                MakeChild("b", root);
                a.localPosition = new Vector3(1, 0, 0);
                string before = root.hierarchyCount + " " + a.hierarchyCount;
                a.parent = null;
                return before + " " + a.hierarchyCount + " " + a.hierarchyCapacity + " " + root.hierarchyCount + " " +
                       F(a.position) + " " + BindingProbeSupport.NameOf(a.parent);
            });
        }

        // Asking for less than the count gives the count (with the warning); the current capacity
        // changes nothing.
        public static string HierarchyCapacityNeverGoesBelowTheCount()
        {
            return Run(() => {
                Transform root = Make("root").transform;
                for (int i = 0; i < 4; ++i)
                    MakeChild("c" + i, root);
                StringBuilder text = new StringBuilder();
                root.hierarchyCapacity = 0;
                text.Append(root.hierarchyCapacity).Append(' ').Append(root.hierarchyCount).Append(' ');
                root.hierarchyCapacity = 12;
                text.Append(root.hierarchyCapacity).Append(' ');
                root.GetChild(2).hierarchyCapacity = 12;
                text.Append(root.hierarchyCapacity).Append(' ').Append(ChildNames(root));
                return text.ToString();
            });
        }

        // Every spatial and hierarchy native on a transform whose engine object is gone.
        public static string DestroyedTransformRaises()
        {
            GameObject go = new GameObject("gone");
            Transform t = go.transform;
            Object.DestroyImmediate(go);
            StringBuilder text = new StringBuilder();
            Action[] calls = {
                () => { Vector3 v = t.position; },
                () => { t.position = new Vector3(); },
                () => { Vector3 v = t.localPosition; },
                () => { t.localScale = new Vector3(); },
                () => { Quaternion q = t.rotation; },
                () => { t.localRotation = BindingProbeSupport.Q(0, 0, 0, 1); },
                () => { Vector3 v = t.localEulerAngles; },
                () => { Matrix4x4 m = t.localToWorldMatrix; },
                () => t.LookAt(new Vector3(1, 0, 0)),
                () => t.Rotate(new Vector3(1, 0, 0), 3),
                () => t.TransformPoint(new Vector3()),
                () => { bool b = t.hasChanged; },
                () => { Transform p = t.parent; },
                () => t.SetParent(null, true),
                () => { int c = t.childCount; },
                () => t.GetChild(0),
                () => t.DetachChildren(),
                () => t.SetAsFirstSibling(),
                () => t.GetSiblingIndex(),
                () => t.Find(""),
                () => { int c = t.hierarchyCapacity; },
                () => { Transform r = t.root; },
            };
            foreach (Action call in calls)
                text.Append(BindingProbeSupport.Outcome(call)).Append(';');
            return text.ToString();
        }
    }
}
