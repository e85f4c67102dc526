#include "Runtime/Graphics/Materials/QueuedShaderPropertyStore.h"

QueuedShaderPropertyStore::QueuedShaderPropertyStore(MemLabelIdentifier label)
    : ShaderPropertyStore(label), m_Queue(label)
{
}

bool QueuedShaderPropertyStore::QueueProperty(int group, int name, std::int32_t descriptor)
{
    if (group < 0 || group > 2)
        return false;
    return m_Queue.push_back(QueuedShaderProperty{group, name, descriptor});
}

void QueuedShaderPropertyStore::CommitQueuedProperties()
{
    if (m_Queue.empty())
        return;
    if (InsertGroupedProperties(m_Queue.data(), m_Queue.size()))
        m_Queue.resize(0);
}

bool QueuedShaderPropertyStore::HasQueuedProperty(int name, int group) const
{
    for (const QueuedShaderProperty& entry : m_Queue)
        if (entry.name == name && entry.group == group)
            return true;
    return false;
}

bool ShaderPropertyStore::InsertGroupedProperties(const QueuedShaderProperty* entries, size_t count)
{
    if (count == 0)
        return true;
    int queued[3] = {0, 0, 0};
    for (size_t i = 0; i < count; ++i)
        if (entries[i].group >= 0 && entries[i].group <= 2)
            ++queued[entries[i].group];
    const int added = queued[0] + queued[1] + queued[2];
    const int oldCount = GetPropertyCount();
    const size_t newCount = static_cast<size_t>(oldCount) + static_cast<size_t>(added);
    // A borrowed array is copied into a block of its own; growing makes the capacity exactly n.
    if (!m_Names.reserve(newCount) || !m_Descriptors.reserve(newCount) || !m_Names.resize(newCount) ||
        !m_Descriptors.resize(newCount))
    {
        m_Names.resize(static_cast<size_t>(oldCount));
        m_Descriptors.resize(static_cast<size_t>(oldCount));
        return false;
    }
    // The shift of each group: the queued entries of the groups before it.
    int shift[kShaderPropKindCount] = {0, queued[0], queued[0] + queued[1], added, added};
    for (int kind = kShaderPropKindCount - 1; kind >= 0; --kind)
    {
        if (shift[kind] == 0)
            continue;
        for (int i = m_Bounds[kind + 1] - 1; i >= m_Bounds[kind]; --i)
        {
            m_Names[i + shift[kind]] = m_Names[i];
            m_Descriptors[i + shift[kind]] = m_Descriptors[i];
        }
    }
    // The insertion points: just past each group's existing entries at their new places.
    int insert[3];
    for (int group = 0; group < 3; ++group)
        insert[group] = m_Bounds[group + 1] + shift[group];
    m_Bounds[1] += queued[0];
    m_Bounds[2] += queued[0] + queued[1];
    for (int bound = 3; bound <= kShaderPropKindCount; ++bound)
        m_Bounds[bound] += added;
    for (size_t i = 0; i < count; ++i)
    {
        const int group = entries[i].group;
        if (group < 0 || group > 2)
            continue;
        m_Names[insert[group]] = entries[i].name;
        m_Descriptors[insert[group]] = static_cast<std::uint32_t>(entries[i].descriptor);
        ++insert[group];
    }
    return true;
}
