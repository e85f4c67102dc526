#include "Runtime/GfxDevice/Threaded/DisplayListPatches.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
constexpr std::uint32_t kValueElementBytes[3] = {4, 16, 64};
constexpr std::uint32_t kTextureBindingBytes = 12;
constexpr std::uint32_t kBufferHandleBytes = 4;

std::uint32_t PatchBytes(const ParameterPatch& patch, int kind)
{
    if (kind == kPatchTextures)
        return kTextureBindingBytes;
    if (kind == kPatchBuffers)
        return kBufferHandleBytes;
    return kValueElementBytes[kind] * patch.written;
}

// The sheet entry of the patch's name in the group: at the recorded index while it still holds
// that name, else found again; -1 when the sheet has none.
int FindSheetEntry(const ShaderPropertySheetView& sheet, const ParameterPatch& patch, ShaderPropertyGroup group)
{
    if (sheet.bounds == nullptr || patch.nameID == -1)
        return -1;
    const int index = patch.sourceIndex;
    if (index >= sheet.bounds[group] && index < sheet.bounds[group + 1] && sheet.names[index] == patch.nameID)
        return index;
    return sheet.Find(patch.nameID, group);
}

bool IsBuiltin(int nameID)
{
    return nameID != -1 && GetBuiltinParamTag(nameID) != 0;
}

void FetchValue(const ParameterPatch& patch, int kind, const ShaderPropertySheetView& sheet,
                const BuiltinShaderParamValues& builtins, std::uint8_t* destination)
{
    const std::uint32_t elementBytes = kValueElementBytes[kind];
    const std::uint8_t* source = nullptr;
    int available = 0;
    std::uint32_t stride = elementBytes;
    if (IsBuiltin(patch.nameID))
    {
        const std::uint32_t tag = GetBuiltinParamTag(patch.nameID);
        const bool fits = (tag == kBuiltinParamVectorTag && kind != kPatchMatrices) ||
                          (tag == kBuiltinParamMatrixTag && kind == kPatchMatrices);
        const BuiltinParamValue value = GetBuiltinParamValue(builtins, patch.nameID);
        if (fits && value.value != nullptr)
        {
            source = static_cast<const std::uint8_t*>(value.value);
            available = value.count;
            // A float parameter reading a built-in vector takes the x of each vector.
            stride = tag == kBuiltinParamVectorTag ? 16 : 64;
        }
    }
    else
    {
        const int index = FindSheetEntry(sheet, patch, static_cast<ShaderPropertyGroup>(kind));
        if (index >= 0)
        {
            source = sheet.GetValues(index);
            available = sheet.GetCount(index);
        }
    }
    const int count = patch.written;
    const int copied = source != nullptr ? std::min(available, count) : 0;
    for (int e = 0; e < copied; ++e)
        std::memcpy(destination + static_cast<std::size_t>(e) * elementBytes, source + static_cast<std::size_t>(e) * stride,
                    elementBytes);
    for (int e = copied; e < count; ++e)
    {
        std::uint8_t* element = destination + static_cast<std::size_t>(e) * elementBytes;
        std::memset(element, 0, elementBytes);
        if (kind == kPatchMatrices)
        {
            const float one = 1.0f;
            for (int d = 0; d < 4; ++d)
                std::memcpy(element + (d * 5) * sizeof(float), &one, sizeof(one));
        }
    }
}

TextureID SlotTexture(const BuiltinTextureSlot& slot, const BuiltinShaderParamValues& builtins)
{
    if (slot.textureID != 0 || !IsBuiltin(slot.fallbackName))
        return slot.textureID;
    const BuiltinParamValue fallback = GetBuiltinParamValue(builtins, slot.fallbackName);
    return fallback.value != nullptr ? static_cast<const BuiltinTextureSlot*>(fallback.value)->textureID : 0;
}

// The binding keeps the recorded unit and sampler; a texture found nowhere binds none there.
TextureBinding FetchTexture(const ParameterPatch& patch, const ShaderPropertySheetView& sheet,
                            const BuiltinShaderParamValues& builtins)
{
    TextureBinding binding{patch.textureUnit, patch.samplerIndex, 0};
    if (IsBuiltin(patch.nameID))
    {
        if (GetBuiltinParamTag(patch.nameID) != kBuiltinParamTextureTag)
            return binding;
        const BuiltinParamValue value = GetBuiltinParamValue(builtins, patch.nameID);
        if (value.value != nullptr)
            binding.textureID = static_cast<const BuiltinTextureSlot*>(value.value)->textureID;
        return binding;
    }
    const int index = FindSheetEntry(sheet, patch, kPropertyGroupTexture);
    if (index >= 0)
    {
        BuiltinTextureSlot slot;
        std::memcpy(&slot, sheet.GetValues(index), sizeof(slot));
        binding.textureID = SlotTexture(slot, builtins);
    }
    return binding;
}

std::uint32_t FetchBuffer(const ParameterPatch& patch, const ShaderPropertySheetView& sheet)
{
    const int index = FindSheetEntry(sheet, patch, kPropertyGroupBuffer);
    std::uint32_t handle = 0;
    if (index >= 0)
        std::memcpy(&handle, sheet.GetValues(index), sizeof(handle));
    return handle;
}
} // namespace

std::uint64_t PatchValueBytes(const ParameterPatchList& patches, int kind)
{
    // Summed from the patches themselves, so that fetching and scattering never disagree with it.
    std::uint64_t bytes = 0;
    for (const ParameterPatch& patch : patches.patches[kind])
        bytes += PatchBytes(patch, kind);
    return bytes;
}

void FetchPatchValues(const ParameterPatchList& patches, int kind, const ShaderPropertySheetView& sheet,
                      const BuiltinShaderParamValues& builtins, std::uint8_t* destination)
{
    for (const ParameterPatch& patch : patches.patches[kind])
    {
        if (kind == kPatchTextures)
        {
            const TextureBinding binding = FetchTexture(patch, sheet, builtins);
            std::memcpy(destination, &binding, kTextureBindingBytes);
        }
        else if (kind == kPatchBuffers)
        {
            const std::uint32_t handle = FetchBuffer(patch, sheet);
            std::memcpy(destination, &handle, kBufferHandleBytes);
        }
        else
            FetchValue(patch, kind, sheet, builtins, destination);
        destination += PatchBytes(patch, kind);
    }
}

bool ScatterPatchValues(const ParameterPatchList& patches, int kind, const std::uint8_t* values, std::uint8_t* bytes,
                        std::uint64_t size)
{
    for (const ParameterPatch& patch : patches.patches[kind])
    {
        const std::uint64_t length = PatchBytes(patch, kind);
        if (patch.blobOffset > size || length > size - patch.blobOffset)
            return false;
        std::memcpy(bytes + patch.blobOffset, values, length);
        values += length;
    }
    return true;
}

void AppendPatches(ParameterPatchList& patches, const ParameterPatchList& other, std::uint64_t offset)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        for (ParameterPatch patch : other.patches[kind])
        {
            patch.blobOffset += offset;
            patches.patches[kind].push_back(patch);
        }
    for (int kind = 0; kind < 3; ++kind)
        patches.elementTotals[kind] += other.elementTotals[kind];
    patches.texturePatchCount += other.texturePatchCount;
    patches.bufferPatchCount += other.bufferPatchCount;
}

void ClearPatches(ParameterPatchList& patches)
{
    for (dynamic_array<ParameterPatch>& list : patches.patches)
        list.clear();
    for (std::uint64_t& total : patches.elementTotals)
        total = 0;
    patches.texturePatchCount = 0;
    patches.bufferPatchCount = 0;
}
