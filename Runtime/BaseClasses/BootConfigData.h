#pragma once
// BootConfigData: an ordered store of start-up options, each a key with zero or more text values.
// Keys keep the order of their first addition and the letter case they were first added with;
// lookups ignore the case of A to Z. It reads the "key=value" lines of a boot.config text merged
// with command-line arguments, and writes itself back in the same format. Not locked: one thread
// fills a store, and readers come after.

#include <cstddef>

#include "Runtime/Allocator/MemoryLabels.h"

class BootConfigData
{
public:
    constexpr explicit BootConfigData(MemLabelIdentifier label) : m_FirstKey(nullptr), m_Label(label) {}
    ~BootConfigData();
    BootConfigData(const BootConfigData&) = delete;
    BootConfigData& operator=(const BootConfigData&) = delete;

    // A null key does nothing. Otherwise the key is created at the end when absent, then a non-null
    // value is added after its other values.
    void Append(const char* key, const char* value);
    void Append(const char* key, size_t keyLength, const char* value, size_t valueLength);
    // As Append, but every value the key already has is removed first.
    void Set(const char* key, const char* value);
    void Set(const char* key, size_t keyLength, const char* value, size_t valueLength);

    bool HasKey(const char* key) const;
    // The index-th value of the key; null when the key is absent or has fewer values.
    const char* GetValue(const char* key, size_t index) const;
    // Copies at most maxCount values of the key into out, in order, and returns how many it copied.
    size_t GetValues(const char* key, const char** out, size_t maxCount) const;
    size_t GetValueCount(const char* key) const;
    // The index-th key in key order; null past the end.
    const char* GetKey(size_t index) const;
    size_t GetKeyCount() const;

    // Adds the entries of a boot.config text (it ends at its first zero byte), then merges the
    // command line. The text may be null: only the command line is merged then.
    void AddText(const char* text, const char* const* argv, int argc);
    // "-name" starts the option "name" (its old values are dropped); every other argument, "-" and
    // negative numbers included, is a value of the latest option, or of the empty key before any.
    void AddCommandLine(const char* const* argv, int argc);

    // False when the file cannot be opened or read; nothing is added then, not even the command line.
    bool ReadFile(const char* path, const char* const* argv, int argc);
    // Lines of "key=value", one per value; a key without values as "key=". False when the file
    // cannot be created or not every byte reached it.
    bool WriteFile(const char* path) const;

private:
    struct ValueNode;
    struct KeyNode;

    KeyNode* FindKey(const char* key, size_t keyLength) const;
    KeyNode* FindOrAddKey(const char* key, size_t keyLength);
    void AddValue(KeyNode* node, const char* value, size_t valueLength);
    void RemoveValues(KeyNode* node);
    void Clear();

    KeyNode* m_FirstKey;
    MemLabelIdentifier m_Label;
};
