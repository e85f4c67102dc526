#include "Runtime/Shaders/DeferredShaderWork.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderLookup.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
struct DeferredQueues
{
    Mutex mutex;
    dynamic_array<InstanceID> invalidations = dynamic_array<InstanceID>(kMemShader);
    dynamic_array<InstanceID> supportChecks = dynamic_array<InstanceID>(kMemShader);
};

DeferredQueues& Queues()
{
    static DeferredQueues queues;
    return queues;
}

void Enqueue(dynamic_array<InstanceID> DeferredQueues::*list, const Shader* shader)
{
    DeferredQueues& queues = Queues();
    Mutex::AutoLock lock(queues.mutex);
    (queues.*list).push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

// A queued shader that still exists and has a form of its own.
Shader* ResolveQueued(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Shader* shader = PPtr<Shader>(id).GetIfOfType();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr || !shader->IsSupported())
        return nullptr;
    return shader;
}

void InstallShaderStep(void*)
{
    GetPlayerLoopCallbacks().ShaderDeferredWork = &ProcessDeferredShaderWork;
}

void RemoveShaderStep(void*)
{
    GetPlayerLoopCallbacks().ShaderDeferredWork = nullptr;
    DeferredQueues& queues = Queues();
    Mutex::AutoLock lock(queues.mutex);
    queues.invalidations.clear();
    queues.invalidations.shrink_to_fit();
    queues.supportChecks.clear();
    queues.supportChecks.shrink_to_fit();
}

RegisterRuntimeInitializeAndCleanup s_ShaderStepEntry(&InstallShaderStep, &RemoveShaderStep);
} // namespace

void QueueShaderInvalidation(const Shader* shader)
{
    Enqueue(&DeferredQueues::invalidations, shader);
}

void QueueShaderSupportCheck(const Shader* shader)
{
    Enqueue(&DeferredQueues::supportChecks, shader);
}

bool HasDeferredShaderWork()
{
    DeferredQueues& queues = Queues();
    Mutex::AutoLock lock(queues.mutex);
    return !queues.invalidations.empty() || !queues.supportChecks.empty();
}

void ProcessDeferredShaderWork()
{
    dynamic_array<InstanceID> supportChecks(kMemShader);
    dynamic_array<InstanceID> invalidations(kMemShader);
    {
        // Taken out under the lock and processed without it: render threads queue meanwhile.
        DeferredQueues& queues = Queues();
        Mutex::AutoLock lock(queues.mutex);
        if (queues.invalidations.empty() && queues.supportChecks.empty())
            return;
        supportChecks.swap(queues.supportChecks);
        invalidations.swap(queues.invalidations);
    }
    for (InstanceID id : supportChecks)
    {
        Shader* shader = ResolveQueued(id);
        if (shader == nullptr)
            continue;
        RuntimeShader* form = shader->GetRuntimeShader();
        form->RemoveUnsupportedSubShaders();
        if (form->GetSubShaderCount() == 0)
        {
            invalidations.push_back(id);
            continue;
        }
        // Indices chosen before the pruning may point past the list now.
        form->SelectActiveSubShader(shader);
        shader->UpdateShadowCasterPass();
    }
    for (InstanceID id : invalidations)
        if (Shader* shader = ResolveQueued(id))
            shader->SwitchToErrorRuntimeShader();
    // Materials rebuild what they built on the changed forms.
    NotifyShaderDataReleased(nullptr);
}
