#pragma once
// The process's command line, stored once by the entry point (ParseCommandLine, before any other
// thread exists) and read-only afterwards: option presence and values, and the batch-mode,
// test-run and automated flags derived at parse time. The argv array is kept, not copied, so it
// must live as long as the process. An option is a whole argument "-name" (ASCII case ignored);
// its values are the arguments right after its first occurrence that count as values.

#include <vector>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"

typedef std::vector<core::string, stl_allocator<core::string, kMemString>> CommandLineStrings;

void ParseCommandLine(int argc, char** argv);
int GetCommandLineArgCount();
char** GetCommandLineArgs();

bool HasCommandLineArgument(const core::string& name);
// The values after the first "-name"; empty when the option is absent or has none.
CommandLineStrings GetCommandLineOptionValues(const core::string& name);
// The first value, or an empty string both when the option is absent and when it has no value.
core::string GetCommandLineOptionValue(const core::string& name);
// argv[index] when it counts as a value (not empty, and not starting with '-' unless it is "-" or
// a negative number), otherwise null.
const char* GetCommandLineValueAt(int index, char** argv);
// Copies of the arguments without the program path.
CommandLineStrings GetCommandLineArguments();

// A second argument list that is set and read as a whole; no query above consults it.
void SetCustomCommandLineArguments(const CommandLineStrings& arguments);
CommandLineStrings GetCustomCommandLineArguments();

bool IsBatchmode();
void SetIsBatchmode(bool batchmode);
bool IsTestRun();
// False in batch mode or automated runs; otherwise true unless this is a test run.
bool IsInteractiveSession();

void PrintCommandLine();
// Reports a non-empty message as an error and, in batch mode, ends the process with exit code 1.
void AbortBatchmodeOnFailure(const core::string& message);
