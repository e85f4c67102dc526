#pragma once
// The axes of each name, found from the name's hash instead of by walking every axis: an
// open-addressed table of the distinct names (kept at most half full), each slot holding the first
// axis of its name, and per axis the next axis of the same name, so that a query visits only the
// axes it answers from, in their order. It is built from the axes on the first query after
// Invalidate, and also whenever the axis array has moved or changed its length since the last
// build. Main thread only, like the input manager's queries.

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Input/InputAxis.h"

class InputAxisNameIndex
{
public:
    explicit InputAxisNameIndex(MemLabelIdentifier label) : m_Slots(label), m_Next(label) {}

    // Axes were renamed, added or removed: the next query builds the index again.
    void Invalidate() { m_Built = false; }

    // Calls visit(axis) for every axis with the name, in axis order.
    template <class Visit>
    void ForEachNamed(const dynamic_array<InputAxis>& axes, const core::string& name, Visit visit)
    {
        const std::uint32_t hash = HashAxisName(name.c_str(), name.size());
        if (!IsCurrent(axes) && !Build(axes))
        {
            // Without memory for the index the axes are walked.
            for (const InputAxis& axis : axes)
            {
                if (axis.HasName(name, hash))
                    visit(axis);
            }
            return;
        }
        const std::uint32_t mask = static_cast<std::uint32_t>(m_Slots.size()) - 1;
        for (std::uint32_t i = hash & mask;; i = (i + 1) & mask)
        {
            const Slot& slot = m_Slots[i];
            if (slot.firstAxis < 0)
                return;
            if (slot.hash != hash || !axes[static_cast<std::size_t>(slot.firstAxis)].HasName(name, hash))
                continue;
            for (std::int32_t k = slot.firstAxis; k >= 0; k = m_Next[static_cast<std::size_t>(k)])
                visit(axes[static_cast<std::size_t>(k)]);
            return;
        }
    }

private:
    struct Slot
    {
        std::uint32_t hash;
        std::int32_t firstAxis; // -1: empty
        std::int32_t lastAxis;
    };

    bool IsCurrent(const dynamic_array<InputAxis>& axes) const
    {
        return m_Built && m_Axes == axes.data() && m_AxisCount == axes.size();
    }
    bool Build(const dynamic_array<InputAxis>& axes);

    dynamic_array<Slot> m_Slots;
    dynamic_array<std::int32_t> m_Next;
    const InputAxis* m_Axes = nullptr;
    std::size_t m_AxisCount = 0;
    bool m_Built = false;
};
