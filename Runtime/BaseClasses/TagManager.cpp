#include "Runtime/BaseClasses/TagManager.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/BaseClasses/ClassAttributes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

TypeInfo TagManager::s_TypeInfo;

namespace
{
constexpr int kTagManagerVersion = 2;
constexpr const char* kUnknownSortingLayerName = "<unknown layer>";

const bool s_AttributePresent = true;
TypeAttribute s_ClassAttributes[1];

const core::string& SharedEmptyString()
{
    static const core::string s_Empty;
    return s_Empty;
}

// Each of the three lists is a "vector" whose array is followed by padding to 4 bytes.
template <class TransferFunction, class T>
void TransferAlignedVector(TransferFunction& transfer, dynamic_array<T>& data, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, "vector", &data, kNoMetaFlags);
        transfer.TransferArray(data);
        transfer.Align();
        transfer.EndTransfer();
    }
    else
    {
        transfer.TransferArray(data);
        transfer.Align();
    }
}

// True when the vector and its array were stored (and so read).
template <class T>
bool SafeReadVector(SafeReadTransfer& transfer, dynamic_array<T>& data, const char* name)
{
    if (transfer.BeginField(name, "vector", nullptr, true) == SafeReadTransfer::kFieldAbsent)
        return false;
    transfer.TransferArray(data);
    const bool read = transfer.DidReadLastField();
    transfer.EndField();
    return read;
}

bool IsInList(std::int64_t position, std::size_t count)
{
    return position >= 0 && position < static_cast<std::int64_t>(count);
}
} // namespace

bool TagNameLess::operator()(const core::string& a, const core::string& b) const
{
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const int order = common != 0 ? std::memcmp(a.data(), b.data(), common) : 0;
    if (order != 0)
        return order < 0;
    return a.size() < b.size();
}

void TagManager::RegisterClass()
{
    TypeRegistry* registry = GetTypeRegistry();
    if (registry == nullptr)
        return;
    std::uint64_t attributeCount = 0;
    const TypeAttribute* attributes = GetClassAttributes(&attributeCount);
    TypeRegistrationRecord record;
    record.base = TypeOf<GlobalGameManager>();
    record.factory = &TagManager::Produce;
    record.name = "TagManager";
    record.namespaceName = "";
    record.classID = 78;
    record.size = sizeof(TagManager);
    record.isSealed = true;
    record.attributes = attributes;
    record.attributeCount = attributeCount;
    record.storage = &s_TypeInfo;
    registry->RegisterClass(&record);
}

const TypeAttribute* TagManager::GetClassAttributes(std::uint64_t* count)
{
    s_ClassAttributes[0] = TypeAttribute{GetNoReferenceTraversalAttributeType(), &s_AttributePresent};
    if (count != nullptr)
        *count = 1;
    return s_ClassAttributes;
}

Object* TagManager::Produce(MemLabelIdentifier label, ObjectCreationMode mode)
{
    return ProduceClassObject<TagManager>(label, mode);
}

TagManager::TagManager(MemLabelIdentifier label)
    : GlobalGameManager(label), m_SortingLayers(label), m_DefaultSortingLayerIndex(0)
{
    Reset();
}

