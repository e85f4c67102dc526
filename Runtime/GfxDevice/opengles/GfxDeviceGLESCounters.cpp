// The OpenGL device's compute buffers bound for shaders, with their append and counter values.
// Shaders read counters from one shared buffer of 256 four-byte slots at the offset the program
// declares; each slot holds the counter of one compute buffer at a time, and a buffer's counter
// waits in a small buffer of its own while another buffer's counter holds its slot. Counters
// move between the two by GPU copies, after the barriers their earlier shader writes need.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLBufferPool.h"
#include "Runtime/GfxDevice/opengles/GfxBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr GLsizeiptr kCounterBytes = 4;
constexpr int kNoStorageBinding = 0x7FFFFFFF;
} // namespace

DataBufferGLES* GfxDeviceGLES::OwnCounter(ComputeBufferRecordGLES& record)
{
    if (record.counter == nullptr && m_BufferPool != nullptr)
        record.counter = m_BufferPool->AcquireBuffer(kCounterBytes, kGLBufferUsageComputeCounters, true);
    return record.counter;
}

void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int binding, int counterBinding, int counterOffset,
                                      bool read, bool write)
{
    ComputeBufferRecordGLES* record = FindComputeBuffer(id);
    if (record == nullptr || binding < 0)
        return;
    if (binding != kNoStorageBinding)
        m_Api.BindStorageBuffer(static_cast<GLuint>(binding), record->buffer->GetGLName());
    if (read)
        record->buffer->RecordRender();
    m_Barriers.NoteRead(kGLBarrierShaderStorage, record->writeEpoch);
    if (write)
    {
        record->writeEpoch = m_Barriers.NextWriteEpoch();
        record->buffer->RecordRender();
    }
    if (counterBinding >= 0)
        PlaceCounter(id, *record, counterBinding, counterOffset);
}

void GfxDeviceGLES::PlaceCounter(ComputeBufferID id, ComputeBufferRecordGLES& record, int counterBinding,
                                 int counterOffset)
{
    const int slot = counterOffset / static_cast<int>(kCounterBytes);
    if (counterOffset < 0 || counterOffset % kCounterBytes != 0 || slot >= kCounterSlotCount)
    {
        ErrorString(FormatString("OpenGL: atomic counter offset %d lies outside the %d counters; the counter "
                                 "is not bound",
                                 counterOffset, kCounterSlotCount)
                        .c_str());
        return;
    }
    if (m_SharedCounters == nullptr && m_BufferPool != nullptr)
        m_SharedCounters =
            m_BufferPool->AcquireBuffer(kCounterSlotCount * kCounterBytes, kGLBufferUsageComputeCounters, true);
    DataBufferGLES* own = OwnCounter(record);
    if (m_SharedCounters == nullptr || own == nullptr)
        return;
    record.counterBinding = counterBinding;
    record.counterOffset = counterOffset;
    const GLuint shared = m_SharedCounters->GetName();
    const GLintptr slotOffset = static_cast<GLintptr>(slot) * kCounterBytes;
    if (m_CounterSlotOwners[slot] == id)
        m_Barriers.NoteRead(kGLBarrierAtomicCounter, record.counterEpoch);
    else
    {
        // The counter now in the slot goes home first, once shaders finished writing it.
        if (ComputeBufferRecordGLES* previous = FindComputeBuffer(m_CounterSlotOwners[slot]))
        {
            if (DataBufferGLES* home = OwnCounter(*previous))
            {
                m_Barriers.BarrierNow(m_Api, kGLBarrierAtomicCounter, previous->counterEpoch);
                m_Barriers.BarrierNow(m_Api, kGLBarrierBufferUpdate, previous->counterEpoch);
                m_Api.CopyBufferSubData(shared, home->GetName(), slotOffset, 0, kCounterBytes);
            }
            previous->counterSlot = -1;
        }
        m_CounterSlotOwners[slot] = 0;
        m_Barriers.BarrierNow(m_Api, kGLBarrierAtomicCounter, record.counterEpoch);
        m_Barriers.BarrierNow(m_Api, kGLBarrierBufferUpdate, record.counterEpoch);
        const bool inOldSlot = record.counterSlot >= 0 && m_CounterSlotOwners[record.counterSlot] == id;
        if (inOldSlot)
            m_Api.CopyBufferSubData(shared, shared, static_cast<GLintptr>(record.counterSlot) * kCounterBytes,
                                    slotOffset, kCounterBytes);
        else
            m_Api.CopyBufferSubData(own->GetName(), shared, 0, slotOffset, kCounterBytes);
        if (inOldSlot)
            m_CounterSlotOwners[record.counterSlot] = 0;
    }
    record.counterEpoch = m_Barriers.NextWriteEpoch();
    m_CounterSlotOwners[slot] = id;
    record.counterSlot = slot;
    m_SharedCounters->StampFrameUse();
    m_Api.BindAtomicCounterBuffer(static_cast<GLuint>(counterBinding), shared);
}

