// The main thread's synchronization context: work posted to it from any thread (continuations of
// awaited tasks, for one) runs on the main thread when the engine calls ExecuteTasks once a frame.
using System;
using System.Collections.Generic;
using System.Threading;

namespace MoxelEngine
{
    public sealed class MoxelSynchronizationContext : SynchronizationContext
    {
        struct WorkRequest
        {
            public SendOrPostCallback callback;
            public object state;
            public ManualResetEvent waitHandle;
        }

        readonly List<WorkRequest> m_Queue = new List<WorkRequest>();
        readonly int m_MainThreadID;

        MoxelSynchronizationContext(int mainThreadID)
        {
            m_MainThreadID = mainThreadID;
        }

        // Runs at once on the main thread; from another thread it waits until the main thread ran it.
        public override void Send(SendOrPostCallback callback, object state)
        {
            if (Thread.CurrentThread.ManagedThreadId == m_MainThreadID)
            {
                callback(state);
                return;
            }
            using (ManualResetEvent done = new ManualResetEvent(false))
            {
                lock (m_Queue)
                    m_Queue.Add(new WorkRequest {callback = callback, state = state, waitHandle = done});
                done.WaitOne();
            }
        }

        public override void Post(SendOrPostCallback callback, object state)
        {
            lock (m_Queue)
                m_Queue.Add(new WorkRequest {callback = callback, state = state});
        }

        public override SynchronizationContext CreateCopy()
        {
            return this;
        }

        void Exec()
        {
            WorkRequest[] work;
            lock (m_Queue)
            {
                work = m_Queue.ToArray();
                m_Queue.Clear();
            }
            foreach (WorkRequest request in work)
            {
                try
                {
                    request.callback(request.state);
                }
                finally
                {
                    if (request.waitHandle != null)
                        request.waitHandle.Set();
                }
            }
        }

        // Installs the context on the calling (main) thread unless it has one.
        static void InitializeSynchronizationContext()
        {
            if (Current == null)
                SetSynchronizationContext(new MoxelSynchronizationContext(Thread.CurrentThread.ManagedThreadId));
        }

        // Runs the work posted since the last call.
        static void ExecuteTasks()
        {
            MoxelSynchronizationContext context = Current as MoxelSynchronizationContext;
            if (context != null)
                context.Exec();
        }
    }
}
