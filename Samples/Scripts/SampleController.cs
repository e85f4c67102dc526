// The first level's controller. It checks the level's data once every object has woken, clones
// the template mover as a prefab is cloned, waits in a coroutine, throws once from Update on
// purpose (the engine logs the exception with its managed stack trace and the game goes on) and,
// once the coroutine resumed and enough frames passed, loads the second level. It also awaits a
// task: the continuation comes back to the main thread through the engine's synchronization
// context in a later frame.
using System.Collections;
using System.Globalization;
using System.Threading;
using System.Threading.Tasks;
using MoxelEngine;
using MoxelEngine.SceneManagement;

namespace MoxelSample
{
    public class SampleController : MonoBehaviour
    {
        public Mover template;
        public int moverCount;
        public int framesInLevel = 60;
        public float coroutineWait = 0.05f;
        public int throwAtFrame = 3;

        int m_Frames;
        int m_FixedSteps;
        bool m_Resumed;
        bool m_Leaving;

        void Awake()
        {
            SampleLog.Line("Controller Awake");
        }

        void OnEnable()
        {
            SampleLog.Line("Controller OnEnable");
        }

        void Start()
        {
            SampleLog.Line(string.Format("Controller Start awakes={0} enables={1}", Mover.awakes, Mover.enables));
            CheckData();
            if (template != null)
            {
                Mover clone = Instantiate(template);
                clone.name = template.name + " (clone)";
                SampleLog.Line("Controller cloned " + clone.name + " " + clone.Describe());
            }
            StartCoroutine(WaitThenResume());
            AwaitATask();
        }

        async void AwaitATask()
        {
            int startFrame = Time.frameCount;
            int mainThread = Thread.CurrentThread.ManagedThreadId;
            // The delay completes on a worker thread; what follows the await is posted back.
            await Task.Delay(20);
            SampleLog.Line(string.Format("Controller awaited a task from frame {0} to frame {1} mainThread={2}",
                                         startFrame, Time.frameCount,
                                         Thread.CurrentThread.ManagedThreadId == mainThread));
        }

        // What the level's movers hold, summed over all of them, so that a reader can compare it
        // with what the data was written with.
        void CheckData()
        {
            Mover[] movers = FindObjectsOfType<Mover>();
            double speedSum = 0.0;
            long stepSum = 0;
            int partnered = 0;
            int withPath = 0;
            foreach (Mover mover in movers)
            {
                speedSum += mover.speed;
                if (mover.steps != null)
                    foreach (int step in mover.steps)
                        stepSum += step;
                if (mover.partner != null && mover.partner != mover)
                    ++partnered;
                if (mover.path != null && mover.path.laps >= 0)
                    ++withPath;
            }
            SampleLog.Line(string.Format(CultureInfo.InvariantCulture,
                                         "Controller data movers={0} speedSum={1:F3} stepSum={2} partnered={3} paths={4}",
                                         movers.Length, speedSum, stepSum, partnered, withPath));
            if (movers.Length != moverCount || template == null)
                SampleLog.Error(string.Format("The level holds {0} movers and {1} template; it was built with {2} and one",
                                              movers.Length, template == null ? "no" : "a", moverCount));
        }

        IEnumerator WaitThenResume()
        {
            SampleLog.Line("Coroutine waits at frame " + Time.frameCount);
            yield return new WaitForSeconds(coroutineWait);
            SampleLog.Line("Coroutine resumed at frame " + Time.frameCount);
            m_Resumed = true;
        }

        void Update()
        {
            ++m_Frames;
            if (m_Frames == 1)
                SampleLog.Line(string.Format(CultureInfo.InvariantCulture, "Controller first Update frame={0} deltaTime={1}",
                                             Time.frameCount, Time.deltaTime));
            if (m_Frames == throwAtFrame)
                FailOnPurpose();
            if (m_Resumed && m_Frames >= framesInLevel && !m_Leaving)
            {
                m_Leaving = true;
                SampleLog.Line(string.Format(CultureInfo.InvariantCulture,
                                             "Controller leaves level 0 after {0} frames: updates={1} lateUpdates={2} " +
                                             "fixedUpdates={3} ownFixedSteps={4} fixedTime={5:R} fixedDeltaTime={6:R}",
                                             m_Frames, Mover.updates, Mover.lateUpdates, Mover.fixedUpdates,
                                             m_FixedSteps, Time.fixedTime, Time.fixedDeltaTime));
                SceneManager.LoadScene(1);
            }
        }

        void FixedUpdate()
        {
            ++m_FixedSteps;
        }

        void FailOnPurpose()
        {
            throw new SampleFailure("thrown on purpose at frame " + Time.frameCount);
        }

        void OnDisable()
        {
            SampleLog.Line("Controller OnDisable");
        }

        void OnDestroy()
        {
            SampleLog.Line("Controller OnDestroy");
        }
    }

    public class SampleFailure : System.Exception
    {
        public SampleFailure(string message) : base(message)
        {
        }
    }
}
