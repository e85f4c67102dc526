#pragma once
// dynamic_array: the engine's growable array. Its storage is allocated under its memory label and
// the element alignment; it can also view memory lent by someone else (assign_external), which it
// never frees or reallocates: the first change of its shape copies the elements into a block of
// its own. Operations that need memory return a failure (false or null) when the memory manager
// could not provide it, leaving the array unchanged. One thread uses a value at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"

template <typename T>
class dynamic_array
{
public:
    using value_type = T;
    using size_type = size_t;
    using iterator = T*;
    using const_iterator = const T*;

    static constexpr size_t kAlignment = alignof(T);

    explicit dynamic_array(MemLabelIdentifier label = kMemDynamicArray) : m_Label(label) {}
    explicit dynamic_array(size_t count, MemLabelIdentifier label = kMemDynamicArray) : m_Label(label)
    {
        resize(count);
    }
    dynamic_array(size_t count, const T& value, MemLabelIdentifier label = kMemDynamicArray) : m_Label(label)
    {
        resize(count, value);
    }
    dynamic_array(std::initializer_list<T> values, MemLabelIdentifier label = kMemDynamicArray)
        : m_Label(label)
    {
        assign(values.begin(), values.end());
    }
    // For number elements, braces around a lone label would pick the element-list constructor (the
    // label converts to a number) and make a one-element array holding the label's value: such a
    // declaration does not compile; write name(label), or name = dynamic_array<T>(label) for a member.
    dynamic_array(std::initializer_list<MemLabelIdentifier>)
        requires(std::is_arithmetic_v<T>)
    = delete;
    // A copy owns its elements and keeps the label of the array copied.
    dynamic_array(const dynamic_array& other) : m_Label(other.m_Label) { assign(other.begin(), other.end()); }
    dynamic_array(const dynamic_array& other, MemLabelIdentifier label) : m_Label(label)
    {
        assign(other.begin(), other.end());
    }
    dynamic_array(dynamic_array&& other) noexcept : m_Label(other.m_Label) { TakeStorage(other); }
    ~dynamic_array() { ReleaseStorage(); }

