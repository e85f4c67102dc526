#pragma once
// The visitor that reads objects out of a parsed JSON document. It walks the document by member
// name: readers look a member up in the current node, make it current while they convert it, and
// restore the node afterwards; an array node hands out its elements in order instead. Renamed
// fields are found under their former names while a type name is set. One reader serves one parse
// and the transfers that read it, on one thread; its memory is TempAlloc.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/JSON/JSONDocument.h"
#include "Runtime/JSON/JSONTransferFlags.h"
#include "Runtime/Serialize/SerializeTraits.h"

struct GradientPackedKeyColor;

class JSONReadTransfer
{
public:
    struct VersionEntry
    {
        // -1 until the data version of the level has been looked up.
        std::int32_t version;
        std::uint32_t metaFlags;
    };

    // Parses text (zero-terminated; decoded in place and so kept alive by the caller when inSitu).
    // The root becomes the current node when the parse succeeds.
    JSONReadTransfer(char* text, int transferFlags, MemLabelIdentifier memoryLabel, bool inSitu);
    JSONReadTransfer(const JSONReadTransfer&) = delete;
    JSONReadTransfer& operator=(const JSONReadTransfer&) = delete;

    void Init(int transferFlags, MemLabelIdentifier memoryLabel);

    const rapidjson::ParseResult& GetParseResult() const { return m_ParseResult; }
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    int GetFlags() const { return m_Flags; }
    bool NeedsFlag(int flag) const { return (m_Flags & flag) != 0; }
    MemLabelIdentifier GetMemoryLabel() const { return m_MemoryLabel; }

    // The first member of that name of an object node, or the next unread element of an array node
    // (the name unused); failing that, the member under a former name of (type name, name).
    const JSONValue* GetValueForKey(const JSONValue* node, const char* name);
    // The same on the current node, without former names.
    const JSONValue* FindChild(const char* name) { return FindChild(m_CurrentNode, name); }
    const JSONValue* FindChild(const JSONValue* node, const char* name);

    // Descends into the named child of the current node (null when absent) and back out again.
    void PushNode(const char* name);
    void PopNode();

    // The element count when the current node is an array, else 0.
    std::uint32_t GetCurrentArray(const JSONValue*& array) const;

    // The "serializedVersion" of the nearest object, from the current node outward (arrays are
    // passed over); 1 when there is none. Kept for the level once looked up.
    std::int32_t GetDataVersion();

    const JSONValue* GetCurrentNode() const { return m_CurrentNode; }
    void SetCurrentNode(const JSONValue* node) { m_CurrentNode = node; }
    const char* GetTypeName() const { return m_TypeName; }
    void SetTypeName(const char* typeName) { m_TypeName = typeName; }
    bool DidReadLastProperty() const { return m_DidReadLastProperty != 0; }
    void SetDidReadLastProperty(bool didRead) { m_DidReadLastProperty = didRead ? 1 : 0; }

    // A level of the version stack: its meta flags accumulate those of the levels below it.
    void PushMetaFlag(std::uint32_t metaFlags);
    void PopMetaFlag() { m_VersionStack.pop_back(); }
    std::uint32_t GetAccumulatedMetaFlags() const { return m_VersionStack.back().metaFlags; }

    // The member frame of every read: finds the member of that name in the current object (or the
    // next element of the current array when name is null), makes it current with the type name
    // and the meta flags while convert reads it, and sets the did-read flag when it was there.
    // Skipped fields and absent members keep their values.
    template <typename Convert>
    void ReadMember(const char* name, std::uint32_t metaFlags, const char* typeName, Convert&& convert)
    {
        m_DidReadLastProperty = 0;
        if (SkipsJSONField(m_Flags, metaFlags))
            return;
        if (name != nullptr && (m_CurrentNode == nullptr || !m_CurrentNode->IsObject()))
            return;
        const JSONValue* member = GetValueForKey(m_CurrentNode, name);
        if (member == nullptr)
            return;
        const JSONValue* node = m_CurrentNode;
        const char* previousTypeName = m_TypeName;
        m_CurrentNode = member;
        m_TypeName = typeName;
        PushMetaFlag(metaFlags);
        convert(*member);
        PopMetaFlag();
        m_DidReadLastProperty = 1;
        m_CurrentNode = node;
        m_TypeName = previousTypeName;
    }

