#include "Runtime/Shaders/PropertyNameText.h"

#include <cstring>

core::string GetFastPropertyNameText(int id)
{
    FastPropertyName property;
    property.index = id;
    const char* name = property.GetName();
    // "<noninit>" stands for every id without a name.
    if (id == -1 || std::strcmp(name, "<noninit>") == 0)
        return core::string(kMemString);
    return core::string(name, kMemString);
}