    // Assignment keeps the target's label.
    dynamic_array& operator=(const dynamic_array& other)
    {
        if (&other != this)
            assign(other.begin(), other.end());
        return *this;
    }
    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (&other == this)
            return *this;
        if (other.m_Label == m_Label || !other.owns_data())
        {
            ReleaseStorage();
            TakeStorage(other);
        }
        else
        {
            assign(other.begin(), other.end());
            other.clear();
        }
        return *this;
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity & ~kNotOwnedBit; }
    bool owns_data() const { return (m_Capacity & kNotOwnedBit) == 0; }
    static constexpr size_t max_size() { return (SIZE_MAX >> 1) / sizeof(T); }
    MemLabelIdentifier get_memory_label() const { return m_Label; }
    // Changes the label of an array that holds no storage of its own.
    bool set_memory_label(MemLabelIdentifier label)
    {
        if (m_Data != nullptr && owns_data())
            return false;
        m_Label = label;
        return true;
    }

    T* data() { return m_Data; }
    const T* data() const { return m_Data; }
    iterator begin() { return m_Data; }
    iterator end() { return m_Data + m_Size; }
    const_iterator begin() const { return m_Data; }
    const_iterator end() const { return m_Data + m_Size; }
    // Unchecked, as for arrays: callers pass i < size().
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    T& front() { return m_Data[0]; }
    const T& front() const { return m_Data[0]; }
    T& back() { return m_Data[m_Size - 1]; }
    const T& back() const { return m_Data[m_Size - 1]; }

    // Views count elements at external without copying them; the lender keeps them alive.
    void assign_external(T* external, size_t count)
    {
        ReleaseStorage();
        m_Data = external;
        m_Size = count;
        m_Capacity = count | kNotOwnedBit;
    }
    void assign_external(T* first, T* last) { assign_external(first, static_cast<size_t>(last - first)); }

    bool reserve(size_t n)
    {
        if (n <= capacity() && owns_data())
            return true;
        return Reallocate(n > m_Size ? n : m_Size);
    }

    bool push_back(const T& value) { return emplace_back(value) != nullptr; }
    bool push_back(T&& value) { return emplace_back(std::move(value)) != nullptr; }

    // Returns the new element, or null when no memory could be had.
    template <typename... Args>
    T* emplace_back(Args&&... args)
    {
        if (m_Size == capacity() || !owns_data())
        {
            // The arguments may refer to elements that growing moves.
            T value(std::forward<Args>(args)...);
            if (!Grow(m_Size + 1))
                return nullptr;
            return new (m_Data + m_Size++) T(std::move(value));
        }
        return new (m_Data + m_Size++) T(std::forward<Args>(args)...);
    }

    void pop_back()
    {
        if (m_Size == 0 || !MakeOwned())
            return;
        m_Data[--m_Size].~T();
    }

    bool resize(size_t n)
    {
        if (!PrepareResize(n))
            return false;
        for (size_t i = m_Size; i < n; ++i)
            new (m_Data + i) T();
        m_Size = n;
        return true;
    }
    bool resize(size_t n, const T& value)
    {
        // value may be an element that resizing moves.
        const T copy(value);
        if (!PrepareResize(n))
            return false;
        return FillTo(n, copy);
    }

    // Destroys the elements and releases the storage (freed only when owned).
    void clear()
    {
        ReleaseStorage();
        m_Data = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    // Reallocates owned storage to exactly the size.
    bool shrink_to_fit()
    {
        if (!owns_data() || m_Capacity == m_Size)
            return true;
        if (m_Size == 0)
        {
            clear();
            return true;
        }
        return Reallocate(m_Size);
    }

    bool assign(const T* first, const T* last)
    {
        const size_t count = last > first ? static_cast<size_t>(last - first) : 0;
        if (count != 0 && PointsIntoElements(first))
        {
            dynamic_array copy(m_Label);
            if (!copy.assign(first, last))
                return false;
            *this = std::move(copy);
            return true;
        }
        DestroyRange(0, m_Size);
        m_Size = 0;
        if (!owns_data())
        {
            m_Data = nullptr;
            m_Capacity = 0;
        }
        if (count > capacity() && !Reallocate(count))
            return false;
        for (size_t i = 0; i < count; ++i)
            new (m_Data + i) T(first[i]);
        m_Size = count;
        return true;
    }
    bool assign(size_t count, const T& value)
    {
        const T copy(value);
        DestroyRange(0, m_Size);
        m_Size = 0;
        return resize(count, copy);
    }

    // Inserts before position; returns the first inserted element, or null when no memory could
    // be had.
    iterator insert(const_iterator position, const T& value) { return insert(position, &value, &value + 1); }
    iterator insert(const_iterator position, T&& value)
    {
        const size_t index = static_cast<size_t>(position - m_Data);
        T moved(std::move(value));
        if (!OpenGap(index, 1))
            return nullptr;
        new (m_Data + index) T(std::move(moved));
        return m_Data + index;
    }
    iterator insert(const_iterator position, const T* first, const T* last)
    {
        const size_t index = static_cast<size_t>(position - m_Data);
        const size_t count = last > first ? static_cast<size_t>(last - first) : 0;
        if (count != 0 && PointsIntoElements(first))
        {
            dynamic_array copy(m_Label);
            if (!copy.assign(first, last))
                return nullptr;
            return insert(m_Data + index, copy.begin(), copy.end());
        }
        if (!OpenGap(index, count))
            return nullptr;
        for (size_t i = 0; i < count; ++i)
            new (m_Data + index + i) T(first[i]);
        return m_Data + index;
    }
    iterator insert(const_iterator position, size_t count, const T& value)
    {
        const size_t index = static_cast<size_t>(position - m_Data);
        const T copy(value);
        if (!OpenGap(index, count))
            return nullptr;
        for (size_t i = 0; i < count; ++i)
            new (m_Data + index + i) T(copy);
        return m_Data + index;
    }

    // Removes [first, last) keeping the order; returns the element after the removed ones.
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t index = static_cast<size_t>(first - m_Data);
        const size_t count = static_cast<size_t>(last - first);
        if (count == 0 || !MakeOwned())
            return m_Data + index;
        for (size_t i = index; i + count < m_Size; ++i)
            m_Data[i] = std::move(m_Data[i + count]);
        DestroyRange(m_Size - count, m_Size);
        m_Size -= count;
        return m_Data + index;
    }
    iterator erase(const_iterator position) { return erase(position, position + 1); }
    // Removes one element by moving the last one into its place.
    iterator erase_swap_back(const_iterator position)
    {
        const size_t index = static_cast<size_t>(position - m_Data);
        if (!MakeOwned())
            return m_Data + index;
        if (index != m_Size - 1)
            m_Data[index] = std::move(m_Data[m_Size - 1]);
        m_Data[--m_Size].~T();
        return m_Data + index;
    }

    void swap(dynamic_array& other)
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << 63;

    bool PointsIntoElements(const T* p) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        const auto begin = reinterpret_cast<std::uintptr_t>(m_Data);
        return m_Data != nullptr && address >= begin && address < begin + m_Size * sizeof(T);
    }

    void TakeStorage(dynamic_array& other)
    {
        m_Data = other.m_Data;
        m_Size = other.m_Size;
        m_Capacity = other.m_Capacity;
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    void DestroyRange(size_t from, size_t to)
    {
        if (!owns_data())
            return;
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (size_t i = from; i < to; ++i)
                m_Data[i].~T();
        }
    }

    void ReleaseStorage()
    {
        if (m_Data == nullptr || !owns_data())
            return;
        DestroyRange(0, m_Size);
        FreeWithLabel(m_Data, m_Label);
    }

    // Moves the elements into a block of exactly newCapacity (>= size) elements that the array
    // owns. Borrowed elements are copied, never moved from or destroyed.
    bool Reallocate(size_t newCapacity)
    {
        if (newCapacity > max_size())
            return false;
        const size_t bytes = newCapacity * sizeof(T);
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (owns_data() && m_Data != nullptr)
            {
                void* grown = ReallocateWithLabel(m_Data, bytes, kAlignment, m_Label, kAllocDefault, __FILE__,
                                                  __LINE__);
                if (grown == nullptr)
                    return false;
                m_Data = static_cast<T*>(grown);
                m_Capacity = newCapacity;
                return true;
            }
        }
        T* block =
            static_cast<T*>(AllocateWithLabel(bytes, kAlignment, m_Label, kAllocDefault, __FILE__, __LINE__));
        if (block == nullptr)
            return false;
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (m_Size != 0)
                std::memcpy(static_cast<void*>(block), m_Data, m_Size * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < m_Size; ++i)
            {
                if (owns_data())
                    new (block + i) T(std::move(m_Data[i]));
                else
                    new (block + i) T(m_Data[i]);
            }
        }
        ReleaseStorage();
        m_Data = block;
        m_Capacity = newCapacity;
        return true;
    }

    // Growth for at least needed elements: doubling, starting at 1.
    bool Grow(size_t needed)
    {
        if (needed <= capacity() && owns_data())
            return true;
        size_t newCapacity = capacity() == 0 ? 1 : capacity();
        while (newCapacity < needed && newCapacity <= max_size() / 2)
            newCapacity *= 2;
        if (newCapacity < needed)
            newCapacity = needed;
        return Reallocate(newCapacity);
    }

    bool MakeOwned() { return owns_data() || Reallocate(m_Size); }

    bool PrepareResize(size_t n)
    {
        if (n > max_size() || !MakeOwned())
            return false;
        if (n > capacity() && !Reallocate(n))
            return false;
        DestroyRange(n, m_Size);
        if (n < m_Size)
            m_Size = n;
        return true;
    }

    bool FillTo(size_t n, const T& value)
    {
        for (size_t i = m_Size; i < n; ++i)
            new (m_Data + i) T(value);
        m_Size = n;
        return true;
    }

    // Makes room for count elements at index, shifting the tail up.
    bool OpenGap(size_t index, size_t count)
    {
        if (index > m_Size || count > max_size() - m_Size)
            return false;
        if (count == 0)
            return MakeOwned();
        if (!Grow(m_Size + count))
            return false;
        if constexpr (std::is_trivially_copyable_v<T>)
        {
            std::memmove(static_cast<void*>(m_Data + index + count), m_Data + index,
                         (m_Size - index) * sizeof(T));
        }
        else
        {
            for (size_t i = m_Size; i > index; --i)
            {
                new (m_Data + i - 1 + count) T(std::move(m_Data[i - 1]));
                m_Data[i - 1].~T();
            }
        }
        m_Size += count;
        return true;
    }

    T* m_Data = nullptr;
    MemLabelIdentifier m_Label;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
