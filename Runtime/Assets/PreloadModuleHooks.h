#pragma once
// What the preload machinery asks of two modules that live above it: the texture module's
// asynchronous GPU uploads (a loaded texture is integrated only once its upload has finished) and
// the procedural-material system (which counts loads in progress and may hold an operation's
// integration open while it still has work). Each module installs its table when it starts and
// clears it when it stops; while a table is not installed, loads behave as if the module had no
// uploads or no pending work. The tables are read from the preload thread and the main thread, so
// they are published atomically and must stay valid while installed.

#include <cstdint>

class Object;

struct AsyncUploadHooks
{
    // Preload thread: the fence of the object's GPU upload that is still running and the value the
    // fence has to pass; false when the object has none.
    bool (*findPendingUpload)(Object& object, const void*& fence, std::int32_t& fenceValue);
    // Main thread: whether the fence has passed the value.
    bool (*isUploadFinished)(const void* fence, std::int32_t fenceValue);
    // Main thread, once per integration step of the preload manager.
    void (*runFrameStep)();
};

struct ProceduralLoadHooks
{
    // Preload thread: one more load is in progress.
    void (*loadStarted)();
    // Main thread.
    bool (*hasPendingWork)();
    // Main thread; forced during the preload manager's stop sequence.
    void (*runMainThreadUpdate)(bool forced);
};

// Null uninstalls. The previous table is returned.
const AsyncUploadHooks* SetAsyncUploadHooks(const AsyncUploadHooks* hooks);
const AsyncUploadHooks* GetAsyncUploadHooks();
const ProceduralLoadHooks* SetProceduralLoadHooks(const ProceduralLoadHooks* hooks);
const ProceduralLoadHooks* GetProceduralLoadHooks();

// The procedural system's pending work, false without it.
bool ProceduralSystemHasPendingWork();
