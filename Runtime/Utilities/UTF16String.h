#pragma once
// UTF16String: a small buffer of UTF-16 code units (no terminator) that fonts and the immediate-mode
// GUI pass around. It owns its block, allocated under its memory label and freed on destruction and
// before every reassignment, borrows units that someone else keeps alive (never freed here), or is
// empty (data null, length 0). Copying a borrowing buffer makes an owning one. One thread at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// The allocation step of the buffers: AllocateWithLabel(bytes, 16, label).
void* AllocateUTF16Buffer(size_t bytes, MemLabelIdentifier label);

class UTF16String
{
public:
    explicit UTF16String(MemLabelIdentifier label = kMemUTF16String);
    // Reserves 2 bytes per input byte and converts; text that is empty or not UTF-8 gives the
    // empty buffer.
    UTF16String(const char* utf8, MemLabelIdentifier label);
    UTF16String(const UTF16String& other, MemLabelIdentifier label);
    UTF16String(const UTF16String& other);
    ~UTF16String();

    UTF16String& operator=(const UTF16String&) = delete;

    // Frees owned data, then copies other's units under this buffer's own label.
    void CopyFrom(const UTF16String& other);
    // Converts into a new block (label UTF16String), then frees the old data and takes the block;
    // afterwards the buffer owns its data even when the text was empty.
    void AssignUTF8(const char* utf8);
    // Frees owned data and adopts data, which must come from AllocateUTF16Buffer with this
    // buffer's label.
    void TakeOwnership(std::uint16_t* data, std::int32_t length);
    // Frees owned data, then points at units whose owner keeps them alive for as long as this
    // buffer uses them; they are never written or freed here. Null data or a length below 1 gives
    // the empty buffer.
    void BorrowUnits(const std::uint16_t* data, std::int32_t length);

    const std::uint16_t* GetData() const { return m_Data; }
    std::int32_t GetLength() const { return m_Length; }
    bool GetOwns() const { return m_Owns; }
    MemLabelIdentifier GetLabel() const { return m_Label; }

private:
    void Release();
    void CopyUnits(const UTF16String& other);

    std::uint16_t* m_Data;
    std::int32_t m_Length;
    bool m_Owns;
    MemLabelIdentifier m_Label;
};
