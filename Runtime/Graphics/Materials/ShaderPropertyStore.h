#pragma once
// ShaderPropertyStore: values of shader properties by interned name id, grouped by kind (floats,
// vectors, matrices, textures, buffers) in three flat arrays: ids, descriptors (data offset,
// element count, colour and companion bits) and the value bytes. A kind's group is a short linear
// scan; appends never move existing value bytes. Texture properties carry an "_ST" companion
// vector (tiling, offset) whose index is kept relative to the vector group. New value bytes are
// zeroed, and the data stays below 1 MiB (a larger add is refused with an error). The store is
// shared by an atomic reference count: a holder writes it only while it holds the one reference.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/ShaderPropertySheetView.h"
#include "Runtime/Math/Vector4.h"

enum ShaderPropertyKind : int
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5,
};

enum ShaderPropertyFlags : int
{
    kShaderPropFlagColor = 1 << 0,
    kShaderPropFlagAppend = 1 << 1, // the caller knows the id is not in the group yet
};

// The stored value of a texture property (32 bytes).
struct TexturePropertyRecord
{
    std::int32_t textureID;         // bound texture; 0 = nothing
    std::int32_t dimension;         // of the bound texture, 0 when none
    std::int32_t declaredDimension; // accepted dimension; 1 = any
    std::int32_t vrUsage;
    std::int32_t defaultName;      // property-name id of the stand-in texture, -1 = none
    std::int32_t scaleOffsetIndex; // "_ST" companion, relative to the vector group; -1 = none
    std::int32_t texelSizeIndex;
    std::int32_t hdrIndex;
};
static_assert(sizeof(TexturePropertyRecord) == 32, "texture records are 32 bytes");
static_assert(int{kShaderPropFloat} == int{kPropertyGroupFloat} && int{kShaderPropBuffer} == int{kPropertyGroupBuffer} &&
                  int{kShaderPropKindCount} == int{kPropertyGroupCount},
              "the store's kinds are the groups of its sheet view");

// A texture property name with its companion names; -1 companions are derived from the texture's
// name plus "_ST", "_TexelSize" or "_HDR".
struct FastTexturePropertyName
{
    int name = -1;
    int scaleOffsetName = -1;
    int texelSizeName = -1;
    int hdrName = -1;

    FastTexturePropertyName() = default;
    explicit FastTexturePropertyName(int id) : name(id) {}
};

class ShaderPropertyStore
{
public:
    static constexpr std::uint32_t kMaxDataSize = 1u << 20;

    explicit ShaderPropertyStore(MemLabelIdentifier label);
    // Arrays of exactly the source's sizes under label, reference count 1.
    ShaderPropertyStore(MemLabelIdentifier label, const ShaderPropertyStore& source);
    virtual ~ShaderPropertyStore() = default;
    ShaderPropertyStore(const ShaderPropertyStore&) = delete;
    ShaderPropertyStore& operator=(const ShaderPropertyStore&) = delete;

    // A new store (label, alignment 16) copied from source; null when memory could not be had.
    static ShaderPropertyStore* CreateCopy(MemLabelIdentifier label, const ShaderPropertyStore& source);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The holder that drops the last reference frees the store with its label.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    // Makes this store equal to source; keeps its own label and reference count.
    void CopyFrom(const ShaderPropertyStore& source);
    void Clear(bool keepMemory);

    int GetPropertyCount() const { return m_Bounds[kShaderPropKindCount]; }
    int GetGroupBegin(ShaderPropertyKind kind) const { return m_Bounds[kind]; }
    int GetGroupEnd(ShaderPropertyKind kind) const { return m_Bounds[kind + 1]; }
    int GetNameAt(int index) const { return m_Names[index]; }
    bool IsColorAt(int index) const { return (m_Descriptors[index] & kColorBit) != 0; }
    bool IsCompanionAt(int index) const { return (m_Descriptors[index] & kCompanionBit) != 0; }

    // The store as the GPU parameter packers read it; valid until the store next changes.
    ShaderPropertySheetView GetSheetView() const
    {
        return ShaderPropertySheetView{m_Bounds, m_Names.data(), m_Descriptors.data(), m_Data.data()};
    }

    // Index of id in the kind's group, -1 when absent.
    int Find(int id, ShaderPropertyKind kind) const;
    bool HasProperty(int id) const;
    // Appends without searching; -1 (with an error) when the data would pass 1 MiB.
    int AddProperty(int id, ShaderPropertyKind kind, int count);
    int FindOrAddProperty(int id, ShaderPropertyKind kind, int count, int flags);

    // Set or add; -1 when the property could not be added.
    int SetFloat(int id, int flags, float value);
    int SetVector(int id, const Vector4f& value, int flags);
    int SetVectorComponent(int id, int component, const Vector4f& defaultValue, int flags, float value);

    float GetFloatAt(int index) const;
    Vector4f GetVectorAt(int index) const;

    // Bytes of the flat form of the store: a 32-byte header, id and descriptor per property, data.
    std::uint64_t GetSerializedSize() const
    {
        return 32 + 8 * static_cast<std::uint64_t>(GetPropertyCount()) + m_Data.size();
    }

    // Texture properties, by the byte offset of their record.
    int FindTextureRecord(int id) const;
    int AddTextureProperty(const FastTexturePropertyName& name);
    int FindOrAddTextureProperty(const FastTexturePropertyName& name);
    // A texture property as a shader declares it: nothing bound, the default texture's name id and
    // the declared dimension; the companion "_ST" is (1, 1, 0, 0).
    int AddTexturePropertyFromDefault(const FastTexturePropertyName& name, int defaultNameID,
                                      int declaredDimension);
    TexturePropertyRecord GetTextureRecord(int recordOffset) const;
    // Binds a texture by instance ID (0 = none) and writes its tiling and offset.
    void SetTextureAndScaleOffset(const FastTexturePropertyName& name, std::int32_t textureID, float scaleX,
                                  float scaleY, float offsetX, float offsetY);
    void SetTextureScaleOffset(int recordOffset, const FastTexturePropertyName& name, float scaleX,
                               float scaleY, float offsetX, float offsetY);
    // The "_ST" vector of a record; false when its companion is not resolved.
    bool GetTextureScaleOffset(int recordOffset, Vector4f& out) const;

private:
    static constexpr std::uint32_t kOffsetMask = 0xFFFFF;
    static constexpr std::uint32_t kColorBit = 1u << 30;
    static constexpr std::uint32_t kCompanionBit = 1u << 31;

    std::uint8_t* ValueAt(int index) { return m_Data.data() + (m_Descriptors[index] & kOffsetMask); }
    const std::uint8_t* ValueAt(int index) const
    {
        return m_Data.data() + (m_Descriptors[index] & kOffsetMask);
    }
    int AddScaleOffsetCompanion(int textureName, int companionName);
    void WriteRecord(int recordOffset, const TexturePropertyRecord& record);

    MemLabelIdentifier m_Label;
    std::atomic<int> m_RefCount{1};
    int m_Bounds[kShaderPropKindCount + 1] = {0, 0, 0, 0, 0, 0};
    dynamic_array<std::int32_t> m_Names;
    dynamic_array<std::uint32_t> m_Descriptors;
    dynamic_array<std::uint8_t> m_Data;
};
