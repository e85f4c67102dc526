#include "Runtime/Shaders/RuntimeShader.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Runtime/Shaders/PropertyNameText.h"

namespace
{
struct NamedQueue
{
    const char* name;
    int value;
};
const NamedQueue kNamedQueues[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000}};
} // namespace

bool ParseRenderQueue(const core::string& text, int& queue)
{
    core::string upper(text.c_str(), text.size(), kMemTempAlloc);
    for (size_t i = 0; i < upper.size(); ++i)
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = static_cast<char>(upper[i] - 'a' + 'A');
    for (const NamedQueue& named : kNamedQueues)
    {
        const size_t length = std::strlen(named.name);
        if (upper.size() < length || std::memcmp(upper.c_str(), named.name, length) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = named.value;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        if (end == rest)
            continue;
        // Clamped so a huge offset cannot overflow the queue.
        long long sum = static_cast<long long>(named.value) + offset;
        if (sum > INT_MAX)
            sum = INT_MAX;
        if (sum < INT_MIN)
            sum = INT_MIN;
        queue = static_cast<int>(sum);
        return true;
    }
    return false;
}

void BuildDefaultProperties(const SerializedShader& parsed, ShaderPropertyStore& store)
{
    store.Clear(true);
    for (const SerializedProperty& property : parsed.m_PropInfo.m_Props)
    {
        const int id = InternPropertyName(property.m_Name);
        if (id == -1)
            continue;
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2],
                             property.m_DefValue[3]);
        switch (property.m_Type)
        {
        case kSerializedPropColor:
            store.SetVector(id, value, kShaderPropFlagColor);
            break;
        case kSerializedPropVector:
            store.SetVector(id, value, 0);
            break;
        case kSerializedPropFloat:
        case kSerializedPropRange:
            store.SetFloat(id, 0, property.m_DefValue[0]);
            break;
        case kSerializedPropTexture:
            if (store.FindTextureRecord(id) < 0)
                store.AddTexturePropertyFromDefault(
                    FastTexturePropertyName(id),
                    property.m_DefTexture.m_DefaultName.empty()
                        ? -1
                        : InternPropertyName(property.m_DefTexture.m_DefaultName),
                    property.m_DefTexture.m_TexDim);
            break;
        default:
            break;
        }
    }
}
