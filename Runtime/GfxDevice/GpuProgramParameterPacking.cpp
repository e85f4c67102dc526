// The two writers of parameter value blobs: the main thread's, from the full property lookup, and
// the render thread's, from one property block.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/ParameterBlob.h"
#include "Runtime/GfxDevice/ShaderPropertySheetView.h"

namespace
{
std::atomic<DefaultTextureLookup> s_DefaultTextureLookup{nullptr};

constexpr std::uint32_t kElementBytes[3] = {4, 16, 64};
constexpr std::uint32_t kTextureEntryBytes = 12;
constexpr std::uint32_t kSamplerEntryBytes = 8;

TextureID DefaultTexture(int dimension)
{
    const DefaultTextureLookup lookup = s_DefaultTextureLookup.load(std::memory_order_acquire);
    return lookup != nullptr ? lookup(dimension) : 0;
}

// Appends to a byte array that grows by doubling; every field is 4-byte aligned.
class BlobWriter
{
public:
    explicit BlobWriter(dynamic_array<std::uint8_t>& blob) : m_Blob(blob), m_Start(blob.size()) {}

    void Reserve(std::size_t bytes) { m_Blob.reserve(m_Blob.size() + bytes); }
    // Offset from the start of what this writer appends.
    std::size_t Position() const { return m_Blob.size() - m_Start; }
    std::uint8_t* Append(std::size_t bytes)
    {
        const std::size_t at = m_Blob.size();
        if (at + bytes > m_Blob.capacity() && !m_Blob.reserve(std::max(at + bytes, m_Blob.capacity() * 2)))
            return nullptr;
        if (!m_Blob.resize(at + bytes))
            return nullptr;
        return m_Blob.data() + at;
    }
    template <typename T>
    void Write(const T& value)
    {
        if (std::uint8_t* at = Append(sizeof(T)))
            std::memcpy(at, &value, sizeof(T));
    }
    void WriteHeader(std::int16_t index, std::uint16_t count)
    {
        Write(index);
        Write(count);
    }
    // Writes a word later, at a position this writer returned.
    template <typename T>
    void WriteAt(std::size_t position, const T& value)
    {
        std::memcpy(m_Blob.data() + m_Start + position, &value, sizeof(T));
    }

private:
    dynamic_array<std::uint8_t>& m_Blob;
    std::size_t m_Start;
};

int GroupOf(std::size_t i, std::uint32_t floatCount, std::uint32_t vectorCount)
{
    if (i < floatCount)
        return kPropertyGroupFloat;
    return i < floatCount + vectorCount ? kPropertyGroupVector : kPropertyGroupMatrix;
}

// A value as the main-thread lookup finds it: the source, its index there, its elements.
struct FoundValue
{
    PropertySource source = kPropertySourceNotFound;
    int sourceIndex = -1;
    const std::uint8_t* elements = nullptr;
    int available = 0;
    // A built-in vector read by a float parameter gives the x of each vector.
    std::uint32_t elementStride = 0;
};

FoundValue FindValue(int nameID, int group, const ShaderPropertySheetView& local, const ShaderPropertySheetView& global,
                     const BuiltinShaderParamValues& builtins)
{
    FoundValue found;
    if (nameID == -1)
    {
        found.source = kPropertySourceNotInitialized;
        return found;
    }
    const std::uint32_t tag = GetBuiltinParamTag(nameID);
    if (tag != 0)
    {
        const BuiltinParamValue value = GetBuiltinParamValue(builtins, nameID);
        const bool fits = (tag == kBuiltinParamVectorTag && group != kPropertyGroupMatrix) ||
                          (tag == kBuiltinParamMatrixTag && group == kPropertyGroupMatrix);
        if (value.value != nullptr && fits)
        {
            found.source = kPropertySourceBuiltin;
            found.sourceIndex = GetBuiltinParamIndex(nameID);
            found.elements = static_cast<const std::uint8_t*>(value.value);
            found.available = value.count;
            found.elementStride = tag == kBuiltinParamVectorTag ? 16 : 64;
        }
        return found;
    }
    const ShaderPropertyGroup sheetGroup = static_cast<ShaderPropertyGroup>(group);
    const ShaderPropertySheetView* sheets[2] = {&local, &global};
    for (int s = 0; s < 2; ++s)
    {
        const int index = sheets[s]->Find(nameID, sheetGroup);
        if (index < 0)
            continue;
        found.source = s == 0 ? kPropertySourceLocal : kPropertySourceGlobal;
        found.sourceIndex = index;
        found.elements = sheets[s]->GetValues(index);
        found.available = sheets[s]->GetCount(index);
        found.elementStride = kElementBytes[group];
        return found;
    }
    return found;
}

void AddPatch(ParameterPatchList* patches, int kind, const ParameterPatch& patch)
{
    patches->patches[kind].push_back(patch);
}

void PackValueListMain(BlobWriter& writer, std::uint64_t baseOffset, const dynamic_array<ValueParameter>& values,
                       std::uint32_t floatCount, std::uint32_t vectorCount, std::uint32_t matrixCount,
                       const ShaderPropertySheetView& local, const ShaderPropertySheetView& global,
                       const BuiltinShaderParamValues& builtins, ParameterPatchList* patches)
{
    const std::size_t count = std::min<std::size_t>(values.size(), floatCount + vectorCount + matrixCount);
    for (std::size_t i = 0; i < count; ++i)
    {
        const ValueParameter& value = values[i];
        const int group = GroupOf(i, floatCount, vectorCount);
        const std::uint32_t bytes = kElementBytes[group];
        const int n = std::max(value.arraySize, 1);
        const FoundValue found = FindValue(value.nameID, group, local, global, builtins);
        if (patches != nullptr && found.source != kPropertySourceLocal)
        {
            ParameterPatch patch = {};
            patch.blobOffset = baseOffset + writer.Position() + 4;
            patch.nameID = value.nameID;
            patch.sourceIndex = found.sourceIndex;
            patch.available = static_cast<std::uint16_t>(found.available);
            patch.written = static_cast<std::uint16_t>(n);
            AddPatch(patches, group, patch);
            patches->elementTotals[group] += static_cast<std::uint64_t>(n);
        }
        writer.WriteHeader(static_cast<std::int16_t>(i), static_cast<std::uint16_t>(n));
        std::uint8_t* elements = writer.Append(static_cast<std::size_t>(n) * bytes);
        if (elements == nullptr)
            return;
        std::memset(elements, 0, static_cast<std::size_t>(n) * bytes);
        const int copied = std::min(found.available, n);
        for (int e = 0; e < copied; ++e)
            std::memcpy(elements + static_cast<std::size_t>(e) * bytes, found.elements + e * found.elementStride,
                        bytes);
    }
    writer.WriteHeader(-1, 0);
}

void PackValueListBlock(BlobWriter& writer, const dynamic_array<ValueParameter>& values, std::uint32_t floatCount,
                        std::uint32_t vectorCount, std::uint32_t matrixCount, const ShaderPropertySheetView& sheet)
{
    const std::size_t count = std::min<std::size_t>(values.size(), floatCount + vectorCount + matrixCount);
    for (std::size_t i = 0; i < count; ++i)
    {
        const ValueParameter& value = values[i];
        const int group = GroupOf(i, floatCount, vectorCount);
        const int index = sheet.Find(value.nameID, static_cast<ShaderPropertyGroup>(group));
        if (index < 0)
            continue;
        const int written = std::min(sheet.GetCount(index), std::max(value.arraySize, 1));
        writer.WriteHeader(static_cast<std::int16_t>(i), static_cast<std::uint16_t>(written));
        const std::size_t bytes = static_cast<std::size_t>(written) * kElementBytes[group];
        if (std::uint8_t* elements = writer.Append(bytes))
            std::memcpy(elements, sheet.GetValues(index), bytes);
    }
    writer.WriteHeader(-1, 0);
}

// The head of a texture entry of a sheet or a built-in slot.
BuiltinTextureSlot ReadTextureSlot(const std::uint8_t* at)
{
    BuiltinTextureSlot slot;
    std::memcpy(&slot, at, sizeof(slot));
    return slot;
}

bool TextureFits(const BuiltinTextureSlot& slot, int wantedDimension)
{
    return slot.textureID != 0 && (wantedDimension == kTexDimAny || slot.dimension == wantedDimension);
}

struct FoundTexture
{
    PropertySource source = kPropertySourceNotFound;
    int nameID = -1;
    int sourceIndex = -1;
    TextureID textureID = 0;
};

// A built-in texture slot by its tagged id, when it fits.
bool FindBuiltinTexture(int taggedID, int dimension, const BuiltinShaderParamValues& builtins, FoundTexture& found)
{
    if (GetBuiltinParamTag(taggedID) != kBuiltinParamTextureTag || taggedID == -1)
        return false;
    const BuiltinParamValue value = GetBuiltinParamValue(builtins, taggedID);
    if (value.value == nullptr)
        return false;
    const BuiltinTextureSlot slot = *static_cast<const BuiltinTextureSlot*>(value.value);
    if (!TextureFits(slot, dimension))
        return false;
    found = FoundTexture{kPropertySourceBuiltin, taggedID, GetBuiltinParamIndex(taggedID), slot.textureID};
    return true;
}

FoundTexture FindTexture(const TextureParameter& texture, const ShaderPropertySheetView& local,
                         const ShaderPropertySheetView& global, const BuiltinShaderParamValues& builtins)
{
    FoundTexture found;
    if (GetBuiltinParamTag(texture.nameID) != 0 && texture.nameID != -1)
    {
        FindBuiltinTexture(texture.nameID, texture.dimension, builtins, found);
        return found;
    }
    const ShaderPropertySheetView* sheets[2] = {&local, &global};
    for (int s = 0; s < 2; ++s)
    {
        const int index = sheets[s]->Find(texture.nameID, kPropertyGroupTexture);
        if (index < 0)
            continue;
        const BuiltinTextureSlot slot = ReadTextureSlot(sheets[s]->GetValues(index));
        if (TextureFits(slot, texture.dimension))
            return FoundTexture{s == 0 ? kPropertySourceLocal : kPropertySourceGlobal, texture.nameID, index,
                                slot.textureID};
        // The entry's stand-in built-in texture.
        if (FindBuiltinTexture(slot.fallbackName, texture.dimension, builtins, found))
            return found;
    }
    found.nameID = texture.nameID;
    found.textureID = DefaultTexture(texture.dimension);
    return found;
}

void WriteEmptyTail(BlobWriter& writer, std::size_t constantBufferCount)
{
    for (std::size_t i = 0; i < constantBufferCount; ++i)
        writer.WriteHeader(-1, 0);
    writer.Write(std::uint32_t{0});
    writer.Write(std::int32_t{-1});
    writer.Write(std::uint32_t{0});
}
} // namespace

