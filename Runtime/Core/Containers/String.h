#pragma once
// The engine string: NUL-terminated text that carries the memory label of its heap buffer.
// Up to 15 characters live inline; longer text lives in a heap buffer allocated under the label;
// a string may also refer to text it does not own (AssignExternal), which it never frees or writes.
// Every operation that writes first makes the string own its text. One thread uses a value at a
// time; the owner of referenced text must outlive every string that refers to it.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "Runtime/Allocator/MemoryMacros.h"

namespace core
{

// Storage of the engine string, in this order: the heap or referenced text pointer (null while the
// text is inline); the heap capacity, overlaid by the inline text; the size; the label.
// Capacity 0 with a text pointer set means the text is not owned.
template <typename CharT>
class StringStorageDefault
{
public:
    static constexpr size_t kInlineCapacity = 16 / sizeof(CharT) - 1;
    static constexpr size_t kAlignment = 16;

    explicit StringStorageDefault(MemLabelIdentifier label = kMemString)
        : m_Data(nullptr), m_Size(0), m_Label(label)
    {
        m_Inline[0] = 0;
    }
    ~StringStorageDefault() { FreeHeapBuffer(); }

    StringStorageDefault(const StringStorageDefault&) = delete;
    StringStorageDefault& operator=(const StringStorageDefault&) = delete;

