#pragma once
// The player-prefs store: an ordered map from key text to an integer, float or string value, read
// from and written to the player-prefs XML file (root element "moxel_prefs" with version_major and
// version_minor, one "pref" element per key with its name, type and value as text). A store is a
// plain value: one thread uses it at a time; separate stores may be used on separate threads.

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"

class PlayerPrefsStore
{
public:
    enum ValueType : int
    {
        kValueInt = 1,
        kValueFloat = 2,
        kValueString = 3,
    };

    // Replaces the store's contents by the file's. False when the file is missing or unreadable,
    // is not well-formed XML, has another root element, or holds an entry without a name, of an
    // unknown type or with a number that does not read whole; the store is then left empty.
    bool Load(const char* path);
    // Writes every entry over the file. False when the file cannot be opened or fully written.
    bool Save(const char* path) const;
    // Saves to a new file beside path and renames it over path, so that the old contents stay whole
    // until the new ones are. False, with path untouched, when either step fails.
    bool SaveReplacing(const char* path) const;

    // The key's value when it exists and is a string; defaultValue otherwise.
    core::string GetString(const char* key, const core::string& defaultValue) const;
    // Creates or replaces the key's entry as a string entry.
    void SetString(const char* key, const core::string& value);
    // The key's value when it exists and is an integer; defaultValue otherwise (no conversion).
    std::int32_t GetInt(const char* key, std::int32_t defaultValue) const;
    // Creates or replaces the key's entry as an integer entry.
    void SetInt(const char* key, std::int32_t value);
    // Whether the key has an entry of any type.
    bool HasKey(const char* key) const;
    // Copies every entry of other over this store's entry of the same key.
    void MergeFrom(const PlayerPrefsStore& other);
    void Clear() { m_Entries.clear(); }
    bool IsEmpty() const { return m_Entries.empty(); }

private:
    struct Value
    {
        ValueType type = kValueString;
        std::int32_t intValue = 0;
        float floatValue = 0.0f;
        core::string stringValue;
    };
    using Entries = std::map<core::string, Value, std::less<>,
                             stl_allocator<std::pair<const core::string, Value>, kMemUtility>>;

    Entries m_Entries;
};
