#include "Runtime/Shaders/ShaderVariantCollection.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Core/RuntimeInitializeAndCleanup.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/StreamReadTransfer.h"
#include "Runtime/Serialize/StreamWriteTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
constexpr ClassID kShaderVariantCollectionClassID = 200;

void RegisterCollectionFactoryEntry(void*)
{
    ShaderVariantCollection::RegisterFactory();
}

void RemoveCollectionFactoryEntry(void*)
{
    AttachCoreClassFactory(kShaderVariantCollectionClassID, nullptr, 0);
}

RegisterRuntimeInitializeAndCleanup s_CollectionFactoryEntry(&RegisterCollectionFactoryEntry,
                                                             &RemoveCollectionFactoryEntry);

bool IsPassType(int passType)
{
    return static_cast<unsigned>(passType) < static_cast<unsigned>(kPassTypeCount);
}

bool EntryBefore(const ShaderVariantCollection::Entry& a, const ShaderVariantCollection::Entry& b)
{
    return a.first.GetInstanceID() < b.first.GetInstanceID();
}

template <typename Entries>
auto FindEntry(Entries& entries, InstanceID id) -> decltype(entries.begin())
{
    auto position = std::lower_bound(entries.begin(), entries.end(), id,
                                     [](const ShaderVariantCollection::Entry& e, InstanceID key)
                                     { return e.first.GetInstanceID() < key; });
    return position != entries.end() && position->first.GetInstanceID() == id ? position : entries.end();
}

core::string Trimmed(const core::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return core::string(text.c_str() + begin, end - begin, kMemTempAlloc);
}
} // namespace

bool operator<(const ShaderVariantInfo& a, const ShaderVariantInfo& b)
{
    if (a.passType != b.passType)
        return a.passType < b.passType;
    for (int word = 3; word >= 0; --word)
        if (a.keywords.words[word] != b.keywords.words[word])
            return a.keywords.words[word] < b.keywords.words[word];
    return false;
}

bool operator==(const ShaderVariantInfo& a, const ShaderVariantInfo& b)
{
    return a.passType == b.passType && a.keywords == b.keywords;
}

template <class TransferFunction>
void ShaderVariantInfo::Transfer(TransferFunction& transfer)
{
    // As names: a read keeps the set when the data has no "keywords" field.
    core::string names(kMemTempAlloc);
    keywords.ToString(names);
    transfer.Transfer(names, "keywords");
    if constexpr (TransferFunction::IsReading())
        keywords.FromString(names);
    transfer.Transfer(passType, "passType");
}

template <class TransferFunction>
void ShaderVariantList::Transfer(TransferFunction& transfer)
{
    transfer.TransferWithTypeString(variants, "variants", "set");
}

ShaderVariantCollection::ShaderVariantCollection(MemLabelIdentifier label) : NamedObject(label) {}

template <class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.TransferWithTypeString(m_Shaders, "m_Shaders", "map");
    if constexpr (TransferFunction::IsReading() || std::is_same_v<TransferFunction, PPtrRemapTransfer>)
        Normalize();
}

MOXEL_IMPLEMENT_OBJECT_SERIALIZE(ShaderVariantCollection)

void ShaderVariantCollection::Normalize()
{
    std::stable_sort(m_Shaders.begin(), m_Shaders.end(), &EntryBefore);
    size_t kept = 0;
    for (size_t i = 0; i < m_Shaders.size(); ++i)
    {
        if (kept > 0 && m_Shaders[kept - 1].first == m_Shaders[i].first)
            continue; // the first stored entry of a shader stays
        if (kept != i)
            m_Shaders[kept] = m_Shaders[i];
        ++kept;
    }
    m_Shaders.resize(kept);
    for (Entry& entry : m_Shaders)
    {
        dynamic_array<ShaderVariantInfo>& variants = entry.second.variants;
        std::sort(variants.begin(), variants.end());
        variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
    }
}

