#pragma once
// InputEventQueue: the frame's input events in arrival order. The window event pump (and other
// producers) append; the immediate-mode GUI reads and thins it once per frame, and the player loop
// empties it at the end of every frame. Events are stored by value. One global queue lives from
// the runtime's initialisation to its clean-up. Main thread only.

#include <cstddef>
#include <deque>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Input/InputEvent.h"

class InputEventQueue
{
public:
    // Appends a copy, except of kIgnore and kContextClick events, which are refused.
    void Push(const InputEvent& event);
    // Copies the front event into out and removes it; false, out untouched, when empty.
    bool PopFront(InputEvent* out);
    void Clear();
    std::size_t GetCount() const { return m_Events.size(); }
    // The event at that position from the front; callers keep 0 <= index < count.
    InputEvent* Get(int index) { return &m_Events[static_cast<std::size_t>(index)]; }
    // Removes the event at that position; the others keep their order.
    void Erase(int index);
    // The most recently queued event of the display, or null.
    InputEvent* FindLastForDisplay(int displayIndex);

private:
    std::deque<InputEvent, stl_allocator<InputEvent, kMemInput>> m_Events;
};

// The global queue; null before the runtime's initialisation and after its clean-up.
InputEventQueue* GetInputEventQueue();
// Its life, run by the runtime's initialise and clean-up table; exposed for tests.
void CreateInputEventQueue();
void DestroyInputEventQueue();
