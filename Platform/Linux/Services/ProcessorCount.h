#pragma once
// The number of processors the system has online, which sizes the job system's worker pool.

// At least 1, also when the system cannot tell.
int GetProcessorCount();