void TagManager::Reset()
{
    m_NameToTag.clear();
    m_TagToName.clear();
    m_NameToLayer.clear();
    for (core::string& name : m_LayerNames)
        name.clear();

    m_SortingLayers.clear();
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerIndex = 0;

    static const struct
    {
        std::uint32_t number;
        const char* name;
    } kBuiltinTags[] = {{0, "Untagged"},   {1, "Respawn"},        {2, "Finish"}, {3, "EditorOnly"},
                        {5, "MainCamera"}, {7, "GameController"}, {6, "Player"}},
      kBuiltinLayers[] = {
          {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (const auto& tag : kBuiltinTags)
        RegisterDefaultTag(tag.number, core::string(tag.name));
    for (const auto& layer : kBuiltinLayers)
        RegisterDefaultLayer(layer.number, core::string(layer.name));
}

void TagManager::LogRegistration(const char* prefix, const core::string& name) const
{
    core::string message(prefix);
    message += name;
    message += " already registered";
    ReportLogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeLog, GetInstanceID(), 0, 0);
}

void TagManager::RegisterDefaultTag(std::uint32_t tag, const core::string& name)
{
    if (!m_NameToTag.insert(NameToNumberMap::value_type(name, tag)).second && !name.empty())
        LogRegistration("Default GameObject Tag: ", name);
    if (!m_TagToName.insert(NumberToNameMap::value_type(tag, name)).second)
        LogRegistration("Default GameObject Tag for name: ", name);
}

void TagManager::RegisterDefaultLayer(std::uint32_t layer, const core::string& name)
{
    if (layer >= kLayerCount)
    {
        ErrorStringObject("Layer index out of bounds", GetInstanceID());
        return;
    }
    if (!m_NameToLayer.insert(NameToNumberMap::value_type(name, layer)).second && !name.empty())
        LogRegistration("Default GameObject BitMask: ", name);
    if (m_LayerNames[layer].empty())
        m_LayerNames[layer] = name;
    else
        LogRegistration("Default GameObject BitMask for name: ", name);
}

const core::string& TagManager::TagToName(std::uint32_t tag) const
{
    NumberToNameMap::const_iterator found = m_TagToName.find(tag);
    return found != m_TagToName.end() ? found->second : SharedEmptyString();
}

int TagManager::NameToTag(const core::string& name) const
{
    NameToNumberMap::const_iterator found = m_NameToTag.find(name);
    return found != m_NameToTag.end() ? static_cast<int>(found->second) : -1;
}

const core::string& TagManager::LayerToName(std::uint32_t layer) const
{
    if (layer >= kLayerCount)
    {
        ErrorStringObject("Layer index out of bounds", GetInstanceID());
        return SharedEmptyString();
    }
    return m_LayerNames[layer];
}

int TagManager::NameToLayer(const core::string& name) const
{
    NameToNumberMap::const_iterator found = m_NameToLayer.find(name);
    return found != m_NameToLayer.end() ? static_cast<int>(found->second) : -1;
}

void TagManager::GetDefinedTags(NumberToNameMap& out) const
{
    out.clear();
    for (const NumberToNameMap::value_type& entry : m_TagToName)
    {
        if (!entry.second.empty())
            out.insert(entry);
    }
}

std::uint32_t TagManager::GetSortingLayerUniqueID(int position) const
{
    // Script callers pass any position: outside the list there is no layer.
    if (!IsInList(position, m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<std::size_t>(position)].uniqueID;
}

core::string TagManager::GetSortingLayerName(int position) const
{
    if (!IsInList(position, m_SortingLayers.size()))
        return core::string(kUnknownSortingLayerName);
    return m_SortingLayers[static_cast<std::size_t>(position)].name;
}

std::uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    const std::int64_t position = static_cast<std::int64_t>(value) + m_DefaultSortingLayerIndex;
    if (!IsInList(position, m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<std::size_t>(position)].uniqueID;
}

int TagManager::GetSortingLayerIndexFromValue(int value) const
{
    const std::int64_t position = static_cast<std::int64_t>(value) + m_DefaultSortingLayerIndex;
    return IsInList(position, m_SortingLayers.size()) ? static_cast<int>(position) : 0;
}

core::string TagManager::GetSortingLayerNameFromValue(int value) const
{
    const std::int64_t position = static_cast<std::int64_t>(value) + m_DefaultSortingLayerIndex;
    if (!IsInList(position, m_SortingLayers.size()))
        return core::string(kUnknownSortingLayerName);
    return m_SortingLayers[static_cast<std::size_t>(position)].name;
}

std::uint32_t TagManager::GetSortingLayerUniqueIDFromName(const core::string& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.name.size() == name.size() && std::memcmp(entry.name.data(), name.data(), name.size()) == 0)
            return entry.uniqueID;
    }
    return 0;
}

int TagManager::GetSortingLayerValueFromName(const core::string& name) const
{
    if (name.empty())
        return 0;
    for (std::size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        const core::string& entryName = m_SortingLayers[i].name;
        if (entryName.size() == name.size() && std::memcmp(entryName.data(), name.data(), name.size()) == 0)
            return static_cast<int>(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

int TagManager::GetSortingLayerValueFromUniqueID(std::uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (std::size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int>(i) - m_DefaultSortingLayerIndex;
    }
    return 0;
}

core::string TagManager::GetSortingLayerNameFromUniqueID(std::uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return core::string("Default");
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == uniqueID)
            return entry.name;
    }
    return core::string(kUnknownSortingLayerName);
}

bool TagManager::IsSortingLayerUniqueIDValid(std::uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
    {
        if (entry.uniqueID == uniqueID)
            return true;
    }
    return false;
}

int TagManager::FindDefaultSortingLayerIndex()
{
    m_DefaultSortingLayerIndex = 0;
    for (std::size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerIndex = static_cast<std::int32_t>(i);
            break;
        }
    }
    return m_DefaultSortingLayerIndex;
}

