#include "Runtime/SerializeIO/StreamedResource.h"

#include <cstring>

bool StreamedResource::operator==(const StreamedResource& other) const
{
    return m_Source.size() == other.m_Source.size() &&
           std::memcmp(m_Source.data(), other.m_Source.data(), m_Source.size()) == 0 &&
           m_Offset == other.m_Offset && m_Size == other.m_Size;
}
