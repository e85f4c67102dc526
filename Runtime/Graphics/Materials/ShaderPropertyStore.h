#pragma once
// ShaderPropertyStore: values of shader properties by interned name id, grouped by kind (floats,
// vectors, matrices, textures, buffers) in three flat arrays: ids, descriptors (data offset,
// element count, colour and companion bits) and the value bytes. A kind's group is a short linear
// scan; appends never move existing value bytes. Texture properties carry "_ST" (tiling, offset),
// "_TexelSize" and "_HDR" companion vectors whose indices are kept relative to the vector group.
// Colour values are kept in the space shaders read: linear when the player works in linear colour
// space. New value bytes are zeroed, and the data stays below 1 MiB (a larger add is refused with
// an error). The store is shared by an atomic reference count: a holder writes it only while it
// holds the one reference. Hashes are computed on demand (ComputeHash), not kept current. A store
// can also view a flat block (DeserializeInPlace) without copying it; growing one of its arrays
// then copies that array first.

#include <atomic>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/GfxDevice/ShaderPropertySheetView.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class Texture;

struct QueuedShaderProperty;

enum ShaderPropertyKind : int
{
    kShaderPropFloat = 0,
    kShaderPropVector = 1,
    kShaderPropMatrix = 2,
    kShaderPropTexture = 3,
    kShaderPropBuffer = 4,
    kShaderPropKindCount = 5,
};

enum TextureCompanion : int
{
    kTextureCompanionScaleOffset = 0, // "_ST"
    kTextureCompanionTexelSize = 1,   // "_TexelSize"
    kTextureCompanionHDR = 2,         // "_HDR"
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

// What a render path knows of a texture it binds without a texture object.
struct TextureBindingValues
{
    std::int32_t textureID = 0;
    std::int32_t dimension = 0;
    std::int32_t vrUsage = 0;
    Vector4f texelSize{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4f hdrDecode{1.0f, 1.0f, 0.0f, 0.0f};
};

// The names printed for TextureDimension codes 0-6; "unknown" for others.
const char* GetTextureDimensionName(int dimension);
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
    static constexpr int kMaxArraySize = 1023;

    explicit ShaderPropertyStore(MemLabelIdentifier label);
    // Arrays of exactly the source's sizes under label, hashes and flag byte copied, reference
    // count 1.
    ShaderPropertyStore(MemLabelIdentifier label, const ShaderPropertyStore& source);
    virtual ~ShaderPropertyStore() = default;
    ShaderPropertyStore(const ShaderPropertyStore&) = delete;
    ShaderPropertyStore& operator=(const ShaderPropertyStore&) = delete;

    // A new store (label, alignment 16) copied from source; null when memory could not be had.
    static ShaderPropertyStore* CreateCopy(MemLabelIdentifier label, const ShaderPropertyStore& source);
    // A new empty store (label, alignment 16); null when memory could not be had.
    static ShaderPropertyStore* Create(MemLabelIdentifier label);
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The holder that drops the last reference frees the store with its label.
    void Release();
    int GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }

    // Makes this store equal to source (hashes and flag byte too); keeps its own label and
    // reference count.
    void CopyFrom(const ShaderPropertyStore& source);
    // Empties the store and zeroes both hashes.
    void Clear(bool keepMemory);
    void ReserveProperties(int count);
    void ReserveData(std::uint32_t bytes);

    int GetPropertyCount() const { return m_Bounds[kShaderPropKindCount]; }
    bool IsEmpty() const { return GetPropertyCount() == 0; }
    int GetGroupBegin(ShaderPropertyKind kind) const { return m_Bounds[kind]; }
    int GetGroupEnd(ShaderPropertyKind kind) const { return m_Bounds[kind + 1]; }
    int GetNameAt(int index) const { return m_Names[index]; }
    bool IsColorAt(int index) const { return (m_Descriptors[index] & kColorBit) != 0; }
    bool IsCompanionAt(int index) const { return (m_Descriptors[index] & kCompanionBit) != 0; }
    int GetElementCountAt(int index) const { return static_cast<int>((m_Descriptors[index] >> 20) & 0x3FF); }
    std::uint8_t GetFlagByte() const { return m_FlagByte; }
    void SetFlagByte(std::uint8_t value) { m_FlagByte = value; }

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

