#pragma once
// Test helpers for GLSL programs of the OpenGL device: property-name ids for reflection, parameter
// value blocks built field by field, and combined program texts.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// A triangle over the whole target from the vertex ids 0, 1 and 2, without vertex inputs.
inline constexpr const char* kFullScreenVertex =
    "void main() { vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), "
    "float((gl_VertexID >> 1) * 4 - 1)); gl_Position = vec4(p, 0.0, 1.0); }\n";

// Property names for the tests: ids 1, 2, 3 ... in order of first use.
inline std::vector<std::string>& InternedNames()
{
    static std::vector<std::string> names;
    return names;
}

inline int InternTestName(const char* name)
{
    std::vector<std::string>& names = InternedNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i) + 1;
    names.emplace_back(name);
    return static_cast<int>(names.size());
}

// Builds a parameter value block field by field.
class BlockWriter
{
public:
    BlockWriter& Value(std::uint16_t index, std::initializer_list<float> elements, std::size_t elementFloats)
    {
        Word(index, static_cast<std::uint16_t>(elements.size() / elementFloats));
        for (float element : elements)
            Append(&element, sizeof(element));
        return *this;
    }
    BlockWriter& EndList() { return Word(0xFFFF, 0); }
    BlockWriter& Word(std::uint16_t low, std::uint16_t high)
    {
        Append(&low, 2);
        Append(&high, 2);
        return *this;
    }
    BlockWriter& Int(std::int32_t value)
    {
        Append(&value, 4);
        return *this;
    }
    // An empty texture section, no buffers and no samplers.
    BlockWriter& EmptyTail() { return Int(0).Int(-1).Int(0); }
    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

private:
    void Append(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
    }
    std::vector<std::uint8_t> m_Bytes;
};

inline std::string Combined(const std::string& shared, const std::string& vertex, const std::string& fragment,
                            const std::string& extra = "")
{
    return shared + "#ifdef VERTEX\n" + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n" + extra;
}
