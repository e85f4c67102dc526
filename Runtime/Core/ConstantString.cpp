#include "Runtime/Core/ConstantString.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/RuntimeInitializeAndCleanup.h"

// Serialized type trees refer to these names by byte offset: order and spelling are fixed.
alignas(16) const char kCommonStringBlock[kCommonStringBlockSize] = "AABB\0"
                                                                    "AnimationClip\0"
                                                                    "AnimationCurve\0"
                                                                    "AnimationState\0"
                                                                    "Array\0"
                                                                    "Base\0"
                                                                    "BitField\0"
                                                                    "bitset\0"
                                                                    "bool\0"
                                                                    "char\0"
                                                                    "ColorRGBA\0"
                                                                    "Component\0"
                                                                    "data\0"
                                                                    "deque\0"
                                                                    "double\0"
                                                                    "dynamic_array\0"
                                                                    "FastPropertyName\0"
                                                                    "first\0"
                                                                    "float\0"
                                                                    "Font\0"
                                                                    "GameObject\0"
                                                                    "Generic Mono\0"
                                                                    "GradientNEW\0"
                                                                    "GUID\0"
                                                                    "GUIStyle\0"
                                                                    "int\0"
                                                                    "list\0"
                                                                    "long long\0"
                                                                    "map\0"
                                                                    "Matrix4x4f\0"
                                                                    "MdFour\0"
                                                                    "MonoBehaviour\0"
                                                                    "MonoScript\0"
                                                                    "m_ByteSize\0"
                                                                    "m_Curve\0"
                                                                    "m_EditorClassIdentifier\0"
                                                                    "m_EditorHideFlags\0"
                                                                    "m_Enabled\0"
                                                                    "m_ExtensionPtr\0"
                                                                    "m_GameObject\0"
                                                                    "m_Index\0"
                                                                    "m_IsArray\0"
                                                                    "m_IsStatic\0"
                                                                    "m_MetaFlag\0"
                                                                    "m_Name\0"
                                                                    "m_ObjectHideFlags\0"
                                                                    "m_PrefabInternal\0"
                                                                    "m_PrefabParentObject\0"
                                                                    "m_Script\0"
                                                                    "m_StaticEditorFlags\0"
                                                                    "m_Type\0"
                                                                    "m_Version\0"
                                                                    "Object\0"
                                                                    "pair\0"
                                                                    "PPtr<Component>\0"
                                                                    "PPtr<GameObject>\0"
                                                                    "PPtr<Material>\0"
                                                                    "PPtr<MonoBehaviour>\0"
                                                                    "PPtr<MonoScript>\0"
                                                                    "PPtr<Object>\0"
                                                                    "PPtr<Prefab>\0"
                                                                    "PPtr<Sprite>\0"
                                                                    "PPtr<TextAsset>\0"
                                                                    "PPtr<Texture>\0"
                                                                    "PPtr<Texture2D>\0"
                                                                    "PPtr<Transform>\0"
                                                                    "Prefab\0"
                                                                    "Quaternionf\0"
                                                                    "Rectf\0"
                                                                    "RectInt\0"
                                                                    "RectOffset\0"
                                                                    "second\0"
                                                                    "set\0"
                                                                    "short\0"
                                                                    "size\0"
                                                                    "SInt16\0"
                                                                    "SInt32\0"
                                                                    "SInt64\0"
                                                                    "SInt8\0"
                                                                    "staticvector\0"
                                                                    "string\0"
                                                                    "TextAsset\0"
                                                                    "TextMesh\0"
                                                                    "Texture\0"
                                                                    "Texture2D\0"
                                                                    "Transform\0"
                                                                    "TypelessData\0"
                                                                    "UInt16\0"
                                                                    "UInt32\0"
                                                                    "UInt64\0"
                                                                    "UInt8\0"
                                                                    "unsigned int\0"
                                                                    "unsigned long long\0"
                                                                    "unsigned short\0"
                                                                    "vector\0"
                                                                    "Vector2f\0"
                                                                    "Vector3f\0"
                                                                    "Vector4f\0"
                                                                    "m_ScriptingClassIdentifier\0"
                                                                    "Gradient\0"
                                                                    "Type*\0";

namespace
{
// Heap text layout: the header, then the text and its 0.
struct HeapHeader
{
    std::atomic<std::int32_t> refCount;
    std::int32_t label;
};
static_assert(sizeof(HeapHeader) == 8, "heap text starts 8 bytes after its block");

const char* const kStaticEmptyString = kCommonStringBlock + kCommonStringBlockSize - 1;

HeapHeader* HeaderOf(const char* text)
{
    return reinterpret_cast<HeapHeader*>(const_cast<char*>(text) - sizeof(HeapHeader));
}

ConstantStringPool* s_Pool = nullptr;

void CreatePoolCallback(void*)
{
    ConstantStringPool::Create();
}
void DestroyPoolCallback(void*)
{
    ConstantStringPool::Destroy();
}
RegisterRuntimeInitializeAndCleanup s_PoolRegistration(&CreatePoolCallback, &DestroyPoolCallback, 0);
} // namespace