void SetDefaultTextureLookup(DefaultTextureLookup lookup)
{
    s_DefaultTextureLookup.store(lookup, std::memory_order_release);
}

void GpuProgramParameters::PackParameters(const ShaderPropertySheetView& local, const ShaderPropertySheetView& global,
                                          const BuiltinShaderParamValues& builtins, dynamic_array<std::uint8_t>& blob,
                                          std::uint64_t baseOffset, ParameterPatchList* patches,
                                          bool* missingTexture) const
{
    BlobWriter writer(blob);
    bool missing = false;
    if (!m_Valid)
    {
        // Parameters that FinishSetup refused read nothing: every section empty.
        writer.WriteHeader(-1, 0);
        WriteEmptyTail(writer, m_ConstantBuffers.size());
        if (missingTexture != nullptr)
            *missingTexture = false;
        return;
    }
    writer.Reserve(m_ParameterBlockSize);
    PackValueListMain(writer, baseOffset, m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount, local, global,
                      builtins, patches);
    for (const ConstantBufferInfo& buffer : m_ConstantBuffers)
    {
        if (buffer.kind != kConstantBufferOrdinary)
            writer.WriteHeader(-1, 0);
        else
            PackValueListMain(writer, baseOffset, buffer.values, buffer.floatCount, buffer.vectorCount,
                              buffer.matrixCount, local, global, builtins, patches);
    }

    const std::size_t textureCountAt = writer.Position();
    writer.Write(std::uint32_t{0});
    for (const TextureParameter& texture : m_TextureParams)
    {
        const FoundTexture found = FindTexture(texture, local, global, builtins);
        if (patches != nullptr && (found.source == kPropertySourceGlobal || found.source == kPropertySourceBuiltin))
        {
            ParameterPatch patch = {};
            patch.blobOffset = baseOffset + writer.Position();
            patch.nameID = found.nameID;
            patch.sourceIndex = found.sourceIndex;
            patch.textureUnit = texture.textureUnit;
            patch.samplerIndex = static_cast<std::int16_t>(texture.samplerIndex);
            patch.available = 1;
            patch.written = 1;
            AddPatch(patches, kPatchTextures, patch);
            ++patches->texturePatchCount;
        }
        missing = missing || found.source == kPropertySourceNotFound;
        writer.Write(TextureBinding{texture.textureUnit, texture.samplerIndex, found.textureID});
    }
    if (!m_TextureParams.empty())
        writer.WriteAt(textureCountAt, static_cast<std::uint32_t>(m_TextureParams.size()));

    for (std::size_t j = 0; j < m_BufferParams.size(); ++j)
    {
        const BufferParameter& buffer = m_BufferParams[j];
        PropertySource source = kPropertySourceNotFound;
        int sourceIndex = -1;
        std::uint32_t handle = 0;
        const ShaderPropertySheetView* sheets[2] = {&local, &global};
        for (int s = 0; s < 2 && source == kPropertySourceNotFound; ++s)
        {
            const int index = sheets[s]->Find(buffer.nameID, kPropertyGroupBuffer);
            if (index < 0)
                continue;
            source = s == 0 ? kPropertySourceLocal : kPropertySourceGlobal;
            sourceIndex = index;
            std::memcpy(&handle, sheets[s]->GetValues(index), sizeof(handle));
        }
        if (patches != nullptr && source != kPropertySourceLocal)
        {
            ParameterPatch patch = {};
            patch.blobOffset = baseOffset + writer.Position() + 4;
            patch.nameID = buffer.nameID;
            patch.sourceIndex = sourceIndex;
            patch.available = 1;
            patch.written = 1;
            AddPatch(patches, kPatchBuffers, patch);
            ++patches->bufferPatchCount;
        }
        writer.Write(static_cast<std::int32_t>(j));
        writer.Write(handle);
    }
    writer.Write(std::int32_t{-1});

    writer.Write(static_cast<std::uint32_t>(samplers.size()));
    for (const SamplerParameter& sampler : samplers)
        writer.Write(sampler);
    if (missingTexture != nullptr)
        *missingTexture = missing;
}

