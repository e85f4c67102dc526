// Script classes whose serialized fields the script serialization tests check.
using System;
using System.Collections.Generic;
using MoxelEngine;

namespace MoxelEngine.Tests
{
    public enum SerialShortEnum : short { First, Second }
    public enum SerialByteEnum : byte { First }
    public enum SerialLongEnum : long { First }

    [Serializable] public class SerialLeaf { public int leafValue; }
    [Serializable] public struct SerialPair { public float x; public string label; }
    public class PlainLeaf { public int notSerializable; }
    [Serializable] public abstract class AbstractLeaf { public int value; }

    public class FieldRulesBase : MonoBehaviour
    {
        public int baseValue;
    }

    public class FieldRulesBehaviour : FieldRulesBase
    {
        public int publicInt;
        public static int staticInt;
        public readonly int readonlyInt;
        [NonSerialized] public int nonSerializedInt;
        public const int constInt = 3;
#pragma warning disable 169, 414, 649
        private int privateInt;
        [SerializeField] private int serializedPrivate;
        protected int protectedInt;
#pragma warning restore 169, 414, 649
        public Action callback;
        public Dictionary<int, int> dictionary;
        public bool flag;
        public byte octet;
        public char letter;
        public ushort word;
        public SerialShortEnum shortEnum;
        public SerialByteEnum byteEnum;
        public SerialLongEnum longEnum;
        public int[] ints;
        public List<string> strings;
        public SerialLeaf leaf;
        public SerialLeaf[] leaves;
        public List<SerialPair> pairs;
        public SerialPair pair;
        public PlainLeaf plain;
        public AbstractLeaf abstractLeaf;
        public IDisposable[] interfaces;
        public List<IDisposable> interfaceList;
        public object anything;
        public int[,] grid;
        public Vector3 position;
        public FieldRulesBehaviour other;
        public FieldRulesBehaviour[] others;
    }

    [SerializePrivateVariables]
    public class PrivateVariablesBehaviour : MonoBehaviour
    {
#pragma warning disable 169
        private int hidden;
#pragma warning restore 169
    }

    [Serializable] public class SelfNesting { public int value; public SelfNesting next; }
    public class SelfNestingBehaviour : MonoBehaviour { public SelfNesting head; }
    public class SelfReferencingScriptable : ScriptableObject { public SelfReferencingScriptable self; }

    public class DictionaryDerived : Dictionary<int, int> { public int own; }

    [Serializable]
    public class CallbackLeaf : ISerializationCallbackReceiver
    {
        public int inner;
        public void OnBeforeSerialize() {}
        public void OnAfterDeserialize() {}
    }

    public class CallbackBehaviour : FieldRulesBase, ISerializationCallbackReceiver
    {
        public CallbackLeaf leaf;
        public int value;
        public void OnBeforeSerialize() {}
        public void OnAfterDeserialize() {}
    }

    public class EmptyBehaviour : MonoBehaviour {}
    public class EmptyCallbackBehaviour : MonoBehaviour, ISerializationCallbackReceiver
    {
        public void OnBeforeSerialize() {}
        public void OnAfterDeserialize() {}
    }

    public class DepthBehaviour : MonoBehaviour { public Depth1 next; }
    [Serializable] public class Depth1 { public int number; public Depth2 next; }
    [Serializable] public class Depth2 { public int number; public Depth3 next; }
    [Serializable] public class Depth3 { public int number; public Depth4 next; }
    [Serializable] public class Depth4 { public int number; public Depth5 next; }
    [Serializable] public class Depth5 { public int number; public Depth6 next; }
    [Serializable] public class Depth6 { public int number; public Depth7 next; }
    [Serializable] public class Depth7 { public int number; public Depth8 next; }
    [Serializable] public class Depth8 { public Depth9 next; public int number; public int[] numbers; public List<int> list; public string text; public Vector3 point; public FieldRulesBehaviour reference; }
    [Serializable] public class Depth9 { public int number; }

    public class FanBehaviour : MonoBehaviour { public Fan0 root; }
    [Serializable] public class Fan0 { public Fan1 f0; public Fan1 f1; public Fan1 f2; public Fan1 f3; public Fan1 f4; public Fan1 f5; public Fan1 f6; public Fan1 f7; }
    [Serializable] public class Fan1 { public Fan2 f0; public Fan2 f1; public Fan2 f2; public Fan2 f3; public Fan2 f4; public Fan2 f5; public Fan2 f6; public Fan2 f7; }
    [Serializable] public class Fan2 { public Fan3 f0; public Fan3 f1; public Fan3 f2; public Fan3 f3; public Fan3 f4; public Fan3 f5; public Fan3 f6; public Fan3 f7; }
    [Serializable] public class Fan3 { public Fan4 f0; public Fan4 f1; public Fan4 f2; public Fan4 f3; public Fan4 f4; public Fan4 f5; public Fan4 f6; public Fan4 f7; }
    [Serializable] public class Fan4 { public Fan5 f0; public Fan5 f1; public Fan5 f2; public Fan5 f3; public Fan5 f4; public Fan5 f5; public Fan5 f6; public Fan5 f7; }
    [Serializable] public class Fan5 { public Fan6 f0; public Fan6 f1; public Fan6 f2; public Fan6 f3; public Fan6 f4; public Fan6 f5; public Fan6 f6; public Fan6 f7; }
    [Serializable] public class Fan6 { public Fan7 f0; public Fan7 f1; public Fan7 f2; public Fan7 f3; public Fan7 f4; public Fan7 f5; public Fan7 f6; public Fan7 f7; }
    [Serializable] public class Fan7 { public int leafValue; }
}