    const CharT* GetText() const { return m_Data != nullptr ? m_Data : m_Inline; }
    size_t GetSize() const { return m_Size; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    bool IsInline() const { return m_Data == nullptr; }
    bool IsExternal() const { return m_Data != nullptr && m_Capacity == 0; }
    // Characters the string can hold without changing its storage; 0 for referenced text, which
    // any write replaces by owned storage.
    size_t GetCapacity() const
    {
        if (m_Data == nullptr)
            return kInlineCapacity;
        return m_Capacity;
    }
    static constexpr size_t MaxSize() { return SIZE_MAX / sizeof(CharT) - 1; }

    // Replaces the text by len characters from src and returns the text pointer. src may point
    // into the string's own text. On allocation failure the string is left unchanged.
    CharT* Assign(const CharT* src, size_t len)
    {
        if (src == nullptr)
            len = 0;
        const CharT* text = GetText();
        if (PointsIntoText(src))
        {
            const size_t offset = static_cast<size_t>(src - text);
            if (len > m_Size - offset)
                len = m_Size - offset;
            // Referenced text is never written: give the string a copy of its own instead.
            if (!IsExternal())
            {
                CharT* owned = const_cast<CharT*>(text);
                if (offset != 0)
                    std::memmove(owned, src, len * sizeof(CharT));
                SetSizeAndTerminate(len);
                return owned;
            }
        }
        if (len > MaxSize())
            return const_cast<CharT*>(text);

        const bool mustChange = IsExternal() || len > GetCapacity();
        if (!mustChange)
        {
            // src can still overlap the buffer beyond the current size.
            CharT* owned = const_cast<CharT*>(text);
            if (len != 0)
                std::memmove(owned, src, len * sizeof(CharT));
            SetSizeAndTerminate(len);
            return owned;
        }

        // The new storage is filled before the old buffer is released, in case src lives there.
        if (len > kInlineCapacity)
        {
            CharT* buffer = AllocateBuffer(len);
            if (buffer == nullptr)
                return const_cast<CharT*>(text);
            if (len != 0)
                std::memcpy(buffer, src, len * sizeof(CharT));
            FreeHeapBuffer();
            m_Data = buffer;
            m_Capacity = len;
        }
        else
        {
            CharT scratch[kInlineCapacity + 1];
            if (len != 0)
                std::memcpy(scratch, src, len * sizeof(CharT));
            FreeHeapBuffer();
            m_Data = nullptr;
            std::memcpy(m_Inline, scratch, len * sizeof(CharT));
        }
        SetSizeAndTerminate(len);
        return const_cast<CharT*>(GetText());
    }

    // Makes room for n characters. A request below the current size is raised to the size.
    void Reserve(size_t n)
    {
        if (n < m_Size)
            n = m_Size;
        if (n > MaxSize())
            return;
        if (m_Data == nullptr)
        {
            if (n <= kInlineCapacity)
                return;
            CharT* buffer = AllocateBuffer(n);
            if (buffer == nullptr)
                return;
            std::memcpy(buffer, m_Inline, (m_Size + 1) * sizeof(CharT));
            m_Data = buffer;
            m_Capacity = n;
        }
        else if (m_Capacity != 0)
        {
            if (n <= kInlineCapacity)
            {
                CharT* old = m_Data;
                const size_t bytes = (m_Size + 1) * sizeof(CharT);
                m_Data = nullptr;
                std::memcpy(m_Inline, old, bytes);
                FreeWithLabel(old, m_Label);
                return;
            }
            void* grown = ReallocateWithLabel(m_Data, (n + 1) * sizeof(CharT), kAlignment, m_Label,
                                              kAllocDefault, __FILE__, __LINE__);
            if (grown == nullptr)
                return;
            m_Data = static_cast<CharT*>(grown);
            m_Capacity = n;
        }
        else
        {
            const CharT* outside = m_Data;
            if (n <= kInlineCapacity)
            {
                m_Data = nullptr;
                std::memcpy(m_Inline, outside, (m_Size + 1) * sizeof(CharT));
                return;
            }
            CharT* buffer = AllocateBuffer(n);
            if (buffer == nullptr)
                return;
            std::memcpy(buffer, outside, (m_Size + 1) * sizeof(CharT));
            m_Data = buffer;
            m_Capacity = n;
        }
    }

    // Makes the string refer to len characters at text without copying them; text[len] must be 0
    // and the text must outlive the string and every copy of it.
    void AssignExternal(const CharT* text, size_t len)
    {
        FreeHeapBuffer();
        m_Data = const_cast<CharT*>(text);
        m_Capacity = 0;
        m_Size = len;
    }

protected:
    // Copy assignment: referenced text is shared, anything else copied; the label stays.
    void CopyFrom(const StringStorageDefault& other)
    {
        if (&other == this)
            return;
        if (other.IsExternal())
            AssignExternal(other.m_Data, other.m_Size);
        else
            Assign(other.GetText(), other.m_Size);
    }

    // Takes other's heap buffer when both carry the same label; copies otherwise. Leaves other
    // empty when its buffer was taken.
    void MoveFrom(StringStorageDefault& other)
    {
        if (&other == this)
            return;
        if (other.m_Data == nullptr || other.IsExternal() || other.m_Label != m_Label)
        {
            CopyFrom(other);
            return;
        }
        FreeHeapBuffer();
        m_Data = other.m_Data;
        m_Capacity = other.m_Capacity;
        m_Size = other.m_Size;
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Inline[0] = 0;
    }

    // Ensures the string owns its text with room for newSize characters (growing geometrically)
    // and returns the writable text, or null when the memory could not be had.
    CharT* PrepareWrite(size_t newSize)
    {
        if (IsExternal())
            Reserve(newSize);
        else if (newSize > GetCapacity())
        {
            const size_t doubled = GetCapacity() * 2;
            Reserve(newSize > doubled ? newSize : doubled);
        }
        if (IsExternal() || newSize > GetCapacity())
            return nullptr;
        return const_cast<CharT*>(GetText());
    }

    void SetSizeAndTerminate(size_t size)
    {
        m_Size = size;
        const_cast<CharT*>(GetText())[size] = 0;
    }

    bool PointsIntoText(const CharT* p) const
    {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        const auto begin = reinterpret_cast<std::uintptr_t>(GetText());
        return p != nullptr && address >= begin && address <= begin + m_Size * sizeof(CharT);
    }

private:
    CharT* AllocateBuffer(size_t capacity)
    {
        return static_cast<CharT*>(AllocateWithLabel((capacity + 1) * sizeof(CharT), kAlignment, m_Label,
                                                     kAllocDefault, __FILE__, __LINE__));
    }

    void FreeHeapBuffer()
    {
        if (m_Data != nullptr && m_Capacity != 0)
            FreeWithLabel(m_Data, m_Label);
    }

    CharT* m_Data;
    union
    {
        size_t m_Capacity;
        CharT m_Inline[kInlineCapacity + 1];
    };
    size_t m_Size;
    MemLabelIdentifier m_Label;
};

template <typename CharT, typename Storage = StringStorageDefault<CharT>>
class basic_string : public Storage
{
public:
    using value_type = CharT;
    using size_type = size_t;
    using traits_type = std::char_traits<CharT>;
    using iterator = CharT*;
    using const_iterator = const CharT*;
    static constexpr size_t npos = static_cast<size_t>(-1);

