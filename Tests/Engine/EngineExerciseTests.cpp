// What the player exercised on start before it ran games: a started engine keeps labelled memory,
// runs an engine thread and a parallel-for on the job system, and builds, clones and destroys a
// small hierarchy of game objects.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/DestroyObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectLookup.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/ComponentArgumentChecks.h"
#include "Tests/Engine/StartedEngine.h"

namespace
{
class EngineExerciseTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(StartEngine(MOXEL_PLAYER_DATA_FOLDER)); }
};

struct WorkerData
{
    void* mainThreadBlock;
    bool scratchWorked;
};

void* WorkerBody(void* userData)
{
    auto* data = static_cast<WorkerData*>(userData);
    void* scratch = MOXEL_MALLOC(kMemTempAlloc, 4096);
    data->scratchWorked = scratch != nullptr;
    if (scratch != nullptr)
        std::memset(scratch, 0, 4096);
    MOXEL_FREE(kMemTempAlloc, scratch);
    // A main-thread block freed here is handed back to the main thread's heap.
    MOXEL_FREE(kMemDefault, data->mainThreadBlock);
    return nullptr;
}

// One worker that frees a main-thread block; true when its scratch memory worked.
bool RunWorker()
{
    WorkerData data = {MOXEL_MALLOC(kMemDefault, 2048), false};
    if (data.mainThreadBlock == nullptr)
        return false;
    Thread worker;
    worker.SetName("MoxelEngineExercise");
    if (!worker.Run(WorkerBody, &data))
        return false;
    worker.WaitForExit(false);
    GetMemoryManager().FrameMaintenance(false);
    return data.scratchWorked;
}

TEST_F(EngineExerciseTest, AnEngineThreadFreesABlockOfTheMainThread)
{
    // The allocators keep some bookkeeping per thread that has run, but no worker's block stays:
    // the three would hold three times its size.
    ASSERT_TRUE(RunWorker());
    const size_t before = GetMemoryManager().GetTotalAllocatedMemory();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(RunWorker());
    EXPECT_LT(GetMemoryManager().GetTotalAllocatedMemory(), before + 2048);
}

struct Squares
{
    unsigned long long results[256];
};

void Square(void* userData, unsigned index)
{
    static_cast<Squares*>(userData)->results[index] = static_cast<unsigned long long>(index) * index;
}

TEST_F(EngineExerciseTest, TheEnginesJobSystemRunsAParallelFor)
{
    ASSERT_GT(GetJobWorkerThreadCount(), 0);
    Squares data = {};
    JobFence fence;
    ScheduleJobForEach(fence, Square, &data, 256, nullptr);
    SyncJobFence(fence);
    unsigned long long sum = 0;
    for (unsigned long long value : data.results)
        sum += value;
    // 0^2 + 1^2 + ... + 255^2
    EXPECT_EQ(sum, 5559680ull);
}

TEST_F(EngineExerciseTest, AHierarchyIsPlacedClonedAndDestroyed)
{
    GameObject* root = CreateGameObjectWithTransform("Exercise Root");
    GameObject* child = CreateGameObjectWithTransform("Exercise Child");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(child, nullptr);
    Transform* rootTransform = root->QueryComponent<Transform>();
    Transform* childTransform = child->QueryComponent<Transform>();
    childTransform->SetLocalPosition(Vector3f(0, 1, 0));
    ASSERT_TRUE(childTransform->SetParent(rootTransform, Transform::kLocalPositionStays));
    rootTransform->SetPosition(Vector3f(1, 2, 3));
    const Vector3f world = childTransform->GetPosition();
    EXPECT_EQ(world.x, 1.0f);
    EXPECT_EQ(world.y, 3.0f);
    EXPECT_EQ(world.z, 3.0f);

    auto* copy = static_cast<GameObject*>(CloneObject(*root));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Exercise Root(Clone)");
    EXPECT_EQ(copy->QueryComponent<Transform>()->GetChildrenCount(), 1u);

    const InstanceID ids[] = {root->GetInstanceID(), child->GetInstanceID(), copy->GetInstanceID()};
    DestroyObjectChecked(copy, false);
    DestroyObjectChecked(root, false);
    for (InstanceID id : ids)
        EXPECT_EQ(InstanceIDToObject(id, false), nullptr) << id;
}
} // namespace
