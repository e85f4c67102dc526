#pragma once
// Where the log's decorated entries and console prints go. Until a stream is chosen the output is
// standard output; whoever sets up the log file chooses another stream. Every write is flushed at
// once so that an entry survives a crash right after it. Safe from any thread; entries written by
// different threads may interleave, but never within one write.

#include <cstdio>

// Sets the stream that LogWriteV writes to; null means standard output. The caller keeps the
// stream open for as long as it is the log output.
void SetLogOutputStream(FILE* stream);
// The stream LogWriteV writes to now (standard output when none was chosen).
FILE* GetLogOutputStream();
