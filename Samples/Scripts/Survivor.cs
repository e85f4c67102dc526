// Kept across the scene change: it asks not to be destroyed when the first level goes, and reports
// each scene it sees loaded and how many frames it lived.
using MoxelEngine;
using MoxelEngine.SceneManagement;

namespace MoxelSample
{
    public class Survivor : MonoBehaviour
    {
        int m_Frames;

        void Awake()
        {
            DontDestroyOnLoad(gameObject);
            SceneManager.sceneLoaded += OnSceneLoaded;
            SampleLog.Line("Survivor Awake");
        }

        void OnSceneLoaded(Scene scene, LoadSceneMode mode)
        {
            SampleLog.Line(string.Format("Survivor saw scene {0} loaded ({1}) after {2} frames", scene.buildIndex, mode,
                                         m_Frames));
        }

        void Update()
        {
            ++m_Frames;
        }

        void OnDestroy()
        {
            SceneManager.sceneLoaded -= OnSceneLoaded;
            SampleLog.Line("Survivor OnDestroy after " + m_Frames + " frames");
        }
    }
}
