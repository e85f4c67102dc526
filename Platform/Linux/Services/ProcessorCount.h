#pragma once
// The number of processors this process may run on, which sizes the job system's worker pool:
// the processors the system has online, narrowed to the process's affinity mask (taskset, a
// cgroup's cpuset), so that no more workers are started than there are processors to run them.

// At least 1, also when the system cannot tell.
int GetProcessorCount();
