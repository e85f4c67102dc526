#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/SpinPause.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::atomic<ShaderPropertyNameInterner> s_NameInterner{nullptr};

constexpr std::uint32_t kNameSetLocked = 0xFFFFFFF1u;
// Blob entries store the parameter's position in its list as a signed 16-bit word.
constexpr std::size_t kMaxValueParametersPerList = 0x7FFF;

int InternName(const char* name)
{
    if (name == nullptr)
        return -1;
    const ShaderPropertyNameInterner interner = s_NameInterner.load(std::memory_order_acquire);
    return interner != nullptr ? interner(name) : -1;
}

bool IsBuiltinName(int nameID)
{
    return nameID != -1 && GetBuiltinParamTag(nameID) != 0;
}

void AddToNameSet(PropertyNameSet* names, int nameID)
{
    if (names != nullptr && !IsBuiltinName(nameID))
        names->Insert(nameID);
}

int ElementCount(const ValueParameter& value)
{
    return std::max(value.arraySize, 1);
}

bool IsMatrix(const ValueParameter& value)
{
    return (value.flags & kValueParamMatrix) != 0;
}

// Orders a list into its float, vector and matrix groups and counts them.
void SortAndCount(dynamic_array<ValueParameter>& values, std::uint32_t& floatCount, std::uint32_t& vectorCount,
                  std::uint32_t& matrixCount)
{
    std::sort(values.begin(), values.end(), [](const ValueParameter& a, const ValueParameter& b) {
        if (a.rowCount != b.rowCount)
            return a.rowCount < b.rowCount;
        if (a.columnCount != b.columnCount)
            return a.columnCount < b.columnCount;
        return !IsMatrix(a) && IsMatrix(b);
    });
    std::size_t i = 0;
    while (i < values.size() && values[i].columnCount == 1)
        ++i;
    floatCount = static_cast<std::uint32_t>(i);
    while (i < values.size() && !IsMatrix(values[i]))
        ++i;
    vectorCount = static_cast<std::uint32_t>(i) - floatCount;
    matrixCount = static_cast<std::uint32_t>(values.size() - i);
}

// False, with an error naming the parameter, when a blob entry could not describe the list.
bool CheckListFitsBlobEntries(const dynamic_array<ValueParameter>& values)
{
    if (values.size() > kMaxValueParametersPerList)
    {
        ErrorString(FormatString("GPU program has %zu value parameters in one list; at most %zu are supported",
                                 values.size(), kMaxValueParametersPerList)
                        .c_str());
        return false;
    }
    for (const ValueParameter& value : values)
    {
        if (ElementCount(value) > kMaxValueParameterArraySize)
        {
            ErrorString(FormatString("GPU program parameter (name id %d) has %d elements; at most %d are supported",
                                     value.nameID, value.arraySize, kMaxValueParameterArraySize)
                            .c_str());
            return false;
        }
    }
    return true;
}
} // namespace

void SetShaderPropertyNameInterner(ShaderPropertyNameInterner interner)
{
    s_NameInterner.store(interner, std::memory_order_release);
}

void PropertyNameSet::Insert(int nameID)
{
    std::uint32_t expected = 0;
    while (!m_Lock.compare_exchange_weak(expected, kNameSetLocked, std::memory_order_acquire))
    {
        expected = 0;
        SpinPause();
    }
    int* position = std::lower_bound(m_Names.begin(), m_Names.end(), nameID);
    if (position == m_Names.end() || *position != nameID)
    {
        const std::size_t at = static_cast<std::size_t>(position - m_Names.begin());
        if (m_Names.push_back(nameID))
            std::rotate(m_Names.begin() + at, m_Names.end() - 1, m_Names.end());
    }
    m_Lock.store(0, std::memory_order_release);
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindIndex, int kind)
{
    ConstantBufferInfo* buffer = m_ConstantBuffers.emplace_back();
    if (buffer == nullptr)
        return -1;
    buffer->nameID = InternName(name);
    buffer->size = size;
    buffer->bindIndex = bindIndex;
    buffer->kind = kind;
    return static_cast<int>(m_ConstantBuffers.size() - 1);
}

