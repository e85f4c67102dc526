#pragma once
// Test helper: writes binary sub-program records and decoded blobs word by word, as the shader
// tool lays them out (little-endian words, names and code padded to 4 bytes with 0xEE, so a
// reader that takes padding for data is seen).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class BinaryRecordWriter
{
public:
    BinaryRecordWriter& Word(std::uint32_t word)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
        return *this;
    }
    BinaryRecordWriter& Name(const std::string& text)
    {
        Word(static_cast<std::uint32_t>(text.size()));
        return Raw(text.data(), text.size()).Pad();
    }
    BinaryRecordWriter& Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    BinaryRecordWriter& Pad()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0xEE);
        return *this;
    }
    // Version tag, program type and the four reserved words.
    BinaryRecordWriter& Header(std::uint32_t programType)
    {
        Word(201609010u).Word(programType);
        return Word(0).Word(0).Word(0).Word(0);
    }

    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }
    size_t Size() const { return m_Bytes.size(); }

private:
    std::vector<std::uint8_t> m_Bytes;
};

// A decoded blob: the entry table, then the entries in order.
inline std::vector<std::uint8_t> MakeDecodedBlob(const std::vector<std::vector<std::uint8_t>>& entries)
{
    BinaryRecordWriter table;
    table.Word(static_cast<std::uint32_t>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(4 + 8 * entries.size());
    for (const std::vector<std::uint8_t>& entry : entries)
    {
        table.Word(offset).Word(static_cast<std::uint32_t>(entry.size()));
        offset += static_cast<std::uint32_t>(entry.size());
    }
    std::vector<std::uint8_t> blob = table.Bytes();
    for (const std::vector<std::uint8_t>& entry : entries)
        blob.insert(blob.end(), entry.begin(), entry.end());
    return blob;
}
