#include "Runtime/Input/InputAxisNameIndex.h"

#include <limits>

bool InputAxisNameIndex::Build(const dynamic_array<InputAxis>& axes)
{
    m_Built = false;
    if (axes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4))
        return false;
    std::size_t capacity = 8;
    while (capacity < axes.size() * 2)
        capacity *= 2;
    if (!m_Slots.resize(capacity, Slot{0, -1, -1}) || !m_Next.resize(axes.size(), -1))
        return false;
    for (Slot& slot : m_Slots)
        slot = Slot{0, -1, -1};
    const std::uint32_t mask = static_cast<std::uint32_t>(capacity) - 1;
    for (std::size_t k = 0; k < axes.size(); ++k)
    {
        const InputAxis& axis = axes[k];
        m_Next[k] = -1;
        const std::uint32_t hash = axis.GetNameHash();
        for (std::uint32_t i = hash & mask;; i = (i + 1) & mask)
        {
            Slot& slot = m_Slots[i];
            if (slot.firstAxis < 0)
            {
                slot = Slot{hash, static_cast<std::int32_t>(k), static_cast<std::int32_t>(k)};
                break;
            }
            if (slot.hash == hash &&
                axes[static_cast<std::size_t>(slot.firstAxis)].HasName(axis.GetName(), hash))
            {
                m_Next[static_cast<std::size_t>(slot.lastAxis)] = static_cast<std::int32_t>(k);
                slot.lastAxis = static_cast<std::int32_t>(k);
                break;
            }
        }
    }
    m_Axes = axes.data();
    m_AxisCount = axes.size();
    m_Built = true;
    return true;
}