void GpuProgramParameters::PackPropertyBlock(const ShaderPropertySheetView& sheet,
                                             dynamic_array<std::uint8_t>& blob) const
{
    BlobWriter writer(blob);
    if (!m_Valid)
    {
        writer.WriteHeader(-1, 0);
        WriteEmptyTail(writer, m_ConstantBuffers.size());
        return;
    }
    PackValueListBlock(writer, m_ValueParams, m_FloatCount, m_VectorCount, m_MatrixCount, sheet);
    for (const ConstantBufferInfo& buffer : m_ConstantBuffers)
    {
        if (buffer.kind == kConstantBufferEngine)
            writer.WriteHeader(-1, 0);
        else
            PackValueListBlock(writer, buffer.values, buffer.floatCount, buffer.vectorCount, buffer.matrixCount,
                               sheet);
    }

    const std::size_t textureCountAt = writer.Position();
    writer.Write(std::uint32_t{0});
    std::uint32_t textureCount = 0;
    for (const TextureParameter& texture : m_TextureParams)
    {
        const int index = sheet.Find(texture.nameID, kPropertyGroupTexture);
        if (index < 0)
            continue;
        const BuiltinTextureSlot slot = ReadTextureSlot(sheet.GetValues(index));
        if (!TextureFits(slot, texture.dimension))
            continue;
        writer.Write(TextureBinding{texture.textureUnit, texture.samplerIndex, slot.textureID});
        ++textureCount;
    }
    if (textureCount != 0)
        writer.WriteAt(textureCountAt, textureCount);

    for (std::size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        const int index = sheet.Find(m_BufferParams[i].nameID, kPropertyGroupBuffer);
        if (index < 0)
            continue;
        std::uint32_t handle = 0;
        std::memcpy(&handle, sheet.GetValues(index), sizeof(handle));
        writer.Write(static_cast<std::int32_t>(i));
        writer.Write(handle);
    }
    writer.Write(std::int32_t{-1});
    writer.Write(std::uint32_t{0});
}

const std::uint8_t* ApplyTextureSection(const std::uint8_t* position, GfxDevice& device, int stage)
{
    std::uint32_t count = 0;
    std::memcpy(&count, position, sizeof(count));
    if (count != 0)
        device.SetTextures(stage, static_cast<int>(count), reinterpret_cast<const TextureBinding*>(position + 4));
    return position + 4 + kTextureEntryBytes * count;
}

const std::uint8_t* ApplySamplerSection(const std::uint8_t* position, GfxDevice& device, int stage)
{
    std::uint32_t count = 0;
    std::memcpy(&count, position, sizeof(count));
    if (count != 0)
        device.SetSamplers(stage, static_cast<int>(count), reinterpret_cast<const SamplerBinding*>(position + 4));
    return position + 4 + kSamplerEntryBytes * count;
}
