// The player's entry point. Until the engine proper exists it brings the runtime up, exercises the
// labelled allocators, an engine thread and the log, prints what it did, and shuts the runtime
// down again.

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "Platform/Linux/ObjectModelExercise.h"
#include "Platform/Linux/PrimitiveExercise.h"
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BootConfig.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogFile.h"
#include "Runtime/Player/DataFolder.h"
#include "Runtime/Player/EngineInitialization.h"
#include "Runtime/Player/RuntimeStartup.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace
{
struct WorkerData
{
    void* mainThreadBlock; // allocated on the main thread, freed by the worker
    size_t tempAllocatorSize;
};

void* WorkerBody(void* userData)
{
    auto* data = static_cast<WorkerData*>(userData);
    data->tempAllocatorSize = GetMemoryManager().GetTempAllocatorSize();
    void* scratch = MOXEL_MALLOC(kMemTempAlloc, 4096);
    memset(scratch, 0, 4096);
    MOXEL_FREE(kMemTempAlloc, scratch);
    // A main-thread block freed here is queued and released by the main thread later.
    MOXEL_FREE(kMemDefault, data->mainThreadBlock);
    return nullptr;
}

struct SquareJobData
{
    unsigned long long results[256];
};

void SquareJob(void* userData, unsigned index)
{
    auto* data = static_cast<SquareJobData*>(userData);
    data->results[index] = static_cast<unsigned long long>(index) * index;
}

// Runs one parallel-for over the job system's workers and checks what came back.
void RunJobs()
{
    CreateJobSystem();
    SquareJobData data = {};
    JobFence fence;
    ScheduleJobForEach(fence, SquareJob, &data, 256, nullptr);
    SyncJobFence(fence);
    unsigned long long sum = 0;
    for (unsigned long long value : data.results)
        sum += value;
    LogPrintf("Job system ran 256 jobs on %d workers: sum of squares %llu\n", GetJobWorkerThreadCount(), sum);
    DestroyJobSystem();
}

void PrintAllocators(const char* heading)
{
    MemoryManager& manager = GetMemoryManager();
    LogPrintf("%s\n", heading);
    for (int index = 0; index < manager.GetAllocatorCount(); ++index)
    {
        const BaseAllocator* allocator = manager.GetAllocatorAtIndex(index);
        LogPrintf("  %-20s %6d blocks  %10zu B used  %10zu B peak  %10zu B reserved\n", allocator->GetName(),
                  allocator->GetNumberOfAllocations(), allocator->GetAllocatedMemorySize(),
                  allocator->GetPeakAllocatedMemorySize(), allocator->GetReservedMemorySize());
    }
}

void RunRuntimeExercise()
{
    LogPrintf("Runtime initialised: %d allocators registered, main thread temp allocator %zu B\n",
              GetMemoryManager().GetAllocatorCount(), GetMemoryManager().GetTempAllocatorSize());

    core::string greeting(kMemString);
    greeting = FormatString("Allocated under labels %s, %s, %s and %s", GetMemoryLabelName(kMemDefault),
                            GetMemoryLabelName(kMemTexture), GetMemoryLabelName(kMemTempJobAlloc),
                            GetMemoryLabelName(kMemDynamicArray));
    void* defaultBlock = MOXEL_MALLOC(kMemDefault, 1000);
    void* textureBlock = MOXEL_MALLOC_ALIGNED(kMemTexture, 256 * 1024, 64);
    void* jobBlock = MOXEL_MALLOC(kMemTempJobAlloc, 512);
    dynamic_array<int> numbers(kMemDynamicArray);
    for (int i = 0; i < 1000; ++i)
        numbers.push_back(i);
    ReportLogMessage(greeting.c_str(), 0, __FILE__, __LINE__, kLogModeLog, 0, 0, 0);
    PrintAllocators("Allocators while the blocks are live:");

    WorkerData workerData = {MOXEL_MALLOC(kMemDefault, 2048), 0};
    Thread worker;
    worker.SetName("MoxelRuntimeExercise");
    if (worker.Run(WorkerBody, &workerData))
        worker.WaitForExit(false);
    LogPrintf("Worker thread ran with a %zu B temp allocator and freed a main-thread block\n",
              workerData.tempAllocatorSize);

    RunJobs();

    MOXEL_FREE(kMemTempJobAlloc, jobBlock);
    MOXEL_FREE(kMemTexture, textureBlock);
    MOXEL_FREE(kMemDefault, defaultBlock);
    numbers.clear();
    GetMemoryManager().FrameMaintenance(false);
    PrintAllocators("Allocators after the blocks were freed:");
    LogPrintf("Total allocated %zu B, reserved %zu B\n", GetMemoryManager().GetTotalAllocatedMemory(),
              GetMemoryManager().GetTotalReservedMemory());
}

// The log set-up of the entry point: a cleaned log beside the log, and the log itself in the file
// that "-logfile" names ("-" or nothing: standard output).
void SetUpLogOutput()
{
    if (HasCommandLineArgument("cleanedLogFile"))
    {
        const core::string path = GetCommandLineOptionValue("cleanedLogFile");
        if (FILE* cleanedLog = fopen(path.c_str(), "w"))
            AddCleanedLogFile(cleanedLog);
        else
            ErrorString(FormatString("Could not open the cleaned log file '%s'", path.c_str()).c_str());
    }
    if (HasCommandLineArgument("logfile"))
        RedirectLogOutput(GetCommandLineOptionValue("logfile").c_str());
}

// The application folder the file system reports is the executable's own path, from which the
// data folder ("<name>_Data" or "Data" beside it) is found.
void StoreApplicationPath()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(path) - 1)
    {
        ErrorString("Could not read the player's executable path from /proc/self/exe");
        return;
    }
    path[length] = '\0';
    FileSystem::SetApplicationFolder(path);
}

// The start-up options: the data folder's "boot.config" merged with the command line. A game
// shipped without the file still gets its command-line options.
void LoadBootConfig(int argc, char** argv)
{
    const core::string path = AppendPathName(GetDataFolder(), "boot.config");
    if (!InitBootConfig(path.c_str(), argv + 1, argc - 1))
        BootConfig::InitFromCommandLine(argv + 1, argc - 1);
}
} // namespace

int main(int argc, char** argv)
{
    ParseCommandLine(argc, argv);
    InitializeRuntime();
    StoreApplicationPath();
    SetUpLogOutput();
    LoadBootConfig(argc, argv);
    const core::string dataFolder = GetDataFolder();
    if (!PlayerInitEngineNoGraphics(dataFolder, dataFolder))
    {
        CleanupEngine();
        CleanupRuntime();
        return 1;
    }
    // No graphics device is created yet; the engine goes on as if the null device stood there.
    InitializeEngineGraphics();
    LogPrintf("Object model ready: %u object classes numbered\n", TypeOf<Object>()->descendantCount);
    RunRuntimeExercise();
    const bool exercised = RunObjectModelExercise() && RunPrimitiveExercise();
    CleanupEngine();
    CleanupRuntime();
    return exercised ? 0 : 1;
}