    // The primitives: the named member converted leniently into value, which keeps its value when
    // the member is absent.
    void Transfer(std::int32_t& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::uint32_t& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::int16_t& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::uint16_t& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::int8_t& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::uint8_t& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::int64_t& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(std::uint64_t& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(float& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(double& value, const char* name, std::uint32_t metaFlags = 0);
    void Transfer(bool& value, const char* name, std::uint32_t metaFlags = 0);
    // The text of the member as ReadStringValue gives it.
    void Transfer(core::string& value, const char* name, std::uint32_t metaFlags = 0);
    // References held as instance IDs are read from the member "instanceID".
    static constexpr bool kTransfersReferencesAsInstanceIDs = true;

    // A value of a type with its own Transfer routine, from the object member of that name (or the
    // next element of the current array when name is null); a member of another kind reads as an
    // object without members.
    template <typename T>
    void Transfer(T& data, const char* name, std::uint32_t metaFlags = 0)
    {
        const JSONValue* parent = m_CurrentNode;
        ReadMember(name, metaFlags, SerializeTraits<T>::GetTypeString(), [&](const JSONValue&) {
            EnterLevel(parent);
            SerializeTraits<T>::Transfer(data, *this);
            LeaveLevel();
        });
    }
    // The elements of the current node: none for null; for an array as many as it holds (added
    // elements start as new ones), each read in turn. Any other node is logged and leaves data.
    template <typename Container>
    void TransferArray(Container& data, std::uint32_t = 0)
    {
        std::uint32_t count = 0;
        if (!CountArrayElements(count) || !data.resize(count))
            return;
        m_ArrayIndexStack.push_back(0);
        for (auto& element : data)
            Transfer(element, nullptr, 0);
        m_ArrayIndexStack.pop_back();
    }
    // A gradient key of the first stored version: 8-bit members "r", "g", "b", "a".
    void Transfer(GradientPackedKeyColor& key, const char* name, std::uint32_t metaFlags);
    // The stored forms' version checks go by the data's "serializedVersion"; JSON has no padding.
    void SetVersion(int) {}
    bool IsVersionAtMost(int version) { return GetDataVersion() <= version; }
    void Align() {}

    // The text of the current node: a string up to its first NUL, true and false as words, numbers
    // in decimal, anything else empty.
    void ReadStringValue(core::string& out) const;

private:
    void EnterLevel(const JSONValue* parent)
    {
        m_NodeStack.push_back(parent);
        m_ArrayIndexStack.push_back(0);
    }
    void LeaveLevel()
    {
        m_NodeStack.pop_back();
        m_ArrayIndexStack.pop_back();
    }
    // False for a node that holds no elements (logged unless null); count 0 for null.
    bool CountArrayElements(std::uint32_t& count) const;
    const JSONValue* LookUp(const JSONValue* node, const char* name, size_t nameLength);

    int m_Flags = 0;
    MemLabelIdentifier m_MemoryLabel = kMemDefault;
    const char* m_TypeName = nullptr;
    std::uint8_t m_DidReadLastProperty = 0;
    const JSONValue* m_CurrentNode = nullptr;
    dynamic_array<VersionEntry> m_VersionStack{kMemTempAlloc};
    dynamic_array<const JSONValue*> m_NodeStack{kMemTempAlloc};
    JSONDocument m_Document;
    rapidjson::ParseResult m_ParseResult;
    dynamic_array<std::uint32_t> m_ArrayIndexStack;
};
