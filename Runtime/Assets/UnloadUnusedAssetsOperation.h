#pragma once
// The two unloading operations of the preload manager. Both unload, on the preload thread, every
// serialized file that no longer has loaded objects, and then hold the thread until the main thread
// has completed them, so nothing loads while they finish; the unused-asset operation then runs the
// collection of unused assets on the main thread. Main thread creation.

#include "Runtime/Assets/PreloadOperation.h"

class UnloadUnusedAssetsOperation : public PreloadOperation
{
public:
    UnloadUnusedAssetsOperation(MemLabelIdentifier label, bool includeManagedReferences);

    void RunOnPreloadThread() override;
    void CompleteOnMainThread() override;
    bool LetsThreadContinue() const override { return false; }
    bool GetIncludeManagedReferences() const { return m_IncludeManagedReferences; }

protected:
    ~UnloadUnusedAssetsOperation() override = default;

private:
    bool m_IncludeManagedReferences;
};

class UnloadUnusedFilesOperation : public PreloadOperation
{
public:
    explicit UnloadUnusedFilesOperation(MemLabelIdentifier label) : PreloadOperation(label) {}

    void RunOnPreloadThread() override;
    bool LetsThreadContinue() const override { return false; }

protected:
    ~UnloadUnusedFilesOperation() override = default;
};

// Queued, with the caller's reference.
UnloadUnusedAssetsOperation* QueueUnloadUnusedAssets(bool includeManagedReferences);
// Queues one, drops the reference and waits for every queued operation.
void UnloadUnusedAssetsAndWait(bool includeManagedReferences);
UnloadUnusedFilesOperation* QueueUnloadUnusedFiles();