void GpuProgramParameters::AddValue(const char* name, const ValueParameter& value, int constantBuffer,
                                    PropertyNameSet* names)
{
    ValueParameter entry = value;
    entry.nameID = InternName(name);
    dynamic_array<ValueParameter>* list = &m_ValueParams;
    if (constantBuffer >= 0)
    {
        // A member of a buffer that was never added has nowhere to go.
        if (static_cast<std::size_t>(constantBuffer) >= m_ConstantBuffers.size())
        {
            ErrorString(FormatString("GPU program parameter '%s' names constant buffer %d, which does not exist",
                                     name, constantBuffer)
                            .c_str());
            return;
        }
        list = &m_ConstantBuffers[static_cast<std::size_t>(constantBuffer)].values;
    }
    list->push_back(entry);
    AddToNameSet(names, entry.nameID);
}

void GpuProgramParameters::AddValueParam(const char* name, int index, int arraySize, int dataType, int columnCount,
                                         int constantBuffer, PropertyNameSet* names)
{
    const ValueParameter value{-1, index, arraySize, dataType, 1, static_cast<std::uint8_t>(columnCount), 0};
    AddValue(name, value, constantBuffer, names);
}

bool GpuProgramParameters::RecordPerDrawMatrix(int matrix, int index, int rowCount, int columnCount,
                                               int constantBuffer, std::uint8_t flags)
{
    PerDrawMatrixSlot& slot = m_PerDrawMatrices[matrix];
    if (slot.index != -1)
    {
        // The earlier location moves to the first free extra entry; with all four taken it is dropped.
        for (PerDrawMatrixLocation& extra : m_PerDrawMatrixExtra[matrix])
        {
            if (extra.index == -1)
            {
                extra.index = slot.index;
                extra.key = slot.key;
                break;
            }
        }
    }
    slot.index = index;
    slot.rowCount = static_cast<std::int16_t>(rowCount);
    slot.columnCount = static_cast<std::int16_t>(columnCount);
    if (constantBuffer >= 0 && static_cast<std::size_t>(constantBuffer) < m_ConstantBuffers.size())
    {
        const ConstantBufferInfo& buffer = m_ConstantBuffers[static_cast<std::size_t>(constantBuffer)];
        slot.key = ConstantBufferKey{buffer.size, buffer.nameID};
    }
    slot.declaredAsVectorArray = (flags & kValueParamMatrixAsVectorArray) != 0 ? 1 : 0;
    return matrix != kPerDrawMatrixObjectToWorld && matrix != kPerDrawMatrixWorldToObject;
}

void GpuProgramParameters::AddMatrixParam(const char* name, int index, int arraySize, int dataType, int rowCount,
                                          int columnCount, int constantBuffer, std::uint8_t flags,
                                          PropertyNameSet* names)
{
    int matrix = -1;
    if (FindBuiltinPerDrawMatrix(name, &matrix) &&
        !RecordPerDrawMatrix(matrix, index, rowCount, columnCount, constantBuffer, flags))
        return;
    const ValueParameter value{-1, index, arraySize, dataType, static_cast<std::uint8_t>(rowCount),
                               static_cast<std::uint8_t>(columnCount), flags};
    AddValue(name, value, constantBuffer, names);
}

void GpuProgramParameters::AddTextureParam(const char* name, int textureUnit, int samplerIndex,
                                           TextureDimension dimension, PropertyNameSet* names)
{
    const TextureParameter texture{InternName(name), textureUnit, samplerIndex, dimension};
    m_TextureParams.push_back(texture);
    AddToNameSet(names, texture.nameID);
}

void GpuProgramParameters::AddUAVParam(const char* name, int index, int originalIndex, PropertyNameSet* names)
{
    const UAVParameter uav{InternName(name), index, originalIndex};
    m_UAVParams.push_back(uav);
    AddToNameSet(names, uav.nameID);
}