    basic_string() : Storage(kMemString) {}
    explicit basic_string(MemLabelIdentifier label) : Storage(label) {}
    basic_string(const CharT* s, MemLabelIdentifier label = kMemString) : Storage(label)
    {
        Storage::Assign(s, s != nullptr ? traits_type::length(s) : 0);
    }
    basic_string(const CharT* s, size_t len, MemLabelIdentifier label = kMemString) : Storage(label)
    {
        Storage::Assign(s, len);
    }
    basic_string(size_t count, CharT c, MemLabelIdentifier label = kMemString) : Storage(label)
    {
        append(count, c);
    }
    // A copy keeps the label of the string copied; referenced text stays shared.
    basic_string(const basic_string& other) : Storage(other.GetMemoryLabel()) { Storage::CopyFrom(other); }
    basic_string(const basic_string& other, MemLabelIdentifier label) : Storage(label)
    {
        Storage::CopyFrom(other);
    }
    basic_string(basic_string&& other) noexcept : Storage(other.GetMemoryLabel())
    {
        Storage::MoveFrom(other);
    }

    // Assignment keeps the target's label.
    basic_string& operator=(const basic_string& other)
    {
        Storage::CopyFrom(other);
        return *this;
    }
    basic_string& operator=(basic_string&& other) noexcept
    {
        Storage::MoveFrom(other);
        return *this;
    }
    basic_string& operator=(const CharT* s) { return assign(s); }
    basic_string& operator=(CharT c) { return assign(&c, 1); }

    basic_string& assign(const CharT* s, size_t len)
    {
        Storage::Assign(s, len);
        return *this;
    }
    basic_string& assign(const CharT* s) { return assign(s, s != nullptr ? traits_type::length(s) : 0); }
    basic_string& assign(const basic_string& other) { return *this = other; }
    const CharT* c_str() const { return Storage::GetText(); }
    const CharT* data() const { return Storage::GetText(); }
    // Writable text; referenced text is first copied into the string's own storage.
    CharT* data() { return MutableText(); }

    size_t size() const { return Storage::GetSize(); }
    size_t length() const { return Storage::GetSize(); }
    bool empty() const { return Storage::GetSize() == 0; }
    size_t capacity() const { return Storage::GetCapacity(); }
    static constexpr size_t max_size() { return Storage::MaxSize(); }
    MemLabelIdentifier get_memory_label() const { return Storage::GetMemoryLabel(); }
    void reserve(size_t n) { Storage::Reserve(n); }

