#pragma once
// The visitor that builds a JSON document out of objects. Every value is written as a member of the
// current node under its name (or as the next element when the current node is an array); a value
// that is itself an object or an array is filled by the writes made while it is current, which is
// how nesting is built. Meta flags pushed with a value hold for everything written inside it. One
// writer serves one write and one output, on one thread; its memory is TempAlloc.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/JSON/JSONDocument.h"
#include "Runtime/JSON/JSONTransferFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"

class JSONWriteTransfer
{
public:
    explicit JSONWriteTransfer(int transferFlags);
    JSONWriteTransfer(const JSONWriteTransfer&) = delete;
    JSONWriteTransfer& operator=(const JSONWriteTransfer&) = delete;

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return true; }
    int GetFlags() const { return m_Flags; }
    bool NeedsFlag(int flag) const { return (m_Flags & flag) != 0; }

    void PushMetaFlag(std::uint32_t metaFlags);
    void PopMetaFlag() { m_MetaFlagStack.pop_back(); }
    std::uint32_t GetAccumulatedMetaFlags() const { return m_MetaFlagStack.back(); }

    // The primitives: one value written under name.
    void Transfer(std::int32_t value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::uint32_t value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::int16_t value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::uint16_t value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::int8_t value, const char* name, std::uint32_t metaFlags = 0);
    // true or false when the accumulated meta flags mark a boolean, else the number.
    void Transfer(std::uint8_t value, const char* name, std::uint32_t metaFlags = 0);
    // A string of 16 hex digits (the bytes in memory order) when the flags ask for it, else the number.
    void Transfer(std::int64_t value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::uint64_t value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(float value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(double value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(bool value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(core::string& value, const char* name, std::uint32_t metaFlags = 0)
    {
        TransferString(value.c_str(), value.size(), name, metaFlags);
    }
    // References held as instance IDs are written as the member "instanceID".
    static constexpr bool kTransfersReferencesAsInstanceIDs = true;
    void TransferString(const char* text, size_t length, const char* name, std::uint32_t metaFlags);

    // A value of a type with its own Transfer routine, as an object of its members; its elements
    // when that routine transfers an array.
    template <typename T>
    void Transfer(T& data, const char* name, std::uint32_t metaFlags = 0)
    {
        if (!SkipsJSONField(m_Flags, metaFlags))
            TransferComposite(name, metaFlags, [&] { SerializeTraits<T>::Transfer(data, *this); });
    }
    template <typename Container>
    void TransferArray(Container& data, std::uint32_t = 0)
    {
        SetCurrentArray(static_cast<std::uint32_t>(data.size()));
        for (auto& element : data)
            Transfer(element, nullptr, 0);
    }
    // The stored forms are written at their current version; JSON has no padding.
    bool IsVersionAtMost(int) const { return false; }
    void Align() {}

    // An object (or, after SetCurrentArray inside fill, an array) under name, filled by the writes
    // that fill makes while it is the current node.
    template <typename Fill>
    void TransferComposite(const char* name, std::uint32_t metaFlags, Fill&& fill)
    {
        PushMetaFlag(metaFlags);
        JSONValue* parent = m_CurrentNode;
        JSONValue local(rapidjson::kObjectType);
        m_CurrentNode = &local;
        fill();
        if (parent != nullptr)
            AppendValue(*parent, name, local);
        PopMetaFlag();
        m_CurrentNode = parent;
    }

    // Moves value into parent: a member named name of an object, the next element of an array.
    // Any other parent keeps nothing and the error is logged.
    void AppendValue(JSONValue& parent, const char* name, JSONValue& value);

    // Adds "serializedVersion" (the version as a string) to the current node.
    void SetVersion(int version);
    // Turns the current node into an empty array with room for count elements.
    void SetCurrentArray(std::uint32_t count);

    JSONValue* GetCurrentNode() { return m_CurrentNode; }
    const JSONValue& GetRoot() const { return m_Document; }

    void OutputToString(core::string& out, bool pretty) const;

private:
    template <typename Set>
    void TransferScalar(const char* name, std::uint32_t metaFlags, Set&& set);
    void TransferHex64(std::uint64_t value, const char* name, std::uint32_t metaFlags);

    int m_Flags = 0;
    dynamic_array<std::uint32_t> m_MetaFlagStack;
    JSONValue* m_CurrentNode = nullptr;
    JSONDocument m_Document;
};
