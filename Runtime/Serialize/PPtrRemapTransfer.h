#pragma once
// PPtrRemapTransfer runs Transfer bodies to visit only their object references: each referenced
// instance ID (0 for none) goes through the starter's InstanceIDMapping together with the meta
// flags of the context it was met in. With write-back the answer replaces the reference (cloning
// a set of objects onto its copies); without it the mapping only observes (walking a reference
// graph). Scalars, strings, plain-data arrays and raw blocks are skipped; containers of anything
// else are walked element by element.
//
// Meta flags stack up: a named field given meta flags adds them for the time of its body, and
// bodies push flags around reference lists (PushMetaFlag / PopMetaFlag). One visitor may walk any
// number of objects in turn on one thread; the mapping is not owned and must outlive the walk.

#include <cstdint>

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferBase.h"

// What the remapper asks for every reference it meets.
class InstanceIDMapping
{
public:
    virtual ~InstanceIDMapping() = default;
    // The instance ID that replaces oldID (0 for a null reference) met under metaFlags.
    virtual InstanceID MapInstanceID(InstanceID oldID, TransferMetaFlags metaFlags) = 0;
};

class PPtrRemapTransfer : public TransferBase
{
public:
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return true; }

    // The meta-flag stack starts as {0}; the starter installs its mapping with SetIDMapping.
    PPtrRemapTransfer(TransferFlags flags, bool writeBack);
    PPtrRemapTransfer(const PPtrRemapTransfer&) = delete;
    PPtrRemapTransfer& operator=(const PPtrRemapTransfer&) = delete;

    void SetIDMapping(InstanceIDMapping* mapping) { m_Mapping = mapping; }
    InstanceIDMapping* GetIDMapping() const { return m_Mapping; }
    bool IsWritingBack() const { return m_WriteBack; }

    // Pushes flags or-ed with the current flags and makes them current.
    void PushMetaFlag(TransferMetaFlags flags);
    // Returns to the entry below; the first entry stays (an unbalanced pop is reported and ignored).
    void PopMetaFlag();
    // Ors flags into the current entry.
    void AddMetaFlag(TransferMetaFlags flags);
    TransferMetaFlags GetMetaFlags() const { return m_CurrentMetaFlags; }
    // Entries on the stack, the first one included.
    size_t GetMetaFlagDepth() const { return m_PushedMetaFlags.size() + 1 + m_UnrecordedPushes; }

    // The mapping's answer for id under the current meta flags; id itself when no mapping is
    // installed (reported once per visitor).
    InstanceID MapInstanceID(InstanceID id);
    // The reference step of a body: maps id and, with write-back, stores the answer in it.
    // Returns whether id was replaced.
    bool RemapInstanceID(InstanceID& id)
    {
        const InstanceID mapped = MapInstanceID(id);
        if (!m_WriteBack)
            return false;
        id = mapped;
        return true;
    }

    template <typename T>
    void Transfer(T& data, const char*, TransferMetaFlags metaFlags = kNoMetaFlags)
    {
        TransferWithMetaFlags(data, metaFlags);
    }
    template <typename T>
    void TransferWithTypeString(T& data, const char*, const char*, TransferMetaFlags metaFlags = kNoMetaFlags)
    {
        TransferWithMetaFlags(data, metaFlags);
    }

    template <typename T>
    void TransferBasicData(T&)
    {
    }
    void SetVersion(int) {}
    void Align() {}

    template <typename Container>
    void TransferArray(Container& data, TransferMetaFlags metaFlags = kNoMetaFlags)
    {
        using Element = typename Container::value_type;
        if constexpr (!SerializeTraits<Element>::kIsBasicType)
        {
            const bool pushed = metaFlags != kNoMetaFlags;
            if (pushed)
                PushMetaFlag(metaFlags);
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
            if (pushed)
                PopMetaFlag();
        }
    }

    void TransferTypelessDataHeader(std::int32_t*, const char*, TransferMetaFlags = kNoMetaFlags) {}
    void TransferTypelessData(std::int32_t, const void*) {}
    void TransferStreamingInfo(const char*, StreamingInfo&) {}

private:
    template <typename T>
    void TransferWithMetaFlags(T& data, TransferMetaFlags metaFlags)
    {
        if constexpr (!SerializeTraits<T>::kIsBasicType)
        {
            const bool pushed = metaFlags != kNoMetaFlags;
            if (pushed)
                PushMetaFlag(metaFlags);
            SerializeTraits<T>::Transfer(data, *this);
            if (pushed)
                PopMetaFlag();
        }
    }

    TransferMetaFlags& Top();

    InstanceIDMapping* m_Mapping;
    // The meta-flag stack: the first entry, which is never popped, and the pushed ones above it.
    dynamic_array<TransferMetaFlags> m_PushedMetaFlags;
    TransferMetaFlags m_BaseMetaFlags;
    // Always the top entry's value.
    TransferMetaFlags m_CurrentMetaFlags;
    // Pushes made while the stack could not grow.
    std::uint32_t m_UnrecordedPushes;
    bool m_WriteBack;
    bool m_ReportedMissingMapping;
};
