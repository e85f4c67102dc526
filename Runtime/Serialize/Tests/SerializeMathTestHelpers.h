#pragma once
// Test helpers for the stored forms of math values: byte fixtures built word by word in either
// byte order, and a one-line-per-node description of a built type tree.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/StreamTestCachers.h"
#include "Runtime/Serialize/TypeTree.h"

// Appends values as a stream of the chosen byte order holds them.
class FixtureBytes
{
public:
    explicit FixtureBytes(bool bigEndian) : m_BigEndian(bigEndian) {}

    FixtureBytes& U8(std::uint8_t value)
    {
        m_Bytes.push_back(value);
        return *this;
    }
    FixtureBytes& U16(std::uint16_t value) { return Put(value, 2); }
    FixtureBytes& U32(std::uint32_t value) { return Put(value, 4); }
    FixtureBytes& I32(std::int32_t value) { return Put(static_cast<std::uint32_t>(value), 4); }
    FixtureBytes& F32(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return Put(bits, 4);
    }
    // Raw bytes, in the order given whatever the byte order.
    FixtureBytes& Raw(std::initializer_list<std::uint8_t> bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    FixtureBytes& PadTo4()
    {
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }

    const TestBytes& Bytes() const { return m_Bytes; }

private:
    FixtureBytes& Put(std::uint32_t value, int size)
    {
        for (int i = 0; i < size; ++i)
        {
            const int shift = m_BigEndian ? 8 * (size - 1 - i) : 8 * i;
            m_Bytes.push_back(static_cast<std::uint8_t>(value >> shift));
        }
        return *this;
    }

    bool m_BigEndian;
    TestBytes m_Bytes;
};

// "depth name : type v<version> size<byte size> meta<hex flags>" for every node, depth first.
inline std::vector<std::string> DescribeTree(const TypeTree& tree)
{
    std::vector<std::string> lines;
    for (int i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        char flags[16];
        std::snprintf(flags, sizeof(flags), "%x", node.m_MetaFlag);
        lines.push_back(std::to_string(node.m_Depth) + " " + tree.GetText(node.m_Name) + " : " +
                        tree.GetText(node.m_Type) + " v" + std::to_string(node.m_Version) + " size" +
                        std::to_string(node.m_ByteSize) + " meta" + flags);
    }
    return lines;
}
