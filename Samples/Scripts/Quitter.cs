// The second level's only script: it reports what is left of the first level and quits the game
// after some frames.
using MoxelEngine;

namespace MoxelSample
{
    public class Quitter : MonoBehaviour
    {
        public int framesBeforeQuit = 30;

        int m_Frames;

        void Start()
        {
            SampleLog.Line(string.Format("Quitter Start movers={0} survivors={1} disables={2} destroys={3}",
                                         FindObjectsOfType<Mover>().Length, FindObjectsOfType<Survivor>().Length,
                                         Mover.disables, Mover.destroys));
        }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == framesBeforeQuit)
            {
                SampleLog.Line("Quitter quits at frame " + Time.frameCount);
                Application.Quit();
            }
        }

        void OnApplicationQuit()
        {
            SampleLog.Line("Quitter OnApplicationQuit");
        }
    }
}
