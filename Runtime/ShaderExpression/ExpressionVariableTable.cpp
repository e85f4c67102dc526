#include "Runtime/ShaderExpression/ExpressionVariableTable.h"

#include <cstring>

std::int32_t ExpressionVariableTable::Find(const core::string& name) const
{
    for (size_t i = 0; i < size(); ++i)
    {
        const core::string& entry = (*this)[i];
        if (entry.size() == name.size() && std::memcmp(entry.c_str(), name.c_str(), name.size()) == 0)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t ExpressionVariableTable::FindOrAdd(const core::string& name)
{
    const std::int32_t found = Find(name);
    if (found != -1)
        return found;
    // Slots are 32-bit: a table that full takes no further name.
    if (size() >= static_cast<size_t>(INT32_MAX) || !push_back(name))
        return -1;
    if (back().size() != name.size())
    {
        // The copy of the name could not get its storage.
        pop_back();
        return -1;
    }
    return static_cast<std::int32_t>(size() - 1);
}