    // Set or add; -1 when the property could not be added. A property once set as a colour stays
    // one: every later write converts, whatever the flags.
    int SetFloat(int id, int flags, float value);
    int SetVector(int id, const Vector4f& value, int flags);
    int SetVectorComponent(int id, int component, const Vector4f& defaultValue, int flags, float value);
    // Only the append bit of flags counts.
    int SetMatrix(int id, const Matrix4x4f& value, int flags);
    int SetBuffer(int id, std::uint32_t bufferHandle, int flags);
    // An array of floats, vectors or matrices (kind 0-2): counts above 1023 are cut with a warning,
    // an array never grows past the count it was made with (a warning, the extra is dropped), and
    // elements past count keep their values. values null writes zeroes. -1 for count 0.
    int SetArray(int id, ShaderPropertyKind kind, const void* values, int count);
    // Reserves a zeroed array of count elements unless the kind's group has the id (whatever its
    // size); the index, or -1.
    int AddArrayIfMissing(int id, ShaderPropertyKind kind, int count);

    // Values converted back from the working colour space for colours.
    float GetFloatAt(int index) const;
    Vector4f GetVectorAt(int index) const;
    // The bytes as stored, unconverted.
    float GetRawFloatAt(int index) const;
    Vector4f GetRawVectorAt(int index) const;
    Matrix4x4f GetMatrixAt(int index, int element = 0) const;
    std::uint32_t GetBufferAt(int index) const;
    const std::uint8_t* GetValuesAt(int index) const { return ValueAt(index); }
    // The value bytes of a property for writing in place (a viewed block is copied first); null
    // when that copy could not be had.
    std::uint8_t* GetWritableValuesAt(int index) { return MakeOwned() ? ValueAt(index) : nullptr; }

    // Copies source's vector at sourceIndex under its name, with its colour and companion bits.
    void CopyVectorFrom(const ShaderPropertyStore& source, int sourceIndex);

    // Blends the floats and vectors of from towards to (missing ones count as 0) into this store.
    void LerpFloatsAndVectors(const ShaderPropertyStore& from, const ShaderPropertyStore& to, float t);

    // Recomputes the layout hash (names and descriptors) and the full hash (also the data), XXH32
    // with the seed 0x8F37154B; an empty store hashes to 0. Returns the full hash.
    std::uint32_t ComputeHash();
    std::uint32_t GetFullHash() const { return m_FullHash; }
    std::uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // Bytes of the flat form of the store: six bounds, id and descriptor per property, the data,
    // then the full and the layout hash.
    std::uint64_t GetSerializedSize() const
    {
        return 32 + 8 * static_cast<std::uint64_t>(GetPropertyCount()) + m_Data.size();
    }
    // Writes the flat form into destination, which holds GetSerializedSize() bytes.
    void SerializeTo(std::uint8_t* destination) const;
    // Makes the store a view of a flat block, which must outlive its use. A block whose size, bounds
    // or descriptors do not agree is refused with an error and leaves the store empty.
    bool DeserializeInPlace(const std::uint8_t* block, std::uint64_t size);

    // Texture properties, by the byte offset of their record.
    int FindTextureRecord(int id) const;
    // The companion's index relative to the vector group, found or added by name (companion id, or
    // the texture's name with the suffix when -1); -1 when it could not be added.
    int AddTextureCompanion(int textureName, int companionName, TextureCompanion companion);
    // A fresh record (nothing bound, declared "any") with its three companions.
    int AddTextureProperty(const FastTexturePropertyName& name);
    int FindOrAddTextureProperty(const FastTexturePropertyName& name);
    // A texture property as a shader declares it: nothing bound, the default texture's name id and
    // the declared dimension.
    int AddTexturePropertyFromDefault(const FastTexturePropertyName& name, int defaultNameID,
                                      int declaredDimension);
    TexturePropertyRecord GetTextureRecord(int recordOffset) const;

