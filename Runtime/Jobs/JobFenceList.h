#pragma once
// A fence list turns several parallel loops into one fence. BeginJobFenceList gives the holder
// fence a list of the given capacity, each ScheduleJobForEachIntoList appends the fence of one
// loop, and EndJobFenceList replaces the list by the fence of one job that waits for every listed
// fence: the holder then stands for all of the loops. One thread fills a list; the holder must not
// be waited on or passed as a dependency between Begin and End.

#include "Runtime/Jobs/JobFence.h"

// Waits for and clears a holder that is still set, then gives it a list with room for capacity
// fences (allocated with label TempJobAlloc). Capacity 0 leaves the holder empty. False, reported,
// for a negative capacity or when the list could not be allocated.
bool BeginJobFenceList(JobFence& holder, int capacity);
// Schedules count indexed jobs (JobFence::ScheduleJobForEachDepends) and appends their fence to the
// holder's list. When the holder has no list or its list is full, the call is reported, the jobs
// are run to completion before it returns, and the result is false.
bool ScheduleJobForEachIntoList(JobFence& holder, JobForEachFunc jobFunc, void* userData, int count,
                                const JobFence& dependsOn, JobFunc completionFunc, int flags = 0);
// Replaces the holder's list by the fence of the job that waits for all listed fences and then
// frees the list. An empty list is freed at once and leaves the holder empty, which counts as done.
// A holder without a list is left as it is.
void EndJobFenceList(JobFence& holder, int flags = 0);
