#include "Runtime/Shaders/PropertyNameText.h"

core::string GetFastPropertyNameText(int id)
{
    fastpropertynames::NameTable* table = fastpropertynames::GetNameTable();
    if (table == nullptr || id < 0)
        return core::string(kMemString);
    Mutex::AutoLock lock(table->mutex);
    if (static_cast<size_t>(id) >= table->names.size())
        return core::string(kMemString);
    return core::string(table->names[id].c_str(), kMemString);
}
