#include "Runtime/Input/InputEventQueue.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"

namespace
{
InputEventQueue* s_Queue = nullptr;

// The player loop's step that empties the queue, so events never reach the next frame.
void SwapInputEventQueueStep()
{
    if (s_Queue != nullptr)
        s_Queue->Clear();
}

void CreateQueueEntry(void*)
{
    CreateInputEventQueue();
}

void DestroyQueueEntry(void*)
{
    DestroyInputEventQueue();
}

RegisterRuntimeInitializeAndCleanup s_QueueEntry(&CreateQueueEntry, &DestroyQueueEntry);
} // namespace

void InputEventQueue::Push(const InputEvent& event)
{
    if (event.type == kIgnore || event.type == kContextClick)
        return;
    m_Events.push_back(event);
}

bool InputEventQueue::PopFront(InputEvent* out)
{
    if (m_Events.empty())
        return false;
    *out = m_Events.front();
    m_Events.pop_front();
    return true;
}

void InputEventQueue::Clear()
{
    m_Events.clear();
}

void InputEventQueue::Erase(int index)
{
    m_Events.erase(m_Events.begin() + index);
}

InputEvent* InputEventQueue::FindLastForDisplay(int displayIndex)
{
    for (auto event = m_Events.rbegin(); event != m_Events.rend(); ++event)
    {
        if (event->displayIndex == displayIndex)
            return &*event;
    }
    return nullptr;
}

InputEventQueue* GetInputEventQueue()
{
    return s_Queue;
}

void CreateInputEventQueue()
{
    if (s_Queue != nullptr)
        return;
    s_Queue = MOXEL_NEW(InputEventQueue, kMemInput);
    GetPlayerLoopCallbacks().SwapInputEventQueue = &SwapInputEventQueueStep;
}

void DestroyInputEventQueue()
{
    if (s_Queue == nullptr)
        return;
    GetPlayerLoopCallbacks().SwapInputEventQueue = nullptr;
    MOXEL_DELETE(s_Queue, kMemInput);
    s_Queue = nullptr;
}