bool ShaderVariantCollection::AddVariant(const Shader* shader, int passType, const ShaderKeywordSet& keywords)
{
    if (shader == nullptr || !IsPassType(passType))
        return false;
    const InstanceID id = shader->GetInstanceID();
    auto entry = FindEntry(m_Shaders, id);
    if (entry == m_Shaders.end())
    {
        auto position = std::lower_bound(m_Shaders.begin(), m_Shaders.end(),
                                         Entry(PPtr<Shader>(id), ShaderVariantList()), &EntryBefore);
        entry = m_Shaders.insert(position, Entry(PPtr<Shader>(id), ShaderVariantList()));
        if (entry == nullptr)
            return false;
    }
    dynamic_array<ShaderVariantInfo>& variants = entry->second.variants;
    const ShaderVariantInfo variant{keywords, passType};
    auto position = std::lower_bound(variants.begin(), variants.end(), variant);
    if (position != variants.end() && *position == variant)
        return false;
    if (variants.insert(position, variant) == nullptr)
        return false;
    m_IsWarmedUp = false;
    return true;
}

bool ShaderVariantCollection::RemoveVariant(const Shader* shader, int passType, const ShaderKeywordSet& keywords)
{
    if (shader == nullptr || !IsPassType(passType))
        return false;
    auto entry = FindEntry(m_Shaders, shader->GetInstanceID());
    if (entry == m_Shaders.end())
        return false;
    dynamic_array<ShaderVariantInfo>& variants = entry->second.variants;
    const ShaderVariantInfo variant{keywords, passType};
    auto position = std::lower_bound(variants.begin(), variants.end(), variant);
    if (position == variants.end() || !(*position == variant))
        return false;
    variants.erase(position);
    m_IsWarmedUp = false;
    return true;
}

bool ShaderVariantCollection::ContainsVariant(const Shader* shader, int passType,
                                              const ShaderKeywordSet& keywords) const
{
    if (shader == nullptr || !IsPassType(passType))
        return false;
    auto entry = FindEntry(m_Shaders, shader->GetInstanceID());
    if (entry == m_Shaders.end())
        return false;
    const dynamic_array<ShaderVariantInfo>& variants = entry->second.variants;
    const ShaderVariantInfo variant{keywords, passType};
    auto position = std::lower_bound(variants.begin(), variants.end(), variant);
    return position != variants.end() && *position == variant;
}

void ShaderVariantCollection::Clear()
{
    m_Shaders.clear();
    m_IsWarmedUp = false;
}

int ShaderVariantCollection::GetVariantCount() const
{
    int count = 0;
    for (const Entry& entry : m_Shaders)
        count += static_cast<int>(entry.second.variants.size());
    return count;
}

ShaderKeywordSet ShaderVariantCollection::GetCombinedKeywords(const Shader* shader) const
{
    ShaderKeywordSet combined;
    if (shader == nullptr)
        return combined;
    auto entry = FindEntry(m_Shaders, shader->GetInstanceID());
    if (entry == m_Shaders.end())
        return combined;
    for (const ShaderVariantInfo& variant : entry->second.variants)
        for (int word = 0; word < 4; ++word)
            combined.words[word] |= variant.keywords.words[word];
    return combined;
}

bool ShaderVariantCollection::RegisterFactory()
{
    return AttachCoreClassFactory(kShaderVariantCollectionClassID, &ProduceClassObject<ShaderVariantCollection>,
                                  static_cast<std::int32_t>(sizeof(ShaderVariantCollection)));
}

ShaderKeywordSet KeywordSetFromNames(const dynamic_array<core::string>& names)
{
    ShaderKeywordSet set;
    for (const core::string& name : names)
    {
        const core::string trimmed = Trimmed(name);
        if (!trimmed.empty())
            set.Enable(RegisterShaderKeyword(trimmed));
    }
    return set;
}