    const_iterator begin() const { return c_str(); }
    const_iterator end() const { return c_str() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    iterator begin() { return MutableText(); }
    iterator end() { return MutableText() + size(); }

    // Indexing is unchecked, as for arrays: callers pass i < size() (i == size() reads the 0).
    const CharT& operator[](size_t i) const { return c_str()[i]; }
    CharT& operator[](size_t i) { return MutableText()[i]; }
    const CharT& front() const { return c_str()[0]; }
    const CharT& back() const { return c_str()[size() - 1]; }

    void clear()
    {
        if (Storage::IsExternal())
            Storage::Assign(nullptr, 0);
        else
            Storage::SetSizeAndTerminate(0);
    }

    basic_string& append(const CharT* s, size_t len)
    {
        if (s == nullptr || len == 0)
            return *this;
        const size_t oldSize = size();
        if (len > max_size() - oldSize)
            return *this;
        // s may point into this string's text, which growing can move.
        const bool ownText = Storage::PointsIntoText(s);
        const size_t offset = ownText ? static_cast<size_t>(s - c_str()) : 0;
        CharT* text = Storage::PrepareWrite(oldSize + len);
        if (text == nullptr)
            return *this;
        if (ownText)
            s = text + offset;
        std::memmove(text + oldSize, s, len * sizeof(CharT));
        Storage::SetSizeAndTerminate(oldSize + len);
        return *this;
    }
    basic_string& append(const CharT* s) { return append(s, s != nullptr ? traits_type::length(s) : 0); }
    basic_string& append(const basic_string& other) { return append(other.c_str(), other.size()); }
    basic_string& append(size_t count, CharT c)
    {
        if (count == 0 || count > max_size() - size())
            return *this;
        const size_t oldSize = size();
        CharT* text = Storage::PrepareWrite(oldSize + count);
        if (text == nullptr)
            return *this;
        traits_type::assign(text + oldSize, count, c);
        Storage::SetSizeAndTerminate(oldSize + count);
        return *this;
    }
    void push_back(CharT c) { append(1, c); }
    void pop_back()
    {
        if (!empty())
            resize(size() - 1);
    }

    basic_string& operator+=(const basic_string& other) { return append(other); }
    basic_string& operator+=(const CharT* s) { return append(s); }
    basic_string& operator+=(CharT c) { return append(1, c); }

    // Inserts len characters from s before position pos (clamped to the size).
    basic_string& insert(size_t pos, const CharT* s, size_t len) { return replace(pos, 0, s, len); }
    basic_string& insert(size_t pos, const CharT* s)
    {
        return insert(pos, s, s != nullptr ? traits_type::length(s) : 0);
    }
    basic_string& insert(size_t pos, const basic_string& other)
    {
        return insert(pos, other.c_str(), other.size());
    }
    basic_string& insert(size_t pos, size_t count, CharT c)
    {
        const basic_string fill(count, c);
        return insert(pos, fill.c_str(), fill.size());
    }

    // Removes up to count characters from pos; a pos past the end removes nothing.
    basic_string& erase(size_t pos = 0, size_t count = npos) { return replace(pos, count, nullptr, 0); }
    iterator erase(const_iterator position)
    {
        const size_t pos = static_cast<size_t>(position - c_str());
        erase(pos, 1);
        return MutableText() + pos;
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        const size_t pos = static_cast<size_t>(first - c_str());
        erase(pos, static_cast<size_t>(last - first));
        return MutableText() + pos;
    }

    // Replaces up to count characters from pos by len characters from s (which may point into
    // this string). pos is clamped to the size.
    basic_string& replace(size_t pos, size_t count, const CharT* s, size_t len)
    {
        if (s == nullptr)
            len = 0;
        const size_t oldSize = size();
        if (pos > oldSize)
            pos = oldSize;
        if (count > oldSize - pos)
            count = oldSize - pos;
        if (len > count && len - count > max_size() - oldSize)
            return *this;
        if (len != 0 && Storage::PointsIntoText(s))
        {
            const basic_string copy(s, len);
            return replace(pos, count, copy.c_str(), copy.size());
        }
        const size_t newSize = oldSize - count + len;
        CharT* text = Storage::PrepareWrite(newSize > oldSize ? newSize : oldSize);
        if (text == nullptr)
            return *this;
        std::memmove(text + pos + len, text + pos + count, (oldSize - pos - count) * sizeof(CharT));
        if (len != 0)
            std::memcpy(text + pos, s, len * sizeof(CharT));
        Storage::SetSizeAndTerminate(newSize);
        return *this;
    }
    basic_string& replace(size_t pos, size_t count, const basic_string& other)
    {
        return replace(pos, count, other.c_str(), other.size());
    }
    basic_string& replace(size_t pos, size_t count, const CharT* s)
    {
        return replace(pos, count, s, s != nullptr ? traits_type::length(s) : 0);
    }

    // Shortens, or lengthens with c.
    void resize(size_t n, CharT c = CharT())
    {
        if (n > size())
            append(n - size(), c);
        else if (n < size() && Storage::PrepareWrite(size()) != nullptr)
            Storage::SetSizeAndTerminate(n);
    }

    void swap(basic_string& other)
    {
        basic_string temp(std::move(other));
        other = std::move(*this);
        *this = std::move(temp);
    }

    // Up to count characters from pos, under this string's label; empty for a pos past the end.
    basic_string substr(size_t pos = 0, size_t count = npos) const
    {
        basic_string result(get_memory_label());
        if (pos >= size())
            return result;
        if (count > size() - pos)
            count = size() - pos;
        result.assign(c_str() + pos, count);
        return result;
    }

    size_t find(const CharT* s, size_t pos, size_t len) const
    {
        const size_t n = size();
        if (pos > n || len > n - pos)
            return npos;
        const CharT* text = c_str();
        for (size_t i = pos; i + len <= n; ++i)
        {
            if (traits_type::compare(text + i, s, len) == 0)
                return i;
        }
        return npos;
    }
    size_t find(const CharT* s, size_t pos = 0) const { return find(s, pos, traits_type::length(s)); }
    size_t find(const basic_string& other, size_t pos = 0) const
    {
        return find(other.c_str(), pos, other.size());
    }
    size_t find(CharT c, size_t pos = 0) const { return find(&c, pos, 1); }

    size_t rfind(const CharT* s, size_t pos, size_t len) const
    {
        const size_t n = size();
        if (len > n)
            return npos;
        size_t i = n - len;
        if (pos < i)
            i = pos;
        const CharT* text = c_str();
        for (;; --i)
        {
            if (traits_type::compare(text + i, s, len) == 0)
                return i;
            if (i == 0)
                return npos;
        }
    }
    size_t rfind(const CharT* s, size_t pos = npos) const { return rfind(s, pos, traits_type::length(s)); }
    size_t rfind(const basic_string& other, size_t pos = npos) const
    {
        return rfind(other.c_str(), pos, other.size());
    }
    size_t rfind(CharT c, size_t pos = npos) const { return rfind(&c, pos, 1); }

    size_t find_first_of(const CharT* set, size_t pos = 0) const
    {
        const size_t setLength = traits_type::length(set);
        for (size_t i = pos; i < size(); ++i)
        {
            if (traits_type::find(set, setLength, c_str()[i]) != nullptr)
                return i;
        }
        return npos;
    }
    size_t find_first_of(CharT c, size_t pos = 0) const { return find(c, pos); }
    size_t find_last_of(const CharT* set, size_t pos = npos) const
    {
        const size_t setLength = traits_type::length(set);
        if (empty())
            return npos;
        for (size_t i = pos < size() ? pos : size() - 1;; --i)
        {
            if (traits_type::find(set, setLength, c_str()[i]) != nullptr)
                return i;
            if (i == 0)
                return npos;
        }
    }
    size_t find_last_of(CharT c, size_t pos = npos) const { return rfind(c, pos); }
    size_t find_first_not_of(const CharT* set, size_t pos = 0) const
    {
        const size_t setLength = traits_type::length(set);
        for (size_t i = pos; i < size(); ++i)
        {
            if (traits_type::find(set, setLength, c_str()[i]) == nullptr)
                return i;
        }
        return npos;
    }
    size_t find_last_not_of(const CharT* set, size_t pos = npos) const
    {
        const size_t setLength = traits_type::length(set);
        if (empty())
            return npos;
        for (size_t i = pos < size() ? pos : size() - 1;; --i)
        {
            if (traits_type::find(set, setLength, c_str()[i]) == nullptr)
                return i;
            if (i == 0)
                return npos;
        }
    }

    // Character-wise comparison (characters as unsigned values), then by length.
    int compare(const CharT* s, size_t len) const
    {
        const size_t n = size() < len ? size() : len;
        const int result = n != 0 ? traits_type::compare(c_str(), s, n) : 0;
        if (result != 0)
            return result;
        if (size() == len)
            return 0;
        return size() < len ? -1 : 1;
    }
    int compare(const basic_string& other) const { return compare(other.c_str(), other.size()); }
    int compare(const CharT* s) const { return compare(s, traits_type::length(s)); }

private:
    CharT* MutableText()
    {
        CharT* text = Storage::PrepareWrite(size());
        return text != nullptr ? text : const_cast<CharT*>(c_str());
    }
};

template <typename CharT, typename Storage>
bool operator==(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b)
{
    return a.size() == b.size() && a.compare(b) == 0;
}
template <typename CharT, typename Storage>
bool operator==(const basic_string<CharT, Storage>& a, const CharT* b)
{
    return a.compare(b) == 0;
}
template <typename CharT, typename Storage>
auto operator<=>(const basic_string<CharT, Storage>& a, const basic_string<CharT, Storage>& b)
{
    return a.compare(b) <=> 0;
}
template <typename CharT, typename Storage>
auto operator<=>(const basic_string<CharT, Storage>& a, const CharT* b)
{
    return a.compare(b) <=> 0;
}

// Concatenation keeps the label of the engine-string operand (the left one when both are).
template <typename CharT, typename Storage>
basic_string<CharT, Storage> operator+(const basic_string<CharT, Storage>& a,
                                       const basic_string<CharT, Storage>& b)
{
    basic_string<CharT, Storage> result(a.get_memory_label());
    result.reserve(a.size() + b.size());
    result.append(a).append(b);
    return result;
}
template <typename CharT, typename Storage>
basic_string<CharT, Storage> operator+(const basic_string<CharT, Storage>& a, const CharT* b)
{
    basic_string<CharT, Storage> result(a.get_memory_label());
    const size_t bLength = std::char_traits<CharT>::length(b);
    result.reserve(a.size() + bLength);
    result.append(a).append(b, bLength);
    return result;
}
template <typename CharT, typename Storage>
basic_string<CharT, Storage> operator+(const CharT* a, const basic_string<CharT, Storage>& b)
{
    basic_string<CharT, Storage> result(b.get_memory_label());
    const size_t aLength = std::char_traits<CharT>::length(a);
    result.reserve(aLength + b.size());
    result.append(a, aLength).append(b);
    return result;
}
template <typename CharT, typename Storage>
basic_string<CharT, Storage> operator+(const basic_string<CharT, Storage>& a, CharT c)
{
    basic_string<CharT, Storage> result(a.get_memory_label());
    result.reserve(a.size() + 1);
    result.append(a).append(1, c);
    return result;
}
template <typename CharT, typename Storage>
basic_string<CharT, Storage> operator+(basic_string<CharT, Storage>&& a,
                                       const basic_string<CharT, Storage>& b)
{
    a.append(b);
    return std::move(a);
}
template <typename CharT, typename Storage>
basic_string<CharT, Storage> operator+(basic_string<CharT, Storage>&& a, const CharT* b)
{
    a.append(b);
    return std::move(a);
}

using string = basic_string<char>;

} // namespace core
