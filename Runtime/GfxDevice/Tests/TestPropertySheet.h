#pragma once
// Test helper: a property sheet as the parameter packers read it, built group by group in group
// order, with the value bytes of each entry; Set replaces an entry's values in place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "Runtime/GfxDevice/ShaderPropertySheetView.h"
#include "Runtime/GfxDevice/Tests/TestPropertyNames.h"

class TestSheet
{
public:
    // Bytes per element, by group.
    static constexpr int kBytes[kPropertyGroupCount] = {4, 16, 64, 32, 4};

    TestSheet() { std::fill(std::begin(m_Bounds), std::end(m_Bounds), 0); }
    TestSheet& Add(ShaderPropertyGroup group, const char* name, const void* values, int count)
    {
        EXPECT_GE(group, m_Group) << "add groups in order";
        m_Group = group;
        m_Names.push_back(TestPropertyNames::Intern(name));
        m_Descriptors.push_back(static_cast<std::uint32_t>(m_Data.size()) | (static_cast<std::uint32_t>(count) << 20));
        const std::uint8_t* bytes = static_cast<const std::uint8_t*>(values);
        m_Data.insert(m_Data.end(), bytes, bytes + count * kBytes[group]);
        for (int g = group + 1; g <= kPropertyGroupCount; ++g)
            m_Bounds[g] = static_cast<std::int32_t>(m_Names.size());
        return *this;
    }
    TestSheet& AddTexture(const char* name, TextureID id, int dimension, int fallbackName = -1)
    {
        const std::int32_t record[8] = {static_cast<std::int32_t>(id), dimension, 1, 0, fallbackName, -1, -1, -1};
        return Add(kPropertyGroupTexture, name, record, 1);
    }
    // Overwrites the values of the entry at index (as many bytes as it holds).
    void Set(int index, const void* values)
    {
        int group = 0;
        while (index >= m_Bounds[group + 1])
            ++group;
        const std::uint32_t descriptor = m_Descriptors[static_cast<std::size_t>(index)];
        std::memcpy(m_Data.data() + (descriptor & 0xFFFFFu), values,
                    static_cast<std::size_t>((descriptor >> 20) & 0x3FFu) * kBytes[group]);
    }
    ShaderPropertySheetView View() const
    {
        return ShaderPropertySheetView{m_Bounds, m_Names.data(), m_Descriptors.data(), m_Data.data()};
    }

private:
    std::int32_t m_Bounds[kPropertyGroupCount + 1];
    std::vector<std::int32_t> m_Names;
    std::vector<std::uint32_t> m_Descriptors;
    std::vector<std::uint8_t> m_Data;
    int m_Group = 0;
};
