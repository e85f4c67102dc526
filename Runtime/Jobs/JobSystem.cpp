#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobQueue.h"

void CreateJobSystem()
{
    CreateJobQueue("Moxel Job System", "Worker Thread", -1);
    CreateBackgroundJobQueue();
}

void DestroyJobSystem()
{
    // The background queue shares the main queue's pools, which go with the main queue.
    DestroyBackgroundJobQueue();
    DestroyJobQueue();
}