bool IsCommonString(const char* text)
{
    const auto address = reinterpret_cast<std::uintptr_t>(text);
    const auto begin = reinterpret_cast<std::uintptr_t>(kCommonStringBlock);
    return address >= begin && address < begin + kCommonStringBlockSize;
}

std::uint32_t HashConstantStringText(const char* text)
{
    std::uint32_t hash = 0x811C9DC5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        hash ^= *p;
        hash *= 16777619u;
    }
    return hash;
}

ConstantString::ConstantString() : m_Text(kStaticEmptyString) {}

void ConstantString::SetEmpty()
{
    Release();
    m_Text = kStaticEmptyString;
}

void ConstantString::Assign(const ConstantString& other)
{
    const char* text = other.m_Text;
    if (text != nullptr && !IsCommonString(text))
        HeaderOf(text)->refCount.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_Text = text;
}

void ConstantString::AssignWithLabel(const char* text, MemLabelIdentifier label)
{
    if (text == nullptr)
        text = kStaticEmptyString;
    const ConstantStringPool* pool = ConstantStringPool::Get();
    const char* shared = IsCommonString(text) ? text : pool != nullptr ? pool->Find(text) : nullptr;
    if (shared == nullptr)
    {
        const size_t length = std::strlen(text);
        void* block =
            AllocateWithLabel(length + 1 + sizeof(HeapHeader), 16, label, kAllocDefault, __FILE__, __LINE__);
        if (block != nullptr)
        {
            auto* header = new (block) HeapHeader;
            header->refCount.store(1, std::memory_order_relaxed);
            header->label = label;
            char* copy = static_cast<char*>(block) + sizeof(HeapHeader);
            std::memcpy(copy, text, length + 1);
            shared = copy;
        }
    }
    // The new text is in place before the old one goes, so text may be this string's own.
    Release();
    m_Text = shared;
}

void ConstantString::Release()
{
    const char* text = m_Text;
    m_Text = nullptr;
    if (text == nullptr || IsCommonString(text))
        return;
    HeapHeader* header = HeaderOf(text);
    if (header->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelIdentifier label = static_cast<MemLabelIdentifier>(header->label);
        header->~HeapHeader();
        FreeWithLabel(header, label);
    }
}

bool ConstantString::operator==(const char* text) const
{
    const char* mine = m_Text != nullptr ? m_Text : "";
    return std::strcmp(mine, text != nullptr ? text : "") == 0;
}

struct ConstantStringPool::Entry
{
    const char* text;
    std::uint32_t hash;
};

struct ConstantStringPool::Bucket
{
    dynamic_array<Entry> entries{kMemString};
};

ConstantStringPool::ConstantStringPool() : m_Buckets(nullptr) {}

ConstantStringPool::~ConstantStringPool()
{
    if (m_Buckets == nullptr)
        return;
    for (int i = 0; i < kBucketCount; ++i)
        m_Buckets[i].~Bucket();
    FreeWithLabel(m_Buckets, kMemString);
}

bool ConstantStringPool::Create()
{
    if (s_Pool != nullptr)
        return true;
    ConstantStringPool* pool = MOXEL_NEW(ConstantStringPool, kMemString);
    if (pool == nullptr)
        return false;
    pool->m_Buckets = static_cast<Bucket*>(MOXEL_MALLOC(kMemString, sizeof(Bucket) * kBucketCount));
    if (pool->m_Buckets == nullptr)
    {
        MOXEL_DELETE(pool, kMemString);
        return false;
    }
    for (int i = 0; i < kBucketCount; ++i)
        new (&pool->m_Buckets[i]) Bucket();
    const char* text = kCommonStringBlock;
    for (int i = 0; i < kCommonStringCount; ++i)
    {
        const std::uint32_t hash = HashConstantStringText(text);
        pool->m_Buckets[hash % kBucketCount].entries.push_back(Entry{text, hash});
        text += std::strlen(text) + 1;
    }
    for (int i = 0; i < kBucketCount; ++i)
        pool->m_Buckets[i].entries.shrink_to_fit();
    s_Pool = pool;
    return true;
}

void ConstantStringPool::Destroy()
{
    ConstantStringPool* pool = s_Pool;
    s_Pool = nullptr;
    MOXEL_DELETE(pool, kMemString);
}

const ConstantStringPool* ConstantStringPool::Get()
{
    return s_Pool;
}

const char* ConstantStringPool::Find(const char* text) const
{
    if (text == nullptr || IsCommonString(text))
        return text;
    const std::uint32_t hash = HashConstantStringText(text);
    const dynamic_array<Entry>& entries = m_Buckets[hash % kBucketCount].entries;
    for (const Entry& entry : entries)
    {
        if (entry.hash == hash && std::strcmp(entry.text, text) == 0)
            return entry.text;
    }
    return nullptr;
}
