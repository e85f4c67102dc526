#pragma once
// The names of the variables of one or more expressions, owned by the caller. A variable's slot is
// the position of its name here; evaluators parsed with one table number their variables together,
// and equal names share one slot. The caller's values array holds one value per slot. One thread
// uses a table at a time (parsing writes it).

#include <cstdint>

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"

class ExpressionVariableTable : public dynamic_array<core::string>
{
public:
    explicit ExpressionVariableTable(MemLabelIdentifier label = kMemDynamicArray)
        : dynamic_array<core::string>(label)
    {
    }

    // The slot of name, or -1.
    std::int32_t Find(const core::string& name) const;
    // The slot of name, appending a copy of it (with its own label) first when it is absent; -1
    // when the table could not grow.
    std::int32_t FindOrAdd(const core::string& name);
};
