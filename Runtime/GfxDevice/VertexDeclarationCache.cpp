#include "Runtime/GfxDevice/VertexDeclarationCache.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"


VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexDeclarationKey& layout)
{
    m_LookupsInFlight.fetch_add(1, std::memory_order_acquire);
    const Map::const_iterator known = m_Read.find(layout);
    VertexDeclaration* const found = known != m_Read.end() ? known->second : nullptr;
    m_LookupsInFlight.fetch_sub(1, std::memory_order_release);
    if (found != nullptr)
        return found;

    Mutex::AutoLock lock(m_Mutex);
    const Map::iterator position = m_Pending.lower_bound(layout);
    if (position != m_Pending.end() && !m_Pending.key_comp()(layout, position->first))
        return position->second;
    VertexDeclaration* const declaration = CreateVertexDeclaration(layout);
    if (declaration != nullptr)
        m_Pending.emplace_hint(position, layout, declaration);
    return declaration;
}

void VertexDeclarationCache::CheckNoLookupInFlight(const char* operation) const
{
    if (m_LookupsInFlight.load(std::memory_order_acquire) != 0)
        AssertString(
            FormatString("VertexDeclarationCache::%s ran while a vertex declaration lookup was in flight", operation)
                .c_str());
}

void VertexDeclarationCache::MergePending()
{
    CheckNoLookupInFlight("MergePending");
    // An equal key already in the read map keeps its entry (insert does not replace).
    m_Read.insert(m_Pending.begin(), m_Pending.end());
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    MergePending();
    CheckNoLookupInFlight("Clear");
    for (const auto& entry : m_Read)
        DeleteVertexDeclaration(entry.second);
    m_Read.clear();
}
