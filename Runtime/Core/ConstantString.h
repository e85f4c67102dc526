#pragma once
// ConstantString: one pointer to immutable text. Texts from the fixed table of common names point
// into a static block and cost no allocation or counting; every other text lives in a
// reference-counted heap block that records its memory label. Copies share the text; counts change
// atomically, so strings sharing a text may be copied and released on different threads, but one
// ConstantString object is assigned by one thread at a time. The owner calls Release on destruction.
//
// ConstantStringPool maps a text to its copy in the common block. It exists from the run-time
// initialisation to the run-time clean-up; without it every assigned text gets a heap block.

#include <cstddef>
#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"

// The common names, each with its terminating 0, then the static empty string.
extern const char kCommonStringBlock[];
constexpr size_t kCommonStringBlockSize = 1058;
constexpr int kCommonStringCount = 101;

// True for a pointer into the common block (the static empty string included).
bool IsCommonString(const char* text);

class ConstantString
{
public:
    // Starts as the static empty string.
    ConstantString();

    ConstantString(const ConstantString&) = delete;
    ConstantString& operator=(const ConstantString&) = delete;

    void SetEmpty();
    void Assign(const ConstantString& other);
    // A common name points into the static block; any other text is copied into a new heap block
    // under label. On allocation failure the string is left null.
    void AssignWithLabel(const char* text, MemLabelIdentifier label);
    void Assign(const char* text) { AssignWithLabel(text, kMemString); }
    // Drops this string's reference; the pointer becomes null.
    void Release();

    const char* c_str() const { return m_Text; }
    bool operator==(const char* text) const;

private:
    const char* m_Text;
};

class ConstantStringPool
{
public:
    static constexpr int kBucketCount = 20;

    // Null and pointers into the common block come back as they are; other texts give their copy in
    // the block, or null.
    const char* Find(const char* text) const;

    // Builds and removes the process's pool; the run-time initialise and clean-up pair calls them.
    static bool Create();
    static void Destroy();
    // The process's pool, or null outside its lifetime.
    static const ConstantStringPool* Get();

    ConstantStringPool();
    ~ConstantStringPool();
    ConstantStringPool(const ConstantStringPool&) = delete;
    ConstantStringPool& operator=(const ConstantStringPool&) = delete;

private:
    struct Entry;
    struct Bucket;
    Bucket* m_Buckets;
};

// 32-bit FNV-1a over the text's bytes.
std::uint32_t HashConstantStringText(const char* text);