void GpuProgramParameters::AddBufferParam(const char* name, int binding, PropertyNameSet* names, int counterBinding,
                                          int counterOffset)
{
    const BufferParameter buffer{InternName(name), binding, counterBinding, counterOffset};
    m_BufferParams.push_back(buffer);
    AddToNameSet(names, buffer.nameID);
}

const TextureParameter* GpuProgramParameters::FindTextureParam(int nameID, TextureDimension dimension) const
{
    for (const TextureParameter& texture : m_TextureParams)
        if (texture.nameID == nameID && texture.dimension == dimension)
            return &texture;
    return nullptr;
}

bool GpuProgramParameters::FinishSetup()
{
    m_Valid = CheckListFitsBlobEntries(m_ValueParams);
    for (const ConstantBufferInfo& buffer : m_ConstantBuffers)
        m_Valid = m_Valid && CheckListFitsBlobEntries(buffer.values);

    SortAndCount(m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount);
    std::uint64_t size = ValueSectionSize(m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount);
    for (ConstantBufferInfo& buffer : m_ConstantBuffers)
    {
        SortAndCount(buffer.values, buffer.floatCount, buffer.vectorCount, buffer.matrixCount);
        size += ValueSectionSize(buffer.values, buffer.floatCount, buffer.vectorCount, buffer.matrixCount);
    }
    size += 4 + 12 * static_cast<std::uint64_t>(m_TextureParams.size());
    size += 4 + 20 * static_cast<std::uint64_t>(m_BufferParams.size());
    size += 4 + 8 * static_cast<std::uint64_t>(samplers.size());
    if (size > std::numeric_limits<std::uint32_t>::max())
    {
        ErrorString("GPU program parameters need more than 4 GB of parameter blob");
        m_Valid = false;
    }
    m_ParameterBlockSize = m_Valid ? static_cast<std::uint32_t>(size) : 0;
    return m_Valid;
}

std::uint32_t ValueSectionSize(const dynamic_array<ValueParameter>& values, std::uint32_t floatCount,
                               std::uint32_t vectorCount, std::uint32_t matrixCount)
{
    std::uint64_t size = 4; // the terminator
    const std::size_t groupEnd[3] = {floatCount, floatCount + vectorCount, floatCount + vectorCount + matrixCount};
    static constexpr std::uint64_t kElementBytes[3] = {4, 16, 64};
    std::size_t i = 0;
    for (int group = 0; group < 3; ++group)
        for (; i < groupEnd[group] && i < values.size(); ++i)
            size += 4 + kElementBytes[group] * static_cast<std::uint64_t>(ElementCount(values[i]));
    return size > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                            : static_cast<std::uint32_t>(size);
}

int InternShaderPropertyName(const char* name)
{
    return InternName(name);
}

GpuProgramParameters* CreateGpuProgramParameters(CreateGpuProgramOutput& output)
{
    output.parameters = MOXEL_NEW(GpuProgramParameters, kMemGfxDevice);
    return output.parameters;
}

bool InitParameterValueCache(GpuProgramValueCache& cache, const GpuProgramParameters& parameters)
{
    std::size_t count = parameters.GetValueParams().size();
    for (const ConstantBufferInfo& buffer : parameters.GetConstantBuffers())
        count += buffer.values.size();
    if (!cache.offsets.reserve(cache.offsets.size() + count))
        return false;
    std::size_t total = cache.values.size();
    const auto addList = [&](const dynamic_array<ValueParameter>& values) {
        for (const ValueParameter& value : values)
        {
            cache.offsets.push_back(static_cast<std::uint32_t>(total));
            total += static_cast<std::size_t>(ElementCount(value)) * value.rowCount * value.columnCount;
        }
    };
    addList(parameters.GetValueParams());
    for (const ConstantBufferInfo& buffer : parameters.GetConstantBuffers())
        addList(buffer.values);
    return cache.values.resize(total, std::numeric_limits<float>::quiet_NaN());
}