    // Binds a texture object (null = none): record, "_TexelSize" and "_HDR"; "_ST" stays.
    void SetTexture(const FastTexturePropertyName& name, const Texture* texture);
    // As SetTexture, the companions named after the texture.
    void SetTextureByID(int id, const Texture* texture);
    void SetTextureFromObject(int recordOffset, const FastTexturePropertyName& name, const Texture* texture,
                              bool uploaded);
    // By device texture id; companions are neither created nor written.
    void SetTextureID(int id, std::int32_t textureID, int dimension, int vrUsage);
    // A 2-D texture by device id with the given size; texture id 0 unbinds.
    void SetTextureWithExplicitSize(const FastTexturePropertyName& name, std::int32_t textureID, int width,
                                    int height, float texelWidth, float texelHeight);
    void SetTextureFromBinding(int recordOffset, const FastTexturePropertyName& name,
                               const TextureBindingValues* binding);
    void SetTextureFromBinding(const FastTexturePropertyName& name, const TextureBindingValues* binding);
    // The record's fields but its companion indices, which stay this store's own (found or made
    // by name): indices of another store's record would name unrelated vectors.
    void SetTextureRecord(int id, const TexturePropertyRecord& record);
    // The record and its resolved companions of source's texture id; nothing when source has none.
    void CopyTexturePropertyFrom(int id, const ShaderPropertyStore& source);

    // Binds a texture by device id (0 = none) and writes its tiling and offset.
    void SetTextureAndScaleOffset(const FastTexturePropertyName& name, std::int32_t textureID, float scaleX,
                                  float scaleY, float offsetX, float offsetY);
    void SetTextureAndScaleOffset(const FastTexturePropertyName& name, const Texture* texture,
                                  const Vector2f& scale, const Vector2f& offset);
    // As SetTextureAndScaleOffset, with the texture's data size instead of its uploaded size.
    void SetTextureAndScaleOffsetByData(const FastTexturePropertyName& name, const Texture* texture,
                                        const Vector2f& scale, const Vector2f& offset);
    // Scales within 1e-6 of 1 and offsets within 1e-6 of 0 are stored exactly.
    void SetTextureScaleOffset(int recordOffset, const FastTexturePropertyName& name, float scaleX,
                               float scaleY, float offsetX, float offsetY);
    void SetTextureScaleAndOffset(const FastTexturePropertyName& name, const Vector2f& scale,
                                  const Vector2f& offset);
    void SetTextureScaleOffsetComponent(const FastTexturePropertyName& name, int component, float value);
    void SetTextureSTVector(int recordOffset, const FastTexturePropertyName& name, const Vector4f& value);
    void SetTextureTexelSizeVector(int recordOffset, const FastTexturePropertyName& name, const Vector4f& value);
    void SetTextureHDRVector(int recordOffset, const FastTexturePropertyName& name, const Vector4f& value);
    // The "_ST" vector of a record; false when its companion is not resolved.
    bool GetTextureScaleOffset(int recordOffset, Vector4f& out) const;
    // A resolved companion's vector; false when unresolved.
    bool GetTextureCompanion(int recordOffset, TextureCompanion companion, Vector4f& out) const;

protected:
    // Inserts the entries (groups 0-2 only, in their given order) after the existing
    // entries of their groups in one pass; the later groups move once. False, changing nothing,
    // when memory could not be had.
    bool InsertGroupedProperties(const QueuedShaderProperty* entries, size_t count);

private:
    static constexpr std::uint32_t kOffsetMask = 0xFFFFF;
    static constexpr std::uint32_t kColorBit = 1u << 30;
    static constexpr std::uint32_t kCompanionBit = 1u << 31;

    std::uint8_t* ValueAt(int index) { return m_Data.data() + (m_Descriptors[index] & kOffsetMask); }
    const std::uint8_t* ValueAt(int index) const
    {
        return m_Data.data() + (m_Descriptors[index] & kOffsetMask);
    }
    // The view's borrowed arrays become owned copies before a write.
    bool MakeOwned();
    void WriteRecord(int recordOffset, const TexturePropertyRecord& record);
    void WriteBoundTexture(int recordOffset, int name, std::int32_t textureID, int dimension, int vrUsage);
    // Writes a companion vector, resolving and storing its index in the record first.
    void WriteCompanion(int recordOffset, const FastTexturePropertyName& name, TextureCompanion companion,
                        const Vector4f& value);
    void WriteUnboundCompanions(int recordOffset, const FastTexturePropertyName& name);

    MemLabelIdentifier m_Label;
    std::atomic<int> m_RefCount{1};
    int m_Bounds[kShaderPropKindCount + 1] = {0, 0, 0, 0, 0, 0};
    dynamic_array<std::int32_t> m_Names;
    dynamic_array<std::uint32_t> m_Descriptors;
    dynamic_array<std::uint8_t> m_Data;
    std::uint32_t m_FullHash = 0;
    std::uint32_t m_LayoutHash = 0;
    std::uint8_t m_FlagByte = 1;
};
