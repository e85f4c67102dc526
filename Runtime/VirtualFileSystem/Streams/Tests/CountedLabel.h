#pragma once
// Test helper: a memory label of its own, served by a private heap, so a test can see whether
// everything allocated under it was freed under it. The label is given back on destruction.

#include <gtest/gtest.h>

#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"

class CountedLabel
{
public:
    CountedLabel()
        : m_Heap(4 * 1024 * 1024, 0, true, 0, "CountedLabel"),
          m_Label(GetMemoryManager().AddCustomAllocator(&m_Heap))
    {
        EXPECT_NE(m_Label, kMemInvalidCustomLabel);
    }
    ~CountedLabel() { GetMemoryManager().RemoveCustomAllocator(m_Label); }
    CountedLabel(const CountedLabel&) = delete;
    CountedLabel& operator=(const CountedLabel&) = delete;

    MemLabelIdentifier Label() const { return m_Label; }
    int LiveAllocations() const { return m_Heap.GetNumberOfAllocations(); }

private:
    DynamicHeapAllocator m_Heap;
    MemLabelIdentifier m_Label;
};