void TagManager::EnsureDefaultSortingLayer()
{
    bool hasDefault = false;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        hasDefault = hasDefault || entry.uniqueID == 0;
    if (!hasDefault)
    {
        SortingLayerEntry defaultLayer;
        defaultLayer.name = "Default";
        if (m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer) == nullptr)
            ErrorStringObject("The default sorting layer could not be added.", GetInstanceID());
    }
    FindDefaultSortingLayerIndex();
}

void TagManager::RegisterStoredTags(const dynamic_array<core::string>& tags)
{
    for (std::size_t i = 0; i < tags.size(); ++i)
        RegisterDefaultTag(kFirstUserTag + static_cast<std::uint32_t>(i), tags[i]);
}

void TagManager::RegisterStoredLayers(const dynamic_array<core::string>& layers)
{
    // Stored names of the built-in layers never replace them; names past the last layer are ignored.
    const std::size_t count = layers.size() < kLayerCount ? layers.size() : kLayerCount;
    for (std::size_t i = kFirstUserLayer; i < count; ++i)
        RegisterDefaultLayer(static_cast<std::uint32_t>(i), layers[i]);
}

template <class TransferFunction>
void TagManager::TransferWritten(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTagManagerVersion);

    dynamic_array<core::string> tags(kMemTempAlloc);
    dynamic_array<core::string> layers(kMemTempAlloc);
    if constexpr (TransferFunction::IsWriting())
    {
        const bool inFile = transfer.NeedsFlag(kTransferReadWriteFromSerializedFile);
        for (const NumberToNameMap::value_type& entry : m_TagToName)
        {
            if (entry.first < kFirstUserTag || entry.first > kLastWrittenUserTag)
                continue;
            if (inFile && entry.second.empty())
                continue;
            tags.push_back(entry.second);
        }
        for (const core::string& name : m_LayerNames)
            layers.push_back(name);
    }
    TransferAlignedVector(transfer, tags, "tags");
    TransferAlignedVector(transfer, layers, "layers");
    TransferAlignedVector(transfer, m_SortingLayers, "m_SortingLayers");
}

template <class Reader>
void TagManager::TransferStreamReadAny(Reader& transfer)
{
    Super::Transfer(transfer);
    Reset();
    dynamic_array<core::string> tags(kMemTempAlloc);
    TransferAlignedVector(transfer, tags, "tags");
    RegisterStoredTags(tags);
    dynamic_array<core::string> layers(kMemTempAlloc);
    TransferAlignedVector(transfer, layers, "layers");
    RegisterStoredLayers(layers);
    TransferAlignedVector(transfer, m_SortingLayers, "m_SortingLayers");
    EnsureDefaultSortingLayer();
}

void TagManager::TransferSafeRead(SafeReadTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kTagManagerVersion);
    Reset();

    dynamic_array<core::string> tags(kMemTempAlloc);
    if (SafeReadVector(transfer, tags, "tags"))
        RegisterStoredTags(tags);

    if (transfer.IsVersion(1))
    {
        // Version 1 stored one string field per layer.
        for (std::uint32_t i = 0; i < kLayerCount; ++i)
        {
            char fieldName[64];
            std::snprintf(fieldName, sizeof(fieldName),
                          i < kFirstUserLayer ? "Builtin Layer %u" : "User Layer %u", i);
            core::string name(m_LayerNames[i]);
            transfer.Transfer(name, fieldName);
            if (i >= kFirstUserLayer && transfer.DidReadLastField())
                RegisterDefaultLayer(i, name);
        }
    }
    else
    {
        dynamic_array<core::string> layers(kMemTempAlloc);
        if (SafeReadVector(transfer, layers, "layers"))
            RegisterStoredLayers(layers);
    }

    SafeReadVector(transfer, m_SortingLayers, "m_SortingLayers");
    EnsureDefaultSortingLayer();
}

template <class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, StreamWriteTransfer> ||
                  std::is_same_v<TransferFunction, TypeTreeBuilder>)
        TransferWritten(transfer);
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        Super::Transfer(transfer); // no object references are held
    else if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        TransferSafeRead(transfer);
    else
        TransferStreamReadAny(transfer);
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(TagManager)

TagManager* GetTagManager()
{
    GetManagerFromContext(kTagManagerIndex);
    return GetManagerOfTypeFromContext<TagManager>(kTagManagerIndex);
}

TagManager* GetTagManagerPtr()
{
    return GetManagerOfTypeFromContext<TagManager>(kTagManagerIndex);
}
