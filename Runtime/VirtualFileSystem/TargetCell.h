#pragma once
// A counted cell through which holders refer to an owner that may go away before they do. The
// owner creates the cell for itself (TargetCellOf<T>::Create: count 1, the owner's own reference)
// and clears it when it goes away (DetachOwner); holders keep a TargetCellReference instead of a
// pointer to the owner and find null once the owner has gone. The cell lives until the last
// reference is released; the last Release destroys it and frees it under the label it was made
// with. Nothing else destroys or frees a cell.
//
// Counting is atomic, so references may be taken and dropped on any thread. The target is not
// synchronised: the owner clears it and holders follow it on one thread (the owner's).

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryMacros.h"

class TargetCell
{
public:
    explicit TargetCell(MemLabelIdentifier label) : m_Label(label), m_RefCount(1) {}
    TargetCell(const TargetCell&) = delete;
    TargetCell& operator=(const TargetCell&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }
    // A plain reading: an owner asks with it whether anyone but itself holds the cell (1 = nobody).
    std::int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelIdentifier GetLabel() const { return m_Label; }

    // The owner, or null once it has gone.
    virtual void* GetTarget() const = 0;

protected:
    // Only Release destroys a cell: its memory came from the labelled allocator, never from new.
    virtual ~TargetCell() = default;

private:
    void Destroy();

    const MemLabelIdentifier m_Label;
    std::atomic<std::int32_t> m_RefCount;
};

// The cell of one kind of owner.
template <class T>
class TargetCellOf : public TargetCell
{
public:
    // A cell for target allocated under label (owners use kMemAudio), or null when memory ran out.
    static TargetCellOf* Create(T* target, MemLabelIdentifier label = kMemAudio)
    {
        TargetCellOf* cell = MOXEL_NEW(TargetCellOf, label, label);
        if (cell != nullptr)
            cell->m_Target = target;
        return cell;
    }

    // The owner going away: clears the target, drops the owner's reference and empties the
    // owner's pointer, so a second call (clean-up, then destructor) does nothing.
    static void DetachOwner(TargetCellOf*& cell)
    {
        if (cell == nullptr)
            return;
        cell->m_Target = nullptr;
        cell->Release();
        cell = nullptr;
    }

    explicit TargetCellOf(MemLabelIdentifier label) : TargetCell(label), m_Target(nullptr) {}

    void* GetTarget() const override { return m_Target; }
    T* GetOwner() const { return m_Target; }

protected:
    ~TargetCellOf() override = default;

private:
    T* m_Target;
};

// A holder's counted reference to a cell. Copies take their own reference; assignment counts the
// new cell up before counting the old one down, so assigning between two references to one cell
// never frees it. An empty reference never touches a cell.
template <class T>
class TargetCellReference
{
public:
    TargetCellReference() = default;
    explicit TargetCellReference(TargetCellOf<T>* cell) { Take(cell); }
    TargetCellReference(const TargetCellReference& other) { Take(other.m_Cell); }
    TargetCellReference& operator=(const TargetCellReference& other)
    {
        TargetCellOf<T>* cell = other.m_Cell;
        if (cell != nullptr)
            cell->AddRef();
        if (m_Cell != nullptr)
            m_Cell->Release();
        m_Cell = cell;
        return *this;
    }
    ~TargetCellReference() { Reset(); }

    void Reset()
    {
        if (m_Cell != nullptr)
            m_Cell->Release();
        m_Cell = nullptr;
    }
    // The owner, or null for an empty reference and once the owner has gone.
    T* Get() const { return m_Cell != nullptr ? m_Cell->GetOwner() : nullptr; }
    TargetCellOf<T>* GetCell() const { return m_Cell; }

private:
    void Take(TargetCellOf<T>* cell)
    {
        if (cell != nullptr)
            cell->AddRef();
        m_Cell = cell;
    }

    TargetCellOf<T>* m_Cell = nullptr;
};
