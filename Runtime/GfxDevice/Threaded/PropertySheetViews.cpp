#include "Runtime/GfxDevice/Threaded/PropertySheetViews.h"

#include <atomic>

namespace
{
std::atomic<PropertySheetViewSource> s_Source{nullptr};
}

void SetPropertySheetViewSource(PropertySheetViewSource source)
{
    s_Source.store(source, std::memory_order_release);
}

bool HasPropertySheetViewSource()
{
    return s_Source.load(std::memory_order_acquire) != nullptr;
}

ShaderPropertySheetView GetPropertySheetView(const ShaderPropertyStore* properties)
{
    const PropertySheetViewSource source = s_Source.load(std::memory_order_acquire);
    if (properties == nullptr || source == nullptr)
        return ShaderPropertySheetView{};
    return source(*properties);
}
