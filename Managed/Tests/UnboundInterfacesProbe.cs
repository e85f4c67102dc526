// Script side of the test that the player leaves the speech, Android bridge and native input
// internal calls unbound: each class declares every internal call of its script interface (their
// parameters do not matter to a call that cannot be bound), and Call invokes each one and reports
// the ones that did not fail as unbound.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;

namespace MoxelEngine.Tests
{
    public static class UnboundInterfacesProbe
    {
        static readonly Type[] s_Classes = {
            typeof(MoxelEngine.Windows.Speech.PhraseRecognitionSystem),
            typeof(MoxelEngine.Windows.Speech.PhraseRecognizer),
            typeof(MoxelEngine.Windows.Speech.DictationRecognizer),
            typeof(MoxelEngine.AndroidJNIHelper),
            typeof(MoxelEngine.AndroidJNI),
            typeof(MoxelEngineInternal.Input.NativeInputSystem),
        };

        // "<calls tried>|<names of the calls that were bound>".
        public static string CallEvery()
        {
            int tried = 0;
            List<string> bound = new List<string>();
            foreach (Type type in s_Classes)
            {
                foreach (MethodInfo method in type.GetMethods(BindingFlags.Static | BindingFlags.NonPublic |
                                                              BindingFlags.Public | BindingFlags.DeclaredOnly))
                {
                    if ((method.GetMethodImplementationFlags() & MethodImplAttributes.InternalCall) == 0)
                        continue;
                    ++tried;
                    try
                    {
                        method.Invoke(null, null);
                        bound.Add(type.FullName + "::" + method.Name);
                    }
                    catch (TargetInvocationException e)
                    {
                        if (!(e.InnerException is MissingMethodException))
                            bound.Add(type.FullName + "::" + method.Name);
                    }
                }
            }
            return tried + "|" + string.Join(",", bound.ToArray());
        }
    }
}

namespace MoxelEngine.Windows.Speech
{
    public static class PhraseRecognitionSystem
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_isSupported();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_Status();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Restart();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Shutdown();
    }
}

namespace MoxelEngine.Windows.Speech
{
    public static class PhraseRecognizer
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CreateFromKeywords();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CreateFromGrammarFile();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Start_Internal();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Stop_Internal();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Destroy();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DestroyThreaded();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void IsRunning_Internal();
    }
}

namespace MoxelEngine.Windows.Speech
{
    public static class DictationRecognizer
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_Create();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Start();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Stop();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Destroy();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DestroyThreaded();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStatus();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetAutoSilenceTimeoutSeconds();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetInitialSilenceTimeoutSeconds();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetAutoSilenceTimeoutSeconds();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetInitialSilenceTimeoutSeconds();
    }
}

namespace MoxelEngine
{
    public static class AndroidJNIHelper
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_debug();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void set_debug();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CreateJavaProxy();
    }
}

namespace MoxelEngine
{
    public static class AndroidJNI
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void AttachCurrentThread();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DetachCurrentThread();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetVersion();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void IsAssignableFrom();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Throw();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ThrowNew();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void PushLocalFrame();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void IsSameObject();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void EnsureLocalCapacity();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void IsInstanceOf();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStringUTFLength();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStringUTFChars();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStringMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallIntMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallBooleanMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallShortMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallByteMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallCharMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallLongMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStringField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetBooleanField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetByteField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetCharField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetShortField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetIntField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetLongField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticStringMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticIntMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticBooleanMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticShortMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticByteMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticCharMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticLongMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticStringField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticBooleanField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticByteField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticCharField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticShortField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticIntField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticLongField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromBooleanArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromByteArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromCharArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromShortArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromIntArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromLongArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromFloatArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromDoubleArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FromObjectArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetArrayLength();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetBooleanArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetByteArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetCharArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetShortArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetIntArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetLongArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallFloatMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallDoubleMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetFloatField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetDoubleField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticFloatMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticDoubleMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticFloatField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetStaticDoubleField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetFloatArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetDoubleArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_FindClass();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_FromReflectedMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_FromReflectedField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToReflectedMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToReflectedField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetSuperclass();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ExceptionOccurred();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_PopLocalFrame();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewGlobalRef();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewLocalRef();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_AllocObject();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewObject();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetObjectClass();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetMethodID();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetFieldID();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetStaticMethodID();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetStaticFieldID();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewStringUTF();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CallObjectMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetObjectField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CallStaticObjectMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetStaticObjectField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToBooleanArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToByteArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToCharArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToShortArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToIntArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToLongArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToFloatArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToDoubleArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_ToObjectArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewBooleanArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewByteArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewCharArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewShortArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewIntArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewLongArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewFloatArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewDoubleArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_NewObjectArray();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_GetObjectArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ExceptionDescribe();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ExceptionClear();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FatalError();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DeleteGlobalRef();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void DeleteLocalRef();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallVoidMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStringField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetObjectField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetBooleanField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetByteField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetCharField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetShortField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetIntField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetLongField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetFloatField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetDoubleField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void CallStaticVoidMethod();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticStringField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticObjectField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticBooleanField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticByteField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticCharField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticShortField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticIntField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticLongField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticFloatField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetStaticDoubleField();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetBooleanArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetByteArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetCharArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetShortArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetIntArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetLongArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetFloatArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetDoubleArrayElement();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetObjectArrayElement();
    }
}

namespace MoxelEngineInternal.Input
{
    public static class NativeInputSystem
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SendInput();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetDeviceConfiguration();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void GetControlConfiguration();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void SetPollingFrequencyInternal();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void get_zeroEventTime();
    }
}