void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID buffer, std::uint32_t value)
{
    ComputeBufferRecordGLES* record = FindComputeBuffer(buffer);
    if (record == nullptr || !HasCompute())
        return;
    // Shader increments must land before the value replaces them.
    m_Barriers.BarrierNow(m_Api, kGLBarrierBufferUpdate, record->counterEpoch);
    if (DataBufferGLES* own = OwnCounter(*record))
        own->Update(0, kCounterBytes, &value);
    if (record->counterSlot >= 0 && m_CounterSlotOwners[record->counterSlot] == buffer && m_SharedCounters != nullptr)
        m_SharedCounters->Update(static_cast<std::size_t>(record->counterSlot) * kCounterBytes, kCounterBytes, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                           std::uint32_t destinationOffset)
{
    ComputeBufferRecordGLES* from = FindComputeBuffer(source);
    ComputeBufferRecordGLES* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr || from->counterBinding < 0 || m_SharedCounters == nullptr)
        return;
    if (std::uint64_t{destinationOffset} + kCounterBytes > to->buffer->GetSize())
    {
        ErrorString(FormatString("ComputeBuffer.CopyCount: offset %u lies outside the destination buffer of %u bytes",
                                 destinationOffset, to->buffer->GetSize())
                        .c_str());
        return;
    }
    m_Barriers.BarrierNow(m_Api, kGLBarrierBufferUpdate, from->writeEpoch);
    m_Barriers.BarrierNow(m_Api, kGLBarrierAtomicCounter, from->counterEpoch);
    m_Barriers.BarrierNow(m_Api, kGLBarrierBufferUpdate, from->counterEpoch);
    m_Barriers.BarrierNow(m_Api, kGLBarrierBufferUpdate, to->writeEpoch);
    // A destination never written gets its (zeroed) storage now.
    if (to->buffer->GetData() == nullptr)
        to->buffer->PrepareForGPUWrite();
    const bool inSlot = from->counterSlot >= 0 && m_CounterSlotOwners[from->counterSlot] == source;
    DataBufferGLES* own = OwnCounter(*from);
    if (!inSlot && own == nullptr)
        return;
    const GLuint counters = inSlot ? m_SharedCounters->GetName() : own->GetName();
    const GLintptr offset = inSlot ? static_cast<GLintptr>(from->counterSlot) * kCounterBytes : 0;
    m_Api.CopyBufferSubData(counters, to->buffer->GetGLName(), offset, static_cast<GLintptr>(destinationOffset),
                            kCounterBytes);
}

void GfxDeviceGLES::ForgetComputeBuffer(ComputeBufferID id)
{
    const auto found = id != 0 ? m_ComputeBuffers.find(id) : m_ComputeBuffers.end();
    if (found == m_ComputeBuffers.end())
        return;
    ComputeBufferRecordGLES& record = found->second;
    if (record.counterSlot >= 0 && m_CounterSlotOwners[record.counterSlot] == id)
        m_CounterSlotOwners[record.counterSlot] = 0;
    if (m_BufferPool != nullptr)
        m_BufferPool->ReleaseBuffer(record.counter);
    for (ComputeBufferID& target : m_RandomWriteBuffers)
        target = target == id ? 0 : target;
    m_ComputeBuffers.erase(found);
}
