#pragma once
// The player-prefs store: an ordered map from key (any bytes, ordered byte-wise as unsigned) to
// an integer, float or string value, with a dirty flag that every change raises. It reads and
// writes the player-prefs XML file: root element "moxel_prefs" with version_major and
// version_minor, then one "pref" element per key with its name, type ("int", "float", "string")
// and value as text, strings in Base64. A store is a plain value: one thread uses it at a time.
//
// Reading merges the file into the store and never clears the dirty flag; writing replaces the
// file through a new file renamed over it, so a reader never sees half a file.

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "Runtime/Core/Containers/STLAllocator.h"
#include "Runtime/Core/Containers/String.h"

class PlayerPrefsStore
{
public:
    enum ValueType : int
    {
        kValueInvalid = 0,
        kValueInt = 1,
        kValueFloat = 2,
        kValueString = 3,
    };

    // Each setter creates or replaces the key's entry with a value of its type.
    void SetInt(const core::string& key, std::int32_t value);
    void SetFloat(const core::string& key, float value);
    void SetString(const core::string& key, const core::string& value);
    // The stored value when the key exists with that type; defaultValue otherwise (no conversion
    // between types).
    std::int32_t GetInt(const core::string& key, std::int32_t defaultValue) const;
    float GetFloat(const core::string& key, float defaultValue) const;
    core::string GetString(const core::string& key, const core::string& defaultValue) const;
    // Whether the key has an entry of any type.
    bool HasKey(const core::string& key) const;
    // Dirty only when the key existed.
    void DeleteKey(const core::string& key);
    // Dirty only when the store was not empty.
    void DeleteAll();

    // Something changed since the store was made or last marked clean.
    bool IsDirty() const { return m_Dirty; }
    // After the store was written: what follows counts as new changes.
    void MarkClean();

    // The whole store as the file's text.
    core::string WriteXml() const;
    // Writes the text to a new file beside path and renames it over path. False, with path
    // untouched, when that fails.
    bool WriteToFile(const char* path) const;

    // Merges the file into the store: each entry replaces the store's entry of its key; keys that
    // the file lacks stay. False when the file is missing or is not well-formed XML (the store is
    // then unchanged).
    bool ReadFromFile(const char* path);
    // The same for the file's text; false when it is not well-formed XML or has no element.
    bool ReadXml(const char* text, std::size_t length);
    // Merges the file under the changes made since the store was made or last marked clean: the
    // file's entries are taken only for keys not set or deleted since, and none after a DeleteAll.
    // So a first write keeps the file's other entries instead of replacing them by this run's.
    bool ReadFromFileKeepingChanges(const char* path);

private:
    struct Value
    {
        ValueType type = kValueInvalid;
        std::int32_t intValue = 0;
        float floatValue = 0.0f;
        core::string stringValue;
    };
    // Unsigned byte-wise: a key sorts before every longer key it begins.
    struct KeyLess
    {
        bool operator()(const core::string& a, const core::string& b) const;
    };
    using Entries = std::map<core::string, Value, KeyLess,
                             stl_allocator<std::pair<const core::string, Value>, kMemUtility>>;
    using KeySet = std::set<core::string, KeyLess, stl_allocator<core::string, kMemUtility>>;

    void Store(const core::string& key, Value value);
    bool Read(const char* text, std::size_t length, bool keepChanges);

    Entries m_Entries;
    // The keys set or deleted since the store was made or marked clean, and whether everything
    // was deleted meanwhile.
    KeySet m_ChangedKeys;
    bool m_DeletedAll = false;
    bool m_Dirty = false;
};
