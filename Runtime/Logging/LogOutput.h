#pragma once
// Where the log's decorated entries and console prints go. Until a stream is chosen, LogWriteV
// asks the log file code for its default (LogFile.h), which is standard output until the player
// settings are loaded. Every write is flushed at once so that an entry survives a crash right
// after it. Safe from any thread; entries written by different threads may interleave, but never
// within one write.

#include <cstdio>

// Sets the stream that LogWriteV writes to; null unsets it. The caller keeps the stream open for
// as long as it is the log output.
void SetLogOutputStream(FILE* stream);
// Sets the stream only while none is set; false when another stream was set first.
bool SetLogOutputStreamIfUnset(FILE* stream);
bool IsLogOutputStreamSet();
// The stream LogWriteV writes to now (standard output when none was chosen).
FILE* GetLogOutputStream();
