// SerializedFileFuzz: feeds serialized files, or deterministic mutations of seed files of several
// format versions and both byte orders, to the serialized-file reader, opening each and reading
// every object it lists into a test asset, and stops with a non-zero exit when an open returns an
// impossible result or the tables outgrow the input. Crashes and memory errors are left to the
// sanitizer the program was built with.
//
//   SerializedFileFuzz FILE...                    open and read each file as it is
//   SerializedFileFuzz --seed N [--rounds M] [FILE...]
//                                                 M mutations (default 10000) of the files, or of
//                                                 the built-in seed files when none are given

#include <cstdio>

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/Serialize/Tests/SerializedFileMutation.h"
#include "Runtime/Threads/ThreadIdentity.h"
#include "Tools/Fuzz/FuzzDriver.h"

namespace
{
bool OpenAndRead(const serializedtest::Bytes& bytes)
{
    return serializedtest::ParseAndReadFile(bytes);
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadIdentity(GetCurrentThreadIdentity());
    GetMemoryManager().InitializeMainThreadAllocators();
    if (!ObjectModuleInitialize() || !CreateEventManager())
    {
        std::fprintf(stderr, "the object model did not start\n");
        return 2;
    }
    serializedtest::SerializedTestAsset::RegisterClass();
    GetTypeRegistry()->AssignTypeIndices();

    const FuzzTarget<serializedtest::Bytes> target = {"the reader's contract",
                                                      &serializedtest::MutationSeedFiles,
                                                      &serializedtest::MutateFile, &OpenAndRead};
    const int result = RunFuzzDriver(argc, argv, target);
    DestroyEventManager();
    ObjectModuleCleanup();
    return result;
}
