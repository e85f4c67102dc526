#pragma once
// Vertex formats that modules draw with, named by their channels before anything runs: a module
// registers a handle with its channel mask while the program's statics are set up, and the
// graphics start resolves every handle to the shared format of the single-stream layout of its
// channels in the default channel formats. The list has a fixed size; a registration beyond it
// is refused with an error and its handle stays unresolved. Main thread (and static set-up).

#include <cstdint>

class VertexFormat;
class VertexFormatManager;

struct StaticVertexFormat
{
    std::uint32_t channelMask;
    // Null until resolved, and again once the formats are gone.
    const VertexFormat* format;
};

class StaticVertexFormatList
{
public:
    static constexpr int kCapacity = 20;

    // Sets the handle's mask, clears its format and lists it; false (with an error) when full.
    bool Register(StaticVertexFormat* handle, std::uint32_t channelMask);
    void Resolve(VertexFormatManager& manager);
    // Handles resolved from the manager back to no format (it is going away).
    void ForgetFormatsOf(VertexFormatManager& manager);
    int GetCount() const { return static_cast<int>(m_Count); }

private:
    StaticVertexFormat* m_Handles[kCapacity];
    std::int64_t m_Count;
};

// Zero-filled storage, usable by any static registration whatever the order.
StaticVertexFormatList& GetStaticVertexFormatList();

bool RegisterStaticVertexFormat(StaticVertexFormat* handle, std::uint32_t channelMask);
// Once graphics start, before anything draws.
void ResolveStaticVertexFormats();
