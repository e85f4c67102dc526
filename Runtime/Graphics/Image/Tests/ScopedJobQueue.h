#pragma once
// Test helper: owns the main job queue for one test (the texture suites make none otherwise), so
// work can be run on a chosen number of workers.

#include "Runtime/Jobs/JobQueue.h"

class ScopedJobQueue
{
public:
    explicit ScopedJobQueue(int workers) { m_Created = CreateJobQueue("Test Job System", "Worker Thread", workers); }
    ~ScopedJobQueue()
    {
        if (m_Created)
            DestroyJobQueue();
    }
    ScopedJobQueue(const ScopedJobQueue&) = delete;
    ScopedJobQueue& operator=(const ScopedJobQueue&) = delete;
    bool Created() const { return m_Created; }

private:
    bool m_Created = false;
};
