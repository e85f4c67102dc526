// The speech recognisers of the platforms that have one; the engine raises their events. The
// Linux player has no speech service, so no recogniser ever starts there.
using System;
using System.Runtime.InteropServices;

namespace MoxelEngine.Windows.Speech
{
    public enum SpeechError
    {
        NoError = 0,
        UnknownError = 6,
    }

    public enum SpeechSystemStatus
    {
        Stopped = 0,
        Running = 1,
        Failed = 2,
    }

    public sealed class DictationRecognizer
    {
        public event Action<string> DictationHypothesis;
        public event Action<string> DictationResult;
        public event Action<int> DictationComplete;
        public event Action<string, int> DictationError;

        void DictationRecognizer_InvokeHypothesisGeneratedEvent(string keyword)
        {
            if (DictationHypothesis != null)
                DictationHypothesis(keyword);
        }

        void DictationRecognizer_InvokeResultGeneratedEvent(string keyword, int confidence)
        {
            if (DictationResult != null)
                DictationResult(keyword);
        }

        void DictationRecognizer_InvokeCompletedEvent(int cause)
        {
            if (DictationComplete != null)
                DictationComplete(cause);
        }

        void DictationRecognizer_InvokeErrorEvent(string error, int hresult)
        {
            if (DictationError != null)
                DictationError(error, hresult);
        }
    }

    public static class PhraseRecognitionSystem
    {
        public static event Action<SpeechError> OnError;
        public static event Action<SpeechSystemStatus> OnStatusChanged;

        static void PhraseRecognitionSystem_InvokeErrorEvent(SpeechError errorCode)
        {
            if (OnError != null)
                OnError(errorCode);
        }

        static void PhraseRecognitionSystem_InvokeStatusChangedEvent(SpeechSystemStatus status)
        {
            if (OnStatusChanged != null)
                OnStatusChanged(status);
        }
    }

    public abstract class PhraseRecognizer
    {
        public event Action<string> OnPhraseRecognized;

        void InvokePhraseRecognizedEvent(string text, int confidence, string[] semanticMeanings)
        {
            if (OnPhraseRecognized != null)
                OnPhraseRecognized(text);
        }

        // The semantic meanings of a phrase, "key=value" for each of the count UTF-8 pairs.
        static string[] MarshalSemanticMeaning(IntPtr keys, IntPtr values, int count)
        {
            string[] meanings = new string[count];
            for (int i = 0; i < count; ++i)
            {
                string key = Marshal.PtrToStringAnsi(Marshal.ReadIntPtr(keys, i * IntPtr.Size));
                string value = Marshal.PtrToStringAnsi(Marshal.ReadIntPtr(values, i * IntPtr.Size));
                meanings[i] = key + "=" + value;
            }
            return meanings;
        }
    }
}
