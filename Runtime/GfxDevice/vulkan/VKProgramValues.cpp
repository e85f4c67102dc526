#include "Runtime/GfxDevice/vulkan/VKProgramValues.h"

#include <cstring>

#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ParameterBlockReader.h"
#include "Runtime/GfxDevice/vulkan/ConstantBufferSet.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr std::uint16_t kSectionEnd = 0xFFFF;
constexpr std::uint64_t kSlotBytes = 16;
// The largest element a value of the blob has: a matrix of sixteen floats.
constexpr int kMaxElementFloats = 16;

bool IsMatrix(const ValueParameter& parameter)
{
    return (parameter.flags & kValueParamMatrix) != 0;
}

std::size_t BlobElementBytes(const ValueParameter& parameter)
{
    if (IsMatrix(parameter))
        return 64;
    return parameter.columnCount == 1 ? 4 : 16;
}

// One element's words as the buffer holds them: floats, or integers made from the floats.
void ConvertWords(const ValueParameter& parameter, const float* source, int count, std::uint8_t* destination)
{
    if (parameter.dataType == kShaderParamFloat)
    {
        std::memcpy(destination, source, static_cast<std::size_t>(count) * 4);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        const float value = source[i];
        std::int32_t word = 0;
        // Out-of-range and NaN values have no integer form: they become 0.
        if (value == value && value > -2147483648.0f && value < 2147483648.0f)
            word = static_cast<std::int32_t>(value);
        if (parameter.dataType == kShaderParamBool)
            word = value != 0.0f ? 1 : 0;
        std::memcpy(destination + 4 * i, &word, 4);
    }
}

// The element's rows of floats (columns of a matrix, one row for a scalar or vector), each written
// kSlotBytes apart; false when it does not fit its buffer.
bool WriteElement(const ValueParameter& parameter, const float* element, std::uint64_t offset,
                  int bufferIndex, ConstantBufferSet& buffers, VKCommandBuffer* recorder, std::uint64_t frame)
{
    const bool matrix = IsMatrix(parameter);
    const int rows = matrix ? parameter.columnCount : 1;
    const int floats = matrix ? parameter.rowCount : parameter.columnCount;
    if (rows < 1 || rows > 4 || floats < 1 || floats > 4)
        return true; // a shape no program declares: nothing to write
    std::uint8_t words[kMaxElementFloats * 4];
    for (int row = 0; row < rows; ++row)
        ConvertWords(parameter, element + row * 4, floats, words + row * floats * 4);
    for (int row = 0; row < rows; ++row)
        if (!buffers.Write(recorder, frame, bufferIndex, words + row * floats * 4,
                           static_cast<std::uint64_t>(floats) * 4, offset + row * kSlotBytes, false))
            return false;
    return true;
}

// One section of value records; bufferIndex -1 for the global section, whose values are read
// through.
void ApplySection(ParameterBlockReader& reader, const dynamic_array<ValueParameter>& values, int bufferIndex,
                  ConstantBufferSet& buffers, VKCommandBuffer* recorder, std::uint64_t frame)
{
    for (;;)
    {
        std::uint16_t index = 0;
        std::uint16_t count = 0;
        if (!reader.Read(index) || !reader.Read(count) || index == kSectionEnd)
            return;
        if (index >= values.size())
        {
            reader.Fail();
            return;
        }
        const ValueParameter& parameter = values[index];
        const std::size_t elementBytes = BlobElementBytes(parameter);
        const std::uint8_t* data = reader.Take(std::size_t{count} * elementBytes);
        if (data == nullptr || bufferIndex < 0 || parameter.index < 0)
            continue;
        const bool matrix = IsMatrix(parameter);
        const std::uint64_t elementStride = matrix ? kSlotBytes * parameter.columnCount : kSlotBytes;
        for (std::uint16_t element = 0; element < count; ++element)
        {
            float floats[kMaxElementFloats];
            std::memcpy(floats, data + element * elementBytes, elementBytes);
            const std::uint64_t offset =
                static_cast<std::uint64_t>(parameter.index) + element * elementStride;
            if (!WriteElement(parameter, floats, offset, bufferIndex, buffers, recorder, frame))
            {
                // The parameter lies past its buffer, or the ring is full: the rest of it cannot be written.
                reader.Fail();
                return;
            }
        }
    }
}

template <typename Entry>
const Entry* ReadCountedSection(ParameterBlockReader& reader, std::uint32_t& count)
{
    if (!reader.Read(count))
        return nullptr;
    const std::uint8_t* entries = reader.Take(std::size_t{count} * sizeof(Entry));
    if (entries == nullptr)
        count = 0;
    return reinterpret_cast<const Entry*>(entries);
}
} // namespace

bool WriteProgramValues(const GpuProgramParameters& parameters, const std::uint8_t* blob, std::size_t size,
                        ConstantBufferSet& buffers, VKCommandBuffer* recorder, std::uint64_t frame,
                        VKProgramValueSections& sections)
{
    sections = {};
    if (blob == nullptr || size == 0)
        return true;
    ParameterBlockReader reader(blob, size, "Vulkan");
    ApplySection(reader, parameters.GetValueParams(), -1, buffers, recorder, frame);
    const dynamic_array<ConstantBufferInfo>& constantBuffers = parameters.GetConstantBuffers();
    for (std::size_t i = 0; i < constantBuffers.size() && !reader.Failed(); ++i)
    {
        const int index = i < buffers.GetCount() ? static_cast<int>(i) : -1;
        ApplySection(reader, constantBuffers[i].values, index, buffers, recorder, frame);
    }
    sections.textures = ReadCountedSection<TextureBinding>(reader, sections.textureCount);

    // Buffer entries run to a -1 word: each is a parameter index and a handle.
    const std::uint8_t* bufferEntries = reader.Position();
    std::uint32_t bufferCount = 0;
    for (;;)
    {
        std::int32_t index = 0;
        if (!reader.Read(index) || index == -1)
            break;
        std::uint32_t handle = 0;
        if (!reader.Read(handle))
            break;
        if (index < 0 || static_cast<std::size_t>(index) >= parameters.GetBufferParams().size())
        {
            reader.Fail();
            break;
        }
        ++bufferCount;
    }
    sections.samplers = ReadCountedSection<SamplerBinding>(reader, sections.samplerCount);
    if (reader.Failed())
    {
        sections = {};
        return false;
    }
    sections.buffers = bufferEntries;
    sections.bufferCount = bufferCount;
    return true;
}

VKBufferValue GetBufferValue(const VKProgramValueSections& sections, std::uint32_t i)
{
    VKBufferValue value = {-1, 0};
    if (i < sections.bufferCount)
        std::memcpy(&value, sections.buffers + std::size_t{i} * sizeof(VKBufferValue), sizeof(value));
    return value;
}
